/*
 * Finds shipped data by trying folders in a fixed order and returning the first that holds the
 * wanted file. Schemas have their own candidates ahead of the share folders; tables and root
 * certificates use the share folders alone. Each lookup checks the disk again, so nothing found is
 * remembered, and a failed search throws with the paths it tried.
 */
#include "platform/fiscal/FiscalPaths.h"

#include "platform/core/DataRoot.h"
#include "platform/fiscal/FiscalError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace zorv::fiscal::FiscalPaths {

namespace {

// Guards g_schemasDir, which one thread may set while another searches.
std::mutex g_mutex;
QString g_schemasDir;

QString executableDir()
{
    // applicationDirPath needs an application object; without one the path comes from /proc, and
    // dropping its last section turns "/opt/zorv/bin/app" into "/opt/zorv/bin".
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

bool hasSchemas(const QString& dir)
{
    return !dir.isEmpty() && QFileInfo::exists(dir + QStringLiteral("/nfe_v4.00.xsd"));
}

} // namespace

QStringList shareDirs()
{
    QStringList dirs;
    const QString exe = executableDir();
    if (!exe.isEmpty()) {
        dirs << QDir::cleanPath(exe + QStringLiteral("/../share/zorv"));
        dirs << QDir::cleanPath(exe + QStringLiteral("/share"));
    }
    const QString source = QFile::decodeName(qgetenv("ZORV_SOURCE_DIR"));
    if (!source.isEmpty()) dirs << QDir::cleanPath(source + QStringLiteral("/share"));
    dirs << QStringLiteral(ZORV_SHARE_DIR_DEFAULT);
    // Keeps the first of equal folders, so the search order stands.
    dirs.removeDuplicates();
    return dirs;
}

void setSchemasDir(const QString& dir)
{
    std::lock_guard lock(g_mutex);
    g_schemasDir = dir;
}

QString schemasDir()
{
    QStringList tried;
    {
        std::lock_guard lock(g_mutex);
        if (!g_schemasDir.isEmpty()) {
            if (hasSchemas(g_schemasDir)) return QDir::cleanPath(g_schemasDir);
            // A configured folder without the schema file is no error by itself: it joins the list
            // for the message and the search goes on.
            tried << g_schemasDir;
        }
    }
    const QString rootDir = DataRoot::path(QStringLiteral("Schemas/NFe"));
    if (hasSchemas(rootDir)) return rootDir;
    tried << rootDir;
    for (const QString& share : shareDirs()) {
        const QString dir = share + QStringLiteral("/schemas/nfe");
        if (hasSchemas(dir)) return dir;
        tried << dir;
    }
    throw FiscalError(
        QStringLiteral("Schemas da NF-e não encontrados. Pastas verificadas: %1").arg(tried.join(QStringLiteral(", "))));
}

QString dataFile(const QString& name)
{
    QStringList tried;
    for (const QString& share : shareDirs()) {
        const QString path = share + QStringLiteral("/fiscal/") + name;
        if (QFileInfo::exists(path)) return path;
        tried << path;
    }
    throw FiscalError(QStringLiteral("Arquivo de dados fiscais \"%1\" não encontrado. Caminhos verificados: %2")
                          .arg(name, tried.join(QStringLiteral(", "))));
}

QString icpBrasilRoots()
{
    return dataFile(QStringLiteral("icp-brasil/icp-brasil-roots.pem"));
}

} // namespace zorv::fiscal::FiscalPaths
