// The user session against a fresh database: who is logged in, the rights of a normal user,
// user 1 and ADMIN users, and the failures that must leave nobody logged in.
#include "foundation/TSessaoUsuario.h"
#include "DbSupport.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "foundation/ui/TTratamentoErros.h"
#include "platform/db/Query.h"
#include "platform/ui/Modal.h"
#include <gtest/gtest.h>

namespace {

// Each permission row prepared here departs from a granting row in one respect (end date, status,
// form status or company), so a refused right points to a single cause. User 2 is the normal user,
// and the tests add or change rows on top of this. The connection comes from the base fixture.
class SessaoUsuarioTest : public zorv::test::DatabaseTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first because the inserts below need its connection.
        DatabaseTest::SetUp();
        // The log manager writes through the test's connection, which lets linhasLog count its
        // rows afterwards.
        TGerenciadorLog::DefinirConexao(&conn);
        // A session's load error in the error box, as the program installs it.
        TTratamentoErros::InstalarNasRegras();
        conn.execute(QStringLiteral("INSERT INTO CAD_USUARIO (CODIGO, NOME, USERNAME, NIVEL, FK_EMPRESA) VALUES "
                                    "(:C, :N, :U, :NIVEL, 1)"),
                     {{"C", 2}, {"N", "JOAO"}, {"U", "JOAO"}, {"NIVEL", "USUARIO"}});
        // The blanks around the name are deliberate: a lookup of FrmCadGrupos must still find this
        // form.
        formulario(10, QStringLiteral("  FrmCadGrupos  "), QStringLiteral("ATIVO"));
        formulario(11, QStringLiteral("FrmCadClientes"), QStringLiteral("ATIVO"));
        formulario(12, QStringLiteral("FrmCadProdutos"), QStringLiteral("ATIVO"));
        formulario(13, QStringLiteral("FrmAntigo"), QStringLiteral("INATIVO"));
        formulario(14, QStringLiteral("FrmCadFornecedor"), QStringLiteral("ATIVO"));
        const QDate hoje = QDate::currentDate();
        // Groups: view and delete until today, edit in lower case, include NULL; a second
        // row adds printing.
        permissao(10, 1,
                  {{"PERMISSAO_VISUALIZAR", "SIM"},
                   {"PERMISSAO_EDITAR", "sim"},
                   {"PERMISSAO_INCLUIR", nullptr},
                   {"PERMISSAO_EXCLUIR", "SIM"},
                   {"DATA_FIM", hoje}});
        // The rights of several rows for one form add up: viewing comes from the row above,
        // printing and the special right from this one.
        permissao(10, 1, {{"PERMISSAO_IMPRIMIR", "SIM"}, {"PERMISSAO_ESPECIAL", "SIM"}});
        permissao(11, 1, {{"PERMISSAO_VISUALIZAR", "SIM"}, {"DATA_FIM", hoje.addDays(-1)}});
        permissao(12, 1, {{"PERMISSAO_VISUALIZAR", "SIM"}, {"STATUS_PERMISSAO", "INATIVA"}});
        permissao(13, 1, {{"PERMISSAO_VISUALIZAR", "SIM"}});
        permissao(14, 2, {{"PERMISSAO_VISUALIZAR", "SIM"}, {"PERMISSAO_INCLUIR", "SIM"}});
    }
    void TearDown() override
    {
        // Pending log rows are written while the connection is still set. The pointer is then
        // cleared before the base fixture takes the connection down, so the manager keeps no stale
        // address.
        TGerenciadorLog::FlushLogs();
        TGerenciadorLog::DefinirConexao(nullptr);
        DatabaseTest::TearDown();
    }

    void formulario(int id, const QString& nome, const QString& status)
    {
        conn.execute(
            QStringLiteral("INSERT INTO FORMULARIO (IDFORMULARIO, NOME_FORMULARIO, STATUS_FORMULARIO) VALUES (:I, :N, :S)"),
            {{"I", id}, {"N", nome}, {"S", status}});
    }
    // Inserts one permission row for user 2. Columns that are not passed keep their table default,
    // and IDFORMULARIO, IDUSUARIO and IDEMPRESA must not be passed, since they are already in the
    // list.
    void permissao(int form, int empresa, const zorv::db::Params& colunas)
    {
        QString nomes = QStringLiteral("IDFORMULARIO, IDUSUARIO, IDEMPRESA");
        QString valores = QStringLiteral(":F, 2, :E");
        zorv::db::Params p{{"F", form}, {"E", empresa}};
        // Name, placeholder and value grow together, and the column name doubles as the parameter
        // name: STATUS_PERMISSAO adds ", STATUS_PERMISSAO" to the names and ", :STATUS_PERMISSAO"
        // to the values.
        for (const auto& [col, v] : colunas) {
            nomes += QStringLiteral(", ") + col;
            valores += QStringLiteral(", :") + col;
            p.push_back({col, v});
        }
        conn.execute(QStringLiteral("INSERT INTO PERMISSAO_USUARIO (%1) VALUES (%2)").arg(nomes, valores), p);
    }
    int linhasLog(const QString& acao)
    {
        return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM LOG_SISTEMA WHERE ACAO = :A"), {{"A", acao}}).toInt();
    }
    // The column name is pasted into the text because SQL cannot bind an identifier. A NULL comes
    // back as an empty string.
    QString coluna(const QString& col, int codigo)
    {
        return conn.scalar(QStringLiteral("SELECT %1 FROM CAD_USUARIO WHERE CODIGO = :C").arg(col), {{"C", codigo}}).toString();
    }

    zorv::ui::ModalScript telas; // an error box would be recorded here instead of blocking
};

