// "Substituir banco existente" killed at random moments. A database of the base schema with
// a table of R rows is backed up, then given R/10 rows more; each round restores that backup
// over a copy of it through the restore window, in a child process that has the program's own
// signal wiring, and kills the child a random moment into the restore (up to 10 % past the
// time an uninterrupted restore takes): SIGKILL in even rounds, SIGTERM in odd ones. Then the
// program's start opens the database (TdmConexao::Conectar, which finishes an interrupted
// restore), and the round counts as:
//   new_db     the database holds the backup's rows (the restore was done);
//   old_db     it holds the rows it had before (the restore never happened);
//   destroyed  anything else: the database does not open, or opens without its rows;
//   leftovers  files of the restore still beside the database after that start;
//   sigterm_unclean  a SIGTERM that did not end the child with status 0 within 30 s.
// Per mode (embedded; then the Firebird server of the network-mode tests when ZORV_TEST_FB_HOST
// and ZORV_TEST_FB_DIR name one on this computer) it prints `restore_ms` (an uninterrupted
// restore) and those counts, and last `destroyed`, over every mode. Exit status 1 when an
// uninterrupted restore fails or any of destroyed, leftovers and sigterm_unclean is not 0.
//
//   bench_restore_kill [rounds = 20] [rows = 20000] [--seed N]
//
// The seed of the kill moments is printed first; --seed replays a run.
#include "BenchDatabase.h"
#include "RestoreKill.h"
#include "Wiring.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/ui/TfrmBackup.h"
#include "platform/core/DataRoot.h"
#include "platform/core/TerminationSignals.h"
#include "platform/db/Query.h"
#include "platform/ui/Modal.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTest>

#include <cstdio>
#include <functional>

