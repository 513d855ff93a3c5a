// A locking select that waited for another transaction's committed change, taken again.
#include "platform/db/RowLock.h"
#include "DbSupport.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace zorv;
using namespace zorv::db;

namespace {

constexpr long kUpdateConflict = 335544451; // isc_update_conflict
constexpr long kDeadlock = 335544336; // isc_deadlock

const QString kLock = QStringLiteral("select VALOR from T_MOV where ID = :ID with lock");

class RowLockTest : public test::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        conn.execute(QStringLiteral("create table T_MOV (ID integer not null primary key, VALOR numeric(18,4))"));
        conn.execute(QStringLiteral("insert into T_MOV values (1, 10)"));
        other.open(params);
        monitor.open(params);
    }
    void TearDown() override
    {
        monitor.close();
        other.close();
        DatabaseTest::TearDown();
    }

    // `conn` changes row 1 and holds it uncommitted; `locking` runs at `other`, in a transaction
    // of its own, and is seen waiting on the row before `conn` commits. What it threw, if
    // anything, is returned; `other`'s transaction is still open. (Firebird 3.0.11 itself reads
    // the committed row again after such a wait, so the conflict the helpers retry is not met
    // here; the loop's bounds are checked on errors of their own below.)
    std::exception_ptr whileHeld(const std::function<void()>& locking, bool& waited)
    {
        const qint64 id = test::anexoDe(other);
        conn.startTransaction();
        conn.execute(QStringLiteral("update T_MOV set VALOR = 11 where ID = 1"));
        std::atomic<bool> ended{false};
        std::exception_ptr failure;
        std::thread t([&] {
            try {
                other.startTransaction();
                locking();
            } catch (...) {
                failure = std::current_exception();
            }
            ended = true;
        });
        waited = test::esperarBloqueio(monitor, id, [&] { return ended.load(); });
        conn.commit();
        t.join();
        return failure;
    }

    Connection other, monitor;
};

} // namespace

TEST_F(RowLockTest, LockRowWaitsForTheHolderAndTakesTheCommittedRow)
{
    bool waited = false;
    bool found = false;
    Money valor;
    const std::exception_ptr failure = whileHeld(
        [&] {
            found = lockRow(other, kLock, {{QStringLiteral("ID"), 1}});
            valor = retryOnUpdateConflict([&] {
                Query q(other, kLock);
                q.bind(QStringLiteral("ID"), 1).open();
                return q.next() ? q.value(0).toMoney() : Money(-1);
            });
        },
        waited);
    if (failure) std::rethrow_exception(failure);
    EXPECT_TRUE(waited) << "the locking select never waited on the held row";
    EXPECT_TRUE(found);
    EXPECT_EQ(valor, Money(11));
    // The row is now held by `other`: a change from a third connection times out on it.
    ConnectionParams quick = params;
    quick.lockTimeoutSeconds = 1;
    Connection third;
    third.open(quick);
    try {
        third.execute(QStringLiteral("update T_MOV set VALOR = 12 where ID = 1"));
        ADD_FAILURE() << "a row taken by lockRow was changed by another connection";
    } catch (const Error& e) {
        EXPECT_TRUE(e.isLockConflict()) << e.message().toStdString();
    }
    other.commit();
    EXPECT_EQ(conn.scalar(QStringLiteral("select VALOR from T_MOV where ID = 1")).toMoney(), Money(11));
}

TEST_F(RowLockTest, LockRowSaysWhenTheRowIsMissing)
{
    other.startTransaction();
    EXPECT_FALSE(lockRow(other, kLock, {{QStringLiteral("ID"), 2}}));
    EXPECT_TRUE(lockRow(other, kLock, {{QStringLiteral("ID"), 1}}));
    other.rollback();
}

TEST(RetryOnUpdateConflict, StopsAfterItsTriesAndLetsOtherErrorsThrough)
{
    int runs = 0;
    try {
        retryOnUpdateConflict([&] {
            ++runs;
            throw Error(QStringLiteral("conflict"), kUpdateConflict);
        });
        FAIL() << "the last conflict was swallowed";
    } catch (const Error& e) {
        EXPECT_TRUE(e.isUpdateConflict());
    }
    EXPECT_EQ(runs, kConflictTries);

    runs = 0;
    EXPECT_THROW(retryOnUpdateConflict([&] {
                     ++runs;
                     throw Error(QStringLiteral("deadlock"), kDeadlock);
                 }),
                 Error);
    EXPECT_EQ(runs, 1);

    runs = 0;
    EXPECT_EQ(retryOnUpdateConflict(
                  [&] {
                      if (++runs < 3) throw Error(QStringLiteral("conflict"), kUpdateConflict);
                      return runs;
                  },
                  3),
              3);

    // A predicate of its own: every lock conflict, here a deadlock, is retried.
    runs = 0;
    retryWhile([](const Error& e) { return e.isLockConflict(); },
               [&] {
                   if (++runs < 2) throw Error(QStringLiteral("deadlock"), kDeadlock);
               });
    EXPECT_EQ(runs, 2);
}
