// Start-up time: from process start to the main window shown (login answered at once), without
// the 300 ms pauses the splash steps hold, in one run:
//   - startup_fresh_db_ms: the first start on a fresh database (the update scripts run);
//   - startup_ms: the next start on the same database, already at the program's version;
//   - baseline_ms: a bare Qt program that only shows a maximised empty main window;
//   - floor_ms: a bare program that shows that window, attaches the same database with the
//     embedded engine (its first attach is most of a start's cost), runs one select and checks
//     one password against an Argon2id hash of the login's costs (slow on purpose: the login
//     checks one);
//   - argon2_ms: that one check alone, in this process;
//   - catalogue_ms: the schema update's catalogue as a start loads it for a database at the
//     program's version (the versions made from the shipped official tables, such as the NCM
//     table's ten thousand statements, are not made), and catalogue_new_db_ms whole, as for a
//     new database (once, the classification table not read before), in this process;
//   - ratio: startup_ms / floor_ms, last (goal <= 1.5).
// Each figure is the median of several runs of a child process.
//
//   bench_startup [runs = 5]
#include "BenchDatabase.h"
#include "Wiring.h"
#include "domain/schema/TAtualizacaoBanco.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/ui/TFrmSplash.h"
#include "foundation/ui/TfrmLogin.h"
#include "foundation/ui/TfrmPrincipal.h"
#include "platform/core/DataRoot.h"
#include "platform/core/PasswordHash.h"
#include "platform/db/Connection.h"
#include "platform/ui/Modal.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

