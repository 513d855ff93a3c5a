// The program as a process. SIGTERM, SIGINT and SIGHUP end it in order within 5 seconds, even
// with a dialog open: the log queue written, the session closed (ONLINE back to 'NAO'), the
// database detached, exit status 0. A data root it cannot use ends it with a message.
#include "DbSupport.h"
#include "Wiring.h"
#include "XvfbServer.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "foundation/ui/TfrmLogin.h"
#include "foundation/ui/TfrmPrincipal.h"
#include "platform/core/DataRoot.h"
#include "platform/core/TerminationSignals.h"
#include "platform/db/Query.h"
#include "platform/ui/Modal.h"
#include <gtest/gtest.h>

#include "domain/schema/TAtualizacaoBanco.h"

#include <QComboBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace zorv;

namespace {

// The child blocks the signals before main(), as the program does first thing in main():
// no thread may exist yet (the engine's threads must inherit the mask).
const bool bloqueioFilho = [] {
    if (qEnvironmentVariableIsSet("ZORV_SINAL_FILHO")) blockTerminationSignals();
    return true;
}();

// A file watched, from before a process starts, for the moment that process opens it (the
// kernel's inotify IN_OPEN event): no moment missed and nothing polled.
class AberturaArquivo {
public:
    explicit AberturaArquivo(const QString& arquivo) : m_fd(::inotify_init1(IN_CLOEXEC))
    {
        if (m_fd >= 0 && ::inotify_add_watch(m_fd, QFile::encodeName(arquivo).constData(), IN_OPEN) < 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~AberturaArquivo()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    AberturaArquivo(const AberturaArquivo&) = delete;
    AberturaArquivo& operator=(const AberturaArquivo&) = delete;

    bool valida() const { return m_fd >= 0; }

    // True once the file was opened; false when the process `pid` ended first, or after `ms`.
    bool esperar(qint64 pid, int ms) const
    {
        // pidfd_open through syscall(): glibc 2.36 declares it without C linkage for C++.
        const int processo = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {processo, POLLIN, 0}};
        const int prontos = ::poll(fds, processo >= 0 ? 2 : 1, ms);
        if (processo >= 0) ::close(processo);
        return prontos > 0 && (fds[0].revents & POLLIN) != 0;
    }

private:
    int m_fd;
};

// Waits for a line starting with `prefixo` on the child's output; returns the line.
QString esperarLinha(QProcess& p, const QString& prefixo, QString& saida, int ms)
{
    QElapsedTimer relogio;
    relogio.start();
    p.waitForStarted(ms);
    while (relogio.elapsed() < ms && p.state() == QProcess::Running) {
        p.waitForReadyRead(50);
        saida += QString::fromUtf8(p.readAll());
        for (const QString& linha : saida.split(u'\n'))
            if (linha.startsWith(prefixo)) return linha;
    }
    return {};
}

} // namespace

// Child side: the start-up with a login, the signal wiring of main(), then a question left
// open on screen until the parent's signal ends the program.
TEST(SinalFilho, Executa)
{
    if (!bloqueioFilho || !qEnvironmentVariableIsSet("ZORV_SINAL_FILHO")) GTEST_SKIP() << "run by SinalTest only";
    TfrmPrincipal::PausaEtapaMs() = 0;
    app::registrarModulos();
    CriarSessaoUsuario();
    CriarSessaoEmpresa();
    QDir().mkpath(DataRoot::path(QStringLiteral("DB")));
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("ZORV_SINAL_FILHO"), DataRoot::defaultDatabase()));
    app::encerrarAoReceberSinais(qApp);

    ui::ModalScript script;
    script.then([](QDialog& d) {
        auto& login = dynamic_cast<TfrmLogin&>(d);
        login.edtUsuario->setText(QStringLiteral("admin"));
        login.edtSenha->setText(QStringLiteral("ADMIN"));
        if (login.cbxEmpresa->currentIndex() < 0) login.cbxEmpresa->setCurrentIndex(0);
        login.btnEntrarClick();
    });
    TfrmPrincipal w;
    ASSERT_TRUE(w.Inicializar());
    QSignalSpy pronto(&w, &TfrmPrincipal::PrimeiraExibicaoConcluida);
    w.showMaximized();
    ASSERT_TRUE(pronto.wait(30000));
    // The question stays on screen: its own loop runs until the signal ends everything.
    script.then([](QDialog&) {
        std::printf("PRONTO %s|%s\n", qPrintable(DataRoot::defaultDatabase()), qPrintable(DataRoot::logsDir()));
        std::fflush(stdout);
        QEventLoop().exec();
    });
    TSistemaMensagens::Confirmar(QStringLiteral("Deseja sair do sistema?"), QStringLiteral("Confirmação"));
    ADD_FAILURE() << "the signal did not end the program";
}

