// Attaching, the shared transaction and row locks, embedded and through the server.
#include "DbSupport.h"
#include "platform/db/Query.h"
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <unistd.h>

using namespace zorv;
using namespace zorv::db;

namespace {

// Counts through `c` itself, so the answer depends on whose transaction asks: `conn` sees its own
// uncommitted rows, `other` only what has been committed. The tests compare the two counts to tell
// written from committed.
int countRows(Connection& c)
{
    return c.scalar(QStringLiteral("select count(*) from T_MOV")).toInt();
}

// Both statements run outside a transaction and commit by themselves, so a second connection finds
// the table and its row. The tests build on this starting point: one row, ID 1 with VALOR 10, and
// a primary key that makes a second insert of the same ID fail.
void createTable(Connection& c)
{
    c.execute(QStringLiteral("create table T_MOV (ID integer not null primary key, VALOR numeric(18,4))"));
    c.execute(QStringLiteral("insert into T_MOV values (1, 10)"));
}

// `conn` and `params` come from the base fixture. `other` is a second connection to the same
// database, used as the outside observer of what was committed or as the rival for a row.
class TransactionTest : public test::DatabaseTest {
protected:
    // The base goes first because it supplies `conn` and `params`. The table is in place before
    // `other` connects.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        createTable(conn);
        other.open(params);
    }
    void TearDown() override
    {
        // Closed before the base tears down, so the second connection does not outlast the
        // fixture's own database work.
        other.close();
        DatabaseTest::TearDown();
    }
    Connection other;
};

// Two connections on one database: the second updates the row the first holds and must wait
// for the first to commit (the engine shows it waiting on the row before the first commits),
// then proceed.
void expectSecondWaitsForFirst(const ConnectionParams& p)
{
    // A third connection does the watching, since `a` must keep its transaction open and `b` is
    // stuck inside its update.
    Connection a, b, monitor;
    a.open(p);
    b.open(p);
    monitor.open(p);
    // Asked before the thread starts: from then until the join, `b` is used by the thread alone.
    const qint64 idB = test::anexoDe(b);
    a.startTransaction();
    a.execute(QStringLiteral("update T_MOV set VALOR = VALOR + 1 where ID = 1"));

    // Atomic because this thread reads it while the other may be setting it. `failure` can be a
    // plain variable: it is read only after the join, which orders the two accesses.
    std::atomic<bool> bEnded{false};
    std::exception_ptr failure;
    std::thread t([&] {
        try {
            b.execute(QStringLiteral("update T_MOV set VALOR = VALOR + 100 where ID = 1"));
        } catch (...) {
            // An exception that left the thread's function would end the whole program, so it is
            // carried over and thrown again after the join.
            failure = std::current_exception();
        }
        // Set on both paths, so the condition handed to the wait also turns true when the update
        // failed instead of finishing.
        bEnded = true;
    });
    const bool waited = test::esperarBloqueio(monitor, idB, [&] { return bEnded.load(); });
    // Copied before the commit. Once `a` commits, `b` may finish at any moment and the flag no
    // longer says whether it waited.
    const bool endedBeforeCommit = bEnded;
    // The commit has to come before the join: `b` waits for the row `a` holds, so joining first
    // would have this thread wait for `b` while `b` waits for `a`.
    a.commit();
    t.join();
    if (failure) std::rethrow_exception(failure);
    EXPECT_TRUE(waited) << "the second connection never waited on the first's row";
    EXPECT_FALSE(endedBeforeCommit) << "the second connection wrote over an uncommitted row";
    // Both changes landed: 10 + 1 + 100.
    EXPECT_EQ(a.scalar(QStringLiteral("select VALOR from T_MOV where ID = 1")).toMoney(), Money(111));
}

} // namespace

TEST_F(TransactionTest, StatementOutsideTransactionCommitsByItself)
{
    EXPECT_FALSE(conn.inTransaction());
    conn.execute(QStringLiteral("insert into T_MOV values (2, 20)"));
    EXPECT_EQ(countRows(other), 2);
}