namespace {

using zorv::db::ConnectionParams;
using namespace zorv::bench::restorekill;

const QString kCount = QStringLiteral("select count(*) from KILL_ROWS");

// Child: the database of its config.ini opened as the program opens it, then the restore
// window replacing it with the backup, the confirmation answered yes (see RestoreKill.h).
int child(const QString& backup)
{
    zorv::app::encerrarAoReceberSinais(qApp);
    const TInfFile ini(zorv::DataRoot::configFile());
    dmConexao = new TdmConexao();
    dmConexao->Conectar(ini);
    // The operator: the administrator, whose rights are read from a database of its own (the
    // one restored over is replaced under the window).
    const QString sessao = zorv::DataRoot::path(QStringLiteral("sessao.fdb"));
    if (!QFile::exists(sessao)) zorv::bench::createDatabase(sessao);
    ConnectionParams ps;
    ps.database = sessao;
    zorv::db::Connection conexaoSessao;
    conexaoSessao.open(ps);
    CriarSessaoUsuario();
    delete SessaoUsuario;
    SessaoUsuario = new TSessaoUsuario(&conexaoSessao);
    if (!SessaoUsuario->IniciarSessao(1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("ADMIN"))) {
        std::printf("FIM (sem sessão do administrador)\n");
        return 1;
    }
    zorv::ui::ModalScript script;
    script.then(zorv::ui::answer::key(Qt::Key_Return));
    auto* w = TfrmUniversal::Criar<TfrmBackup>();
    w->show();
    w->edtArquivoBackup->setText(backup);
    w->chkSubstituir->setChecked(true);
    std::printf("INICIO %lld\n", static_cast<long long>(QCoreApplication::applicationPid()));
    std::fflush(stdout);
    w->btnExecutarRestoreClick();
    QString step;
    const bool ended = QTest::qWaitFor(
        [&] {
            if (w->lblProgressoRestore->text() != step) {
                step = w->lblProgressoRestore->text();
                std::printf("ETAPA %s\n", qPrintable(step));
                std::fflush(stdout);
            }
            return !w->RestoreEmAndamento();
        },
        600000);
    std::printf("FIM %s\n", ended ? qPrintable(w->lblProgressoRestore->text()) : "(o restore não terminou)");
    std::fflush(stdout);
    delete w;
    LiberarSessaoUsuario();
    return 0;
}

struct Model {
    QString file; // the database before the restore
    QString backup; // the backup restored over it
    qint64 oldRows = 0, newRows = 0;
};

Model makeModel(const QString& folder, int rows)
{
    Model m;
    m.file = folder + QStringLiteral("/model.fdb");
    m.backup = folder + QStringLiteral("/model.fbk");
    zorv::bench::createDatabase(m.file);
    ConnectionParams p;
    p.database = m.file;
    const auto insert = [&](int from, int to) {
        zorv::db::Connection c;
        c.open(p);
        c.startTransaction();
        zorv::db::Query q(c, QStringLiteral("insert into KILL_ROWS (ID, TEXTO, VALOR) values (:ID, :TEXTO, :VALOR)"));
        for (int i = from; i <= to; ++i) {
            q.bind(QStringLiteral("ID"), i);
            q.bind(QStringLiteral("TEXTO"), QStringLiteral("Venda %1 do caixa 1, cliente consumidor").arg(i));
            q.bind(QStringLiteral("VALOR"), zorv::db::Value::scaled(qint64(i) * 10000 + (i % 100) * 100, 4));
            q.exec();
        }
        c.commit();
    };
    {
        zorv::db::Connection c;
        c.open(p);
        c.execute(
            QStringLiteral("create table KILL_ROWS (ID integer not null primary key, TEXTO varchar(80), VALOR numeric(18,4))"));
    }
    insert(1, rows);
    zorv::db::Services(p).backup(m.backup, {}, zorv::db::Services::FileSide::Client);
    m.newRows = rows;
    m.oldRows = rows + rows / 10 + 1;
    insert(rows + 1, int(m.oldRows));
    return m;
}

struct Counts {
    int rounds = 0, signalled = 0, sigterm = 0, newDb = 0, oldDb = 0, destroyed = 0, leftovers = 0, unclean = 0;
    qint64 restoreMs = 0;
    bool uninterruptedOk = false;
};

// `place(i)` gives round i's database (a copy of the model) and its connection settings.
Counts runMode(const char* mode, const Model& m, const QString& folder, int rounds, QRandomGenerator& rng,
               const std::function<ConnectionParams(int)>& place)
{
    Counts c;
    // One uninterrupted restore: it must succeed, and times the kills.
    {
        const QString dir = folder + QStringLiteral("/%1-inteiro").arg(QLatin1String(mode));
        QDir().mkpath(dir);
        const ConnectionParams p = place(0);
        writeConfig(dir, p);
        const ChildRun r = runChild(QCoreApplication::applicationFilePath(), dir, m.backup);
        QString why;
        const qint64 n = startAndCount(dir, kCount, why);
        c.restoreMs = r.restoreMs;
        c.uninterruptedOk = r.output.contains(QStringLiteral("FIM Restore concluído com sucesso!")) && n == m.newRows
                            && leftoversOf(p.database).isEmpty();
        if (!c.uninterruptedOk)
            std::fprintf(stderr, "%s: the uninterrupted restore failed (%lld rows): %s\n%s\n", mode, static_cast<long long>(n),
                         qPrintable(why), qPrintable(r.output));
        QFile::remove(p.database);
    }
    for (int i = 1; i <= rounds; ++i) {
        const QString dir = folder + QStringLiteral("/%1-%2").arg(QLatin1String(mode)).arg(i);
        QDir().mkpath(dir);
        const ConnectionParams p = place(i);
        writeConfig(dir, p);
        const int sig = i % 2 == 0 ? SIGKILL : SIGTERM;
        const int after = int(rng.bounded(int(c.restoreMs * 11 / 10) + 1));
        const ChildRun r = runChild(QCoreApplication::applicationFilePath(), dir, m.backup, {sig, after, {}});
        ++c.rounds;
        if (r.signalled) {
            ++c.signalled;
            if (sig == SIGTERM) {
                ++c.sigterm;
                if (!r.ended || r.exitStatus != QProcess::NormalExit || r.exitCode != 0) {
                    ++c.unclean;
                    std::fprintf(stderr, "%s round %d: SIGTERM after %d ms: ended %d, status %d, code %d\n%s\n", mode, i, after,
                                 r.ended ? 1 : 0, int(r.exitStatus), r.exitCode, qPrintable(r.output.right(2000)));
                }
            }
        }
        QString why;
        const qint64 n = startAndCount(dir, kCount, why);
        if (n == m.newRows)
            ++c.newDb;
        else if (n == m.oldRows)
            ++c.oldDb;
        else {
            ++c.destroyed;
            std::fprintf(stderr, "%s round %d: %s after %d ms: %lld rows (%lld before, %lld in the backup) %s\n", mode, i,
                         sig == SIGKILL ? "SIGKILL" : "SIGTERM", after, static_cast<long long>(n),
                         static_cast<long long>(m.oldRows), static_cast<long long>(m.newRows), qPrintable(why));
        }
        if (!leftoversOf(p.database).isEmpty()) ++c.leftovers;
        QFile::remove(p.database);
    }
    std::printf("%s restore_ms %lld rounds %d signalled %d sigterm %d new_db %d old_db %d leftovers %d sigterm_unclean %d "
                "destroyed %d\n",
                mode, static_cast<long long>(c.restoreMs), c.rounds, c.signalled, c.sigterm, c.newDb, c.oldDb, c.leftovers,
                c.unclean, c.destroyed);
    std::fflush(stdout);
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    const bool isChild = argc > 1 && QByteArray(argv[1]) == "--child";
    // As the program does first thing: no thread may exist yet (see TerminationSignals.h).
    if (isChild) zorv::blockTerminationSignals();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    try {
        if (isChild) return child(args.value(1));
        quint32 seed = QRandomGenerator::system()->generate();
        const qsizetype s = args.indexOf(QStringLiteral("--seed"));
        if (s >= 0) {
            seed = args.value(s + 1).toUInt();
            args.remove(s, qMin<qsizetype>(2, args.size() - s));
        }
        QRandomGenerator rng(seed);
        const int rounds = args.size() > 0 ? qMax(1, args[0].toInt()) : 20;
        const int rows = args.size() > 1 ? qMax(10, args[1].toInt()) : 20000;
        std::printf("seed %u rounds %d rows %d\n", seed, rounds, rows);
        std::fflush(stdout);

        const QTemporaryDir dir = zorv::bench::benchFolder(QStringLiteral("bench_restore_kill"), true);
        const Model m = makeModel(dir.path(), rows);
        const auto copy = [&](const QString& target) {
            QFile::remove(target);
            if (!QFile::copy(m.file, target)) throw std::runtime_error("cannot copy the model to " + target.toStdString());
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                              | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
        };

        std::vector<Counts> all;
        all.push_back(runMode("embedded", m, dir.path(), rounds, rng, [&](int i) {
            ConnectionParams p;
            p.database =
                dir.path() + QStringLiteral("/embedded-%1/Zorv.FDB").arg(i == 0 ? QStringLiteral("inteiro") : QString::number(i));
            copy(p.database);
            return p;
        }));
        const QString serverDir = qEnvironmentVariable("ZORV_TEST_FB_DIR");
        if (!qEnvironmentVariableIsEmpty("ZORV_TEST_FB_HOST") && !serverDir.isEmpty()) {
            all.push_back(runMode("server", m, dir.path(), rounds, rng, [&](int i) {
                ConnectionParams p = zorv::bench::serverParams(QStringLiteral("%1/bench-restore-kill-%2-%3.fdb")
                                                                   .arg(serverDir)
                                                                   .arg(QCoreApplication::applicationPid())
                                                                   .arg(i));
                copy(p.database);
                return p;
            }));
        } else if (const int s = zorv::bench::serverMissing("its rounds skipped"); s != zorv::bench::kSkipped) {
            return s;
        }
        int destroyed = 0;
        bool clean = true;
        for (const Counts& c : all) {
            destroyed += c.destroyed;
            clean = clean && c.uninterruptedOk && c.leftovers == 0 && c.unclean == 0;
        }
        std::printf("destroyed %d\n", destroyed);
        // The log lines of the starts go to the folder before it is removed.
        TGerenciadorLog::FlushLogs();
        return clean && destroyed == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_restore_kill: %s\n", zorv::messageOf(e).toUtf8().constData());
        return 1;
    }
}
