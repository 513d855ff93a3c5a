/*
 * Gives tests their own copies of a template Firebird database, embedded or in a server's folder,
 * and helps them observe one connection waiting on another's lock. A fresh database call builds
 * the connection parameters, copies the template to the path in them and leaves opening to the
 * caller. Copies for the server are listed in a static object that deletes them when the program
 * ends.
 */
#include "DbSupport.h"

#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QUuid>

#include <chrono>
#include <thread>

namespace zorv::test {

namespace {

QString templatePath()
{
    const QByteArray env = qgetenv("ZORV_TEMPLATE_DB");
    // The environment wins over the path compiled in by the build.
    return env.isEmpty() ? QString::fromUtf8(ZORV_TEMPLATE_DB_DEFAULT) : QFile::decodeName(env);
}

void copyTemplate(const QString& target)
{
    const QString src = templatePath();
    if (!QFile::exists(src))
        throw std::runtime_error("template database missing: " + src.toStdString() + " (build target zorv_template_db)");
    // QFile::copy does not overwrite, so an earlier file at the target has to go first.
    QFile::remove(target);
    if (!QFile::copy(src, target)) throw std::runtime_error("cannot copy the template to " + target.toStdString());
    // The copy takes over the template's permissions; these let a server process under another
    // account write to it.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                      | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
}

QString uniqueName()
{
    return QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// Server-side copies live outside the temporary data root: remove them at exit.
struct ServerFiles {
    QStringList paths;
    ~ServerFiles()
    {
        for (const QString& p : paths) QFile::remove(p);
    }
};
ServerFiles& serverFiles()
{
    // Built on first use and destroyed at normal program exit, which is when the files are
    // removed.
    static ServerFiles files;
    return files;
}

} // namespace

db::ConnectionParams freshDatabase()
{
    db::ConnectionParams p;
    p.tipoConexao = QStringLiteral("LOCAL");
    p.database = makeTempDir(QStringLiteral("db")) + QStringLiteral("/Zorv.FDB");
    p.password = QStringLiteral("Pedra@2741");
    copyTemplate(p.database);
    return p;
}

QString serverUnavailableReason()
{
    return QStringLiteral("network-mode test skipped: no Firebird server configured "
                          "(set ZORV_TEST_FB_HOST, ZORV_TEST_FB_DIR and ZORV_TEST_FB_PASSWORD; "
                          "scripts/start-fbserver.sh starts one and prints them)");
}

std::optional<db::ConnectionParams> freshServerDatabase()
{
    const QString host = qEnvironmentVariable("ZORV_TEST_FB_HOST");
    const QString dir = qEnvironmentVariable("ZORV_TEST_FB_DIR");
    // Host and folder decide whether a server counts as configured; port and password have
    // defaults.
    if (host.isEmpty() || dir.isEmpty()) return std::nullopt;
    db::ConnectionParams p;
    p.tipoConexao = QStringLiteral("REDE");
    p.host = host;
    p.port = qEnvironmentVariableIntValue("ZORV_TEST_FB_PORT");
    // The integer read gives 0 for an unset or non-numeric variable.
    if (p.port == 0) p.port = 3050;
    p.password = qEnvironmentVariable("ZORV_TEST_FB_PASSWORD", QStringLiteral("Pedra@2741"));
    // The same path serves the local copy and the server's open, so both must see the folder under
    // that name.
    p.database = dir + QStringLiteral("/t-") + uniqueName() + QStringLiteral(".fdb");
    copyTemplate(p.database);
    serverFiles().paths << p.database;
    return p;
}

qint64 anexoDe(db::Connection& c)
{
    return c.scalar(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).toInt64();
}

bool esperarBloqueio(db::Connection& observador, qint64 anexo, const std::function<bool()>& terminou, int limiteMs)
{
    QElapsedTimer relogio;
    relogio.start();
    for (;;) {
        const bool esperando = observador
                                   .scalar(QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS S "
                                                          "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = S.MON$STAT_ID "
                                                          "WHERE S.MON$ATTACHMENT_ID = :A AND S.MON$STATE = 1 "
                                                          "AND R.MON$RECORD_WAITS > 0"),
                                           {{QStringLiteral("A"), anexo}})
                                   .toInt()
                               > 0;
        if (esperando) return true;
        // Tested after the look, so even a limit of 0 looks once; an empty `terminou` leaves just
        // the time limit.
        if ((terminou && terminou()) || relogio.elapsed() > limiteMs) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void DatabaseTest::SetUp()
{
    params = freshDatabase();
    conn.open(params);
}

void DatabaseTest::TearDown()
{
    conn.close();
    // The file goes after the connection has closed, since the embedded engine holds it open until
    // then.
    QFile::remove(params.database);
}

} // namespace zorv::test
