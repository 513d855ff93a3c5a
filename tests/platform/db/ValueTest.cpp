/*
 * Checks how a Value built from an exact number, a text, a date, a double or nothing turns into
 * money, integers, dates, booleans and text, and how scaledText writes a scaled integer. An exact
 * number is an integer with its count of decimal places, so 150 at 2 places and 15000 at 4 are
 * equal. Empty values give neutral results, while unreadable ones throw ConvertError.
 */
#include "platform/db/Value.h"

#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

#include <limits>

using namespace zorv;
using namespace zorv::db;

TEST(Value, ExactNumbersConvert)
{
    // Eighteen digits are more than a double holds exactly, so a detour through floating point
    // would change the last ones.
    const Value v = Value::scaled(123456789012345678LL, 4);
    EXPECT_EQ(v.toMoney(), Money::fromScaled(123456789012345678LL));
    EXPECT_EQ(v.toString(), QStringLiteral("12345678901234.5678"));
    EXPECT_EQ(Value::scaled(-1, 4).toString(), QStringLiteral("-0.0001"));
    EXPECT_EQ(Value::scaled(150, 2), Value(Money::fromScaled(15000))); // 1.50 == 1.5000
    EXPECT_EQ(Value::scaled(25, 1).toInt(), 2); // 2.5 -> 2 (half-even)
    // With 2.5 above, 3.5 -> 4 rules out both truncation (3) and rounding half up (2.5 -> 3).
    EXPECT_EQ(Value::scaled(35, 1).toInt(), 4);
    EXPECT_EQ(Value(QStringLiteral("12.34")).toMoney(), Money::fromScaled(123400));
    // With both signs present the dot groups thousands and the comma is the decimal: 1234.5, or
    // 12345000 at four places.
    EXPECT_EQ(Value(QStringLiteral("1.234,5")).toMoney(), Money::fromScaled(12345000));
}

// The one routine that writes an exact number as text; the search dialog uses it with a comma
// and without trailing zeros.
TEST(Value, ScaledText)
{
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    struct Case {
        Scaled s;
        QChar decimal;
        bool trim;
        const char* text;
    };
    const Case cases[] = {
        {{15000, 4}, u'.', false, "1.5000"},
        {{15000, 4}, u',', true, "1,5"},
        {{20000, 4}, u',', true, "2"},
        {{-5, 2}, u',', true, "-0,05"},
        {{0, 4}, u',', true, "0"},
        {{42, 0}, u',', true, "42"},
        {{kMin, 4}, u'.', false, "-922337203685477.5808"}, // the most negative value has no positive twin
        {{kMin, 4}, u',', true, "-922337203685477,5808"},
        {{kMin, 0}, u',', true, "-9223372036854775808"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scaledText(c.s, c.decimal, c.trim), QString::fromLatin1(c.text)) << c.text;
    }
}

TEST(Value, NullAndBadConversions)
{
    const Value n;
    EXPECT_TRUE(n.isNull());
    EXPECT_EQ(n.toInt(), 0);
    EXPECT_TRUE(n.toString().isEmpty());
    EXPECT_FALSE(n.toDate().isValid());
    EXPECT_TRUE(Value(QDate()).isNull());
    EXPECT_THROW(Value(QStringLiteral("abc")).toInt(), ConvertError);
    // February has no day 31: the text is refused, not rolled over into March.
    EXPECT_THROW(Value(QStringLiteral("31/02/2024")).toDate(), ConvertError);
    EXPECT_THROW(Value(1.5).toMoney(), ConvertError); // a double never becomes money
    EXPECT_TRUE(Value(QStringLiteral("SIM")).toBool());
    EXPECT_FALSE(Value(QStringLiteral("NAO")).toBool());
}
