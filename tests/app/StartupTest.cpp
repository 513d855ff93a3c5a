// The whole start-up, offscreen, on fresh databases: splash steps, config.ini, connection,
// schema update, company check, login, terminal, dashboard, and the shut-down.
#include "DbSupport.h"
#include "Wiring.h"
#include "domain/schema/TAtualizacaoBanco.h"
#include "finance/TdmDashboard.h"
#include "finance/ui/TFrmDashboard.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TInfFile.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TFrmSplash.h"
#include "foundation/ui/TfrmLogin.h"
#include "foundation/ui/TfrmPrincipal.h"
#include "invoices/TdmNFe.h"
#include "platform/core/DataRoot.h"
#include "platform/core/IniFile.h"
#include "platform/db/Query.h"
#include "platform/ui/Modal.h"
#include "registers/TConfiguracaoEmpresa.h"
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace zorv;
namespace answer = zorv::ui::answer;

namespace {

// Types user and password into the login dialog and presses ENTRAR.
ui::ModalAnswer login(const QString& user, const QString& password)
{
    // Captures by value, since the answer runs later, when the dialog opens and login() has
    // already returned. The cast to a reference throws if some other dialog takes this turn in the
    // script.
    return [=](QDialog& d) {
        auto& dlg = dynamic_cast<TfrmLogin&>(d);
        dlg.edtUsuario->setText(user);
        dlg.edtSenha->setText(password);
        // An index below 0 means the dialog opened with no company chosen; a choice already made
        // is kept.
        if (dlg.cbxEmpresa->currentIndex() < 0) dlg.cbxEmpresa->setCurrentIndex(0);
        dlg.btnEntrarClick();
    };
}

// Gives each test an unconfigured start: no config.ini, a new database at the default path, and
// new user and company sessions. Tests change this ground with usarBancoLocal or addCompany before
// they call Inicializar.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Takes out the wait between splash steps. Nothing here sets the value back, so it also
        // holds for later tests in the same process.
        TfrmPrincipal::PausaEtapaMs() = 0;
        app::registrarModulos();
        CriarSessaoUsuario();
        CriarSessaoEmpresa();
        // Without the file, Inicializar takes the path of a first start and writes the defaults
        // itself.
        QFile::remove(DataRoot::configFile());
        // The program's default database, a fresh copy with one company.
        QDir().mkpath(DataRoot::path(QStringLiteral("DB")));
        // QFile::copy does not overwrite, so a database left by an earlier test would make the
        // copy below fail. The result is ignored because there may be nothing to remove.
        QFile::remove(DataRoot::defaultDatabase());
        const db::ConnectionParams fresh = test::freshDatabase();
        // A fatal failure in SetUp skips the test body, but TearDown still runs.
        ASSERT_TRUE(QFile::copy(fresh.database, DataRoot::defaultDatabase()));
    }
    void TearDown() override
    {
        // The window is a local of the test body, so it is already destroyed here and its
        // destructor can still use both sessions. They are released in the reverse of their
        // creation.
        LiberarSessaoEmpresa();
        LiberarSessaoUsuario();
        TGerenciadorLog::FlushLogs();
    }
    // config.ini names this file for the embedded engine.
    static void usarBancoLocal(const QString& banco)
    {
        // Goes through the program's own TInfFile, so keys and format are those Inicializar reads.
        // It must be called before Inicializar.
        TDadosBancoDados d;
        d.BancoDados = banco;
        d.Endereco = QStringLiteral("localhost");
        d.TipoConexao = QStringLiteral("LOCAL");
        TInfFile(DataRoot::configFile()).GravarConfigBancoDados(d);
    }
    // The copied database has no company, and the start would ask to register one. Tests that must
    // get as far as the login call this first.
    static void addCompany()
    {
        db::ConnectionParams p;
        p.database = DataRoot::defaultDatabase();
        // The connection is local, so it is gone before the program opens the same file.
        db::Connection c;
        c.open(p);
        c.execute(QStringLiteral("insert into CONFIG_EMPRESAS (RAZAO_SOCIAL, NOME_FANTASIA, END_CIDADE, END_UF) "
                                 "values ('LOJA DO TESTE LTDA', 'Loja do Teste', 'Brasília', 'DF')"));
    }
};

} // namespace

