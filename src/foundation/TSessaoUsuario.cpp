/*
 * Keeps who is logged in and which rights they hold, and answers permission questions from a set
 * of text keys in memory. IniciarSessao fills identity, then level and company, then rights, in
 * that order because each step depends on the one before; a failure in any of these puts the
 * session back to nobody logged in. TemPermissao is the gate the per-form checks go through, and
 * it loads the rights itself if they are not loaded. The file also holds the callback through
 * which both sessions report errors.
 */
#include "TSessaoUsuario.h"

#include "TGerenciadorLog.h"
#include "TdmConexao.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"

using zorv::db::Query;

TSessaoUsuario* SessaoUsuario = nullptr;

namespace {

const QString kModulo = QStringLiteral("SESSAO");

// Blanks and control characters off both ends, as the level and form names are compared.
QString aparar(const QString& s)
{
    // The kept text is the range from a up to but not including b. For two blanks, "ADMIN" and a
    // tab, the size is 8, a stops at 2 and b at 7, so mid(2, 5) gives "ADMIN". For blanks alone a
    // reaches b and the result is empty.
    qsizetype a = 0, b = s.size();
    while (a < b && s.at(a).unicode() <= 0x20) ++a;
    while (b > a && s.at(b - 1).unicode() <= 0x20) --b;
    return s.mid(a, b - a);
}

QString maiusculasAscii(QString s)
{
    // Only a to z change, by subtracting 32: 'd' (100) becomes 'D' (68). Accented letters stay as
    // they are, unlike with toUpper, which the form names use.
    for (QChar& c : s)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - (u'a' - u'A'));
    return s;
}

// Column of PERMISSAO_USUARIO and the kind it grants, in load order.
struct Coluna {
    const char* coluna;
    const char* tipo;
};
// The load loop reads these columns by name from each row, so a column added here must also be in
// the SELECT of CarregarPermissoes. The second text becomes the part of the key after the bar and
// must be in upper case, as TemPermissao looks it up that way.
constexpr Coluna kColunas[] = {
    {"PERMISSAO_VISUALIZAR", "PODE_VISUALIZAR"}, {"PERMISSAO_INCLUIR", "PODE_INCLUIR"},   {"PERMISSAO_EDITAR", "PODE_ALTERAR"},
    {"PERMISSAO_EXCLUIR", "PODE_EXCLUIR"},       {"PERMISSAO_IMPRIMIR", "PODE_IMPRIMIR"}, {"PERMISSAO_EXPORTAR", "PODE_EXPORTAR"},
    {"PERMISSAO_APROVAR", "PODE_APROVAR"},       {"PERMISSAO_CANCELAR", "PODE_CANCELAR"}, {"PERMISSAO_ESPECIAL", "PODE_ESPECIAL"},
};

} // namespace

TSessaoUsuario::TSessaoUsuario(zorv::db::Connection* AConexao) : FConexao(AConexao) {}

TSessaoUsuario::~TSessaoUsuario() = default;

zorv::db::Connection& TSessaoUsuario::Conexao() const
{
    if (FConexao) return *FConexao;
    if (!dmConexao) throw zorv::InvalidOperation(QStringLiteral("Não há conexão com o banco de dados."));
    return dmConexao->DBConexao;
}

void TSessaoUsuario::LimparPermissoes()
{
    FPermissoes.clear();
    FPermissoesCarregadas = false;
    FDataCarregamento = QDateTime();
}

// Loaded does not mean that there are rights: a super user is marked with an empty set.
void TSessaoUsuario::MarcarCarregadas()
{
    FPermissoesCarregadas = true;
    FDataCarregamento = QDateTime::currentDateTime();
}

// Changes memory only, not the user's ONLINE mark. The level must go together with the id, because
// SuperUsuario accepts "ADMIN" without checking that anyone is logged in.
void TSessaoUsuario::Limpar()
{
    FUsuarioID = 0;
    FNomeUsuario.clear();
    FLoginUsuario.clear();
    FDataLogin = QDateTime();
    FNivelUsuario.clear();
    FEmpresaID = 0;
    FEmpresaPermissoes = 0;
    LimparPermissoes();
}

