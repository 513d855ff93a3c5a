#include "TPermissoesUsuario.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <algorithm>
#include <iterator>

using zorv::db::Query;
using zorv::db::TransactionGuard;

namespace {

const char* const kColunas[4] = {"PERMISSAO_VISUALIZAR", "PERMISSAO_INCLUIR", "PERMISSAO_EDITAR", "PERMISSAO_EXCLUIR"};

// The user's rows in force, as the login counts them.
const QString kEmVigor = QStringLiteral("STATUS_PERMISSAO = 'ATIVA' AND (DATA_FIM IS NULL OR DATA_FIM >= CURRENT_DATE)");

QString coluna(int direito)
{
    if (direito < 1 || direito > 4) throw zorv::ArgumentError(QStringLiteral("Permissão inválida: %1").arg(direito));
    return QString::fromLatin1(kColunas[direito - 1]);
}

// The level as the session compares it: blanks and control characters off both ends, ASCII
// letters in upper case.
QString nivelNormal(const QString& nivel)
{
    qsizetype a = 0, b = nivel.size();
    while (a < b && nivel.at(a).unicode() <= 0x20) ++a;
    while (b > a && nivel.at(b - 1).unicode() <= 0x20) --b;
    QString n = nivel.mid(a, b - a);
    for (QChar& c : n)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - (u'a' - u'A'));
    return n;
}

struct DadosUsuario {
    bool existe = false;
    QString nome;
    QString nivel; // normalised
};

DadosUsuario lerUsuario(zorv::db::Connection& c, int usuario)
{
    DadosUsuario d;
    if (usuario <= 0) return d;
    Query q(c, QStringLiteral("SELECT NOME, NIVEL FROM CAD_USUARIO WHERE CODIGO = :C"));
    q.bind(QStringLiteral("C"), usuario).open();
    if (!q.next()) return d;
    d.existe = true;
    d.nome = q.value(0).toString().trimmed();
    d.nivel = nivelNormal(q.value(1).toString());
    return d;
}

const QString kNivelAdministrador = QStringLiteral("ADMIN");

[[noreturn]] void recusarAdministrador(const QString& nome)
{
    throw EUsuarioRecusado(
        QStringLiteral("O usuário \"%1\" é administrador: somente um administrador altera seus dados, sua senha, seu nível, "
                       "sua situação e suas permissões.")
            .arg(nome));
}

} // namespace

TPermissoesUsuario::TPermissoesUsuario(zorv::db::Connection& AConexao, int AUsuario, int AEmpresa, int AOperador)
    : FConexao(AConexao), FUsuario(AUsuario), FEmpresa(AEmpresa), FOperador(AOperador)
{}

bool TPermissoesUsuario::EhAdministrador(zorv::db::Connection& AConexao, int AUsuario)
{
    if (AUsuario <= 0) return false;
    if (AUsuario == 1) return true;
    const DadosUsuario d = lerUsuario(AConexao, AUsuario);
    return d.existe && d.nivel == kNivelAdministrador;
}

void TPermissoesUsuario::VerificarGravacaoUsuario(zorv::db::Connection& AConexao, int AOperador, int AUsuario,
                                                  const QString& ANivel)
{
    if (EhAdministrador(AConexao, AOperador)) return;
    const DadosUsuario atual = lerUsuario(AConexao, AUsuario);
    if (AUsuario == 1 || (atual.existe && atual.nivel == kNivelAdministrador)) recusarAdministrador(atual.nome);
    const QString nivel = nivelNormal(ANivel);
    if (nivel == kNivelAdministrador)
        throw EUsuarioRecusado(QStringLiteral("Somente um administrador define o nível Administrador de um usuário."));
    if (atual.existe && nivel != atual.nivel)
        throw EUsuarioRecusado(QStringLiteral("Somente um administrador altera o nível de um usuário."));
}

void TPermissoesUsuario::VerificarExclusaoUsuario(zorv::db::Connection& AConexao, int AOperador, int AUsuario)
{
    if (EhAdministrador(AConexao, AOperador)) return;
    if (EhAdministrador(AConexao, AUsuario))
        throw EUsuarioRecusado(QStringLiteral("O usuário \"%1\" é administrador: somente um administrador o exclui.")
                                   .arg(lerUsuario(AConexao, AUsuario).nome));
}