TEST_F(StartupTest, FreshDatabaseReachesTheMainWindow)
{
    addCompany();
    ui::ModalScript script;
    // Queued before any dialog exists: a modal dialog blocks the test, so its answer must be
    // ready. Inicializar does not use this one; the login comes with the first showing.
    script.then(login(QStringLiteral("admin"), QStringLiteral("ADMIN")));

    TfrmPrincipal w;
    // The test never deletes the splash. The window closes it at the first showing, after which
    // this pointer must not be used; the checks go through FrmSplash.
    auto* splash = new TFrmSplash();
    splash->show();
    ASSERT_TRUE(w.Inicializar());
    EXPECT_EQ(FrmSplash->EtapaAtual(), 8);
    EXPECT_EQ(FrmSplash->TextoCarregando(), QStringLiteral("Finalizando..."));

    // config.ini written with the defaults of a first start.
    IniFile ini(DataRoot::configFile());
    EXPECT_EQ(ini.readString(QStringLiteral("PARAMETROS"), QStringLiteral("Server")), QStringLiteral("localhost"));
    EXPECT_EQ(ini.readString(QStringLiteral("PARAMETROS"), QStringLiteral("Database")), DataRoot::defaultDatabase());
    // The fallback of 0 makes a missing key fail the check instead of passing as the default.
    EXPECT_EQ(ini.readInteger(QStringLiteral("PARAMETROS"), QStringLiteral("Porta"), 0), 3050);
    EXPECT_EQ(ini.readString(QStringLiteral("PARAMETROS"), QStringLiteral("TipoConexao")), QStringLiteral("LOCAL"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("EMPRESA"), QStringLiteral("CodigoEmpresa"), 0), 1);
    EXPECT_FALSE(ini.valueExists(QStringLiteral("EMPRESA"), QStringLiteral("NomeEmpresa")));

    // Data modules in their order, the schema brought to the program's version.
    ASSERT_NE(dmConexao, nullptr);
    EXPECT_EQ(w.DmNFe(), dmNFe);
    EXPECT_EQ(w.DmDashboard(), dmDashboard);
    // children() keeps the order in which objects were added to the parent, so a lower index means
    // an earlier data module.
    EXPECT_LT(w.children().indexOf(dmConexao), w.children().indexOf(dmNFe));
    EXPECT_LT(w.children().indexOf(dmNFe), w.children().indexOf(dmDashboard));
    // The company settings' save reaches the NF-e module through the wiring's callback.
    EXPECT_TRUE(bool(TConfiguracaoEmpresa::AoSalvarEmpresa));
    // The version is stored as text padded with zeros to three digits: 74 would be read as "074".
    EXPECT_EQ(
        dmConexao->DBConexao.scalar(QStringLiteral("select VERSAO_BANCO from CONFIG_VERSAO where ATIVO = 'SIM'")).toString(),
        QStringLiteral("%1").arg(TAtualizacaoBanco::VersaoPrograma, 3, 10, QLatin1Char('0')));
    EXPECT_EQ(w.TextoStatus(), QStringLiteral("Status: CONECTADO"));
    EXPECT_TRUE(w.Timer3()->isActive());
    EXPECT_EQ(w.Timer3()->interval(), 3600000);
    ASSERT_EQ(w.PageControl()->count(), 1);
    EXPECT_EQ(w.PageControl()->tabText(0), QStringLiteral("Dashboard"));

    // First showing: splash closed, login, terminal registered, dashboard drawn.
    QSignalSpy done(&w, &TfrmPrincipal::PrimeiraExibicaoConcluida);
    // The spy is connected before the window shows, and wait() counts only a signal emitted while
    // it runs the event loop. The first showing must therefore finish from the event loop, not
    // inside showMaximized.
    w.showMaximized();
    ASSERT_TRUE(done.wait(20000));
    EXPECT_EQ(FrmSplash, nullptr);
    EXPECT_TRUE(SessaoUsuario->EstaLogado());
    EXPECT_TRUE(SessaoEmpresa->EmpresaSelecionada());
    EXPECT_EQ(w.TextoUsuario(), QStringLiteral("Usuário: ADMINISTRADOR"));
    // The status text takes the legal name, RAZAO_SOCIAL, not the trade name addCompany also
    // stores.
    EXPECT_EQ(w.TextoEmpresa(), QStringLiteral("Empresa: LOJA DO TESTE LTDA"));
    EXPECT_EQ(dmConexao->NomeTerminal, TdmConexao::Getcomputer());
    EXPECT_EQ(dmConexao->DBConexao.scalar(QStringLiteral("select count(*) from CONFIG_TERMINAIS")).toInt(), 1);
    auto* dash = qobject_cast<TFrmDashboard*>(w.Dashboard());
    ASSERT_NE(dash, nullptr);
    EXPECT_EQ(dash->VezesDesenhado(), 2); // at creation and at the first showing

    // Qt's own buttons speak Portuguese from the start.
    script.then(answer::key(Qt::Key_Escape));
    ui::messageBox(QMessageBox::Question, QStringLiteral("Pergunta"), QStringLiteral("Continuar?"),
                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No);
    // The ampersand marks the shortcut letter and is part of the button's text, so it has to be in
    // the expected strings.
    for (const char* botao : {"&Sim", "&Não", "Cancelar"})
        EXPECT_TRUE(script.last().texts.contains(QString::fromUtf8(botao))) << script.last().texts.join(u'|').toStdString();

    // Closing asks; "no" keeps the program, "yes" shuts down in order.
    script.then(answer::click(QStringLiteral("btn_Cancela")));
    // close() returns only after the question is answered, so the window's state can be checked on
    // the next line.
    w.close();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(script.last().texts.join(u' ').contains(QStringLiteral("Deseja sair do sistema?")));
    script.then(answer::key(Qt::Key_Return));
    w.close();
    EXPECT_FALSE(w.isVisible());
    // The window is closed but not destroyed, so the sessions and dmConexao still exist and can
    // show that they were ended.
    EXPECT_FALSE(SessaoUsuario->EstaLogado());
    EXPECT_FALSE(SessaoEmpresa->EmpresaSelecionada());
    EXPECT_FALSE(dmConexao->EstaConectado());
}

