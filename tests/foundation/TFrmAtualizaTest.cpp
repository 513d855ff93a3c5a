// The update check against a manifest served over HTTP on the loopback: the fetch, the check of
// its signature, the reading of the two lines, the comparison of versions, the updater dialog,
// the hand-over to the updater, and the main window's one-shot check. Manifests are signed as a
// release signs them (scripts/sign-update.sh), with a key pair of this test process.
#include "foundation/ui/TFrmAtualiza.h"
#include "LoopbackServer.h"
#include "SessaoAdministrador.h"
#include "TestSupport.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/ui/TfrmPrincipal.h"
#include "platform/core/DataRoot.h"
#include "platform/ui/Modal.h"
#include <gtest/gtest.h>

#include <httplib.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <thread>

using namespace zorv;
namespace answer = zorv::ui::answer;

namespace {

// Runs scripts/sign-update.sh with `args`; its exit code, and its output in `output`.
int signScript(const QStringList& args, QString* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), QStringList{test::sourceDir() + QStringLiteral("/scripts/sign-update.sh")} + args);
    EXPECT_TRUE(p.waitForFinished(30000));
    if (output) *output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A key pair made by the release script, as a release's would be.
struct ReleaseKey {
    QString dir, privateKey, publicKey;
    QByteArray publicPem;

    ReleaseKey()
    {
        dir = test::makeTempDir(QStringLiteral("chave"));
        QString out;
        EXPECT_EQ(signScript({QStringLiteral("--nova-chave"), dir}, &out), 0) << out.toStdString();
        privateKey = dir + QStringLiteral("/chave-privada.pem");
        publicKey = dir + QStringLiteral("/chave-publica.pem");
        publicPem = readAll(publicKey);
        EXPECT_TRUE(publicPem.startsWith("-----BEGIN PUBLIC KEY-----")) << out.toStdString();
    }
    // The signature the release script writes for `manifest`.
    QByteArray sign(const QByteArray& manifest) const
    {
        const QString file = dir + QStringLiteral("/versao.txt");
        QFile::remove(file + QStringLiteral(".sig"));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(manifest);
        f.close();
        QString out;
        EXPECT_EQ(signScript({QStringLiteral("--chave-publica"), publicKey, privateKey, file}, &out), 0) << out.toStdString();
        return readAll(file + QStringLiteral(".sig"));
    }
    static const ReleaseKey& instance()
    {
        static const ReleaseKey k;
        return k;
    }
};

// The manifest's web address, answering what the test sets, and its signature beside it.
class ManifestServer {
public:
    ManifestServer()
    {
        m_server.Get("/versao.txt", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(m_mutex);
            res.status = m_status;
            res.set_content(m_body, "text/plain");
            ++m_hits;
        });
        m_server.Get("/versao.txt.sig", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_signed) {
                res.status = 404;
                return;
            }
            res.set_content(m_signature, "application/octet-stream");
        });
        m_port = test::serveOnLoopback(m_server, m_thread, "manifest stand-in");
    }
    ~ManifestServer()
    {
        m_server.stop();
        m_thread.join();
    }
    // Serves `body` signed with the test's release key (an empty one, which no release
    // publishes, with an empty signature).
    void serve(const QByteArray& body, int status = 200)
    {
        serveWithSignature(body, body.isEmpty() ? QByteArray() : ReleaseKey::instance().sign(body), status);
    }
    void serveWithSignature(const QByteArray& body, const QByteArray& signature, int status = 200)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_body = body.toStdString();
        m_status = status;
        m_signature = signature.toStdString();
        m_signed = true;
    }
    // Serves `body` with no signature beside it.
    void serveUnsigned(const QByteArray& body)
    {
        serveWithSignature(body, {});
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signed = false;
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/versao.txt").arg(m_port); }
    int hits() const { return m_hits; }

private:
    httplib::Server m_server;
    std::thread m_thread;
    std::mutex m_mutex;
    std::string m_body;
    std::string m_signature;
    bool m_signed = false;
    int m_status = 200;
    int m_port = 0;
    std::atomic<int> m_hits{0};
};