// Starts from one row. The two inserts make 3 for `conn` while `other` still counts 1; after the
// commit both agree on 3. Row 4 is then rolled back, so the count stays at 3.
TEST_F(TransactionTest, StatementsInsideJoinUntilCommitOrRollback)
{
    conn.startTransaction();
    conn.execute(QStringLiteral("insert into T_MOV values (2, 20)"));
    conn.execute(QStringLiteral("insert into T_MOV values (3, 30)"));
    EXPECT_EQ(countRows(conn), 3);
    EXPECT_EQ(countRows(other), 1);
    // Publishes the rows but leaves the transaction open, so the next insert still belongs to it
    // and the rollback below takes back row 4 alone.
    conn.commitRetaining();
    EXPECT_TRUE(conn.inTransaction());
    EXPECT_EQ(countRows(other), 3);
    conn.execute(QStringLiteral("insert into T_MOV values (4, 40)"));
    conn.rollback();
    EXPECT_FALSE(conn.inTransaction());
    EXPECT_EQ(countRows(other), 3);
}

TEST_F(TransactionTest, FailedPostingLeavesNothingWritten)
{
    auto posting = [&] {
        // The third statement throws before `g.commit()` is reached, so the guard is destroyed
        // uncommitted. It had started the transaction itself and therefore ends it, undoing the
        // insert and the update together.
        TransactionGuard g(conn);
        conn.execute(QStringLiteral("insert into T_MOV values (2, 20)"));
        // Changes an existing row ahead of the failure, so the test also proves that an update is
        // undone: VALOR must read 10 again, not 0.
        conn.execute(QStringLiteral("update T_MOV set VALOR = 0 where ID = 1"));
        conn.execute(QStringLiteral("insert into T_MOV values (1, 99)")); // duplicate key
        g.commit();
    };
    EXPECT_THROW(posting(), Error);
    EXPECT_FALSE(conn.inTransaction());
    EXPECT_EQ(countRows(other), 1);
    EXPECT_EQ(other.scalar(QStringLiteral("select VALOR from T_MOV where ID = 1")).toMoney(), Money(10));

    // A guard inside a started posting joins it; the outer commit decides.
    conn.startTransaction();
    {
        // The transaction was already open, so this guard's commit does not end it: `conn` stays
        // in the transaction and `other` still counts only row 1.
        TransactionGuard inner(conn);
        conn.execute(QStringLiteral("insert into T_MOV values (5, 50)"));
        inner.commit();
    }
    EXPECT_TRUE(conn.inTransaction());
    EXPECT_EQ(countRows(other), 1);

    // A joined posting that fails undoes its own statements only; the caller's go on.
    auto joinedFailing = [&] {
        // Row 6 goes in, then ID 5 collides with the row the same transaction inserted earlier.
        // The guard is left without a commit and takes back row 6, while row 5 and the transaction
        // itself survive.
        TransactionGuard inner(conn);
        EXPECT_TRUE(inner.joined());
        conn.execute(QStringLiteral("insert into T_MOV values (6, 60)"));
        conn.execute(QStringLiteral("insert into T_MOV values (5, 55)")); // duplicate key
        inner.commit();
    };
    EXPECT_THROW(joinedFailing(), Error);
    EXPECT_TRUE(conn.inTransaction());
    conn.execute(QStringLiteral("insert into T_MOV values (7, 70)"));
    conn.commit();
    // Rows 1, 5 and 7 remain. The next check asks for ID 6 by itself, so that a right total made
    // of the wrong rows cannot pass.
    EXPECT_EQ(countRows(other), 3);
    EXPECT_EQ(other.scalar(QStringLiteral("select count(*) from T_MOV where ID = 6")).toInt(), 0);
}

