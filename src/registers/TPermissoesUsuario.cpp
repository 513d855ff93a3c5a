#include "TPermissoesUsuario.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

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

} // namespace

TPermissoesUsuario::TPermissoesUsuario(zorv::db::Connection& AConexao, int AUsuario, int AEmpresa)
    : FConexao(AConexao), FUsuario(AUsuario), FEmpresa(AEmpresa)
{}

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
    TransactionGuard t(FConexao);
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
    const bool concedida =
        FConexao.scalar(QStringLiteral("SELECT %1 FROM PERMISSAO_USUARIO WHERE IDPERMISSAO_USUARIO = :ID").arg(campo), p)
            .toString()
        == u"SIM";
    t.commit();
    return concedida;
}

void TPermissoesUsuario::ConcederFormulario(int AIdFormulario)
{
    ExigirUsuario();
    TransactionGuard t(FConexao);
    FConexao.execute(
        QStringLiteral("INSERT INTO PERMISSAO_USUARIO (IDUSUARIO, IDEMPRESA, IDFORMULARIO, PERMISSAO_VISUALIZAR, "
                       "PERMISSAO_INCLUIR, PERMISSAO_EDITAR, PERMISSAO_EXCLUIR) VALUES (:U, :E, :F, 'SIM', 'SIM', 'SIM', 'SIM')"),
        {{QStringLiteral("U"), FUsuario}, {QStringLiteral("E"), FEmpresa}, {QStringLiteral("F"), AIdFormulario}});
    t.commit();
}

void TPermissoesUsuario::RemoverFormulario(int AIdFormulario)
{
    ExigirUsuario();
    TransactionGuard t(FConexao);
    FConexao.execute(
        QStringLiteral("DELETE FROM PERMISSAO_USUARIO WHERE IDUSUARIO = :U AND IDEMPRESA = :E AND IDFORMULARIO = :F"),
        {{QStringLiteral("U"), FUsuario}, {QStringLiteral("E"), FEmpresa}, {QStringLiteral("F"), AIdFormulario}});
    t.commit();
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
    ExigirUsuario();
    TransactionGuard t(FConexao);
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
    t.commit();
}

void TPermissoesUsuario::RemoverCategoria(const QString& ACategoria)
{
    ExigirUsuario();
    TransactionGuard t(FConexao);
    FConexao.execute(
        QStringLiteral("DELETE FROM PERMISSAO_USUARIO WHERE IDUSUARIO = :IDUSUARIO   AND IDEMPRESA = :IDEMPRESA   AND "
                       "IDFORMULARIO IN (SELECT IDFORMULARIO FROM FORMULARIO WHERE CATEGORIA = :CATEGORIA)"),
        {{QStringLiteral("IDUSUARIO"), FUsuario},
         {QStringLiteral("IDEMPRESA"), FEmpresa},
         {QStringLiteral("CATEGORIA"), ACategoria}});
    t.commit();
}

void TPermissoesUsuario::CadastrarPermissoes()
{
    ExigirUsuario();
    TransactionGuard t(FConexao);
    FConexao.execute(QStringLiteral("INSERT INTO PERMISSAO_USUARIO (IDUSUARIO, IDEMPRESA, IDFORMULARIO, PERMISSAO_VISUALIZAR, "
                                    "PERMISSAO_INCLUIR, PERMISSAO_EDITAR, PERMISSAO_EXCLUIR) "
                                    "SELECT :U, :E, F.IDFORMULARIO, 'SIM', 'SIM', 'SIM', 'SIM' FROM FORMULARIO F "
                                    "WHERE F.STATUS_FORMULARIO = 'ATIVO' AND NOT EXISTS (SELECT 1 FROM PERMISSAO_USUARIO P "
                                    "WHERE P.IDFORMULARIO = F.IDFORMULARIO AND P.IDUSUARIO = :U AND P.IDEMPRESA = :E AND P.")
                         + kEmVigor + u')',
                     {{QStringLiteral("U"), FUsuario}, {QStringLiteral("E"), FEmpresa}});
    t.commit();
}

void TPermissoesUsuario::DefinirTodas(bool AConceder)
{
    ExigirUsuario();
    try {
        TransactionGuard t(FConexao);
        FConexao.execute(
            QStringLiteral(
                " UPDATE PERMISSAO_USUARIO SET"
                " PERMISSAO_VISUALIZAR=:SIMNAO,PERMISSAO_INCLUIR=:SIMNAO,PERMISSAO_EDITAR=:SIMNAO,PERMISSAO_EXCLUIR=:SIMNAO"
                " WHERE"
                " IDUSUARIO=:IDUSUARIO"),
            {{QStringLiteral("SIMNAO"), AConceder ? QStringLiteral("SIM") : QStringLiteral("NAO")},
             {QStringLiteral("IDUSUARIO"), FUsuario}});
        t.commit();
    } catch (const std::exception& e) {
        throw zorv::Exception(QStringLiteral("Erro em SQLUpdatePermissao: %1").arg(zorv::messageOf(e)));
    }
}
