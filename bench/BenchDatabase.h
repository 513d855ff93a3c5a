#pragma once
// What the benchmarks share to get a database: the source folder (ZORV_SOURCE_DIR, else the
// one the benchmark was built from) and a new database built from db/ by scripts/create-db.sh.
// A benchmark that includes this defines ZORV_SOURCE_DIR_BENCH (its CMakeLists does).
#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace zorv::bench {

// The exit status of a benchmark that had nothing to measure (the server it needs is not
// configured): its test run reports it skipped (SKIP_RETURN_CODE), not passed.
inline constexpr int kSkipped = 77;

// Whether the Firebird server of the network-mode tests is configured (ZORV_TEST_FB_HOST and
// ZORV_TEST_FB_DIR).
inline bool serverConfigured()
{
    return !qEnvironmentVariableIsEmpty("ZORV_TEST_FB_HOST") && !qEnvironmentVariableIsEmpty("ZORV_TEST_FB_DIR");
}

// The server a benchmark needs is not configured: says so, and returns the status to end with.
// Outside CI the part that needs it is skipped (`skipped` says which; kSkipped); in CI (CI=true,
// which .ci/run exports, where the server is started) a missing server is a failure (1), never a
// quiet skip.
inline int serverMissing(const char* skipped)
{
    const bool ci = qgetenv("CI") == "true";
    std::printf("server: not configured (ZORV_TEST_FB_HOST, ZORV_TEST_FB_DIR); %s\n",
                ci ? "in CI every benchmark runs on the server: failed" : skipped);
    std::fflush(stdout);
    return ci ? 1 : kSkipped;
}

inline QString sourceDir()
{
    const QString env = qEnvironmentVariable("ZORV_SOURCE_DIR");
    return env.isEmpty() ? QString::fromUtf8(ZORV_SOURCE_DIR_BENCH) : env;
}

// A new database of the base schema. In the test run of the benchmarks, a copy of the tests'
// template (ZORV_TEMPLATE_DB: built from db/ by that script once per build); else the script.
inline void createDatabase(const QString& path)
{
    const QString model = qEnvironmentVariable("ZORV_TEMPLATE_DB");
    if (!model.isEmpty() && QFile::exists(model)) {
        if (QFile::exists(path) || !QFile::copy(model, path))
            throw std::runtime_error("cannot copy the template database to " + path.toStdString());
        return;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), {sourceDir() + QStringLiteral("/scripts/create-db.sh"), path});
    if (!p.waitForFinished(300000) || p.exitCode() != 0)
        throw std::runtime_error("create-db.sh failed: " + p.readAll().toStdString());
}

// The benchmark's own folder, removed when it ends: under $ZORV_BENCH_DIR (a tmpfs folder leaves
// the disk out of the figures), else the system's temporary folder. The program's data root and
// the embedded engine's lock files go there (the lock folder only when FIREBIRD_LOCK is not set
// already, if keepLock).
inline QTemporaryDir benchFolder(const QString& name, bool keepLock = false)
{
    const QString base = qEnvironmentVariable("ZORV_BENCH_DIR");
    QTemporaryDir dir((base.isEmpty() ? QDir::tempPath() : base) + QLatin1Char('/') + name);
    if (!dir.isValid()) throw std::runtime_error("no temporary folder");
    if (!keepLock || qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
        const QString lock = dir.filePath(QStringLiteral("lock"));
        QDir().mkpath(lock);
        qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
    }
    qputenv("ZORV_HOME", QFile::encodeName(dir.path()));
    return dir;
}

// A copy of a model database at `target`, writable by the Firebird server's user too.
inline void copyModel(const QString& model, const QString& target)
{
    QFile::remove(target);
    if (!QFile::copy(model, target)) throw std::runtime_error("cannot copy the model to " + target.toStdString());
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                      | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
}

// A copy of the model in the Firebird server's folder (ZORV_TEST_FB_DIR) under a new name
// "<name>-<8 hex digits>.fdb"; returns its path.
inline QString copyModelToServer(const QString& model, const QString& name)
{
    const QString file = qEnvironmentVariable("ZORV_TEST_FB_DIR") + QLatin1Char('/') + name + QLatin1Char('-')
                         + QUuid::createUuid().toString(QUuid::Id128).left(8) + QStringLiteral(".fdb");
    copyModel(model, file);
    return file;
}

// The Firebird server the network-mode tests use (ZORV_TEST_FB_*), opening `file` there.
inline zorv::db::ConnectionParams serverParams(const QString& file)
{
    zorv::db::ConnectionParams p;
    p.tipoConexao = QStringLiteral("REDE");
    p.host = qEnvironmentVariable("ZORV_TEST_FB_HOST");
    p.port = qEnvironmentVariableIntValue("ZORV_TEST_FB_PORT");
    if (p.port == 0) p.port = 3050;
    p.password = qEnvironmentVariable("ZORV_TEST_FB_PASSWORD", QStringLiteral("Pedra@2741"));
    p.database = file;
    return p;
}

// The arguments of a kill benchmark: "--seed N" (a random seed when absent, so a run can be
// replayed) taken out, the positional ones left in `positional`.
inline quint32 takeSeed(const QStringList& args, QStringList& positional)
{
    quint32 seed = QRandomGenerator::system()->generate();
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == u"--seed" && i + 1 < args.size())
            seed = args[++i].toUInt();
        else
            positional << args[i];
    }
    return seed;
}

// A process of this benchmark's own program in the given role ("--terminal", "--emissor"),
// stderr passed through; throws when it does not start.
inline std::unique_ptr<QProcess> startSelf(const QString& role, const QStringList& args)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QCoreApplication::applicationFilePath(), QStringList{role} + args);
    if (!p->waitForStarted(10000)) throw std::runtime_error(("a process (" + role + ") did not start").toStdString());
    return p;
}

// Terminals as processes of this benchmark's own program, one per argument list (given after
// "--terminal"): each connects and says so with a line; then all are started at once and
// waited for. Returns the seconds from the common start to the last one's end.
inline double runTerminalProcesses(const std::vector<QStringList>& arguments, int connectMs, int finishMs)
{
    std::vector<std::unique_ptr<QProcess>> terminals;
    for (const QStringList& args : arguments) terminals.push_back(startSelf(QStringLiteral("--terminal"), args));
    for (auto& t : terminals) {
        while (!t->canReadLine())
            if (!t->waitForReadyRead(connectMs)) throw std::runtime_error("a terminal did not connect");
        t->readLine();
    }
    QElapsedTimer clock;
    clock.start();
    // Written through at once: left in QProcess's buffer, the start would reach each terminal
    // only while the loop below waits on it, so the terminals would run one after the other.
    for (auto& t : terminals) {
        t->write("go\n");
        if (!t->waitForBytesWritten(10000)) throw std::runtime_error("a terminal did not take its start");
    }
    for (auto& t : terminals)
        if (!t->waitForFinished(finishMs) || t->exitCode() != 0) throw std::runtime_error("a terminal failed");
    return double(clock.nsecsElapsed()) / 1e9;
}

} // namespace zorv::bench