TEST_F(TransactionTest, CursorOutsideTransactionAndCommitClosingCursor)
{
    conn.execute(QStringLiteral("insert into T_MOV values (2, 20)"));
    // Ordered by ID so that each step of the cursor is predictable: 1 first, then 2 after the
    // write in between.
    Query q(conn, QStringLiteral("select ID from T_MOV order by ID"));
    q.open();
    ASSERT_TRUE(q.next());
    // A write elsewhere while a read cursor is open commits on its own.
    conn.execute(QStringLiteral("insert into T_MOV values (3, 30)"));
    EXPECT_EQ(countRows(other), 3);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    // Closed so that the next `open()` runs inside the transaction started below, which is the
    // case the second half checks.
    q.close();

    conn.startTransaction();
    q.open();
    ASSERT_TRUE(q.next());
    conn.commit(); // ends the shared transaction and its cursor
    EXPECT_FALSE(q.isOpen());
    // Stepping a cursor that the commit ended answers false, as at the end of the rows, and does
    // not throw.
    EXPECT_FALSE(q.next());
}

// Reads outside a posting share one long-lived read transaction: they must still see every
// commit (of this connection and of another), the monitoring tables must not freeze, a
// selectable procedure that writes must still run and commit, and the connection must close.
TEST_F(TransactionTest, ReadsOutsideTransactionSeeEveryCommit)
{
    // One query object, executed again by each `contar()` call: outside a posting, inside one, and
    // after the connection was closed and reopened. The value is read right after `exec()`, with
    // no `next()` in between.
    Query total(conn, QStringLiteral("select count(*) from T_MOV"));
    auto contar = [&] {
        total.exec();
        return total.value(0).toInt();
    };
    EXPECT_EQ(contar(), 1);
    // Stays open across the writes, the rollback and the later reads, until the connection closes.
    // The counts must stay current in spite of it.
    Query cursor(conn, QStringLiteral("select ID from T_MOV"));
    cursor.open(); // a cursor left open in the read transaction
    ASSERT_TRUE(cursor.next());
    other.execute(QStringLiteral("insert into T_MOV values (2, 20)"));
    EXPECT_EQ(contar(), 2);
    conn.execute(QStringLiteral("insert into T_MOV values (3, 30)"));
    EXPECT_EQ(contar(), 3);
    conn.startTransaction();
    conn.execute(QStringLiteral("insert into T_MOV values (4, 40)"));
    EXPECT_EQ(contar(), 4); // inside the posting: its own row
    EXPECT_EQ(countRows(other), 3);
    conn.rollback();
    EXPECT_EQ(contar(), 3);
    EXPECT_TRUE(cursor.isOpen()); // the posting's end leaves reads outside it alone

    // Within one transaction Firebird keeps giving the same snapshot of the MON$ tables, so a read
    // transaction that was simply kept would repeat the first number. The update by `other` uses
    // up a transaction number, so a fresh look must show a higher one.
    Query monitor(conn, QStringLiteral("select MON$NEXT_TRANSACTION from MON$DATABASE"));
    monitor.exec();
    const qint64 antes = monitor.value(0).toInt64();
    other.execute(QStringLiteral("update T_MOV set VALOR = 1 where ID = 1"));
    monitor.exec();
    EXPECT_GT(monitor.value(0).toInt64(), antes);

    // Writes before its first row, twice (the second time it is known to write).
    conn.execute(QStringLiteral("create procedure SP_LANCA (V integer) returns (TOTAL integer) as begin "
                                "insert into T_MOV values (:V, :V); select count(*) from T_MOV into :TOTAL; suspend; end"));
    Query lanca(conn, QStringLiteral("select TOTAL from SP_LANCA(:V)"));
    // Three rows exist before the loop and the procedure inserts its own before counting: V = 10
    // answers 4 and V = 11 answers 5, which is v - 6 both times.
    for (int v : {10, 11}) {
        lanca.bind(QStringLiteral("V"), v).open();
        ASSERT_TRUE(lanca.next()) << v;
        EXPECT_EQ(lanca.value(0).toInt(), v - 6);
        EXPECT_FALSE(lanca.next());
    }
    // Seen from `other`, so both inserts were committed although nothing here called a commit.
    EXPECT_EQ(countRows(other), 5);

    conn.close(); // with the cursor still open
    EXPECT_FALSE(cursor.isOpen());
    conn.open(params);
    EXPECT_EQ(contar(), 5);
}

