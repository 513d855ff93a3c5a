#pragma once
// Databases for tests: each fixture gets a fresh copy of the template built from db/.
#include "TestSupport.h"
#include "platform/db/Connection.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace zorv::test {

// A new embedded database file copied from the template (ZORV_TEMPLATE_DB).
db::ConnectionParams freshDatabase();

// The Firebird server configured for network-mode tests (ZORV_TEST_FB_HOST, _PORT, _DIR,
// _PASSWORD), with a fresh copy of the template in its folder; nullopt when none is set.
std::optional<db::ConnectionParams> freshServerDatabase();

// Why the network-mode tests cannot run here.
QString serverUnavailableReason();

// The engine's number for the connection's attachment (CURRENT_CONNECTION), as the monitoring
// tables name it.
qint64 anexoDe(db::Connection& c);

// Waits until the engine shows the attachment `anexo` waiting on a row held by another
// transaction, as seen through `observador` (a connection of its own, outside any transaction,
// so each look is a fresh snapshot of the monitoring tables). Firebird 3 has no "waiting"
// state: a statement waiting on a lock is active (MON$STATEMENTS.MON$STATE = 1) and has counted
// the wait in its record statistics (MON$RECORD_STATS.MON$RECORD_WAITS), for an update or a
// locking select of a row another transaction changed, and for a key the other transaction
// inserted uncommitted into a unique index alike; a wait inside a procedure or trigger counts
// on the statement that called it. False when `terminou` says the waiting side ended first, or
// after `limiteMs` (kept below the connections' lock time-out, after which the wait ends in an
// error).
bool esperarBloqueio(db::Connection& observador, qint64 anexo, const std::function<bool()>& terminou = {}, int limiteMs = 10000);

// A test with one open connection to a fresh embedded database.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    db::ConnectionParams params;
    db::Connection conn;
};

} // namespace zorv::test

// Network-mode tests: skipped with the reason when no server is configured, failed in CI.
#define ZORV_REQUIRE_SERVER(paramsVar)                                                                                           \
    auto paramsVar##Opt = ::zorv::test::freshServerDatabase();                                                                   \
    if (!paramsVar##Opt) {                                                                                                       \
        if (::zorv::test::inCI()) FAIL() << ::zorv::test::serverUnavailableReason().toStdString();                               \
        GTEST_SKIP() << ::zorv::test::serverUnavailableReason().toStdString();                                                   \
    }                                                                                                                            \
    const ::zorv::db::ConnectionParams paramsVar = *paramsVar##Opt