QStringList shownTexts(const ui::ModalScript& s)
{
    QStringList out;
    for (const auto& m : s.shown()) out << m.texts.join(u' ');
    return out;
}

class UpdateTest : public ::testing::Test {
protected:
    // Every window checks its rights: the administrator is logged in.
    test::SessaoAdministrador sessao;
    void SetUp() override
    {
        programDir = test::makeTempDir(QStringLiteral("prog"));
        atualizacao::DefinirEnderecoManifesto(server.url());
        atualizacao::DefinirPastaPrograma(programDir);
        atualizacao::DefinirChavePublica(ReleaseKey::instance().publicPem);
        QFile::remove(atualizacao::ArquivoManifesto());
    }
    void TearDown() override
    {
        if (dlg) delete dlg.data();
        atualizacao::DefinirEnderecoManifesto({});
        atualizacao::DefinirPastaPrograma({});
        atualizacao::DefinirChavePublica({});
    }
    // An updater that writes its arguments and folder where the test reads them.
    QString installUpdater()
    {
        const QString path = atualizacao::CaminhoAtualizador();
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; pwd; } > \"%1/args.tmp\"\n"
                               "mv \"%1/args.tmp\" \"%1/args.txt\"\n")
                    .arg(programDir)
                    .toUtf8());
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return programDir + QStringLiteral("/args.txt");
    }
    // True when the updater was started. The program starts it detached, and that start
    // returns once the updater runs: from then on it is either running or has run, leaving its
    // arguments before it ends.
    bool updaterStarted(const QString& args) const
    {
        const QByteArray updater = QFile::encodeName(atualizacao::CaminhoAtualizador());
        QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
        while (processes.hasNext())
            if (readAll(processes.next() + QStringLiteral("/cmdline")).split('\0').contains(updater)) return true;
        return QFileInfo::exists(args);
    }
    // Runs the main window's one-shot check now and returns when it has ended: the spy is
    // connected after the window's own slot, which runs the whole check (its network part off
    // the screen's thread, waited for), so when the spy hears the timeout anything the check
    // had to say was shown. The manifest is asked of the test's server unless another address
    // was set.
    void runMainWindowCheck(TfrmPrincipal& w, bool asksTheServer = true)
    {
        const int before = server.hits();
        QSignalSpy checked(w.Timer2(), &QTimer::timeout);
        w.Timer2()->setInterval(1);
        w.Timer2()->start();
        EXPECT_TRUE(checked.wait(10000));
        if (asksTheServer) {
            EXPECT_GT(server.hits(), before);
        }
    }
    // Shows the dialog and waits for the check of its first showing.
    void showDialog()
    {
        dlg = TfrmUniversal::Criar<TFrmAtualiza>();
        EXPECT_EQ(dlg->lbStatus->text(), QStringLiteral("Clique em \"Verificar Atualizações\" para começar"));
        EXPECT_FALSE(dlg->btnAtualizacao->isEnabled());
        dlg->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg->VerificacaoPendente(); }, 20000));
    }

    ManifestServer server;
    QString programDir;
    ui::ModalScript script;
    QPointer<TFrmAtualiza> dlg;
};

} // namespace