TEST(SinalTest, EachSignalEndsTheProgramInOrderWithADialogOpen)
{
    // A database brought to the program's version once, with one company.
    const db::ConnectionParams modelo = test::freshDatabase();
    {
        db::Connection c;
        c.open(modelo);
        c.execute(QStringLiteral("insert into CONFIG_EMPRESAS (RAZAO_SOCIAL, NOME_FANTASIA, END_CIDADE, END_UF) "
                                 "values ('LOJA DO TESTE LTDA', 'Loja do Teste', 'Brasília', 'DF')"));
    }
    for (const int sinal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sinal));
        QProcess filho;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZORV_SINAL_FILHO"), modelo.database);
        filho.setProcessEnvironment(env);
        filho.setProcessChannelMode(QProcess::MergedChannels);
        filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SinalFilho.Executa")});
        QString saida;
        const QString linha = esperarLinha(filho, QStringLiteral("PRONTO "), saida, 90000);
        if (linha.isEmpty()) {
            filho.kill();
            filho.waitForFinished();
        }
        ASSERT_FALSE(linha.isEmpty()) << (saida + QString::fromUtf8(filho.readAll())).toStdString();
        const QString banco = linha.mid(7).section(u'|', 0, 0);
        const QString logs = linha.mid(7).section(u'|', 1);

        QElapsedTimer relogio;
        relogio.start();
        ::kill(pid_t(filho.processId()), sinal);
        const bool terminou = filho.waitForFinished(5000);
        if (!terminou) {
            filho.kill();
            filho.waitForFinished();
        }
        saida += QString::fromUtf8(filho.readAll());
        ASSERT_TRUE(terminou) << "still running 5 s after the signal\n" << saida.toStdString();
        EXPECT_EQ(filho.exitStatus(), QProcess::NormalExit) << saida.toStdString();
        EXPECT_EQ(filho.exitCode(), 0) << saida.toStdString();
        EXPECT_LT(relogio.elapsed(), 5000);

        // The session was closed, and the log queue written with the reason.
        db::ConnectionParams p;
        p.database = banco;
        db::Connection c;
        c.open(p);
        EXPECT_EQ(c.scalar(QStringLiteral("select ONLINE from CAD_USUARIO where CODIGO = 1")).toString(), QStringLiteral("NAO"));
        c.close();
        const QString log = test::readLogs(logs);
        EXPECT_TRUE(log.contains(QStringLiteral("Sinal %1").arg(sinal))) << log.toStdString();
    }
}

