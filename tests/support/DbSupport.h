#pragma once
// Databases for tests: each fixture gets a fresh copy of the template built from db/.
#include "TestSupport.h"
#include "platform/db/Connection.h"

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
