// The server settings dialog: it tests a connection with the typed values (embedded file or
// the Firebird server), stores them in config.ini, and leaves the program's own connection alone.
#include "foundation/ui/TFrmServidorSistema.h"
#include "DbSupport.h"
#include "SessaoAdministrador.h"
#include "domain/TCriptografia.h"
#include "foundation/TInfFile.h"
#include "foundation/TdmConexao.h"
#include "platform/core/DataRoot.h"
#include "platform/core/IniFile.h"
#include "platform/ui/Modal.h"
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <functional>

using namespace zorv;
namespace answer = zorv::ui::answer;

namespace {

// Title and texts become one string, so a test can match the kind of box and its message together:
// a window titled "Aviso" with the texts "Aviso" and "Aviso" starts with "Aviso Aviso Aviso".
QString shownText(const ui::ShownModal& m)
{
    return m.title + QLatin1Char(' ') + m.texts.join(u' ');
}

class ServerSettingsTest : public ::testing::Test {
protected:
    // Every window checks its rights: the administrator is logged in.
    test::SessaoAdministrador sessao;
    void SetUp() override
    {
        // Without this, settings saved by an earlier test would show up in the next dialog.
        QFile::remove(DataRoot::configFile());
        // The program's own connection, on another database.
        shared = test::freshDatabase();
        dm = std::make_unique<TdmConexao>();
        dm->DBConexao.open(shared);
        // The global is pointed at the fixture's own module, which `dm` keeps owning; the global
        // never deletes it.
        dmConexao = dm.get();
    }
    void TearDown() override
    {
        // The dialog goes first, while the connection module it may use still exists. The global
        // is cleared before the module is destroyed, so it never points at freed memory.
        if (dlg) delete dlg.data();
        dmConexao = nullptr;
        dm.reset();
    }
    // Each call replaces the dialog with a new one, which is how a test sees settings that changed
    // in the file since the last one was created.
    void showDialog()
    {
        if (dlg) delete dlg.data();
        dlg = TfrmUniversal::Criar<TFrmServidorSistema>();
        dlg->show();
    }
    void type(const QString& server, const QString& database, const QString& port, const QString& user, const QString& password)
    {
        // The values go straight into the edits, replacing whatever the dialog loaded, so an empty
        // argument clears its field.
        dlg->EditServidor->setText(server);
        dlg->EditLocalDB->setText(database);
        dlg->EditPorta->setText(port);
        dlg->editUsurario->setText(user);
        dlg->EditSenha->setText(password);
    }
    // Presses "Testar conexão..." and returns what the operator saw.
    QString test()
    {
        // Clearing first means the count below belongs to this click alone. No reply is queued,
        // and the box is still recorded.
        script.clear();
        dlg->BtnTestar->click();
        EXPECT_EQ(script.shown().size(), 1u);
        // Whatever the outcome, the progress message must be gone and the trial connection closed
        // once the click returns.
        EXPECT_TRUE(dlg->PainelMsg->text().isEmpty());
        EXPECT_FALSE(dlg->SQLConexaoTeste.isOpen());
        // EXPECT does not stop the function, so the empty case is handled here before last() is
        // called.
        return script.shown().empty() ? QString() : shownText(script.last());
    }
    void expectSharedConnectionWorks()
    {
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(dm->EstaConectado());
        EXPECT_EQ(dm->DBConexao.scalar(QStringLiteral("select 1 from RDB$DATABASE")).toInt(), 1);
        // Guards against the trial redirecting the shared connection: it must answer queries and
        // still name the database opened in SetUp.
        EXPECT_EQ(dm->DBConexao.params().database, shared.database);
    }

    ui::ModalScript script;
    db::ConnectionParams shared;
    std::unique_ptr<TdmConexao> dm;
    // A QPointer turns null when the dialog is deleted by something else, so the deletes in
    // showDialog and TearDown cannot free it twice.
    QPointer<TFrmServidorSistema> dlg;
};

} // namespace