bool TSessaoUsuario::IniciarSessao(int AUsuarioID, const QString& ANome, const QString& ALogin, int AEmpresaPermissoes)
{
    // Nothing of a previous user, above all the rights, may remain if this start fails halfway.
    Limpar();
    FUsuarioID = AUsuarioID;
    FNomeUsuario = ANome;
    FLoginUsuario = ALogin;
    FDataLogin = QDateTime::currentDateTime();
    try {
        Query q(Conexao(),
                QStringLiteral("SELECT NIVEL, FK_EMPRESA FROM CAD_USUARIO WHERE CODIGO = :CODIGO   AND ATIVO = 'SIM'"));
        q.bind(QStringLiteral("CODIGO"), AUsuarioID).open();
        // A missing or inactive user is an expected answer, so it is logged as a warning and not
        // passed to RelatarErroSessao.
        if (!q.next()) {
            TGerenciadorLog::LogarSistema(AUsuarioID, kModulo, QStringLiteral("LOGIN"), QStringLiteral("USUARIO_NAO_ATIVO"),
                                          QStringLiteral("Usuário %1 não encontrado ou inativo").arg(AUsuarioID),
                                          TNivelLog::nlWarn);
            Limpar();
            return false;
        }
        // SuperUsuario compares with exactly "ADMIN", so a stored " admin " has to be trimmed and
        // raised here to count.
        FNivelUsuario = maiusculasAscii(aparar(q.value(QStringLiteral("NIVEL")).toString()));
        FEmpresaID = q.value(QStringLiteral("FK_EMPRESA")).toInt();
        q.close();
    } catch (const std::exception& e) {
        TGerenciadorLog::LogarSistema(AUsuarioID, kModulo, QStringLiteral("LOGIN"), QStringLiteral("ERRO_INICIAR_SESSAO"),
                                      zorv::messageOf(e), TNivelLog::nlCritico);
        RelatarErroSessao(e, QStringLiteral("Erro ao iniciar sessão"));
        Limpar();
        return false;
    }
    // Must be set before CarregarPermissoes, which filters by it. For a user of company 1, an
    // argument of 3 loads the rights for company 3, and 0 loads those for company 1.
    FEmpresaPermissoes = AEmpresaPermissoes > 0 ? AEmpresaPermissoes : FEmpresaID;

    if (SuperUsuario()) {
        MarcarCarregadas();
    } else if (!CarregarPermissoes()) {
        // CarregarPermissoes has already logged and reported the error; what is left is to remove
        // the identity set above.
        Limpar();
        return false;
    }

    // User 1 is tested first because SuperUsuario is true for that id too, and would give it the
    // ordinary administrator line.
    if (FUsuarioID == 1)
        TGerenciadorLog::LogarSeguranca(
            FUsuarioID, QStringLiteral("SUPER_ADMIN_LOGIN"),
            QStringLiteral("SUPER ADMINISTRADOR logado: %1 (ID: %2) - ACESSO TOTAL").arg(FNomeUsuario).arg(FUsuarioID), false);
    else if (SuperUsuario())
        TGerenciadorLog::LogarSeguranca(FUsuarioID, QStringLiteral("ADMIN_LOGIN"),
                                        QStringLiteral("Administrador logado: %1 (ID: %2)").arg(FNomeUsuario).arg(FUsuarioID),
                                        false);
    // Comes last so that a refused login does not mark the user online. Its database errors are
    // caught inside, so they do not undo a good login.
    AtualizarUltimoAcesso();
    return true;
}

void TSessaoUsuario::EncerrarSessao()
{
    // Limpar sets the id to 0, so it is copied first for the UPDATE. The session is cleared before
    // the database is touched, so the logout holds even if that fails.
    const int usuario = FUsuarioID;
    Limpar();
    if (usuario <= 0) return;
    // Marks the user offline, so ONLINE means something. Never stops the logout.
    try {
        zorv::db::Connection& c = Conexao();
        // With the connection closed there is nothing to update, and the logout ends without a
        // warning in the log.
        if (!c.isOpen()) return;
        c.execute(QStringLiteral("UPDATE CAD_USUARIO SET ONLINE = 'NAO' WHERE CODIGO = :CODIGO"),
                  {{QStringLiteral("CODIGO"), usuario}});
    } catch (const std::exception& e) {
        TGerenciadorLog::LogarSistema(usuario, kModulo, QStringLiteral("UPDATE"), QStringLiteral("ERRO_ENCERRAR_SESSAO"),
                                      zorv::messageOf(e), TNivelLog::nlWarn);
    }
}