std::vector<TPermissoesUsuario::TDireito> TPermissoesUsuario::Direitos(int AUsuario, bool AJanelasAtivas) const
{
    std::vector<TDireito> r;
    Query q(FConexao, QStringLiteral("SELECT P.IDEMPRESA, P.IDFORMULARIO, P.PERMISSAO_VISUALIZAR, P.PERMISSAO_INCLUIR, "
                                     "P.PERMISSAO_EDITAR, P.PERMISSAO_EXCLUIR FROM PERMISSAO_USUARIO P %1 WHERE P.IDUSUARIO = :U "
                                     "AND P.%2")
                          .arg(AJanelasAtivas ? QStringLiteral("INNER JOIN FORMULARIO F ON F.IDFORMULARIO = P.IDFORMULARIO "
                                                               "AND F.STATUS_FORMULARIO = 'ATIVO'")
                                              : QString(),
                               kEmVigor));
    q.bind(QStringLiteral("U"), AUsuario).open();
    while (q.next())
        for (int d = 1; d <= 4; ++d)
            if (q.value(1 + d).toString() == u"SIM") r.push_back({q.value(0).toInt(), q.value(1).toInt(), d});
    std::sort(r.begin(), r.end());
    r.erase(std::unique(r.begin(), r.end()), r.end());
    return r;
}

template <class F>
void TPermissoesUsuario::Alterar(F&& AAlteracao)
{
    ExigirUsuario();
    const bool administrador = EhAdministrador(FConexao, FOperador);
    if (!administrador && EhAdministrador(FConexao, FUsuario)) recusarAdministrador(lerUsuario(FConexao, FUsuario).nome);
    TransactionGuard t(FConexao);
    if (administrador) {
        AAlteracao();
        t.commit();
        return;
    }
    // Both read before anything is written: what the operator holds, as the login gives it to
    // him in each company (rows in force of active windows), and the rights the edited user
    // has in force. An operator who edits himself is judged by what he held before the
    // change, never by what the change gave him.
    const std::vector<TDireito> possui = Direitos(FOperador, true);
    const std::vector<TDireito> antes = Direitos(FUsuario, false);
    AAlteracao();
    const std::vector<TDireito> depois = Direitos(FUsuario, false);
    std::vector<TDireito> novos;
    std::set_difference(depois.begin(), depois.end(), antes.begin(), antes.end(), std::back_inserter(novos));
    for (const TDireito& n : novos) {
        if (std::binary_search(possui.begin(), possui.end(), n)) continue;
        const QString titulo = FConexao
                                   .scalar(QStringLiteral("SELECT TITULO_FORMULARIO FROM FORMULARIO WHERE IDFORMULARIO = :F"),
                                           {{QStringLiteral("F"), n.Formulario}})
                                   .toString()
                                   .trimmed();
        throw EUsuarioRecusado(QStringLiteral("Você não pode conceder a permissão \"%1\" do formulário \"%2\": somente "
                                              "um administrador concede uma permissão que não possui. Nada foi alterado.")
                                   .arg(NomeDireito(n.Direito), titulo));
    }
    t.commit();
}

QString TPermissoesUsuario::NomeDireito(int ADireito)
{
    static const char* const nomes[4] = {"Visualizar", "Incluir", "Editar", "Excluir"};
    return ADireito >= 1 && ADireito <= 4 ? QString::fromLatin1(nomes[ADireito - 1]) : QString();
}

void TPermissoesUsuario::ExigirUsuario() const
{
    if (FUsuario <= 0) throw zorv::Exception(QStringLiteral("Selecione um usuário primeiro!"));
}

std::vector<TPermissoesUsuario::TCategoria> TPermissoesUsuario::Arvore() const
{
    std::vector<TCategoria> arvore;
    Query q(FConexao,
            QStringLiteral("SELECT F.CATEGORIA, F.IDFORMULARIO, F.TITULO_FORMULARIO, "
                           "MAX(COALESCE(P.PERMISSAO_VISUALIZAR, 'NAO')) AS V, MAX(COALESCE(P.PERMISSAO_INCLUIR, 'NAO')) AS I, "
                           "MAX(COALESCE(P.PERMISSAO_EDITAR, 'NAO')) AS E, MAX(COALESCE(P.PERMISSAO_EXCLUIR, 'NAO')) AS X "
                           "FROM FORMULARIO F LEFT JOIN PERMISSAO_USUARIO P ON P.IDFORMULARIO = F.IDFORMULARIO "
                           "AND P.IDUSUARIO = :IDUSUARIO AND P.IDEMPRESA = :IDEMPRESA "
                           "GROUP BY F.CATEGORIA, F.IDFORMULARIO, F.TITULO_FORMULARIO "
                           "ORDER BY F.CATEGORIA, F.TITULO_FORMULARIO, F.IDFORMULARIO"));
    q.bind(QStringLiteral("IDUSUARIO"), FUsuario > 0 ? FUsuario : -1).bind(QStringLiteral("IDEMPRESA"), FEmpresa).open();
    while (q.next()) {
        const QString categoria = q.value(QStringLiteral("CATEGORIA")).toString();
        if (arvore.empty() || arvore.back().CATEGORIA != categoria) arvore.push_back({categoria, {}});
        TFormulario f;
        f.IDFORMULARIO = q.value(QStringLiteral("IDFORMULARIO")).toInt();
        f.TITULO_FORMULARIO = q.value(QStringLiteral("TITULO_FORMULARIO")).toString();
        const char* const campos[4] = {"V", "I", "E", "X"};
        for (int i = 0; i < 4; ++i) f.Direitos[size_t(i)] = q.value(QString::fromLatin1(campos[i])).toString() == u"SIM";
        arvore.back().Formularios.push_back(std::move(f));
    }
    return arvore;
}