TEST_F(StartupTest, FailedConnectionShowsItsErrorAndEndsWithFailure)
{
    usarBancoLocal(DataRoot::path(QStringLiteral("DB/nao-existe.fdb")));

    ui::ModalScript script;
    script.then(answer::accept());
    TfrmPrincipal w;
    EXPECT_FALSE(w.Inicializar());
    EXPECT_NE(w.CodigoSaida(), 0);
    // Exactly one message: a second dialog for the same failure would break this. It also guards
    // the call to last() below.
    ASSERT_EQ(script.shown().size(), 1u);
    const QString shown = script.last().texts.join(u'\n');
    EXPECT_TRUE(shown.contains(QStringLiteral("[Fechando sistema]"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("nao-existe.fdb"))) << shown.toStdString();
    // What is wrong and what to do; installing Firebird is no advice when the engine is there.
    EXPECT_TRUE(shown.contains(QStringLiteral("O arquivo do banco de dados não foi encontrado"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Verifique a instalação do Firebird"))) << shown.toStdString();
}

TEST_F(StartupTest, DamagedDatabaseStopsBeforeTheLogin)
{
    // Cut to half, as a copy interrupted half-way.
    QFile banco(DataRoot::defaultDatabase());
    // Resizing the unopened file cuts it on disk. This must come before Inicializar, while nothing
    // has the database open.
    ASSERT_TRUE(banco.resize(banco.size() / 2));
    ui::ModalScript script;
    // The number of messages depends on where the engine meets the damage, so spare answers are
    // queued. The checks ask only for at least one dialog, with the closing message last.
    for (int i = 0; i < 4; ++i) script.then(answer::accept());
    TfrmPrincipal w;
    EXPECT_FALSE(w.Inicializar());
    EXPECT_EQ(w.CodigoSaida(), 1);
    ASSERT_FALSE(script.shown().empty());
    // The text naming the damage may be in any of the dialogs, so all are joined before the
    // search.
    QString shown;
    for (const ui::ShownModal& m : script.shown()) {
        EXPECT_NE(m.className, QStringLiteral("TfrmLogin"));
        shown += m.texts.join(u'\n') + u'\n';
    }
    EXPECT_TRUE(script.last().texts.join(u' ').contains(QStringLiteral("[Fechando sistema]"))) << shown.toStdString();
    // Cut where the engine finds the file short, or where it reads pages of the wrong kind.
    EXPECT_TRUE(shown.contains(QStringLiteral("O arquivo do banco de dados está incompleto"))
                || shown.contains(QStringLiteral("O arquivo do banco de dados está danificado")))
        << shown.toStdString();
}

TEST_F(StartupTest, FullDiskIsRefusedBeforeTheAttach)
{
    // A 16 MB disk, below the safe margin, holding the database.
    const QString disco = test::makeTempDir(QStringLiteral("disco"));
    QProcess mount;
    mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                          QStringLiteral("size=16m"), QStringLiteral("tmpfs"), disco});
    if (!mount.waitForFinished(10000) || mount.exitCode() != 0)
        GTEST_SKIP() << "cannot mount a small disk here (needs root): " << mount.readAllStandardError().toStdString();
    // Made only after the mount succeeded, and declared before the window. Locals are destroyed in
    // reverse, so the window lets go of the database before umount runs, also when an ASSERT
    // leaves early.
    const auto desmontar = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {disco}); });
    // The database itself must fit in the 16 MB; if it outgrows them, the copy fails here and the
    // disk needs a larger size that is still below the margin.
    ASSERT_TRUE(QFile::copy(DataRoot::defaultDatabase(), disco + QStringLiteral("/Zorv.FDB")));
    usarBancoLocal(disco + QStringLiteral("/Zorv.FDB"));

    ui::ModalScript script;
    script.then(answer::accept());
    TfrmPrincipal w;
    EXPECT_FALSE(w.Inicializar());
    EXPECT_EQ(w.CodigoSaida(), 1);
    const QString shown = script.last().texts.join(u'\n');
    EXPECT_TRUE(shown.contains(QStringLiteral("Não há espaço livre suficiente no disco de %1").arg(disco)))
        << shown.toStdString();
    EXPECT_FALSE(dmConexao->EstaConectado());
}

