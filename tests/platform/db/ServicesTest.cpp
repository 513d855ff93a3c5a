// Backup and restore through the service manager: the embedded engine of this process and
// the Firebird server, with the backup file on the engine's side or on this computer.
#include "platform/db/Services.h"
#include "DbSupport.h"
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zorv;
using namespace zorv::db;

namespace {

using Side = Services::FileSide;

void fill(const ConnectionParams& p)
{
    Connection c;
    c.open(p);
    c.execute(QStringLiteral("create table T_BKP (ID integer not null primary key, NOME varchar(40), VALOR numeric(18,4))"));
    c.execute(QStringLiteral("insert into T_BKP values (1, 'Pão de queijo', 12345678901234.5678)"));
    c.execute(QStringLiteral("insert into T_BKP values (2, 'Ação', 0.0001)"));
    c.execute(QStringLiteral("insert into T_BKP values (3, NULL, -19.99)"));
}

// The rows of T_BKP as text, in key order.
QStringList rows(const ConnectionParams& p, const QString& database = {})
{
    ConnectionParams q = p;
    if (!database.isEmpty()) q.database = database;
    Connection c;
    c.open(q);
    QStringList out;
    for (int id = 1; id <= 3; ++id) {
        const Value nome = c.scalar(QStringLiteral("select NOME from T_BKP where ID = :I"), {{QStringLiteral("I"), id}});
        const Value valor = c.scalar(QStringLiteral("select VALOR from T_BKP where ID = :I"), {{QStringLiteral("I"), id}});
        out << QStringLiteral("%1|%2|%3")
                   .arg(id)
                   .arg(nome.isNull() ? QStringLiteral("<null>") : nome.toString(), valor.toString());
    }
    out << c.scalar(QStringLiteral("select count(*) from T_BKP")).toString();
    return out;
}

struct Engine {
    const char* name;
    bool server;
    Side side;
};

// A database on the engine, and a folder for backups on the side the file lives.
struct Place {
    ConnectionParams params;
    QString backupDir; // where backup files go
    QString dbDir; // where new databases may be created, as the engine sees it
};

std::optional<Place> prepare(const Engine& e)
{
    Place s;
    if (e.server) {
        auto p = test::freshServerDatabase();
        if (!p) return std::nullopt;
        s.params = *p;
        s.dbDir = QFileInfo(p->database).absolutePath();
        // The server writes engine-side files as its own user, in its own folder.
        s.backupDir = e.side == Side::Engine ? s.dbDir : test::makeTempDir(QStringLiteral("bk"));
    } else {
        s.params = test::freshDatabase();
        s.dbDir = QFileInfo(s.params.database).absolutePath();
        s.backupDir = test::makeTempDir(QStringLiteral("bk"));
    }
    fill(s.params);
    return s;
}

QString unique(const QString& dir, const QString& stem, const QString& ext)
{
    static int n = 0;
    return QStringLiteral("%1/%2-%3-%4.%5").arg(dir, stem).arg(QCoreApplication::applicationPid()).arg(++n).arg(ext);
}

class ServicesTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        auto s = prepare(GetParam());
        if (!s) {
            if (test::inCI()) FAIL() << test::serverUnavailableReason().toStdString();
            GTEST_SKIP() << test::serverUnavailableReason().toStdString();
        }
        setup = *s;
    }
    void TearDown() override
    {
        for (const QString& f : cleanup) QFile::remove(f);
    }
    QString newDatabase()
    {
        const QString f = unique(setup.dbDir, QStringLiteral("restaurado"), QStringLiteral("fdb"));
        cleanup << f;
        return f;
    }
    QString newBackup()
    {
        const QString f = unique(setup.backupDir, QStringLiteral("copia"), QStringLiteral("fbk"));
        cleanup << f;
        return f;
    }
    // Files a replace of this test's database left beside it.
    QStringList leftovers() const
    {
        const Services::ReplaceFiles f = Services::replaceFiles(setup.params.database);
        QStringList out;
        for (const QString& file : {f.incoming, f.previous, f.marker})
            if (QFileInfo::exists(file)) out << file;
        return out;
    }
    Place setup;
    QStringList cleanup;
};

} // namespace