int TPermissoesUsuario::IdLinha(int AIdFormulario) const
{
    if (FUsuario <= 0) return 0;
    return FConexao
        .scalar(QStringLiteral("SELECT MIN(IDPERMISSAO_USUARIO) FROM PERMISSAO_USUARIO WHERE IDUSUARIO = :U AND IDEMPRESA = :E "
                               "AND IDFORMULARIO = :F AND ")
                    + kEmVigor,
                {{QStringLiteral("U"), FUsuario}, {QStringLiteral("E"), FEmpresa}, {QStringLiteral("F"), AIdFormulario}})
        .toInt();
}

bool TPermissoesUsuario::TemLinha(int AIdFormulario) const
{
    return IdLinha(AIdFormulario) > 0;
}

bool TPermissoesUsuario::AlternarDireito(int AIdFormulario, int ADireito)
{
    ExigirUsuario();
    const QString campo = coluna(ADireito);
    bool concedida = false;
    Alterar([&] {
        int id = IdLinha(AIdFormulario);
        if (id <= 0) {
            FConexao.execute(
                QStringLiteral(
                    "INSERT INTO PERMISSAO_USUARIO (IDUSUARIO, IDEMPRESA, IDFORMULARIO, PERMISSAO_VISUALIZAR, "
                    "PERMISSAO_INCLUIR, PERMISSAO_EDITAR, PERMISSAO_EXCLUIR) VALUES (:U, :E, :F, 'NAO', 'NAO', 'NAO', 'NAO')"),
                {{QStringLiteral("U"), FUsuario}, {QStringLiteral("E"), FEmpresa}, {QStringLiteral("F"), AIdFormulario}});
            id = IdLinha(AIdFormulario);
        }
        const zorv::db::Params p{{QStringLiteral("ID"), id}};
        FConexao.execute(QStringLiteral("UPDATE PERMISSAO_USUARIO SET %1 = CASE WHEN %1 = 'SIM' THEN 'NAO' ELSE 'SIM' END "
                                        "WHERE IDPERMISSAO_USUARIO = :ID")
                             .arg(campo),
                         p);
        concedida =
            FConexao.scalar(QStringLiteral("SELECT %1 FROM PERMISSAO_USUARIO WHERE IDPERMISSAO_USUARIO = :ID").arg(campo), p)
                .toString()
            == u"SIM";
    });
    return concedida;
}

void TPermissoesUsuario::ConcederFormulario(int AIdFormulario)
{
    Alterar([&] {
        FConexao.execute(
            QStringLiteral(
                "INSERT INTO PERMISSAO_USUARIO (IDUSUARIO, IDEMPRESA, IDFORMULARIO, PERMISSAO_VISUALIZAR, "
                "PERMISSAO_INCLUIR, PERMISSAO_EDITAR, PERMISSAO_EXCLUIR) VALUES (:U, :E, :F, 'SIM', 'SIM', 'SIM', 'SIM')"),
            {{QStringLiteral("U"), FUsuario}, {QStringLiteral("E"), FEmpresa}, {QStringLiteral("F"), AIdFormulario}});
    });
}

void TPermissoesUsuario::RemoverFormulario(int AIdFormulario)
{
    Alterar([&] {
        FConexao.execute(
            QStringLiteral("DELETE FROM PERMISSAO_USUARIO WHERE IDUSUARIO = :U AND IDEMPRESA = :E AND IDFORMULARIO = :F"),
            {{QStringLiteral("U"), FUsuario}, {QStringLiteral("E"), FEmpresa}, {QStringLiteral("F"), AIdFormulario}});
    });
}