bool TSessaoUsuario::CarregarPermissoes()
{
    if (!EstaLogado()) return false;
    if (SuperUsuario()) {
        MarcarCarregadas();
        return true;
    }
    // The old rights are dropped before the query, so a right withdrawn in the database does not
    // survive a reload.
    LimparPermissoes();
    try {
        Query q(Conexao(),
                QStringLiteral("SELECT     F.NOME_FORMULARIO,     P.PERMISSAO_VISUALIZAR,     P.PERMISSAO_INCLUIR,     "
                               "P.PERMISSAO_EDITAR,     P.PERMISSAO_EXCLUIR,     P.PERMISSAO_IMPRIMIR,     "
                               "P.PERMISSAO_EXPORTAR,     P.PERMISSAO_APROVAR,     P.PERMISSAO_CANCELAR,     "
                               "P.PERMISSAO_ESPECIAL FROM PERMISSAO_USUARIO P INNER JOIN FORMULARIO F ON "
                               "F.IDFORMULARIO = P.IDFORMULARIO WHERE P.IDUSUARIO = :USUARIO   AND P.IDEMPRESA = "
                               ":EMPRESA   AND P.STATUS_PERMISSAO = 'ATIVA'   AND F.STATUS_FORMULARIO = 'ATIVO'   "
                               "AND (P.DATA_FIM IS NULL OR P.DATA_FIM >= CURRENT_DATE)"));
        // A right counts only while it and its form are active. An empty DATA_FIM sets no end, and
        // a right ending today is still valid today.
        q.bind(QStringLiteral("USUARIO"), FUsuarioID).bind(QStringLiteral("EMPRESA"), FEmpresaPermissoes).open();
        while (q.next()) {
            const QString form = aparar(q.value(QStringLiteral("NOME_FORMULARIO")).toString()).toUpper();
            // One row can give up to nine keys. A form " vendas " with only PERMISSAO_INCLUIR at
            // "SIM" gives the single key "VENDAS|PODE_INCLUIR". Keys repeated by several rows are
            // stored once.
            for (const Coluna& c : kColunas) {
                const zorv::db::Value& v = q.value(QString::fromLatin1(c.coluna));
                if (!v.isNull() && v.toString() == u"SIM") FPermissoes.insert(form + u'|' + QLatin1String(c.tipo));
            }
        }
    } catch (const std::exception& e) {
        // Nothing half-loaded grants anything.
        LimparPermissoes();
        TGerenciadorLog::LogarSistema(FUsuarioID, kModulo, QStringLiteral("PERMISSOES"), QStringLiteral("ERRO_CARREGAR"),
                                      zorv::messageOf(e), TNivelLog::nlCritico);
        RelatarErroSessao(e, QStringLiteral("Erro ao carregar permissões"));
        return false;
    }
    // A user without any rows is marked loaded as well; otherwise each TemPermissao call would
    // query the database again.
    MarcarCarregadas();
    TGerenciadorLog::LogarSistema(FUsuarioID, kModulo, QStringLiteral("PERMISSOES"), QStringLiteral("CARREGAMENTO"),
                                  QStringLiteral("Carregadas %1 permissões").arg(FPermissoes.size()), TNivelLog::nlInfo);
    return true;
}

bool TSessaoUsuario::TemPermissao(const QString& ACodigoFormulario, const QString& ATipoPermissao)
{
    if (!EstaLogado()) return false;
    if (SuperUsuario()) return true;
    // After a failed load the flag stays false, so the next question tries again and may report
    // the error again. The answer meanwhile is no.
    if (!FPermissoesCarregadas && !CarregarPermissoes()) return false;
    // The key must be built just as CarregarPermissoes builds it, with the same bar and upper
    // case. An unknown form or kind is simply not in the set and gives false.
    return FPermissoes.count(ACodigoFormulario.toUpper() + u'|' + ATipoPermissao.toUpper()) > 0;
}