TEST_F(SessaoUsuarioTest, UsuarioComumTemSoOQueAsLinhasAtivasDaEmpresaConcedem)
{
    TSessaoUsuario s(&conn);
    // The username is given in lower case although the row holds JOAO, and the login still
    // succeeds.
    ASSERT_TRUE(s.IniciarSessao(2, QStringLiteral("JOAO"), QStringLiteral("joao")));
    EXPECT_TRUE(s.EstaLogado());
    EXPECT_FALSE(s.SuperUsuario());
    EXPECT_EQ(s.NivelUsuario(), QStringLiteral("USUARIO"));
    // No company was passed to the login, so this is the FK_EMPRESA of the user's row.
    EXPECT_EQ(s.EmpresaID(), 1);
    EXPECT_TRUE(s.PermissoesCarregadas());

    const struct {
        const char* form;
        const char* tipo;
        bool esperado;
    } casos[] = {
        {"FrmCadGrupos", "PODE_VISUALIZAR", true}, // DATA_FIM today still grants
        {"frmcadgrupos", "pode_visualizar", true}, // case ignored; stored name trimmed
        {"FrmCadGrupos", "PODE_EXCLUIR", true},         {"FrmCadGrupos", "PODE_IMPRIMIR", true}, // from the second row
        {"FrmCadGrupos", "PODE_ESPECIAL", true},        {"FrmCadGrupos", "PODE_ALTERAR", false}, // "sim" in lower case
        {"FrmCadGrupos", "PODE_INCLUIR", false}, // NULL
        {"FrmCadGrupos", "PODE_EXPORTAR", false}, // column default NAO
        {"FrmCadGrupos", "VISUALIZAR", false}, // the kind needs its prefix
        {" FrmCadGrupos", "PODE_VISUALIZAR", false}, // the caller's code is not trimmed
        {"FrmCadClientes", "PODE_VISUALIZAR", false}, // DATA_FIM yesterday
        {"FrmCadProdutos", "PODE_VISUALIZAR", false}, // inactive permission
        {"FrmAntigo", "PODE_VISUALIZAR", false}, // inactive form
        {"FrmCadFornecedor", "PODE_VISUALIZAR", false}, // another company's row
        {"FrmSemLinha", "PODE_VISUALIZAR", false},
    };
    // The trace names the form and the kind, because every case fails on the same line.
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.form) + " " + c.tipo);
        EXPECT_EQ(s.TemPermissao(QString::fromUtf8(c.form), QString::fromUtf8(c.tipo)), c.esperado);
    }
    EXPECT_TRUE(s.PodeExcluirForm(QStringLiteral("FRMCADGRUPOS")));
    EXPECT_FALSE(s.PodeAlterarForm(QStringLiteral("FrmCadGrupos")));
    // Asked without a form, viewing is granted through FrmCadGrupos. Including is not: the only
    // row that grants it, on form 14, belongs to company 2.
    EXPECT_TRUE(s.PodeVisualizar());
    EXPECT_FALSE(s.PodeIncluir());
    // Four matches the rights granted on FrmCadGrupos: view and delete from the first row, print
    // and special from the second.
    EXPECT_EQ(s.Permissoes().size(), 4);
    EXPECT_EQ(linhasLog(QStringLiteral("ADMIN_LOGIN")) + linhasLog(QStringLiteral("SUPER_ADMIN_LOGIN")), 0);
    EXPECT_EQ(coluna(QStringLiteral("ONLINE"), 2), QStringLiteral("SIM"));
    EXPECT_EQ(telas.shown().size(), 0u);

    // Rights changed meanwhile count after a reload.
    conn.execute(QStringLiteral("UPDATE PERMISSAO_USUARIO SET PERMISSAO_EDITAR = 'SIM' WHERE IDFORMULARIO = 10"));
    // The session answers from the rights it loaded at login, so the changed row has no effect
    // until CarregarPermissoes reads it again.
    EXPECT_FALSE(s.TemPermissao(QStringLiteral("FrmCadGrupos"), QStringLiteral("PODE_ALTERAR")));
    ASSERT_TRUE(s.CarregarPermissoes());
    EXPECT_TRUE(s.TemPermissao(QStringLiteral("FrmCadGrupos"), QStringLiteral("PODE_ALTERAR")));

    // Logging out drops the loaded rights as well as the user, and sets ONLINE back in the user's
    // row.
    s.EncerrarSessao();
    EXPECT_FALSE(s.EstaLogado());
    EXPECT_FALSE(s.TemPermissao(QStringLiteral("FrmCadGrupos"), QStringLiteral("PODE_VISUALIZAR")));
    EXPECT_FALSE(s.PodeVisualizar());
    EXPECT_EQ(s.ObterResumoSessao(), QStringLiteral("❌ Nenhum usuário logado"));
    EXPECT_EQ(coluna(QStringLiteral("ONLINE"), 2), QStringLiteral("NAO"));
}