// The fixture has already created what the helper relies on: T_MOV with row 1 at VALOR 10. The
// helper opens connections of its own, and those of the fixture stay idle.
TEST_F(TransactionTest, SecondConnectionWaitsForRowLockEmbedded)
{
    expectSecondWaitsForFirst(params);
}

// A row another connection deletes while this one waits to change it: the engine then says
// "cannot update erased record" instead of an update conflict. It is the same kind of conflict
// and is handled alike: the statement runs again, finds the row gone and changes nothing, and
// a wait on a locked select sees the row gone as well.
TEST_F(TransactionTest, ARowDeletedWhileWaitingForItIsGone)
{
    // One statement that changes the row and one that only locks it. Both have to wait, and both
    // must end with no row and no error.
    const char* const comandos[] = {"update T_MOV set VALOR = 2 where ID = 1", "select ID from T_MOV where ID = 1 with lock"};
    for (const char* comando : comandos) {
        SCOPED_TRACE(comando);
        // Matches on the primary key, so it puts row 1 back after the previous round deleted it
        // and simply rewrites it in the first round.
        conn.execute(QStringLiteral("update or insert into T_MOV values (1, 10)"));
        Connection monitor;
        monitor.open(params);
        const qint64 idB = test::anexoDe(other);
        conn.startTransaction();
        conn.execute(QStringLiteral("delete from T_MOV where ID = 1"));
        std::atomic<bool> ended{false};
        QString failure;
        // Starts at -1 so that a thread that failed before reading the count cannot be taken for
        // one that found 0 rows.
        qint64 rows = -1;
        std::thread t([&] {
            try {
                Query q(other, QString::fromLatin1(comando));
                q.exec();
                rows = q.rowsAffected();
            } catch (const Error& e) {
                failure = e.message();
            }
            ended = true;
        });
        const bool waited = test::esperarBloqueio(monitor, idB, [&] { return ended.load(); });
        // Makes the delete final while `other` is waiting. A rollback here would give the row
        // back, and the waiting statement would find it.
        conn.commit();
        t.join();
        EXPECT_TRUE(waited) << "the second connection never waited on the first's row";
        EXPECT_EQ(failure.toStdString(), "");
        EXPECT_EQ(rows, 0);
        EXPECT_EQ(countRows(conn), 0);
    }
}

TEST_F(TransactionTest, LockTimeOutIsAClearConflict)
{
    // A copy, so the short time-out applies to `b` alone and the fixture's `params` stay as they
    // were.
    ConnectionParams quick = params;
    quick.lockTimeoutSeconds = 2; // the engine counts it in whole seconds
    Connection b;
    b.open(quick);
    conn.startTransaction();
    conn.execute(QStringLiteral("update T_MOV set VALOR = 1 where ID = 1"));
    QElapsedTimer timer;
    timer.start();
    try {
        b.execute(QStringLiteral("update T_MOV set VALOR = 2 where ID = 1"));
        FAIL() << "update went through a held lock";
    } catch (const Error& e) {
        EXPECT_TRUE(e.isLockConflict()) << e.message().toStdString();
    }
    // Set well under the 2 s time-out: it only has to tell a real wait from a refusal that came at
    // once.
    EXPECT_GE(timer.elapsed(), 900);
    EXPECT_LT(timer.elapsed(), 5000); // not retried after the time-out
    conn.rollback();
}