TEST_P(ServicesTest, BackupThenRestoreIntoANewFileGivesTheSameRows)
{
    const Services svc(setup.params);
    const QString fbk = newBackup();
    QStringList lines;
    const mode_t mask = ::umask(022); // the computer's usual mask
    svc.backup(fbk, Services::Convert, GetParam().side, [&](const QString& l) { lines << l; });
    ::umask(mask);
    ASSERT_TRUE(QFileInfo(fbk).size() > 0);
    // Written here, a backup (password hashes, every customer) is its owner's alone.
    if (GetParam().side == Side::Client) {
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(fbk).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }

    const QString target = newDatabase();
    QStringList restoreLines;
    svc.restore(fbk, target, Services::RestoreMode::Create, [&](const QString& l) { restoreLines << l; });
    EXPECT_EQ(rows(setup.params, target), rows(setup.params));
    EXPECT_EQ(rows(setup.params, target).last(), QStringLiteral("3"));
    // gbak's verbose lines arrive while it works.
    EXPECT_GT(restoreLines.size(), 10);
    if (GetParam().side == Side::Engine) {
        EXPECT_GT(lines.size(), 10);
    }

    // A second restore into the same file is refused and leaves it as it was.
    try {
        svc.restore(fbk, target, Services::RestoreMode::Create);
        FAIL() << "restore over an existing file without replace";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(target)) << e.message().toStdString();
    }
    EXPECT_EQ(rows(setup.params, target), rows(setup.params));
}

TEST_P(ServicesTest, ReplaceBringsTheDatabaseBackToTheBackup)
{
    const Services svc(setup.params);
    const QString fbk = newBackup();
    svc.backup(fbk, {}, GetParam().side);
    const QStringList before = rows(setup.params);
    {
        Connection c;
        c.open(setup.params);
        c.execute(QStringLiteral("delete from T_BKP where ID = 2"));
    }
    QStringList lines;
    svc.restore(fbk, setup.params.database, Services::RestoreMode::Replace, [&](const QString& l) { lines << l; });
    EXPECT_EQ(rows(setup.params), before);
    // Restored beside the database, checked, then put in its place.
    const Services::ReplaceFiles f = Services::replaceFiles(setup.params.database);
    EXPECT_TRUE(lines.contains(QStringLiteral("Restaurando em um banco novo: ") + f.incoming)) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("Banco restaurado conferido:")).size() == 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}

TEST_P(ServicesTest, DamagedBackupFailsAndLeavesTheDatabaseAsItWas)
{
    const Services svc(setup.params);
    const QString good = newBackup();
    svc.backup(good, {}, GetParam().side);
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    in.close();
    ASSERT_GT(bytes.size(), 4096);
    const QStringList before = rows(setup.params);

    struct Damage {
        const char* what;
        QByteArray content;
    };
    QByteArray flipped = bytes;
    for (qsizetype i = bytes.size() / 2; i < bytes.size() / 2 + 512; ++i) flipped[i] = char(~flipped[i]);
    const Damage cases[] = {
        {"truncated", bytes.left(bytes.size() * 2 / 3)},
        {"not a backup", QByteArray(20000, 'x')},
        {"empty", QByteArray()},
        {"damaged in the middle", flipped},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        const QString bad = newBackup();
        QFile out(bad);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(d.content);
        out.close();
        QFile::setPermissions(bad, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        bool failed = false;
        try {
            svc.restore(bad, setup.params.database, Services::RestoreMode::Replace);
        } catch (const Error& e) {
            failed = true;
            EXPECT_TRUE(e.message().contains(bad)) << e.message().toStdString();
        }
        // Damage the checksums of the format do not see may restore; the rows must then be
        // the backup's. Either way the database opens with its rows.
        EXPECT_TRUE(failed || d.content == flipped) << "a damaged backup was restored";
        EXPECT_EQ(rows(setup.params), before);
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
    }
}

TEST_P(ServicesTest, ReplaceOfADatabaseInUseIsRefused)
{
    const Services svc(setup.params);
    const QString fbk = newBackup();
    svc.backup(fbk, {}, GetParam().side);
    Connection other; // another terminal still working on the database
    other.open(setup.params);
    other.execute(QStringLiteral("insert into T_BKP values (4, 'depois', 1)"));
    const QStringList before = rows(setup.params);
    try {
        svc.restore(fbk, setup.params.database, Services::RestoreMode::Replace);
        FAIL() << "replaced a database in use";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("em uso por outras conexões"))) << e.message().toStdString();
    }
    EXPECT_EQ(other.scalar(QStringLiteral("select count(*) from T_BKP")).toInt(), 4);
    other.close();
    EXPECT_EQ(rows(setup.params), before);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}

