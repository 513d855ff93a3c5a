#pragma once
// What the benchmarks share to get a database: the source folder (ZORV_SOURCE_DIR, else the
// one the benchmark was built from) and a new database built from db/ by scripts/create-db.sh.
// A benchmark that includes this defines ZORV_SOURCE_DIR_BENCH (its CMakeLists does).
#include "platform/db/Connection.h"

#include <QProcess>
#include <QString>

#include <stdexcept>

namespace zorv::bench {

inline QString sourceDir()
{
    const QString env = qEnvironmentVariable("ZORV_SOURCE_DIR");
    return env.isEmpty() ? QString::fromUtf8(ZORV_SOURCE_DIR_BENCH) : env;
}

inline void createDatabase(const QString& path)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), {sourceDir() + QStringLiteral("/scripts/create-db.sh"), path});
    if (!p.waitForFinished(300000) || p.exitCode() != 0)
        throw std::runtime_error("create-db.sh failed: " + p.readAll().toStdString());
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

} // namespace zorv::bench