TEST_F(ServerSettingsTest, ShowsTheStoredSettings)
{
    TInfFile ini(DataRoot::configFile());
    TDadosBancoDados d;
    d.Endereco = QStringLiteral("servidor-loja");
    d.BancoDados = QStringLiteral("/dados/Zorv.FDB");
    // A port other than the usual 3050 shows that the field was filled from the file and not from
    // a default.
    d.Porta = 3051;
    d.TipoConexao = QStringLiteral("REDE");
    ini.GravarConfigBancoDados(d);
    showDialog();
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Conectar Firebird"));
    EXPECT_EQ(dlg->EditServidor->text(), QStringLiteral("servidor-loja"));
    EXPECT_EQ(dlg->EditLocalDB->text(), QStringLiteral("/dados/Zorv.FDB"));
    EXPECT_EQ(dlg->EditPorta->text(), QStringLiteral("3051"));
    // No user was stored so far, so this is the default; the JOAO step below covers a stored one.
    EXPECT_EQ(dlg->editUsurario->text(), QStringLiteral("SYSDBA"));
    // The password field starts empty and masked, so a saved password is not displayed.
    EXPECT_TRUE(dlg->EditSenha->text().isEmpty());
    EXPECT_EQ(dlg->EditSenha->echoMode(), QLineEdit::Password);

    ini.GravarItemINI(QStringLiteral("PARAMETROS"), QStringLiteral("Usuario"), QStringLiteral("JOAO"));
    showDialog();
    EXPECT_EQ(dlg->editUsurario->text(), QStringLiteral("JOAO"));

    // Cancel stores nothing.
    dlg->EditServidor->setText(QStringLiteral("outro"));
    dlg->BtnCancelar->click();
    // Read through a new TInfFile, so the check is about the file's contents and not about
    // anything held by `ini`.
    EXPECT_EQ(TInfFile(DataRoot::configFile()).CarregarConfigBancoDados().Endereco, QStringLiteral("servidor-loja"));
}

TEST_F(ServerSettingsTest, EmbeddedTestThenOkStoresWhatWasTested)
{
    const db::ConnectionParams target = test::freshDatabase();
    showDialog();

    // The mixed-case "LocalHost" still has to select the embedded engine. The added suffix names a
    // database file that was never created, which makes the connection fail.
    type(QStringLiteral("LocalHost"), target.database + QStringLiteral(".nao"), QStringLiteral("3050"), QStringLiteral("SYSDBA"),
         {});
    // Each box of its kind: the failure an information box, the success a warning box.
    const QString failed = test();
    // The expected prefix is the window title, the heading inside the box and the start of the
    // message, as joined by shownText.
    EXPECT_TRUE(failed.startsWith(QStringLiteral("Informação Informação Falha na conexão com o servidor ")))
        << failed.toStdString();
    EXPECT_TRUE(failed.contains(QStringLiteral("Verificar:"))) << failed.toStdString();
    EXPECT_TRUE(failed.contains(QStringLiteral("Erro: "))) << failed.toStdString();
    EXPECT_TRUE(failed.contains(target.database + QStringLiteral(".nao"))) << failed.toStdString();
    expectSharedConnectionWorks();

    // The password is arbitrary here: the embedded engine opens the file without checking one.
    type(QStringLiteral("LocalHost"), target.database, QStringLiteral("3050"), QStringLiteral("SYSDBA"), QStringLiteral("x"));
    const QString ok = test();
    EXPECT_TRUE(ok.startsWith(QStringLiteral("Aviso Aviso Aviso "))) << ok.toStdString();
    EXPECT_TRUE(ok.contains(QStringLiteral("Sucesso na conexão com servidor"))) << ok.toStdString();
    expectSharedConnectionWorks();

    // Drops the boxes of the two trials, so exactly one remains to be counted for the OK button.
    script.clear();
    dlg->BtnOk->click();
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_TRUE(shownText(script.last()).startsWith(QStringLiteral("Informação Informação O Sistema será fechado. ")))
        << shownText(script.last()).toStdString();
    EXPECT_TRUE(
        shownText(script.last()).contains(QStringLiteral("Execute-o novamente, para carregar as configurações adequadas.")));
    IniFile ini(DataRoot::configFile());
    // The server name is stored as typed, capitals included, while TipoConexao is derived from it
    // as LOCAL.
    EXPECT_EQ(ini.readString(QStringLiteral("PARAMETROS"), QStringLiteral("Server")), QStringLiteral("LocalHost"));
    EXPECT_EQ(ini.readString(QStringLiteral("PARAMETROS"), QStringLiteral("Database")), target.database);
    EXPECT_EQ(ini.readInteger(QStringLiteral("PARAMETROS"), QStringLiteral("Porta"), 0), 3050);
    EXPECT_EQ(ini.readString(QStringLiteral("PARAMETROS"), QStringLiteral("TipoConexao")), QStringLiteral("LOCAL"));
    EXPECT_EQ(ini.readString(QStringLiteral("PARAMETROS"), QStringLiteral("Usuario")), QStringLiteral("SYSDBA"));
    // Nothing may be written under the key "Senha"; the password has its own key, SenhaBanco,
    // examined further down.
    EXPECT_FALSE(ini.valueExists(QStringLiteral("PARAMETROS"), QStringLiteral("Senha")));

    // What was stored is what the program connects to at its next start.
    db::Connection next;
    next.open(TdmConexao::ParametrosConexao(TInfFile(DataRoot::configFile())));
    EXPECT_EQ(next.params().database, target.database);
}