// This and the form checks below differ only in the kind they pass, so they share the super user
// rule and the loading on demand. PODE_ESPECIAL has no method of its own and is asked through
// TemPermissao.
bool TSessaoUsuario::PodeVisualizarForm(const QString& f)
{
    return TemPermissao(f, QStringLiteral("PODE_VISUALIZAR"));
}
bool TSessaoUsuario::PodeIncluirForm(const QString& f)
{
    return TemPermissao(f, QStringLiteral("PODE_INCLUIR"));
}
bool TSessaoUsuario::PodeAlterarForm(const QString& f)
{
    return TemPermissao(f, QStringLiteral("PODE_ALTERAR"));
}
bool TSessaoUsuario::PodeExcluirForm(const QString& f)
{
    return TemPermissao(f, QStringLiteral("PODE_EXCLUIR"));
}
bool TSessaoUsuario::PodeImprimirForm(const QString& f)
{
    return TemPermissao(f, QStringLiteral("PODE_IMPRIMIR"));
}
bool TSessaoUsuario::PodeExportarForm(const QString& f)
{
    return TemPermissao(f, QStringLiteral("PODE_EXPORTAR"));
}
bool TSessaoUsuario::PodeAprovarForm(const QString& f)
{
    return TemPermissao(f, QStringLiteral("PODE_APROVAR"));
}
bool TSessaoUsuario::PodeCancelarForm(const QString& f)
{
    return TemPermissao(f, QStringLiteral("PODE_CANCELAR"));
}

void TSessaoUsuario::AtualizarUltimoAcesso()
{
    if (!EstaLogado()) return;
    try {
        Conexao().execute(QStringLiteral("UPDATE CAD_USUARIO SET DATA_ULTIMO_ACESSO = CURRENT_DATE,     ONLINE = 'SIM' "
                                         "WHERE CODIGO = :CODIGO"),
                          {{QStringLiteral("CODIGO"), FUsuarioID}});
    } catch (const std::exception& e) {
        TGerenciadorLog::LogarSistema(FUsuarioID, kModulo, QStringLiteral("UPDATE"), QStringLiteral("ERRO_ATUALIZAR_ACESSO"),
                                      zorv::messageOf(e), TNivelLog::nlWarn);
    }
}

QString TSessaoUsuario::ObterResumoSessao() const
{
    if (!EstaLogado()) return QStringLiteral("❌ Nenhum usuário logado");
    // As at login, id 1 is tested before SuperUsuario. Other users show their level as stored in
    // the session.
    const QString nivel = FUsuarioID == 1  ? QStringLiteral("🔱 SUPER ADMINISTRADOR")
                          : SuperUsuario() ? QStringLiteral("👑 Administrador")
                                           : FNivelUsuario;
    // The last number is the size of the set, so a super user shows 0 although every right is
    // granted.
    return QStringLiteral(
               "👤 Usuário: %1 (ID: %2)\r\n🔐 Nível: %3\r\n🏢 Empresa: %4\r\n🕐 Login em: %5\r\n✅ Permissões carregadas: %6")
        .arg(FNomeUsuario, QString::number(FUsuarioID), nivel, QString::number(FEmpresaID),
             FDataLogin.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), QString::number(FPermissoes.size()));
}

QStringList TSessaoUsuario::Permissoes() const
{
    return QStringList(FPermissoes.begin(), FPermissoes.end());
}

void CriarSessaoUsuario()
{
    if (!SessaoUsuario) SessaoUsuario = new TSessaoUsuario;
}

void LiberarSessaoUsuario()
{
    // Deleting a null pointer does nothing, so this may be called without a session. It does not
    // run EncerrarSessao, so the user is not marked offline here.
    delete SessaoUsuario;
    SessaoUsuario = nullptr;
}

namespace {
TRelatoErroSessao& relatoErroSessao()
{
    // Built at the first call, so the callback can be installed or used without depending on the
    // order in which globals are initialised.
    static TRelatoErroSessao relato;
    return relato;
}
} // namespace

void DefinirRelatoErroSessao(TRelatoErroSessao ARelato)
{
    // Replaces the callback installed before; passing an empty function turns the reports off.
    relatoErroSessao() = std::move(ARelato);
}

void RelatarErroSessao(const std::exception& AErro, const QString& AContexto)
{
    // Runs inside the callers' catch blocks, so the callback must not throw: IniciarSessao, for
    // one, clears the session only after this returns.
    if (const TRelatoErroSessao& relato = relatoErroSessao()) relato(AErro, AContexto);
}