// The program itself: the signals are blocked in main() before the engine starts, so its
// handler never decides. Under a real X server (Xvfb), where its login dialog stays open.
TEST(SinalTest, TheProgramEndsOnSigtermUnderARealDisplay)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        if (test::inCI()) FAIL() << "Xvfb is missing (package xvfb)";
        GTEST_SKIP() << "Xvfb is missing (package xvfb)";
    }
    // Already at the program's version, so the start-up reaches the login at once.
    const db::ConnectionParams modelo = test::freshDatabase();
    {
        db::Connection c;
        c.open(modelo);
        c.execute(QStringLiteral("insert into CONFIG_EMPRESAS (RAZAO_SOCIAL, NOME_FANTASIA) values ('LOJA', 'Loja')"));
        TOpcoesAtualizacao o;
        ASSERT_TRUE(TAtualizacaoBanco::Executar(c, {}, o).Sucesso);
    }
    test::XvfbServer x;
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";

    const QString raiz = test::makeTempDir(QStringLiteral("programa"));
    QDir().mkpath(raiz + QStringLiteral("/DB"));
    ASSERT_TRUE(QFile::copy(modelo.database, raiz + QStringLiteral("/DB/Zorv.FDB")));
    QProcess programa;
    programa.setProcessEnvironment(test::programEnvironment(raiz, x.ambiente()));
    programa.setProcessChannelMode(QProcess::MergedChannels);
    programa.start(QStringLiteral(ZORV_PROGRAM), {});
    ASSERT_TRUE(programa.waitForStarted(10000));
    // What the program is doing, for a failure: the windows it shows, what it printed, and
    // where each of its threads waits in the kernel.
    const auto lerArquivo = [](const QString& caminho) {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    };
    const auto diagnostico = [&] {
        QString texto = QStringLiteral("windows shown: ") + x.janelas().join(QStringLiteral(" | ")) + u'\n';
        QDirIterator tarefas(QStringLiteral("/proc/%1/task").arg(programa.processId()), QDir::Dirs | QDir::NoDotAndDotDot);
        while (tarefas.hasNext()) {
            const QString t = tarefas.next();
            texto += QFileInfo(t).fileName() + QStringLiteral(": ") + lerArquivo(t + QStringLiteral("/comm"))
                     + QStringLiteral(" waits in ") + lerArquivo(t + QStringLiteral("/wchan")) + u'\n';
        }
        if (programa.waitForFinished(1000))
            texto += QStringLiteral("ended: status %1, code %2\n").arg(int(programa.exitStatus())).arg(programa.exitCode());
        return (texto + QString::fromUtf8(programa.readAll()) + test::readLogs(raiz + QStringLiteral("/Logs"))).toStdString();
    };
    // The login window is shown once the database is attached and brought to the program's
    // version; the program then holds the file open.
    ASSERT_TRUE(x.esperarJanela(QStringLiteral("^Zorv - Sistema para controle"), 120000)) << diagnostico();
    const QString banco = QFileInfo(raiz + QStringLiteral("/DB/Zorv.FDB")).canonicalFilePath();
    bool aberto = false;
    QDirIterator fds(QStringLiteral("/proc/%1/fd").arg(programa.processId()), QDir::System | QDir::Files);
    while (fds.hasNext())
        if (QFileInfo(fds.next()).symLinkTarget() == banco) aberto = true;
    ASSERT_TRUE(aberto) << diagnostico();
    ASSERT_EQ(programa.state(), QProcess::Running) << diagnostico();

    ::kill(pid_t(programa.processId()), SIGTERM);
    const bool terminou = programa.waitForFinished(5000);
    if (!terminou) {
        programa.kill();
        programa.waitForFinished();
    }
    const QString saida = QString::fromUtf8(programa.readAll());
    ASSERT_TRUE(terminou) << "still running 5 s after SIGTERM\n" << saida.toStdString();
    EXPECT_EQ(programa.exitStatus(), QProcess::NormalExit) << saida.toStdString();
    EXPECT_EQ(programa.exitCode(), 0) << saida.toStdString();
    EXPECT_TRUE(test::readLogs(raiz + QStringLiteral("/Logs")).contains(QStringLiteral("Sinal 15")));
}

// A data root where the lock folder cannot be made: a message, and a non-zero exit status
// instead of an abort before any window.
TEST(ProgramaTest, ADataRootWithoutALockFolderEndsWithAMessage)
{
    const QString raiz = test::makeTempDir(QStringLiteral("semlock"));
    QFile bloqueio(raiz + QStringLiteral("/lock")); // a file where the folder should be
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    QProcess programa;
    programa.setProcessEnvironment(test::programEnvironment(raiz));
    programa.setProcessChannelMode(QProcess::MergedChannels);
    programa.start(QStringLiteral(ZORV_PROGRAM), {});
    ASSERT_TRUE(programa.waitForFinished(30000));
    const QString saida = QString::fromUtf8(programa.readAll());
    EXPECT_EQ(programa.exitStatus(), QProcess::NormalExit) << saida.toStdString();
    EXPECT_EQ(programa.exitCode(), 1) << saida.toStdString();
    EXPECT_FALSE(saida.contains(QStringLiteral("terminate called"))) << saida.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("A pasta de dados do sistema (%1) não pode ser usada").arg(raiz)))
        << saida.toStdString();
}