TEST(ConnectionErrors, MissingCorruptAndBusyDatabasesGiveClearErrors)
{
    ConnectionParams p;
    // The folder exists and only the file is missing, so the error is about the database itself.
    // The path must appear in the message.
    p.database = test::makeTempDir() + QStringLiteral("/nao-existe.fdb");
    Connection c;
    try {
        c.open(p);
        FAIL();
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(p.database)) << e.message().toStdString();
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Não foi possível conectar"))) << e.message().toStdString();
    }
    EXPECT_FALSE(c.isOpen());
    // A failed open leaves the connection closed, and a statement on it throws the same `Error`
    // type. The object stays usable: it is opened again below with another file.
    EXPECT_THROW(c.execute(QStringLiteral("select 1 from rdb$database")), Error);

    // A file that is not a database.
    const QString junk = test::makeTempDir() + QStringLiteral("/lixo.fdb");
    {
        // The inner block closes the file, so all 64 KiB are written out before the engine looks
        // at it.
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(64 * 1024, 'x'));
    }
    p.database = junk;
    try {
        c.open(p);
        FAIL();
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(junk)) << e.message().toStdString();
    }
}

namespace {

// The error a call throws (fails the test when it throws none).
Error errorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Error& e) {
        return e;
    }
    // `FAIL()` returns without a value and so fits only void functions. This one records the
    // failure and goes on, and the caller gets an error with empty text.
    ADD_FAILURE() << "no error";
    return Error(QString());
}

// The file closes when `f` goes out of scope, so its content is complete by the time the caller
// has the path. Empty `bytes` give a file of zero length.
QString fileOf(const QByteArray& bytes)
{
    const QString path = test::makeTempDir() + QStringLiteral("/banco.fdb");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

} // namespace

// What a shop owner sees: a Portuguese sentence of what is wrong and what to do, first, and the
// engine's own text kept as the detail.
TEST(ConnectionErrors, EngineErrorsSayWhatIsWrongAndWhatToDo)
{
    // Connects to nothing yet: it returns a call that holds copies of the arguments, and the
    // attempt is made when `errorOf` runs it. That lets the table below list its cases before any
    // of them is tried.
    const auto attach = [](const QString& path, const QString& tipo = QStringLiteral("LOCAL"), int port = 0) {
        return [=] {
            ConnectionParams p;
            p.tipoConexao = tipo;
            p.host = QStringLiteral("127.0.0.1");
            p.port = port;
            p.password = QStringLiteral("x");
            p.database = path;
            Connection c;
            c.open(p);
        };
    };
    const ConnectionParams readOnly = test::freshDatabase();
    QFile::setPermissions(readOnly.database, QFile::ReadOwner | QFile::ReadGroup);
    // Listens without naming a port so that the system picks a free one, notes its number and lets
    // it go. The connection attempt then meets a port where nothing answers.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();

    // `what` labels a failing case, `explanation` is the start of the sentence for the user, and
    // `engineText` is a piece of the engine's own wording that must survive in the message.
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* explanation;
        const char* engineText;
    } cases[] = {
        {"not a database", attach(fileOf(QByteArray(64 * 1024, 'x'))), "O arquivo aberto não é um banco de dados do sistema",
         "is not a valid database"},
        {"empty file", attach(fileOf({})), "O arquivo do banco de dados está incompleto", "less than expected"},
        {"read-only file", attach(readOnly.database), "O sistema não tem permissão para ler e gravar o arquivo",
         "no permission for read-write access"},
        {"server out of reach", attach(QStringLiteral("/tmp/x.fdb"), QStringLiteral("REDE"), closedPort),
         "Não foi possível falar com o servidor do banco de dados", "Unable to complete network request"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Error e = errorOf(c.call);
        const QString text = e.message();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.explanation))) << text.toStdString();
        // Stricter than the check above: the full message only has to contain the sentence, while
        // `explanation()` must begin with it.
        EXPECT_TRUE(e.explanation().startsWith(QString::fromUtf8(c.explanation))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Detalhes: ")) && text.contains(QLatin1String(c.engineText)))
            << text.toStdString();
        EXPECT_FALSE(e.isEngineMissing());
    }
}

