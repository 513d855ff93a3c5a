/*
 * Checks where the program's data folder lies, how folders below it are made, and how much free
 * space and which access rights it must have. The location comes from environment variables, so
 * each test that sets them first creates an EnvGuard, which restores them even when an assertion
 * ends the test early. The tests work in temporary folders and compare the returned paths, the
 * files on disk and the text of the errors. The last test also changes the process's file mask and
 * puts it back at its end, since that too is shared by the tests that follow.
 */
#include "platform/core/DataRoot.h"
#include "platform/core/Exceptions.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace DataRoot = zorv::DataRoot;

namespace {

// Saves environment variables and puts them back, set or unset, when the test ends.
class EnvGuard {
public:
    // Takes the values as they are at this moment, so the guard must be created before the first
    // change. Only the pointers to the names are kept, so the names must outlive the guard, as
    // string literals do.
    explicit EnvGuard(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            m_saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    }
    ~EnvGuard()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

private:
    // An empty optional means the variable was not set, which is different from set to an empty
    // text.
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

void setEnv(const char* name, const QString& value)
{
    // The environment holds bytes, so the path is encoded the way Qt encodes file names.
    qputenv(name, QFile::encodeName(value));
}

} // namespace

TEST(DataRoot, FollowsZorvHome)
{
    EnvGuard guard({"ZORV_HOME"});
    const QString home = zorv::test::makeTempDir(QStringLiteral("home"));
    // The slash at the end must not appear in root(), or the paths built from it would have two.
    setEnv("ZORV_HOME", home + QStringLiteral("/"));

    EXPECT_EQ(DataRoot::root(), home);
    EXPECT_EQ(DataRoot::path(QStringLiteral("NFE/GERADAS")), home + QStringLiteral("/NFE/GERADAS"));
    EXPECT_EQ(DataRoot::path(QStringLiteral("/NFE/")), home + QStringLiteral("/NFE"));
    EXPECT_EQ(DataRoot::path(QString()), home);
    EXPECT_EQ(DataRoot::configFile(), home + QStringLiteral("/config.ini"));
    EXPECT_EQ(DataRoot::defaultDatabase(), home + QStringLiteral("/DB/Zorv.FDB"));
    EXPECT_EQ(DataRoot::logsDir(), home + QStringLiteral("/Logs"));
    EXPECT_EQ(DataRoot::lockDir(), home + QStringLiteral("/lock"));
    // Asking for a path creates nothing.
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/NFE")));

    const QString created = DataRoot::ensure(QStringLiteral("NFE/GERADAS/2024"));
    EXPECT_EQ(created, home + QStringLiteral("/NFE/GERADAS/2024"));
    EXPECT_TRUE(QFileInfo(created).isDir());
    EXPECT_EQ(DataRoot::ensure(QStringLiteral("NFE/GERADAS/2024")), created); // already there

    // A file where a folder must go.
    QFile blocker(home + QStringLiteral("/Logs"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        DataRoot::ensure(QStringLiteral("Logs/2024"));
        ADD_FAILURE() << "no error";
    } catch (const zorv::InOutError& e) {
        EXPECT_TRUE(e.message().contains(home + QStringLiteral("/Logs/2024"))) << e.message().toStdString();
    }
}

TEST(DataRoot, FallsBackToXdgDataHomeThenHome)
{
    EnvGuard guard({"ZORV_HOME", "XDG_DATA_HOME", "HOME"});
    const QString base = zorv::test::makeTempDir(QStringLiteral("xdg"));

    qunsetenv("ZORV_HOME");
    setEnv("XDG_DATA_HOME", base + QStringLiteral("/data"));
    // A "zorv" folder is added below XDG_DATA_HOME, whereas ZORV_HOME is the root itself.
    EXPECT_EQ(DataRoot::root(), base + QStringLiteral("/data/zorv"));
    EXPECT_EQ(DataRoot::defaultDatabase(), base + QStringLiteral("/data/zorv/DB/Zorv.FDB"));

    setEnv("ZORV_HOME", QString()); // empty counts as unset
    EXPECT_EQ(DataRoot::root(), base + QStringLiteral("/data/zorv"));

    setEnv("HOME", base + QStringLiteral("/user"));
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(DataRoot::root(), base + QStringLiteral("/user/.local/share/zorv"));
    setEnv("XDG_DATA_HOME", QStringLiteral("relative/data")); // not a valid XDG value
    EXPECT_EQ(DataRoot::root(), base + QStringLiteral("/user/.local/share/zorv"));
}

TEST(DataRoot, PreparesTheFirebirdLockFolder)
{
    EnvGuard guard({"ZORV_HOME", "FIREBIRD_LOCK"});
    const QString home = zorv::test::makeTempDir(QStringLiteral("fb"));
    setEnv("ZORV_HOME", home);

    qunsetenv("FIREBIRD_LOCK");
    EXPECT_EQ(DataRoot::prepareFirebirdEnvironment(), home + QStringLiteral("/lock"));
    EXPECT_EQ(QFile::decodeName(qgetenv("FIREBIRD_LOCK")), home + QStringLiteral("/lock"));
    EXPECT_TRUE(QFileInfo(home + QStringLiteral("/lock")).isDir());

    // A lock folder chosen by the user is kept, and nothing is created in the root.
    const QString mine = zorv::test::makeTempDir(QStringLiteral("mylock"));
    // The new root does not exist yet, so the check at the end can tell whether anything was
    // created in it.
    setEnv("ZORV_HOME", home + QStringLiteral("/other"));
    setEnv("FIREBIRD_LOCK", mine);
    EXPECT_EQ(DataRoot::prepareFirebirdEnvironment(), mine);
    EXPECT_EQ(QFile::decodeName(qgetenv("FIREBIRD_LOCK")), mine);
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/other")));
}

TEST(DataRoot, RefusesADiskBelowTheFreeSpaceMargin)
{
    const QString pasta = zorv::test::makeTempDir(QStringLiteral("espaco"));
    // The free space is measured first, and the refused margin is set 2^40 bytes above it, so that
    // files written or deleted by others meanwhile cannot change the outcome.
    const qint64 livre = QStorageInfo(pasta).bytesAvailable();
    // The second folder does not exist, yet its disk still has to be found and checked. One byte
    // is a margin that practically any disk meets.
    EXPECT_NO_THROW(zorv::DataRoot::ensureFreeSpace({pasta, pasta + QStringLiteral("/ainda/nao/existe")}, 1));
    try {
        zorv::DataRoot::ensureFreeSpace({pasta + QStringLiteral("/ainda/nao/existe")}, livre + (1LL << 40));
        FAIL() << "a disk below the margin was accepted";
    } catch (const zorv::InOutError& e) {
        EXPECT_TRUE(
            e.message().startsWith(QStringLiteral("Não há espaço livre suficiente no disco de %1/ainda/nao/existe").arg(pasta)))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("Libere espaço no disco"))) << e.message().toStdString();
    }
}