// Started with the computer's usual mask (022), the program leaves nothing under its data root
// that another user of the computer could read: what was there before (a log, a backup) is
// tightened at start, and what it writes while running (its logs, the engine's lock files,
// config.ini) is its owner's alone.
TEST(ProgramaTest, EverythingUnderTheDataRootIsTheOwnersAlone)
{
    const db::ConnectionParams modelo = test::freshDatabase();
    {
        db::Connection c;
        c.open(modelo);
        c.execute(QStringLiteral("insert into CONFIG_EMPRESAS (RAZAO_SOCIAL, NOME_FANTASIA) values ('LOJA', 'Loja')"));
        TOpcoesAtualizacao o;
        ASSERT_TRUE(TAtualizacaoBanco::Executar(c, {}, o).Sucesso);
    }
    const mode_t mascara = ::umask(022);
    const QString raiz = test::makeTempDir(QStringLiteral("dono"));
    ::chmod(QFile::encodeName(raiz).constData(), 0755);
    QDir().mkpath(raiz + QStringLiteral("/DB"));
    ASSERT_TRUE(QFile::copy(modelo.database, raiz + QStringLiteral("/DB/Zorv.FDB")));
    ::chmod(QFile::encodeName(raiz + QStringLiteral("/DB/Zorv.FDB")).constData(), 0644);
    for (const char* antigo : {"/Logs/2026/antigo.log", "/Backup/zorv-antigo.fbk"}) {
        QDir().mkpath(QFileInfo(raiz + QLatin1String(antigo)).absolutePath());
        QFile f(raiz + QLatin1String(antigo));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("segredo");
    }

    // The engine's attach is the program's first open of the database file.
    const AberturaArquivo abertura(raiz + QStringLiteral("/DB/Zorv.FDB"));
    ASSERT_TRUE(abertura.valida());
    QProcess programa;
    programa.setProcessEnvironment(test::programEnvironment(raiz));
    programa.setProcessChannelMode(QProcess::MergedChannels);
    programa.start(QStringLiteral(ZORV_PROGRAM), {});
    ::umask(mascara);
    ASSERT_TRUE(programa.waitForStarted(10000));
    const bool aberto = abertura.esperar(programa.processId(), 60000);
    if (programa.state() == QProcess::Running) {
        ::kill(pid_t(programa.processId()), SIGTERM);
        if (!programa.waitForFinished(10000)) programa.kill();
    }
    programa.waitForFinished();
    const QString saida = QString::fromUtf8(programa.readAll());
    ASSERT_TRUE(aberto) << saida.toStdString();

    // The program wrote while it ran: its log of the signal, the engine's lock folder.
    EXPECT_TRUE(test::readLogs(raiz + QStringLiteral("/Logs")).contains(QStringLiteral("Sinal 15"))) << saida.toStdString();
    EXPECT_TRUE(QFileInfo(raiz + QStringLiteral("/lock")).isDir());
    {
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(raiz + QStringLiteral("/lock")).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
    QStringList abertos;
    int entradas = 0;
    QDirIterator it(raiz, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    const auto conferir = [&](const QString& caminho) {
        struct stat st;
        if (::lstat(QFile::encodeName(caminho).constData(), &st) != 0 || S_ISLNK(st.st_mode)) return;
        ++entradas;
        // The engine gives its own lock files (lock/fb_*) group rights whatever the mask; they
        // stay out of anyone else's reach in the lock folder, which is the owner's alone.
        const QString relativo = caminho.mid(raiz.size());
        if (relativo.startsWith(QStringLiteral("/lock/fb_")) && (st.st_mode & 007) == 0) return;
        if ((st.st_mode & 077) != 0)
            abertos << QStringLiteral("%1 %2").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')).arg(relativo);
    };
    conferir(raiz);
    while (it.hasNext()) conferir(it.next());
    EXPECT_GT(entradas, 8);
    EXPECT_TRUE(abertos.isEmpty()) << abertos.join(u'\n').toStdString();
}