TEST_F(TransactionTest, TextTheCharacterSetCannotHoldAndLockConflictsAreExplained)
{
    conn.execute(QStringLiteral("create table T_TEXTO (NOME varchar(20))"));
    // WIN1252 has neither the emoji nor the Chinese characters. The first text mixes in letters it
    // does have, so a single character that does not fit is enough to refuse the whole value.
    for (const QString& texto : {QStringLiteral("Pão 😀"), QStringLiteral("汉字")}) {
        const Error e = errorOf([&] { conn.execute(QStringLiteral("insert into T_TEXTO values (:N)"), {{"N", texto}}); });
        EXPECT_TRUE(e.isTransliterationFailure()) << e.message().toStdString();
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("O texto contém caracteres que o banco de dados não aceita")))
            << e.message().toStdString();
    }
    // What WIN1252 holds goes in.
    conn.execute(QStringLiteral("insert into T_TEXTO values (:N)"), {{"N", QStringLiteral("Ação € Pão")}});

    // `b` gives up after one second on the row `conn` holds, which brings up the lock conflict
    // whose wording is checked.
    ConnectionParams quick = params;
    quick.lockTimeoutSeconds = 1;
    Connection b;
    b.open(quick);
    conn.startTransaction();
    conn.execute(QStringLiteral("update T_MOV set VALOR = 1 where ID = 1"));
    const Error e = errorOf([&] { b.execute(QStringLiteral("update T_MOV set VALOR = 2 where ID = 1")); });
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("Outro usuário ou programa está alterando os mesmos dados")))
        << e.message().toStdString();
    conn.rollback();
}

// Child side of the test below: opens ZORV_LOCK_CHILD_DB with the embedded engine's lock folder
// at ZORV_LOCK_CHILD_DIR (the engine reads it once per process) and prints what happened.
TEST(ConnectionLockFolderChild, Opens)
{
    const QString database = qEnvironmentVariable("ZORV_LOCK_CHILD_DB");
    // In an ordinary run of the whole suite the variable is not set and the test steps aside. Only
    // the parent test sets it.
    if (database.isEmpty()) GTEST_SKIP() << "run by ConnectionErrors.AnUnusableLockFolderIsNamedNotTheDatabase only";
    // Has to happen before the first `open()` in this process. The parent's filter runs this test
    // alone, so no earlier test has opened a database here.
    qputenv("FIREBIRD_LOCK", qgetenv("ZORV_LOCK_CHILD_DIR"));
    ConnectionParams p;
    p.database = database;
    p.password = QStringLiteral("x");
    try {
        Connection c;
        c.open(p);
        // The parent finds the result by these marker lines among the test framework's own output,
        // so each marker starts and ends with a line break.
        std::printf("\nABRIU\n");
    } catch (const Error& e) {
        std::printf("\nEXPLICACAO\n%s\nMENSAGEM\n%s\n", qPrintable(e.explanation()), qPrintable(e.message()));
    }
}