namespace {

mode_t modeOf(const QString& path)
{
    // lstat describes a link itself and does not follow it. A failed call gives mode_t(-1), which
    // equals no real mode, so a missing file fails the comparison.
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(-1);
}

void makeFile(const QString& path, mode_t mode)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    // The mode is set after writing because the one given at creation is reduced by the process's
    // mask: 0666 under 022 would become 0644.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

} // namespace

// What the program kept before, with the computer's usual mask (022) or worse, is tightened at
// start; from then on whatever the program makes is its owner's alone, whatever the mask it was
// started with. A link is not followed out of the root, and another user's file is left alone.
TEST(DataRoot, ProtectTightensWhatExistsAndWhatComesAfter)
{
    EnvGuard guard({"ZORV_HOME"});
    // With this mask the folders that makeFile creates get 0755, the open state protect() has to
    // tighten. The previous mask is kept because protect() changes it for the whole process.
    const mode_t previousMask = ::umask(022);
    const QString home = zorv::test::makeTempDir(QStringLiteral("protegida"));
    const QString outside = zorv::test::makeTempDir(QStringLiteral("fora")) + QStringLiteral("/alheio.txt");
    setEnv("ZORV_HOME", home);
    ::chmod(QFile::encodeName(home).constData(), 0755);
    makeFile(home + QStringLiteral("/Logs/2026/sistema.log"), 0644);
    makeFile(home + QStringLiteral("/Backup/zorv.fbk"), 0666);
    makeFile(home + QStringLiteral("/config.ini"), 0644);
    makeFile(home + QStringLiteral("/scripts/tarefa.sh"), 0755);
    ::chmod(QFile::encodeName(home + QStringLiteral("/Logs")).constData(), 0777);
    makeFile(outside, 0644);
    ASSERT_TRUE(QFile::link(outside, home + QStringLiteral("/atalho")));
    makeFile(home + QStringLiteral("/de-outro.txt"), 0644);
    // Giving a file to another user needs root rights on Linux, so this test has to run with them.
    ASSERT_EQ(::chown(QFile::encodeName(home + QStringLiteral("/de-outro.txt")).constData(), 65534, 65534), 0);

    // The nine are the root, the folders Logs, Logs/2026, Backup and scripts, and the files
    // sistema.log, zorv.fbk, config.ini and tarefa.sh. The link and the other user's file are not
    // counted.
    EXPECT_EQ(DataRoot::protect(), 9);

    EXPECT_EQ(modeOf(home), 0700u);
    EXPECT_EQ(modeOf(home + QStringLiteral("/Logs")), 0700u);
    EXPECT_EQ(modeOf(home + QStringLiteral("/Logs/2026")), 0700u);
    EXPECT_EQ(modeOf(home + QStringLiteral("/Logs/2026/sistema.log")), 0600u);
    EXPECT_EQ(modeOf(home + QStringLiteral("/Backup/zorv.fbk")), 0600u);
    EXPECT_EQ(modeOf(home + QStringLiteral("/config.ini")), 0600u);
    // Only the rights of group and others are removed: 0755 becomes 0700, so the script can still
    // be run, while 0644 becomes 0600.
    EXPECT_EQ(modeOf(home + QStringLiteral("/scripts/tarefa.sh")), 0700u); // the owner keeps his rights
    EXPECT_EQ(modeOf(outside), 0644u);
    EXPECT_EQ(modeOf(home + QStringLiteral("/de-outro.txt")), 0644u);

    // Made after, with the program's own calls.
    const QString folder = DataRoot::ensure(QStringLiteral("NFE/GERADAS/2026"));
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(home + QStringLiteral("/NFE")), 0700u);
    // Opened with plain QFile and no mode given, so the 0600 can come only from the mask that
    // protect() left in force.
    QFile log(home + QStringLiteral("/Logs/novo.log"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Append));
    log.close();
    EXPECT_EQ(modeOf(log.fileName()), 0600u);

    ::umask(previousMask);
}
