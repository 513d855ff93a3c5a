#include "platform/core/DataRoot.h"

#include "platform/core/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zorv::DataRoot {

namespace {

QString absoluteClean(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString environmentPath(const char* name)
{
    return QFile::decodeName(qgetenv(name));
}

} // namespace

QString root()
{
    const QString home = environmentPath("ZORV_HOME");
    if (!home.isEmpty())
        return absoluteClean(home);
    // The XDG rules ignore a relative XDG_DATA_HOME.
    const QString xdg = environmentPath("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return absoluteClean(xdg + QStringLiteral("/zorv"));
    return absoluteClean(QDir::homePath() + QStringLiteral("/.local/share/zorv"));
}

QString path(const QString& relative)
{
    const QString base = root();
    QString rel = relative;
    while (rel.startsWith(u'/'))
        rel.remove(0, 1);
    if (rel.isEmpty())
        return base;
    return QDir::cleanPath(base + u'/' + rel);
}

QString ensure(const QString& relative)
{
    const QString dir = path(relative);
    if (!QDir().mkpath(dir))
        throw InOutError(QStringLiteral("Não foi possível criar a pasta '%1'").arg(dir));
    return dir;
}

QString configFile()
{
    return path(QStringLiteral("config.ini"));
}

QString defaultDatabase()
{
    return path(QStringLiteral("DB/Zorv.FDB"));
}

QString logsDir()
{
    return path(QStringLiteral("Logs"));
}

QString lockDir()
{
    return path(QStringLiteral("lock"));
}

QString prepareFirebirdEnvironment()
{
    const QString current = environmentPath("FIREBIRD_LOCK");
    if (!current.isEmpty())
        return current;
    const QString dir = ensure(QStringLiteral("lock"));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(dir));
    return dir;
}

} // namespace zorv::DataRoot