// A lock folder the engine cannot use is reported as such, with its path and what to do, never as
// "no permission on the database file". Each case runs in a child process, as an ordinary user
// (nobody) when the test runs as root, who may write anywhere.
TEST(ConnectionErrors, AnUnusableLockFolderIsNamedNotTheDatabase)
{
    // Stays empty for an ordinary user, and the child is then started directly. For root it holds
    // the `setpriv` command that goes in front of the child's.
    QStringList asUser;
    if (::geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty()) GTEST_SKIP() << "running as root without setpriv (package util-linux) to run as another user";
        // The supplementary groups are dropped too, as one of root's groups could otherwise still
        // open the way to a folder that should be closed.
        asUser = {setpriv, QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")};
    }
    QTemporaryDir area(QDir::tempPath() + QStringLiteral("/zorv-lock-XXXXXX"));
    ASSERT_TRUE(area.isValid());
    const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                          | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
                          | QFileDevice::ExeOther;
    const auto readOnlyFolder = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                | QFileDevice::ReadOther | QFileDevice::ExeOther;
    // `QTemporaryDir` creates its folder for the owner alone. The child may run as another user
    // and has to get through it to the database and the lock folders.
    ASSERT_TRUE(QFile::setPermissions(area.path(), everyone));
    const QString database = area.filePath(QStringLiteral("Zorv.FDB"));
    ASSERT_TRUE(QFile::copy(test::freshDatabase().database, database));
    // Readable and writable for everybody, so the lock folder is the only thing that can stand in
    // the child's way.
    ASSERT_TRUE(QFile::setPermissions(database, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                    | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                                    | QFileDevice::WriteOther));
    // The permissions are set after the folder exists, so the process's umask cannot take any
    // away. Returns the full path, which the error text must quote.
    const auto folder = [&](const QString& name, QFileDevice::Permissions mode) {
        const QString path = area.filePath(name);
        EXPECT_TRUE(QDir().mkpath(path));
        EXPECT_TRUE(QFile::setPermissions(path, mode));
        return path;
    };
    // A lock file another user left behind, that this user cannot open for writing.
    const QString withForeignFile = folder(QStringLiteral("alheia"), everyone);
    {
        QFile f(withForeignFile + QStringLiteral("/fb_init"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        // With no write permission even for the owner, the file cannot be opened for writing by
        // the child, whether it runs as nobody or as the same ordinary user.
        ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner));
    }
    const QString permissionText = QStringLiteral("Este usuário do computador não tem permissão para gravar nela");
    // In the second case the lock folder itself is never created: it is `travas` below a folder
    // without write permission, so creating it must fail. The last case is the counter-check that
    // the same arrangement opens when the folder can be written.
    const struct {
        const char* what;
        QString lockFolder;
        QString cause; // empty: the database opens
    } cases[] = {
        {"a folder this user cannot write", folder(QStringLiteral("somenteleitura"), readOnlyFolder), permissionText},
        {"a folder that cannot be created", folder(QStringLiteral("fechada"), readOnlyFolder) + QStringLiteral("/travas"),
         QStringLiteral("Verifique se a pasta existe e se este usuário do computador pode gravar nela")},
        {"a lock file of another user", withForeignFile, permissionText},
        {"a folder this user can write", folder(QStringLiteral("livre"), everyone), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZORV_LOCK_CHILD_DB"), database);
        env.insert(QStringLiteral("ZORV_LOCK_CHILD_DIR"), c.lockFolder);
        child.setProcessEnvironment(env);
        // Both output channels are read as one, so a failed check can show everything the child
        // wrote.
        child.setProcessChannelMode(QProcess::MergedChannels);
        QStringList command = asUser;
        command << QCoreApplication::applicationFilePath() << QStringLiteral("--gtest_filter=ConnectionLockFolderChild.Opens");
        // `start` takes the argument list by reference and so sees it after `takeFirst()` has
        // removed the program. The program is `setpriv` when running as root and this test's own
        // executable otherwise.
        child.start(command.takeFirst(), command);
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString out = QString::fromUtf8(child.readAll());
        // No expected cause means the database must open, and the checks on the error text below
        // do not apply.
        if (c.cause.isEmpty()) {
            EXPECT_TRUE(out.contains(QStringLiteral("\nABRIU\n"))) << out.toStdString();
            continue;
        }
        // Takes what follows the first marker, then cuts it at the second: from "EXPLICACAO, A,
        // MENSAGEM, B", each on its own line, only A is left.
        const QString explanation =
            out.section(QStringLiteral("\nEXPLICACAO\n"), 1).section(QStringLiteral("\nMENSAGEM\n"), 0, 0);
        EXPECT_TRUE(explanation.startsWith(
            QStringLiteral("O Firebird não conseguiu usar a sua pasta de travas, \"%1\"").arg(c.lockFolder)))
            << out.toStdString();
        EXPECT_TRUE(explanation.contains(c.cause)) << out.toStdString();
        EXPECT_TRUE(explanation.contains(QStringLiteral("FIREBIRD_LOCK"))) << out.toStdString();
        // Looks at the whole output and not just the explanation, so the misleading sentence may
        // not turn up in the full message either.
        EXPECT_FALSE(out.contains(QStringLiteral("não tem permissão para ler e gravar o arquivo do banco de dados")))
            << out.toStdString();
    }
}

TEST(ConnectionErrors, SecondProgramOnEmbeddedFileIsToldAboutServerMode)
{
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isql.isEmpty()) GTEST_SKIP() << "isql-fb not installed";
    const ConnectionParams p = test::freshDatabase();
    QProcess other;
    // Given a plain path, isql attaches in its own process and keeps the file in use for as long
    // as it runs.
    other.start(isql, {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), p.database});
    ASSERT_TRUE(other.waitForStarted());
    // A started process is not yet an attached one. Only an answer to a query proves that isql has
    // the database open before the second attempt begins.
    other.write("select 'pronto' from rdb$database;\n");
    ASSERT_TRUE(other.waitForReadyRead(10000)); // attached and answering

    Connection c;
    try {
        c.open(p);
        FAIL() << "a second engine opened the file";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("REDE"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(p.database)) << e.message().toStdString();
    }
    // The end of its input makes isql quit and release the file. The same `Connection` that was
    // refused above must then be able to open it.
    other.closeWriteChannel();
    other.waitForFinished(10000);
    c.open(p); // free again
    EXPECT_TRUE(c.isOpen());
}