bool TPermissoesUsuario::TemPermissoesCategoria(const QString& ACategoria) const
{
    if (FUsuario <= 0) return false;
    try {
        return FConexao
                   .scalar(QStringLiteral(
                               "SELECT COUNT(*) as TOTAL FROM PERMISSAO_USUARIO P INNER JOIN FORMULARIO F ON (P.IDFORMULARIO = "
                               "F.IDFORMULARIO) WHERE P.IDUSUARIO = :IDUSUARIO   AND P.IDEMPRESA = :IDEMPRESA   AND "
                               "F.CATEGORIA = :CATEGORIA"),
                           {{QStringLiteral("IDUSUARIO"), FUsuario},
                            {QStringLiteral("IDEMPRESA"), FEmpresa},
                            {QStringLiteral("CATEGORIA"), ACategoria}})
                   .toInt()
               > 0;
    } catch (const std::exception&) {
        return false; // an error counts as none
    }
}

void TPermissoesUsuario::ConcederCategoria(const QString& ACategoria)
{
    Alterar([&] {
        FConexao.execute(
            QStringLiteral(
                "INSERT INTO PERMISSAO_USUARIO (IDUSUARIO, IDEMPRESA, IDFORMULARIO,   PERMISSAO_VISUALIZAR, PERMISSAO_INCLUIR, "
                "PERMISSAO_EDITAR, PERMISSAO_EXCLUIR) SELECT :IDUSUARIO, :IDEMPRESA, F.IDFORMULARIO, 'SIM', 'SIM', 'SIM', 'SIM' "
                "FROM FORMULARIO F WHERE F.CATEGORIA = :CATEGORIA   AND NOT EXISTS (SELECT 1 FROM PERMISSAO_USUARIO P "
                "                  WHERE P.IDFORMULARIO = F.IDFORMULARIO                     AND P.IDUSUARIO = :IDUSUARIO "
                "                    AND P.IDEMPRESA = :IDEMPRESA)"),
            {{QStringLiteral("IDUSUARIO"), FUsuario},
             {QStringLiteral("IDEMPRESA"), FEmpresa},
             {QStringLiteral("CATEGORIA"), ACategoria}});
    });
}

void TPermissoesUsuario::RemoverCategoria(const QString& ACategoria)
{
    Alterar([&] {
        FConexao.execute(
            QStringLiteral("DELETE FROM PERMISSAO_USUARIO WHERE IDUSUARIO = :IDUSUARIO   AND IDEMPRESA = :IDEMPRESA   AND "
                           "IDFORMULARIO IN (SELECT IDFORMULARIO FROM FORMULARIO WHERE CATEGORIA = :CATEGORIA)"),
            {{QStringLiteral("IDUSUARIO"), FUsuario},
             {QStringLiteral("IDEMPRESA"), FEmpresa},
             {QStringLiteral("CATEGORIA"), ACategoria}});
    });
}

void TPermissoesUsuario::CadastrarPermissoes()
{
    Alterar([&] {
        FConexao.execute(
            QStringLiteral("INSERT INTO PERMISSAO_USUARIO (IDUSUARIO, IDEMPRESA, IDFORMULARIO, PERMISSAO_VISUALIZAR, "
                           "PERMISSAO_INCLUIR, PERMISSAO_EDITAR, PERMISSAO_EXCLUIR) "
                           "SELECT :U, :E, F.IDFORMULARIO, 'SIM', 'SIM', 'SIM', 'SIM' FROM FORMULARIO F "
                           "WHERE F.STATUS_FORMULARIO = 'ATIVO' AND NOT EXISTS (SELECT 1 FROM PERMISSAO_USUARIO P "
                           "WHERE P.IDFORMULARIO = F.IDFORMULARIO AND P.IDUSUARIO = :U AND P.IDEMPRESA = :E AND P.")
                + kEmVigor + u')',
            {{QStringLiteral("U"), FUsuario}, {QStringLiteral("E"), FEmpresa}});
    });
}

void TPermissoesUsuario::DefinirTodas(bool AConceder)
{
    ExigirUsuario();
    try {
        Alterar([&] {
            FConexao.execute(
                QStringLiteral(
                    " UPDATE PERMISSAO_USUARIO SET"
                    " PERMISSAO_VISUALIZAR=:SIMNAO,PERMISSAO_INCLUIR=:SIMNAO,PERMISSAO_EDITAR=:SIMNAO,PERMISSAO_EXCLUIR=:SIMNAO"
                    " WHERE"
                    " IDUSUARIO=:IDUSUARIO"),
                {{QStringLiteral("SIMNAO"), AConceder ? QStringLiteral("SIM") : QStringLiteral("NAO")},
                 {QStringLiteral("IDUSUARIO"), FUsuario}});
        });
    } catch (const EUsuarioRecusado&) {
        throw;
    } catch (const std::exception& e) {
        throw zorv::Exception(QStringLiteral("Erro em SQLUpdatePermissao: %1").arg(zorv::messageOf(e)));
    }
}