int childStartup(int argc, char** argv)
{
    zorv::DataRoot::prepareFirebirdEnvironment();
    QApplication app(argc, argv);
    zorv::app::registrarModulos();
    CriarSessaoUsuario();
    CriarSessaoEmpresa();
    TfrmPrincipal::PausaEtapaMs() = 0;
    zorv::ui::ModalScript script; // the login, answered at once
    script.then([](QDialog& d) {
        auto& dlg = dynamic_cast<TfrmLogin&>(d);
        dlg.edtUsuario->setText(QStringLiteral("ADMIN"));
        dlg.edtSenha->setText(QStringLiteral("ADMIN"));
        dlg.cbxEmpresa->setCurrentIndex(0);
        dlg.btnEntrarClick();
    });
    auto* splash = new TFrmSplash();
    splash->show();
    QCoreApplication::processEvents();
    int rc = 1;
    {
        TfrmPrincipal w;
        QElapsedTimer phase;
        phase.start();
        const bool ok = w.Inicializar();
        std::fprintf(stderr, "inicializar_ms %lld\n", phase.elapsed());
        if (ok) {
            QObject::connect(&w, &TfrmPrincipal::PrimeiraExibicaoConcluida, [&phase] {
                std::fprintf(stderr, "primeira_exibicao_ms %lld\n", phase.elapsed());
                std::printf("SHOWN\n");
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
            w.showMaximized();
            rc = QApplication::exec();
        }
    }
    LiberarSessaoEmpresa();
    LiberarSessaoUsuario();
    return rc;
}

int childBaseline(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.showMaximized();
    QTimer::singleShot(0, [] {
        std::printf("SHOWN\n");
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    return QApplication::exec();
}

int childFloor(int argc, char** argv)
{
    zorv::DataRoot::prepareFirebirdEnvironment();
    QApplication app(argc, argv);
    QMainWindow w;
    w.showMaximized();
    QTimer::singleShot(0, [] {
        zorv::db::ConnectionParams p;
        p.database = zorv::DataRoot::defaultDatabase();
        zorv::db::Connection c;
        c.open(p);
        const int empresas = c.scalar(QStringLiteral("SELECT COUNT(*) FROM CONFIG_EMPRESAS")).toInt();
        c.close();
        // The login's password check: one verification of a hash made with its costs.
        if (!zorv::password::verify(QStringLiteral("ADMIN"), qEnvironmentVariable("ZORV_BENCH_HASH"))) {
            std::fprintf(stderr, "the password check failed\n");
            QCoreApplication::exit(1);
            return;
        }
        std::printf("SHOWN %d\n", empresas);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    return QApplication::exec();
}

// Milliseconds from launching the child to its "SHOWN" line.
double runChild(const QString& mode, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(QCoreApplication::applicationFilePath(), {mode});
    if (!p.waitForStarted(10000)) return -1;
    QByteArray out;
    while (!out.contains("SHOWN") && p.waitForReadyRead(60000)) out += p.readAllStandardOutput();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    p.waitForFinished(60000);
    if (!out.contains("SHOWN")) {
        std::fprintf(stderr, "child %s failed: %s\n%s\n", qPrintable(mode), out.constData(),
                     p.readAllStandardError().constData());
        std::exit(1);
    }
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--child-startup") return childStartup(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--child-baseline") return childBaseline(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--child-floor") return childFloor(argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (env.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("FIREBIRD_LOCK"), dir.path() + QStringLiteral("/lock"));
    QDir().mkpath(dir.path() + QStringLiteral("/lock"));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(dir.path() + QStringLiteral("/lock")));
    // The hash the floor checks, with the costs of the login's hashes.
    const QString hash = zorv::password::hash(QStringLiteral("ADMIN"));
    env.insert(QStringLiteral("ZORV_BENCH_HASH"), hash);
    std::vector<double> argon2;
    for (int i = 0; i < std::max(runs, 3); ++i) {
        QElapsedTimer t;
        t.start();
        if (!zorv::password::verify(QStringLiteral("ADMIN"), hash)) {
            std::fprintf(stderr, "the password check failed\n");
            return 1;
        }
        argon2.push_back(double(t.nsecsElapsed()) / 1e6);
    }

    // The update's catalogue, loaded as a start on a database at the program's version loads it,
    // then whole (a new database).
    const auto catalogo = [](int acimaDe) {
        zorv::db::Connection nenhuma;
        TAtualizacaoBanco r(nenhuma);
        QElapsedTimer t;
        t.start();
        r.CarregarAtualizacoes(acimaDe);
        return double(t.nsecsElapsed()) / 1e6;
    };
    std::vector<double> catalogoAtual;
    for (int i = 0; i < std::max(runs, 3); ++i) catalogoAtual.push_back(catalogo(TAtualizacaoBanco::VersaoPrograma));
    const double catalogoNovo = catalogo(0);

    std::vector<double> startup, again, baseline, floors;
    for (int i = 0; i < runs; ++i) {
        // A fresh database with one company for every run.
        const QString home = dir.path() + QStringLiteral("/home%1").arg(i);
        const QString db = home + QStringLiteral("/DB/Zorv.FDB");
        QDir().mkpath(QFileInfo(db).absolutePath());
        zorv::bench::createDatabase(db);
        {
            zorv::db::ConnectionParams p;
            p.database = db;
            zorv::db::Connection c;
            c.open(p);
            c.execute(QStringLiteral("insert into CONFIG_EMPRESAS (RAZAO_SOCIAL, END_CIDADE) values ('BENCH LTDA', 'Brasília')"));
        }
        QProcessEnvironment e = env;
        e.insert(QStringLiteral("ZORV_HOME"), home);
        startup.push_back(runChild(QStringLiteral("--child-startup"), e));
        // The same database again: already at the program's version, nothing to update.
        again.push_back(runChild(QStringLiteral("--child-startup"), e));
        baseline.push_back(runChild(QStringLiteral("--child-baseline"), env));
        floors.push_back(runChild(QStringLiteral("--child-floor"), e));
    }
    const double s = median(again), f = median(floors);
    std::printf("runs %d (median), offscreen, embedded database, splash pauses excluded\n", runs);
    std::printf("startup_fresh_db_ms %.0f  (first start: the update scripts run)\n", median(startup));
    std::printf("startup_ms %.0f  (database already at the program's version)\n", s);
    std::printf("baseline_ms %.0f  (bare Qt window)\n", median(baseline));
    std::printf("floor_ms %.0f  (bare window + embedded attach + one select + one Argon2id check)\n", f);
    std::printf("argon2_ms %.0f  (one Argon2id check of the login's costs)\n", median(argon2));
    std::printf("catalogue_ms %.1f  (the update's catalogue for a database at the program's version)\n", median(catalogoAtual));
    std::printf("catalogue_new_db_ms %.0f  (the catalogue whole, as for a new database)\n", catalogoNovo);
    std::printf("ratio %.2f\n", s / f);
    return 0;
}
