/*
 * Compares whole strings to check two text steps on a statement, filling a comment marker with
 * more SQL and turning :name parameters into ? plus an ordered list of names; no database is
 * opened.
 */
#include "platform/db/SqlText.h"

#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

using namespace zorv::db;

TEST(SqlText, NamedParametersBecomePositional)
{
    struct Case {
        const char* sql;
        const char* expected;
        // One entry for each ? from left to right, in upper case and with repeats kept: "X = :X
        // where X <> :x" gives two marks and {X, X}, so position alone tells which value goes
        // where.
        std::vector<QString> params;
    } cases[] = {
        {"select * from T where A = :a and B = :B_2", "select * from T where A = ? and B = ?", {"A", "B_2"}},
        {"update T set X = :X where X <> :x", "update T set X = ? where X <> ?", {"X", "X"}},
        // Strings, quoted identifiers and comments keep their colons.
        {"select ':no', \"A:B\" from T -- :nada\nwhere C = :C /* :tampouco */",
         "select ':no', \"A:B\" from T -- :nada\nwhere C = ? /* :tampouco */",
         {"C"}},
        {"select 'it''s :x' from T where D = :D", "select 'it''s :x' from T where D = ?", {"D"}},
        // The body of EXECUTE BLOCK uses its own :variables.
        {"EXECUTE BLOCK (N INTEGER = :N) RETURNS (R INTEGER) AS DECLARE I INTEGER; BEGIN I = :N; R = :I; SUSPEND; END",
         "EXECUTE BLOCK (N INTEGER = ?) RETURNS (R INTEGER) AS DECLARE I INTEGER; BEGIN I = :N; R = :I; SUSPEND; END",
         {"N"}},
        // DDL has no parameters.
        {"CREATE TRIGGER X FOR T BEFORE INSERT AS BEGIN NEW.A = :B; END",
         "CREATE TRIGGER X FOR T BEFORE INSERT AS BEGIN NEW.A = :B; END",
         {}},
    };
    for (const auto& c : cases) {
        const ParsedSql p = parseNamedParams(QString::fromUtf8(c.sql));
        EXPECT_EQ(p.sql, QString::fromUtf8(c.expected)) << c.sql;
        EXPECT_EQ(p.params, c.params) << c.sql;
    }
}

TEST(SqlText, FillMarkerReplacesOnlyTheMarker)
{
    const QString sql = QStringLiteral("select * from T where A = 1 /*where*/ order by A");
    // The inserted :B is still a named parameter, so the marker has to be filled before
    // parseNamedParams runs.
    EXPECT_EQ(fillMarker(sql, QStringLiteral("/*where*/"), QStringLiteral("and B = :B")),
              QStringLiteral("select * from T where A = 1 and B = :B order by A"));
    // SQL without the marker throws instead of coming back unchanged, so a condition cannot be
    // dropped unnoticed.
    EXPECT_THROW(fillMarker(QStringLiteral("select 1 from T"), QStringLiteral("/*where*/"), QString()), zorv::ArgumentError);
}