TEST_P(ServicesTest, BackupToAPlaceThatCannotBeWrittenFailsClearly)
{
    const Services svc(setup.params);
    // A path below a plain file cannot be created, whoever asks.
    const QString blocker = newBackup();
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString fbk = blocker + QStringLiteral("/sub/x.fbk");
    try {
        svc.backup(fbk, {}, GetParam().side);
        FAIL() << "backup into an impossible path";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(fbk)) << e.message().toStdString();
    }
    EXPECT_EQ(rows(setup.params).last(), QStringLiteral("3"));
}

TEST_P(ServicesTest, BackupsRunInWorkerThreadsAtTheSameTime)
{
    const Services svc(setup.params);
    const QString a = newBackup(), b = newBackup();
    std::exception_ptr fa, fb;
    std::thread ta([&] {
        try {
            svc.backup(a, {}, GetParam().side, [](const QString&) {});
        } catch (...) {
            fa = std::current_exception();
        }
    });
    std::thread tb([&] {
        try {
            svc.backup(b, Services::MetadataOnly, GetParam().side);
        } catch (...) {
            fb = std::current_exception();
        }
    });
    ta.join();
    tb.join();
    ASSERT_FALSE(fa);
    ASSERT_FALSE(fb);
    const QString full = newDatabase(), meta = newDatabase();
    svc.restore(a, full, Services::RestoreMode::Create);
    svc.restore(b, meta, Services::RestoreMode::Create);
    EXPECT_EQ(rows(setup.params, full), rows(setup.params));
    ConnectionParams m = setup.params;
    m.database = meta;
    Connection c;
    c.open(m);
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from T_BKP")).toInt(), 0); // the table, no rows
}

// The online validation finds a healthy database whole while someone is attached, and reports
// the errors of a damaged index (its root page overwritten while nobody was attached).
TEST_P(ServicesTest, ValidationReportsAHealthyDatabaseAndADamagedIndex)
{
    const Services svc(setup.params);
    {
        Connection attached;
        attached.open(setup.params);
        const Services::ValidationReport r = svc.validate(setup.params.database);
        EXPECT_TRUE(r.ok()) << r.lines.join(u'\n').toStdString();
        EXPECT_EQ(r.errors, 0);
        EXPECT_FALSE(r.lines.isEmpty());
    }
    // The damage is made on the file of this process's engine: a server may still hold pages
    // of a file nobody is attached to.
    if (GetParam().server) return;

    qint64 pagina = 0, tamanho = 0;
    {
        Connection c;
        c.open(setup.params);
        for (int i = 4; i <= 400; ++i)
            c.execute(QStringLiteral("insert into T_BKP values (:I, 'linha', 1)"), {{QStringLiteral("I"), i}});
        pagina = c.scalar(QStringLiteral("select p.RDB$PAGE_NUMBER from RDB$PAGES p join RDB$RELATIONS r on "
                                         "r.RDB$RELATION_ID = p.RDB$RELATION_ID where r.RDB$RELATION_NAME = 'T_BKP' "
                                         "and p.RDB$PAGE_TYPE = 6"))
                     .toInt();
        tamanho = c.scalar(QStringLiteral("select MON$PAGE_SIZE from MON$DATABASE")).toInt();
    }
    ASSERT_GT(pagina, 0);
    {
        QFile f(setup.params.database);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(pagina * tamanho + 16));
        f.write(QByteArray(64, '\x7f'));
    }
    const Services::ValidationReport r = svc.validate(setup.params.database);
    EXPECT_GT(r.errors, 0) << r.lines.join(u'\n').toStdString();
    EXPECT_FALSE(r.ok());
}

INSTANTIATE_TEST_SUITE_P(Engines, ServicesTest,
                         ::testing::Values(Engine{"Embedded", false, Side::Engine},
                                           Engine{"EmbeddedClientFile", false, Side::Client},
                                           Engine{"Server", true, Side::Engine}, Engine{"ServerClientFile", true, Side::Client}),
                         [](const auto& info) { return std::string(info.param.name); });

