/*
 * Gives a test process one temporary data root, created on first use and held through a static
 * pointer that the init, cleanup and path functions share. Folders for single tests are made
 * beneath it, so deleting the root deletes them too. The other functions find the source tree,
 * gather log text and build environments for the programs that tests start.
 */
#include "TestSupport.h"

#include <QAtomicInt>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

namespace zorv::test {

namespace {
QTemporaryDir*& rootDir()
{
    static QTemporaryDir* dir = nullptr;
    return dir;
}
} // namespace

void initDataRoot()
{
    auto& dir = rootDir();
    if (!dir) {
        dir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/zorv-test-XXXXXX"));
        dir->setAutoRemove(true);
    }
}

void cleanupDataRoot()
{
    delete rootDir();
    // Without this reset a later dataRoot() would use a deleted object; with it, that call makes a
    // new root.
    rootDir() = nullptr;
}

QString dataRoot()
{
    initDataRoot();
    return rootDir()->path();
}

QString makeTempDir(const QString& prefix)
{
    static QAtomicInt counter;
    // The counter is shared by all prefixes and yields its old value: "a" then "b" give a0 and b1.
    const QString path = dataRoot() + QStringLiteral("/") + prefix + QString::number(counter.fetchAndAddRelaxed(1));
    QDir().mkpath(path);
    return path;
}

QString sourceDir()
{
    const QByteArray env = qgetenv("ZORV_SOURCE_DIR");
    return env.isEmpty() ? QString::fromUtf8(ZORV_SOURCE_DIR_DEFAULT) : QString::fromLocal8Bit(env);
}

QString readLogs(const QString& folder)
{
    QString text;
    QDirIterator it(folder, {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly)) text += QString::fromUtf8(f.readAll());
    }
    return text;
}

QProcessEnvironment programEnvironment(const QString& root, QProcessEnvironment base)
{
    base.insert(QStringLiteral("ZORV_HOME"), root);
    base.remove(QStringLiteral("FIREBIRD_LOCK"));
    return base;
}

QProcessEnvironment programEnvironment(const QString& root)
{
    QProcessEnvironment env = programEnvironment(root, QProcessEnvironment::systemEnvironment());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

bool inCI()
{
    return qgetenv("CI") == "true";
}

} // namespace zorv::test
