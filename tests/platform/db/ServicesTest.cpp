// Backup and restore through the service manager: the embedded engine of this process and
// the Firebird server, with the backup file on the engine's side or on this computer.
#include "DbSupport.h"
#include "platform/db/Services.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <thread>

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
        out << QStringLiteral("%1|%2|%3").arg(id).arg(nome.isNull() ? QStringLiteral("<null>") : nome.toString(), valor.toString());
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
    QString backupDir;   // where backup files go
    QString dbDir;       // where new databases may be created, as the engine sees it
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
    // Files left in the database folder whose names mark a scratch restore of this test's
    // database (the server's folder is shared with other test runs).
    QStringList scratchFiles() const
    {
        const QString stem = QFileInfo(setup.params.database).completeBaseName();
        return QDir(setup.dbDir).entryList({stem + QStringLiteral("_verificacao_*")}, QDir::Files);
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
    svc.backup(fbk, Services::Convert, GetParam().side, [&](const QString& l) { lines << l; });
    ASSERT_TRUE(QFileInfo(fbk).size() > 0);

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
    svc.restore(fbk, setup.params.database, Services::RestoreMode::Replace);
    EXPECT_EQ(rows(setup.params), before);
    EXPECT_TRUE(scratchFiles().isEmpty()) << scratchFiles().join(u' ').toStdString();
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
        EXPECT_TRUE(scratchFiles().isEmpty()) << scratchFiles().join(u' ').toStdString();
    }
}

TEST_P(ServicesTest, ReplaceOfADatabaseInUseIsRefused)
{
    const Services svc(setup.params);
    const QString fbk = newBackup();
    svc.backup(fbk, {}, GetParam().side);
    Connection other;   // another terminal still working on the database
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
    EXPECT_TRUE(scratchFiles().isEmpty()) << scratchFiles().join(u' ').toStdString();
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
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from T_BKP")).toInt(), 0);   // the table, no rows
}

INSTANTIATE_TEST_SUITE_P(Engines, ServicesTest,
                         ::testing::Values(Engine{"Embedded", false, Side::Engine}, Engine{"EmbeddedClientFile", false, Side::Client},
                                           Engine{"Server", true, Side::Engine}, Engine{"ServerClientFile", true, Side::Client}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ServicesNames, InsertBeforeExtension)
{
    EXPECT_EQ(Services::insertBeforeExtension(QStringLiteral("/d/Zorv.FDB"), QStringLiteral("_restore")), QStringLiteral("/d/Zorv_restore.FDB"));
    EXPECT_EQ(Services::insertBeforeExtension(QStringLiteral("/d.x/Zorv"), QStringLiteral("_restore")), QStringLiteral("/d.x/Zorv_restore"));
    EXPECT_EQ(Services::insertBeforeExtension(QStringLiteral("C:\\Zorv\\DB\\Zorv.FDB"), QStringLiteral("_restore")),
              QStringLiteral("C:\\Zorv\\DB\\Zorv_restore.FDB"));
    EXPECT_EQ(Services::insertBeforeExtension(QStringLiteral("/d/.hidden"), QStringLiteral("_r")), QStringLiteral("/d/.hidden_r"));
}