// What a replace killed at each of its moments leaves beside the database, and the start
// that follows: the database opens whole, with the old rows or the new ones, and nothing is
// left beside it.
class InterruptedReplaceTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        gfix = QStandardPaths::findExecutable(QStringLiteral("gfix"));
        if (gfix.isEmpty()) GTEST_SKIP() << "gfix is missing (package firebird3.0-utils)";
        auto s = prepare(GetParam());
        if (!s) {
            if (test::inCI()) FAIL() << test::serverUnavailableReason().toStdString();
            GTEST_SKIP() << test::serverUnavailableReason().toStdString();
        }
        setup = *s;
        files = Services::replaceFiles(setup.params.database);
    }
    void TearDown() override
    {
        for (const QString& f : {files.incoming, files.previous, files.marker}) QFile::remove(f);
    }
    // The database shut down as a replace leaves it (nobody may attach).
    void shutDown(const QString& database)
    {
        ConnectionParams p = setup.params;
        p.database = database;
        QStringList args{QStringLiteral("-user"), p.user};
        if (!p.password.isEmpty()) args << QStringLiteral("-password") << p.password;
        args << QStringLiteral("-shut") << QStringLiteral("full") << QStringLiteral("-force") << QStringLiteral("0")
             << p.connectionString();
        QProcess gfixRun;
        gfixRun.setProcessChannelMode(QProcess::MergedChannels);
        gfixRun.start(gfix, args);
        ASSERT_TRUE(gfixRun.waitForFinished(30000));
        ASSERT_EQ(gfixRun.exitCode(), 0) << gfixRun.readAll().toStdString();
    }
    void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The backup with one row less, restored into `path`.
    void newDatabaseAt(const QString& path)
    {
        const Services svc(setup.params);
        {
            Connection c;
            c.open(setup.params);
            c.execute(QStringLiteral("delete from T_BKP where ID = 3"));
        }
        const QString fbk = test::makeTempDir(QStringLiteral("bk")) + QStringLiteral("/novo.fbk");
        svc.backup(fbk, {}, Side::Client);
        {
            Connection c;
            c.open(setup.params);
            c.execute(QStringLiteral("insert into T_BKP values (3, NULL, -19.99)"));
        }
        svc.restore(fbk, path, Services::RestoreMode::Create);
    }
    QString gfix;
    Place setup;
    Services::ReplaceFiles files;
};