TEST_F(ServerSettingsTest, ServerTestWithTypedPasswordThenOk)
{
    ZORV_REQUIRE_SERVER(server);
    // The rule keeps "localhost" and "127.0.0.1" for the embedded engine: reach the server on
    // the loopback by another spelling of its address.
    QString host = server.host;
    if (host == u"127.0.0.1" || host.toLower() == u"localhost") host = QStringLiteral("127.1");
    showDialog();
    // Address, port and database are right and only the password is wrong, so the failure comes
    // from the login.
    type(host, server.database, QString::number(server.port), QStringLiteral("SYSDBA"), QStringLiteral("senha-errada"));
    EXPECT_EQ(dlg->ParametrosTeste().tipoConexao, QStringLiteral("REDE"));
    const QString failed = test();
    EXPECT_TRUE(failed.contains(QStringLiteral("Falha na conexão com o servidor"))) << failed.toStdString();
    EXPECT_TRUE(failed.contains(QStringLiteral("liberar a porta 3050"))) << failed.toStdString();
    expectSharedConnectionWorks();

    type(host, server.database, QString::number(server.port), QStringLiteral("SYSDBA"), server.password);
    EXPECT_TRUE(test().contains(QStringLiteral("Sucesso na conexão com servidor")));

    dlg->editUsurario->setText(QStringLiteral("  ")); // an empty user leaves the stored one
    // The user is changed in the file behind the open dialog. OK with a blank user field must
    // leave MARIA there, not write blanks or the name loaded earlier.
    TInfFile(DataRoot::configFile())
        .GravarItemINI(QStringLiteral("PARAMETROS"), QStringLiteral("Usuario"), QStringLiteral("MARIA"));
    dlg->BtnOk->click();
    const TDadosBancoDados d = TInfFile(DataRoot::configFile()).CarregarConfigBancoDados();
    EXPECT_EQ(d.Endereco, host);
    EXPECT_EQ(d.BancoDados, server.database);
    EXPECT_EQ(d.Porta, server.port);
    EXPECT_EQ(d.TipoConexao, QStringLiteral("REDE"));
    EXPECT_EQ(IniFile(DataRoot::configFile()).readString(QStringLiteral("PARAMETROS"), QStringLiteral("Usuario")),
              QStringLiteral("MARIA"));
    // The program's own connection (fixed user and password) reaches the stored database.
    db::Connection next;
    next.open(TdmConexao::ParametrosConexao(TInfFile(DataRoot::configFile())));
    // Running a query, and not just opening, shows that the stored settings lead to a working
    // session.
    EXPECT_EQ(next.scalar(QStringLiteral("select 1 from RDB$DATABASE")).toInt(), 1);
}

TEST_F(ServerSettingsTest, ThePasswordTypedIsStoredEncipheredAndUsedByTheProgram)
{
    const TInfFile ini(DataRoot::configFile());
    // Storing an empty password returns the program to its built-in default, which the next line
    // confirms.
    ini.GravarSenhaBanco(QString());
    EXPECT_EQ(TdmConexao::ParametrosConexao(ini).password, TdmConexao::SenhaBanco()); // the default

    showDialog();
    type(QStringLiteral("servidor-da-loja"), QStringLiteral("/dados/Zorv.FDB"), QStringLiteral("3050"), QStringLiteral("SYSDBA"),
         QStringLiteral("Nova@Senha#2027"));
    // The reply is for the notice that OK displays after saving.
    script.then(answer::accept());
    dlg->BtnOk->click();
    const QString guardado =
        IniFile(DataRoot::configFile()).readString(QStringLiteral("PARAMETROS"), QStringLiteral("SenhaBanco"));
    EXPECT_FALSE(guardado.isEmpty());
    // The stored text must not contain the typed one, yet it has to decipher back to it, so a
    // one-way hash would not do.
    EXPECT_FALSE(guardado.contains(QStringLiteral("Nova@Senha")));
    EXPECT_EQ(TCriptografia::Descriptografar(guardado), QStringLiteral("Nova@Senha#2027"));
    EXPECT_EQ(TdmConexao::ParametrosConexao(ini).password, QStringLiteral("Nova@Senha#2027"));

    // Shown again and confirmed without typing one: the stored password stays.
    showDialog();
    EXPECT_TRUE(dlg->EditSenha->text().isEmpty());
    // A blank password field means "keep the current one" for the trial parameters as well as for
    // saving.
    EXPECT_EQ(dlg->ParametrosTeste().password, QStringLiteral("Nova@Senha#2027"));
    script.then(answer::accept());
    dlg->BtnOk->click();
    EXPECT_EQ(TdmConexao::ParametrosConexao(ini).password, QStringLiteral("Nova@Senha#2027"));
    // Puts the default password back, so nothing stored here reaches a later test.
    ini.GravarSenhaBanco(QString());
}