TEST_F(StartupTest, NoCompanyAndNoRegisterEndsBeforeTheWindow)
{
    ui::ModalScript script;
    script.then(answer::click(QStringLiteral("btn_Cancela"))); // "Deseja cadastrar agora?" -> no
    TfrmPrincipal w;
    EXPECT_FALSE(w.Inicializar());
    // Declining is the user's choice, so the exit code is 0, while the failures above end with 1.
    EXPECT_EQ(w.CodigoSaida(), 0);
    EXPECT_TRUE(script.last().texts.join(u' ').contains(QStringLiteral("Nenhuma empresa cadastrada.")));
    EXPECT_FALSE(w.isVisible());
}

TEST_F(StartupTest, CancelledLoginEndsTheProgram)
{
    addCompany();
    ui::ModalScript script;
    // Esc in the login asks "Deseja realmente sair do sistema?"; yes.
    script.then(answer::key(Qt::Key_Escape)).then(answer::key(Qt::Key_Return));
    TfrmPrincipal w;
    // Succeeds although the login will be cancelled, because the login is not part of Inicializar.
    ASSERT_TRUE(w.Inicializar());
    w.showMaximized();
    // Runs the event loop, where the login appears, until the program reports its end or 20
    // seconds pass.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Encerrado(); }, 20000));
    EXPECT_EQ(w.CodigoSaida(), 0);
    EXPECT_FALSE(SessaoUsuario->EstaLogado());
}

TEST(MainWindow, MaintenanceWindowOfTheHourlyTimer)
{
    // Both ends belong to the window: 02:00:00 and 02:05:00 are inside, while 01:59:59 and
    // 02:05:01, one second beyond, are outside.
    EXPECT_FALSE(TfrmPrincipal::HorarioManutencao(QTime(1, 59, 59)));
    EXPECT_TRUE(TfrmPrincipal::HorarioManutencao(QTime(2, 0, 0)));
    EXPECT_TRUE(TfrmPrincipal::HorarioManutencao(QTime(2, 2, 0)));
    EXPECT_TRUE(TfrmPrincipal::HorarioManutencao(QTime(2, 5, 0)));
    EXPECT_FALSE(TfrmPrincipal::HorarioManutencao(QTime(2, 5, 1)));
}