TEST(UpdateVersions, ComparisonPartByPart)
{
    const struct {
        const char* a;
        const char* b;
        bool newer;
    } cases[] = {
        {"6.0.0.1", "6.0.0", true}, {"6.0.0.0", "6.0.0", true}, {"6.0.0", "6.0.0.0", false},
        {"6.10", "6.9", true},      {"6.0.0", "6.0.0", false},  {"x", "1", false},
        {"6.0.1", "6.0.0", true},   {"5.9.9", "6.0.0", false},  {"7", "6.99.99", true},
        {"6.0.x", "6.0.0", false},  {"", "6", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersaoMaior(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.newer) << c.a << " vs " << c.b;

    for (const char* ok : {"6", "6.0.1", "6.0.0.2", "10.20.30"})
        EXPECT_TRUE(atualizacao::VersaoValida(QString::fromUtf8(ok))) << ok;
    for (const char* bad : {"", "v6.0", "6..0", "6.0.", "6,0,1", "6.0.1 beta", "seis"})
        EXPECT_FALSE(atualizacao::VersaoValida(QString::fromUtf8(bad))) << bad;

    // The program's own version is compiled in: three numbers; any other file has none.
    const QString mine = ObterVersaoSistema();
    EXPECT_TRUE(mine.contains(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")))) << mine.toStdString();
    EXPECT_EQ(mine, ObterVersaoArquivo(QCoreApplication::applicationFilePath()));
    EXPECT_EQ(ObterVersaoArquivo(QStringLiteral("/bin/sh")), QStringLiteral("5.0.0"));
}

TEST(UpdateManifest, LinesAsTheFileHoldsThem)
{
    const QString dir = test::makeTempDir();
    const struct {
        const char* what;
        QByteArray bytes;
        int lines;
        const char* version;
        const char* url;
        bool valid;
    } cases[] = {
        {"two lines", "6.0.1\nhttps://h/p.zip\n", 2, "6.0.1", "https://h/p.zip", true},
        {"CRLF, blanks, more lines", " 6.0.2 \r\n https://h/p.zip \r\nnotas\r\n", 3, "6.0.2", "https://h/p.zip", true},
        {"UTF-8 mark",
         "\xEF\xBB\xBF"
         "6.1\nhttps://h/p.zip",
         2, "6.1", "https://h/p.zip", true},
        {"UTF-16 mark",
         QByteArray("\xFF\xFE"
                    "7\0.\0"
                    "0\0\n\0u\0",
                    12),
         2, "7.0", "u", true},
        {"one line", "6.0.1\n", 1, "6.0.1", "", false},
        {"version that does not parse", "versão nova\nhttps://h/p.zip\n", 2, "versão nova", "https://h/p.zip", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString f = dir + QStringLiteral("/m.dat");
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        const atualizacao::TManifesto m = atualizacao::LerManifesto(f);
        EXPECT_EQ(m.Linhas, c.lines);
        EXPECT_EQ(m.Versao, QString::fromUtf8(c.version));
        EXPECT_EQ(m.URL, QString::fromUtf8(c.url));
        EXPECT_EQ(m.Valido(), c.valid);
    }
}

TEST_F(UpdateTest, FetchKeepsOnlyATextAnswer)
{
    const QString f = atualizacao::ArquivoManifesto();
    EXPECT_EQ(f, DataRoot::path(QStringLiteral("config_temp.dat")));
    const struct {
        const char* what;
        QByteArray body;
        int status;
        bool kept;
    } cases[] = {
        {"text", "6.0.1\nhttps://h/p.zip\n", 200, true},
        {"empty", "", 200, false},
        {"blanks only", " \r\n\t\n", 200, false},
        {"not found", "6.0.1\nhttps://h/p.zip\n", 404, false},
        {"server error", "erro", 500, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile old(f); // an old manifest never survives a fetch
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("antigo");
        old.close();
        server.serve(c.body, c.status);
        EXPECT_EQ(BaixarArquivo(server.url(), f), c.kept);
        EXPECT_EQ(QFileInfo::exists(f), c.kept);
        if (c.kept) {
            QFile in(f);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            EXPECT_EQ(in.readAll(), c.body);
        }
    }
    // Nobody listening.
    EXPECT_FALSE(BaixarArquivo(QStringLiteral("http://127.0.0.1:1/versao.txt"), f));
    EXPECT_FALSE(QFileInfo::exists(f));
}

TEST_F(UpdateTest, DialogReportsEachKindOfManifest)
{
    const QString running = ObterVersaoSistema();
    const struct {
        const char* what;
        QByteArray body;
        int status;
        QString shown; // after the first showing
        QString button;
        QString again; // after pressing the button once more
    } cases[] = {
        {"empty", "", 200, QStringLiteral("Erro ao verificar atualizações. Verifique sua conexão."),
         QStringLiteral("Tentar Novamente"), QStringLiteral("Erro ao verificar atualizações. Verifique sua conexão.")},
        {"unreachable", "x", 503, QStringLiteral("Erro ao verificar atualizações. Verifique sua conexão."),
         QStringLiteral("Tentar Novamente"), QStringLiteral("Erro ao verificar atualizações. Verifique sua conexão.")},
        {"one line", "999.0\n", 200, QStringLiteral("Arquivo de configuração inválido."), QStringLiteral("Tentar Novamente"),
         QStringLiteral("Arquivo de configuração inválido.")},
        {"version that does not parse", "nova\nhttps://h/p.zip\n", 200, QStringLiteral("Arquivo de configuração inválido."),
         QStringLiteral("Tentar Novamente"), QStringLiteral("Arquivo de configuração inválido.")},
        {"not newer", "0.9\nhttps://h/p.zip\n", 200, QStringLiteral("Sistema atualizado"), QStringLiteral("Verificar Novamente"),
         QStringLiteral("Você já possui a versão mais recente: ") + running},
        {"same version", running.toUtf8() + "\nhttps://h/p.zip\n", 200, QStringLiteral("Sistema atualizado"),
         QStringLiteral("Verificar Novamente"), QStringLiteral("Você já possui a versão mais recente: ") + running},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.serve(c.body, c.status);
        showDialog();
        EXPECT_EQ(dlg->lbStatus->text(), c.shown);
        EXPECT_EQ(dlg->btnAtualizacao->text(), c.button);
        EXPECT_TRUE(dlg->btnAtualizacao->isEnabled());
        EXPECT_FALSE(dlg->pbDownload->isVisible());
        EXPECT_FALSE(dlg->TemAtualizacao());
        dlg->btnAtualizacao->click();
        EXPECT_EQ(dlg->lbStatus->text(), c.again);
        EXPECT_EQ(dlg->btnAtualizacao->text(), c.button);
        delete dlg.data();
    }
    EXPECT_TRUE(script.shown().empty());
}

TEST_F(UpdateTest, NewerVersionIsHandedToTheUpdater)
{
    server.serve("999.0.1\nhttps://exemplo.com.br/zorv/pacote 999.zip\nnotas da versão\n");
    showDialog();
    EXPECT_EQ(dlg->lbStatus->text(), QStringLiteral("Nova versão disponível: 999.0.1"));
    EXPECT_EQ(dlg->btnAtualizacao->text(), QStringLiteral("Baixar e Instalar"));
    EXPECT_TRUE(dlg->TemAtualizacao());
    dlg->ConsultarAtualizacao();
    EXPECT_EQ(dlg->lbStatus->text(), QStringLiteral("Nova versão disponível: 999.0.1 (atual: %1)").arg(ObterVersaoSistema()));
    EXPECT_TRUE(QFileInfo::exists(dlg->ArquivoVersao()));

    // "No" changes nothing; without the updater the operator is told and the program goes on.
    dlg->btnAtualizacao->click();
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_TRUE(script.last().texts.join(u' ').contains(
        QStringLiteral("Deseja atualizar para a versão 999.0.1?\r\n\r\nVersão atual: %1\r\nNova versão: 999.0.1")
            .arg(ObterVersaoSistema())))
        << script.last().texts.join(u' ').toStdString();
    script.clear();
    script.then(answer::button(QMessageBox::Yes));
    dlg->btnAtualizacao->click();
    EXPECT_EQ(dlg->lbStatus->text(), QStringLiteral("Updater não encontrado!"));
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_TRUE(script.last().texts.join(u' ').contains(QStringLiteral("Arquivo Updater não encontrado!")));

    // With the updater: one argument, the package address as written; the manifest deleted.
    const QString args = installUpdater();
    script.clear();
    script.then(answer::button(QMessageBox::Yes));
    dlg->btnAtualizacao->click();
    EXPECT_EQ(dlg->lbStatus->text(), QStringLiteral("Fechando sistema para atualização..."));
    EXPECT_FALSE(QFileInfo::exists(dlg->ArquivoVersao()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(args); }, 10000));
    QFile in(args);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QStringList got = QString::fromUtf8(in.readAll()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(got, (QStringList{QStringLiteral("1"), QStringLiteral("https://exemplo.com.br/zorv/pacote 999.zip"),
                                QFileInfo(programDir).canonicalFilePath()}));
}

// A manifest that is not signed with the release key is reported and ignored, in the dialog and
// in the main window's check: no version is offered and the updater is never started.
TEST_F(UpdateTest, ManifestNotSignedByTheReleaseKeyIsReportedAndIgnored)
{
    const QByteArray newer = "999.0\nhttps://exemplo.com.br/zorv/pacote.zip\n";
    const QByteArray good = ReleaseKey::instance().sign(newer);
    const ReleaseKey stranger;
    QByteArray flipped = good;
    flipped[0] = char(flipped[0] ^ 0x40);
    const QString unsignedText = QStringLiteral("O arquivo de versão publicado não tem assinatura e foi ignorado: nenhuma "
                                                "atualização será baixada. Avise o suporte do sistema.");
    const QString badText = QStringLiteral("A assinatura do arquivo de versão publicado não confere e ele foi ignorado: "
                                           "nenhuma atualização será baixada. Avise o suporte do sistema.");
    const struct {
        const char* what;
        bool hasSignature;
        QByteArray signature;
        bool builtInKey; // checked with the key built into the program, not the test's
        QString shown;
    } cases[] = {
        {"no signature published", false, {}, false, unsignedText},
        {"signed by another key", true, stranger.sign(newer), false, badText},
        {"the signature of another manifest", true, ReleaseKey::instance().sign("0.1\nhttps://h/p.zip\n"), false, badText},
        {"one bit of the signature changed", true, flipped, false, badText},
        {"the signature as Base64 text", true, good.toBase64(), false, badText},
        {"an empty signature", true, QByteArray(), false, badText},
        {"the test's signature, the program's own key", true, good, true, badText},
    };
    const QString args = installUpdater();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        atualizacao::DefinirChavePublica(c.builtInKey ? QByteArray() : ReleaseKey::instance().publicPem);
        if (c.hasSignature)
            server.serveWithSignature(newer, c.signature);
        else
            server.serveUnsigned(newer);

        // The dialog: the refusal shown, nothing offered, nothing kept.
        script.clear();
        showDialog();
        EXPECT_EQ(dlg->lbStatus->text(), c.shown);
        EXPECT_FALSE(dlg->TemAtualizacao());
        EXPECT_TRUE(dlg->VersaoServidor().isEmpty());
        EXPECT_TRUE(dlg->URLDownload().isEmpty());
        EXPECT_EQ(dlg->btnAtualizacao->text(), QStringLiteral("Tentar Novamente"));
        EXPECT_FALSE(QFileInfo::exists(atualizacao::ArquivoManifesto()));
        dlg->btnAtualizacao->click(); // checks again, and refuses again
        EXPECT_EQ(dlg->lbStatus->text(), c.shown);
        EXPECT_FALSE(dlg->TemAtualizacao());
        EXPECT_TRUE(script.shown().empty());
        delete dlg.data();

        // The main window's check: the refusal in a box, no question, the program goes on.
        {
            TfrmPrincipal w;
            runMainWindowCheck(w);
            const QStringList shown = shownTexts(script);
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(shown[0].contains(c.shown)) << shown[0].toStdString();
            EXPECT_FALSE(w.Encerrado());
            EXPECT_FALSE(QFileInfo::exists(atualizacao::ArquivoManifesto()));
        }
        EXPECT_FALSE(updaterStarted(args)) << "the updater was started";
    }

    // The same manifest with the release's signature goes through.
    atualizacao::DefinirChavePublica(ReleaseKey::instance().publicPem);
    server.serveWithSignature(newer, good);
    script.clear();
    showDialog();
    EXPECT_TRUE(dlg->TemAtualizacao());
    EXPECT_EQ(dlg->lbStatus->text(), QStringLiteral("Nova versão disponível: 999.0"));
}

// The release script signs only with the private half of the key built into the program.
TEST(UpdateSigning, ScriptRefusesAKeyThatIsNotTheProgramsOwn)
{
    const ReleaseKey& key = ReleaseKey::instance();
    const QString manifest = test::makeTempDir() + QStringLiteral("/versao.txt");
    QFile f(manifest);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("6.0.1\nhttps://h/p.zip\n");
    f.close();
    QString out;
    EXPECT_EQ(signScript({key.privateKey, manifest}, &out), 1) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("não confere com a chave pública do programa"))) << out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(manifest + QStringLiteral(".sig")));
}

TEST_F(UpdateTest, UpdaterThatCannotStartIsReportedAndTheProgramStays)
{
    server.serve("999.0\nhttps://h/p.zip\n");
    showDialog();
    // A file named like the updater that cannot be run.
    QFile f(atualizacao::CaminhoAtualizador());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    f.setPermissions(QFileDevice::ReadOwner);
    script.then(answer::button(QMessageBox::Yes));
    dlg->btnAtualizacao->click();
    EXPECT_TRUE(dlg->lbStatus->text().startsWith(QStringLiteral("Erro ao executar atualizador: ")))
        << dlg->lbStatus->text().toStdString();
    EXPECT_TRUE(QFileInfo::exists(dlg->ArquivoVersao()));
}

TEST_F(UpdateTest, LaterDeletesTheManifestAndCloses)
{
    server.serve("0.1\nhttps://h/p.zip\n");
    showDialog();
    EXPECT_TRUE(QFileInfo::exists(dlg->ArquivoVersao()));
    dlg->btnSair->click();
    EXPECT_FALSE(QFileInfo::exists(dlg->ArquivoVersao()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.isNull(); }, 5000)); // closed and freed
}

// The main window's check, run by its one-shot timer.
TEST_F(UpdateTest, MainWindowChecksOnceAndAsks)
{
    TfrmPrincipal w;
    auto runCheck = [&] { runMainWindowCheck(w); };
    const QString running = ObterVersaoSistema();

    // Newer, answer no: asked once, manifest gone.
    server.serve("999.0\nhttps://h/p.zip\n");
    runCheck();
    QStringList shown = shownTexts(script);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("Atualização do Sistema disponível!"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("Versão atual: ") + running));
    EXPECT_TRUE(shown[0].contains(QStringLiteral("Nova versão:  999.0")));
    EXPECT_FALSE(QFileInfo::exists(atualizacao::ArquivoManifesto()));
    EXPECT_FALSE(w.Encerrado());

    // Newer, answer yes, no updater beside the program.
    script.clear();
    script.then(answer::key(Qt::Key_Return));
    runCheck();
    shown = shownTexts(script);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[1].contains(QStringLiteral("Updater não encontrado!")));
    EXPECT_FALSE(w.Encerrado());

    // Nothing to say: not newer, one line, a version that does not parse.
    for (const QByteArray& body :
         {QByteArray("0.1\nhttps://h/p.zip\n"), QByteArray("999.0\n"), QByteArray("abc\nhttps://h/p.zip\n")}) {
        script.clear();
        server.serve(body);
        runCheck();
        EXPECT_TRUE(script.shown().empty()) << body.toStdString();
        EXPECT_FALSE(QFileInfo::exists(atualizacao::ArquivoManifesto()));
    }

    // No connection at the start (an empty answer, an address out of reach): nothing shown,
    // the failure logged.
    const auto logs = [] {
        TGerenciadorLog::FlushLogs();
        QString texto;
        QDirIterator it(DataRoot::logsDir(), {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly)) texto += QString::fromUtf8(f.readAll());
        }
        return texto;
    };
    const qsizetype antes = logs().count(QStringLiteral("ATUALIZACAO_SEM_CONEXAO"));
    script.clear();
    server.serve("", 200);
    runCheck();
    EXPECT_TRUE(script.shown().empty()) << shownTexts(script).join(u'|').toStdString();
    EXPECT_FALSE(w.Encerrado());
    atualizacao::DefinirEnderecoManifesto(QStringLiteral("http://127.0.0.1:1/versao.txt"));
    runMainWindowCheck(w, false);
    EXPECT_TRUE(script.shown().empty()) << shownTexts(script).join(u'|').toStdString();
    EXPECT_FALSE(w.Encerrado());
    const QString registrado = logs();
    EXPECT_EQ(registrado.count(QStringLiteral("ATUALIZACAO_SEM_CONEXAO")), antes + 2) << registrado.toStdString();
    EXPECT_TRUE(registrado.contains(QStringLiteral("Erro ao verificar atualizações. Verifique sua conexão. "
                                                   "(http://127.0.0.1:1/versao.txt)")));
}