// config.ini holds the server's password, only obfuscated: every write leaves the file to its
// owner alone, the dialog's included, and tightens a file other users could read.
TEST_F(ServerSettingsTest, ConfigIniIsLeftReadableByItsOwnerAlone)
{
    const QString arquivo = DataRoot::configFile();
    // Qt also reports what the current user may do as separate flags; masking to the nine owner,
    // group and other bits leaves a value that can be compared exactly.
    const auto modo = [&] {
        return QFileInfo(arquivo).permissions()
               & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                  | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
                  | QFileDevice::ExeOther);
    };
    // Read and write for the owner and nothing else, mode 0600 in Unix terms.
    const QFileDevice::Permissions soDono = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const TInfFile ini(arquivo);
    // Each entry is one way of writing the file. They are run as closures so that each can be run
    // twice: on a missing file and on an existing one.
    const struct {
        const char* what;
        std::function<void()> grava;
    } gravacoes[] = {
        {"first start's defaults", [&] { ini.GravarPadroes(); }},
        {"password", [&] { ini.GravarSenhaBanco(QStringLiteral("Nova@Senha#2027")); }},
        {"connection", [&] { ini.GravarConfigBancoDados(ini.CarregarConfigBancoDados()); }},
        {"last company", [&] { ini.GravarUltimaEmpresa(2, QStringLiteral("LOJA")); }},
        {"any key", [&] { ini.GravarItemINI(QStringLiteral("PARAMETROS"), QStringLiteral("Tema"), QStringLiteral("Claro")); }},
        {"server settings dialog",
         [&] {
             // The dialog entry needs a new dialog and a new queued reply at each run, since OK
             // uses up both.
             showDialog();
             type(QStringLiteral("servidor-da-loja"), QStringLiteral("/dados/Zorv.FDB"), QStringLiteral("3050"),
                  QStringLiteral("SYSDBA"), QStringLiteral("Outra@Senha"));
             script.then(answer::accept());
             dlg->BtnOk->click();
         }},
    };
    for (const auto& g : gravacoes) {
        SCOPED_TRACE(g.what);
        QFile::remove(arquivo);
        g.grava(); // a new file
        ASSERT_TRUE(QFileInfo::exists(arquivo));
        EXPECT_EQ(modo(), soDono);
        // A file left readable by everyone (an earlier version, a copy) is tightened.
        ASSERT_TRUE(QFile::setPermissions(arquivo, soDono | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        // The second write meets a file with mode 0644 and must bring it back to 0600 instead of
        // keeping the mode it found.
        g.grava();
        EXPECT_EQ(modo(), soDono);
    }
    ini.GravarSenhaBanco(QString());
}

TEST_F(ServerSettingsTest, KindOfConnectionAndPortFromTheTypedValues)
{
    showDialog();
    // An empty or blank server counts as local, and the whole name has to match, so "localhost2"
    // is a network host. A port that is not a number, "abc" or "", becomes 3050, while 3051 and
    // 3055 are kept.
    const struct {
        const char* server;
        const char* port;
        const char* kind;
        int storedPort;
    } cases[] = {
        {"localhost", "3050", "LOCAL", 3050}, {"LOCALHOST", "3050", "LOCAL", 3050}, {" 127.0.0.1 ", "3051", "LOCAL", 3051},
        {"", "abc", "LOCAL", 3050},           {"   ", "", "LOCAL", 3050},           {"192.168.0.10", "abc", "REDE", 3050},
        {"SERVIDOR", "3055", "REDE", 3055},   {"localhost2", "3050", "REDE", 3050},
    };
    for (const auto& c : cases) {
        type(QString::fromUtf8(c.server), QStringLiteral("/d/Zorv.FDB"), QString::fromUtf8(c.port), QStringLiteral("SYSDBA"), {});
        const TDadosBancoDados d = dlg->DadosDigitados();
        EXPECT_EQ(d.TipoConexao, QString::fromUtf8(c.kind)) << c.server;
        EXPECT_EQ(d.Porta, c.storedPort) << c.port;
        EXPECT_EQ(d.Endereco, QString::fromUtf8(c.server));
        EXPECT_EQ(dlg->ParametrosTeste().tipoConexao, d.TipoConexao);
    }
}