TEST_F(SessaoUsuarioTest, DireitosDaEmpresaEscolhidaNoLogin)
{
    TSessaoUsuario s(&conn);
    ASSERT_TRUE(s.IniciarSessao(2, QStringLiteral("JOAO"), QStringLiteral("JOAO"), 2));
    // The company chosen at login decides only which permission rows count. The user's own company
    // stays 1.
    EXPECT_EQ(s.EmpresaID(), 1);
    EXPECT_EQ(s.EmpresaPermissoes(), 2);
    EXPECT_TRUE(s.PodeIncluirForm(QStringLiteral("FrmCadFornecedor")));
    // FrmCadGrupos is granted in company 1 only, so choosing company 2 loses it.
    EXPECT_FALSE(s.PodeVisualizarForm(QStringLiteral("FrmCadGrupos")));
}

TEST_F(SessaoUsuarioTest, Usuario1EAdministradoresTemTodosOsDireitos)
{
    // With an ordinary level, user 1 can owe the full rights only to the code 1.
    conn.execute(QStringLiteral("UPDATE CAD_USUARIO SET NIVEL = 'USUARIO' WHERE CODIGO = 1"));
    // The level is stored in lower case with blanks around it and must still count as ADMIN.
    conn.execute(
        QStringLiteral("INSERT INTO CAD_USUARIO (CODIGO, NOME, USERNAME, NIVEL) VALUES (3, 'MARIA', 'MARIA', ' admin ')"));
    const struct {
        int codigo;
        const char* nome;
        const char* acao;
        const char* nivelResumo;
    } casos[] = {
        {1, "ADMINISTRADOR", "SUPER_ADMIN_LOGIN", "🔱 SUPER ADMINISTRADOR"},
        {3, "MARIA", "ADMIN_LOGIN", "👑 Administrador"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TSessaoUsuario s(&conn);
        ASSERT_TRUE(s.IniciarSessao(c.codigo, QString::fromUtf8(c.nome), QString::fromUtf8(c.nome)));
        EXPECT_TRUE(s.SuperUsuario());
        EXPECT_TRUE(s.EhAdministrador());
        EXPECT_TRUE(s.PermissoesCarregadas());
        // Full rights do not come from a loaded list, so an empty list here does not mean that
        // nothing is allowed.
        EXPECT_TRUE(s.Permissoes().isEmpty());
        EXPECT_TRUE(s.TemPermissao(QStringLiteral("QualquerForm"), QStringLiteral("PODE_ESPECIAL")));
        EXPECT_TRUE(s.PodeExcluir());
        // The two cases write different actions, so each count stays at one although both share
        // the database.
        EXPECT_EQ(linhasLog(QString::fromUtf8(c.acao)), 1);
        EXPECT_EQ(coluna(QStringLiteral("ONLINE"), c.codigo), QStringLiteral("SIM"));
        EXPECT_EQ(coluna(QStringLiteral("DATA_ULTIMO_ACESSO"), c.codigo), QDate::currentDate().toString(Qt::ISODate));
        EXPECT_TRUE(s.ObterResumoSessao().contains(QString::fromUtf8(c.nivelResumo))) << s.ObterResumoSessao().toStdString();
    }
}

TEST_F(SessaoUsuarioTest, SemLinhaAtivaOuComErroDeBancoNinguemFicaLogado)
{
    conn.execute(QStringLiteral("UPDATE CAD_USUARIO SET ATIVO = 'NAO' WHERE CODIGO = 2"));
    {
        TSessaoUsuario s(&conn);
        // An inactive user is refused quietly: the login returns false, no error box opens, and
        // the code and name passed in are not kept.
        EXPECT_FALSE(s.IniciarSessao(2, QStringLiteral("JOAO"), QStringLiteral("JOAO")));
        EXPECT_FALSE(s.EstaLogado());
        EXPECT_EQ(s.UsuarioID(), 0);
        EXPECT_TRUE(s.NomeUsuario().isEmpty());
        EXPECT_EQ(telas.shown().size(), 0u);
    }
    {
        // This connection is never opened, so the login fails on the database, even for user 1.
        zorv::db::Connection fechada;
        TSessaoUsuario s(&fechada);
        EXPECT_FALSE(s.IniciarSessao(1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("ADMIN")));
        EXPECT_FALSE(s.EstaLogado());
        EXPECT_FALSE(s.TemPermissao(QStringLiteral("X"), QStringLiteral("PODE_VISUALIZAR")));
        EXPECT_EQ(telas.shown().size(), 1u); // the error, shown once
        // The log row can still be written because the log manager uses the fixture's connection,
        // not the session's closed one.
        EXPECT_EQ(linhasLog(QStringLiteral("ERRO_INICIAR_SESSAO")), 1);
    }
}

TEST_F(SessaoUsuarioTest, SessaoDoProgramaDaONomeAsMensagens)
{
    TdmConexao dm;
    dm.DBConexao.open(params);
    // The global points at a local object, so it is set before the program's session is created
    // and cleared before this test returns.
    dmConexao = &dm;
    CriarSessaoUsuario();
    ASSERT_NE(SessaoUsuario, nullptr);
    ASSERT_TRUE(SessaoUsuario->IniciarSessao(2, QStringLiteral("JOAO"), QStringLiteral("JOAO")));
    TSistemaMensagens::Informar(QStringLiteral("Olá"));
    ASSERT_EQ(telas.shown().size(), 1u);
    // The texts are joined so that the check does not depend on which label carries the name.
    EXPECT_TRUE(telas.last().texts.join(u'\n').contains(QStringLiteral("JOAO"))) << telas.last().texts.join(u'|').toStdString();
    SessaoUsuario->EncerrarSessao();
    LiberarSessaoUsuario();
    EXPECT_EQ(SessaoUsuario, nullptr);
    // With the session released, a message must still open, now without a name.
    TSistemaMensagens::Informar(QStringLiteral("Olá"));
    EXPECT_FALSE(telas.last().texts.join(u'\n').contains(QStringLiteral("JOAO")));
    dmConexao = nullptr;
}

} // namespace