TEST(ConnectionErrors, ServerDownOrWrongPassword)
{
    // A port where nothing listens.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    ConnectionParams p;
    // REDE goes through host and port instead of opening the file in this process, so the missing
    // server is what fails and the message must name the host.
    p.tipoConexao = QStringLiteral("REDE");
    p.host = QStringLiteral("127.0.0.1");
    p.port = port;
    p.database = QStringLiteral("/tmp/x.fdb");
    p.password = QStringLiteral("x");
    Connection c;
    try {
        c.open(p);
        FAIL();
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("127.0.0.1"))) << e.message().toStdString();
    }
}

TEST(ServerMode, WrongPasswordIsRefused)
{
    ZORV_REQUIRE_SERVER(p);
    // Differs from the working parameters in the password alone, so the refusal can have no other
    // cause.
    ConnectionParams bad = p;
    bad.password = QStringLiteral("senha-errada");
    Connection c;
    try {
        c.open(bad);
        FAIL();
    } catch (const Error& e) {
        // 28000 is the standard SQLSTATE for an invalid authorization. It sets a refused login
        // apart from a server that cannot be reached.
        EXPECT_EQ(e.sqlstate(), QStringLiteral("28000")) << e.message().toStdString();
    }
}

TEST(ServerMode, TwoConnectionsSerialiseOnRowLock)
{
    ZORV_REQUIRE_SERVER(p);
    {
        // Used for the setup only and gone at the end of the block, before the helper opens its
        // own three connections.
        Connection c;
        c.open(p);
        createTable(c);
        // Confirms that this connection really goes over the network, as an embedded one would
        // repeat the earlier test. The first three letters are enough because the engine tells
        // TCPv4 from TCPv6.
        EXPECT_EQ(c.scalar(QStringLiteral(
                               "select MON$REMOTE_PROTOCOL from MON$ATTACHMENTS where MON$ATTACHMENT_ID = CURRENT_CONNECTION"))
                      .toString()
                      .trimmed()
                      .left(3),
                  QStringLiteral("TCP"));
    }
    expectSecondWaitsForFirst(p);
}
