/*
 * Works out where the program's data lives and prepares that place at start-up. The folder and
 * file paths build on root(), which reads the environment again at each call. Folders are created
 * only through ensure, which prepareFirebirdEnvironment also uses; protect tightens rights on what
 * exists, and ensureFreeSpace only measures. A folder that cannot be made or a disk that is too
 * full ends in InOutError, while protect passes over entries it cannot read or change.
 */
#include "platform/core/DataRoot.h"

#include "platform/core/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zorv::DataRoot {

namespace {

QString absoluteClean(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString environmentPath(const char* name)
{
    // An unset variable and an empty one both come back as an empty text, so the callers treat
    // them alike.
    return QFile::decodeName(qgetenv(name));
}

} // namespace

QString root()
{
    const QString home = environmentPath("ZORV_HOME");
    if (!home.isEmpty()) return absoluteClean(home);
    // The XDG rules ignore a relative XDG_DATA_HOME.
    const QString xdg = environmentPath("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return absoluteClean(xdg + QStringLiteral("/zorv"));
    return absoluteClean(QDir::homePath() + QStringLiteral("/.local/share/zorv"));
}

QString path(const QString& relative)
{
    const QString base = root();
    // Leading slashes are dropped so that "/Logs" still means the folder under the root.
    QString rel = relative;
    while (rel.startsWith(u'/')) rel.remove(0, 1);
    if (rel.isEmpty()) return base;
    return QDir::cleanPath(base + u'/' + rel);
}

QString ensure(const QString& relative)
{
    const QString dir = path(relative);
    if (!QDir().mkpath(dir)) throw InOutError(QStringLiteral("Não foi possível criar a pasta '%1'").arg(dir));
    return dir;
}

int protect()
{
    ::umask(077);
    const QByteArray base = QFile::encodeName(root());
    int tightened = 0;
    // Depth first without following links; the walk is bounded by what the root holds.
    std::vector<QByteArray> pending{base};
    const uid_t owner = ::geteuid();
    while (!pending.empty()) {
        const QByteArray path = pending.back();
        pending.pop_back();
        struct stat st;
        // lstat describes a link itself, not its target, which is what lets links be recognised
        // and skipped. Skipping a folder of another owner also leaves out everything below it.
        if (::lstat(path.constData(), &st) != 0 || S_ISLNK(st.st_mode) || st.st_uid != owner) continue;
        // The mask 07700 clears the group and other bits and keeps the rest: 0755 becomes 0700 and
        // 0644 becomes 0600. Only a chmod that succeeded is counted.
        if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), st.st_mode & 07700) == 0) ++tightened;
        if (!S_ISDIR(st.st_mode)) continue;
        DIR* dir = ::opendir(path.constData());
        if (!dir) continue;
        while (const dirent* e = ::readdir(dir)) {
            // Following "." would repeat the same folder without end, and ".." would climb out of
            // the root.
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            pending.push_back(path + '/' + e->d_name);
        }
        ::closedir(dir);
    }
    return tightened;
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

void ensureFreeSpace(const QStringList& folders, qint64 minimum)
{
    for (const QString& folder : folders) {
        // The folder may not exist yet, so the path is shortened until something exists: for
        // /data/zorv/DB with only /data present, the disk of /data is measured.
        QString existing = QDir::cleanPath(QDir(folder).absolutePath());
        while (!QFileInfo(existing).exists() && existing != QDir::rootPath()) existing = QFileInfo(existing).absolutePath();
        const QStorageInfo disk(existing);
        // A disk that cannot be measured does not stop the program from starting.
        if (!disk.isValid() || !disk.isReady()) continue;
        const qint64 free = disk.bytesAvailable();
        if (free >= minimum) continue;
        throw InOutError(QStringLiteral("Não há espaço livre suficiente no disco de %1: há %2 MB livres, e o sistema precisa "
                                        "de pelo menos %3 MB para abrir o banco de dados com segurança. Libere espaço no "
                                        "disco e abra o sistema de novo.")
                             .arg(QDir::toNativeSeparators(folder))
                             .arg(free / (1024 * 1024))
                             .arg(minimum / (1024 * 1024)));
    }
}

QString prepareFirebirdEnvironment()
{
    const QString current = environmentPath("FIREBIRD_LOCK");
    if (!current.isEmpty()) return current;
    // ensure throws before the variable is set, so FIREBIRD_LOCK is not pointed at a folder that
    // could not be created.
    const QString dir = ensure(QStringLiteral("lock"));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(dir));
    return dir;
}

} // namespace zorv::DataRoot