TEST_P(InterruptedReplaceTest, TheNextStartOpensAWholeDatabaseAndRemovesWhatWasLeft)
{
    const QStringList old = rows(setup.params);
    const Services svc(setup.params);
    const QString live = setup.params.database;
    const QByteArray marker("Substituição do banco pelo backup \"x.fbk\" iniciada\n");

    // Nothing to do: nothing is made either.
    EXPECT_TRUE(svc.finishInterruptedReplace(live).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(files.marker));

    // The new database checked, the old one shut down and given its second name.
    const auto upToTheSecondName = [&] {
        writeFile(files.marker, marker);
        newDatabaseAt(files.incoming);
        shutDown(live);
        ASSERT_EQ(::link(QFile::encodeName(live).constData(), QFile::encodeName(files.previous).constData()), 0);
    };
    const struct {
        const char* when;
        std::function<void()> leave;
        bool newRows;
    } cases[] = {
        {"before the database was shut down", [&] { writeFile(files.marker, marker); }, false},
        {"while the backup was restored into the new file",
         [&] {
             writeFile(files.marker, marker);
             shutDown(live);
             writeFile(files.incoming, QByteArray(40000, 'x'));
         },
         false},
        {"after the old file got its second name", [&] { upToTheSecondName(); }, false},
        {"after the rename",
         [&] {
             upToTheSecondName();
             ASSERT_EQ(::rename(QFile::encodeName(files.incoming).constData(), QFile::encodeName(live).constData()), 0);
         },
         true},
        {"a new file without a marker", [&] { writeFile(files.incoming, QByteArray(100, 'x')); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        c.leave();
        const QStringList done = svc.finishInterruptedReplace(live);
        EXPECT_FALSE(done.isEmpty());
        const QStringList now = rows(setup.params);
        if (c.newRows) {
            EXPECT_EQ(now.mid(0, 2), old.mid(0, 2));
            EXPECT_EQ(now.last(), QStringLiteral("2")); // the new database: the backup without row 3
        } else {
            EXPECT_EQ(now, old);
        }
        for (const QString& f : {files.incoming, files.previous, files.marker})
            EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
        // Back to the old rows for the next case.
        if (c.newRows) {
            Connection conn;
            conn.open(setup.params);
            conn.execute(QStringLiteral("insert into T_BKP values (3, NULL, -19.99)"));
        }
    }

    // A replace still running in another process (it holds the marker's lock): left alone.
    writeFile(files.marker, marker);
    writeFile(files.incoming, QByteArray(100, 'x'));
    const int held = ::open(QFile::encodeName(files.marker).constData(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    EXPECT_TRUE(svc.finishInterruptedReplace(live).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(files.incoming));
    ::close(held);
    EXPECT_FALSE(svc.finishInterruptedReplace(live).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(files.incoming));
    EXPECT_EQ(rows(setup.params), old);
}

// A replace that finds a killed one's marker and cannot bring the database back online (here
// its file is away for a moment) fails, and keeps the marker: the next start still knows the
// database was left shut down, and brings it back once it can.
TEST_P(InterruptedReplaceTest, AReplaceThatCannotBringTheDatabaseBackKeepsTheMarker)
{
    const QStringList old = rows(setup.params);
    const Services svc(setup.params);
    const QString live = setup.params.database;
    const QString away = live + QStringLiteral(".fora");
    const QByteArray marker("Substituição do banco pelo backup \"x.fbk\" iniciada\n");
    writeFile(files.marker, marker);
    shutDown(live);
    ASSERT_EQ(::rename(QFile::encodeName(live).constData(), QFile::encodeName(away).constData()), 0);
    writeFile(live, QByteArray(40000, 'x'));

    EXPECT_THROW(svc.restore(QStringLiteral("/nao/existe.fbk"), live, Services::RestoreMode::Replace), Error);
    EXPECT_TRUE(QFileInfo::exists(files.marker));

    ASSERT_EQ(::rename(QFile::encodeName(away).constData(), QFile::encodeName(live).constData()), 0);
    EXPECT_TRUE(
        svc.finishInterruptedReplace(live).contains(QStringLiteral("Banco liberado após um restore interrompido: ") + live));
    EXPECT_EQ(rows(setup.params), old);
    EXPECT_FALSE(QFileInfo::exists(files.marker));
}

INSTANTIATE_TEST_SUITE_P(Engines, InterruptedReplaceTest,
                         ::testing::Values(Engine{"Embedded", false, Side::Engine}, Engine{"Server", true, Side::Engine}),
                         [](const auto& info) { return std::string(info.param.name); });

// A server whose database is not a file of this computer (another computer, or a name the
// server knows by an alias): the database cannot be swapped from here, and is left alone.
TEST(ServicesReplace, ADatabaseThatIsNotOnThisComputerIsRefusedBeforeAnything)
{
    ConnectionParams p;
    p.tipoConexao = QStringLiteral("REDE");
    p.host = QStringLiteral("servidor-da-loja");
    p.database = QStringLiteral("zorv");
    const QString fbk = test::makeTempDir(QStringLiteral("bk")) + QStringLiteral("/x.fbk");
    QFile f(fbk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    try {
        Services(p).restore(fbk, p.database, Services::RestoreMode::Replace);
        FAIL() << "replaced a database of another computer";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("não está neste computador"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("restaure sem substituir"))) << e.message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(Services::replaceFiles(p.database).marker));
}

TEST(ServicesNames, InsertBeforeExtension)
{
    EXPECT_EQ(Services::insertBeforeExtension(QStringLiteral("/d/Zorv.FDB"), QStringLiteral("_restore")),
              QStringLiteral("/d/Zorv_restore.FDB"));
    EXPECT_EQ(Services::insertBeforeExtension(QStringLiteral("/d.x/Zorv"), QStringLiteral("_restore")),
              QStringLiteral("/d.x/Zorv_restore"));
    EXPECT_EQ(Services::insertBeforeExtension(QStringLiteral("C:\\Zorv\\DB\\Zorv.FDB"), QStringLiteral("_restore")),
              QStringLiteral("C:\\Zorv\\DB\\Zorv_restore.FDB"));
    EXPECT_EQ(Services::insertBeforeExtension(QStringLiteral("/d/.hidden"), QStringLiteral("_r")),
              QStringLiteral("/d/.hidden_r"));
}
