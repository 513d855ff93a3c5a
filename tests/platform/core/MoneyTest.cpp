/*
 * Checks Money, an exact amount counted in ten-thousandths in a 64-bit integer, and MoneySum, a
 * total that may grow past that range. Amounts are mostly written as text, turned into Money by
 * m() and compared exactly, so the arithmetic tests rest on the parser, which is itself checked
 * against raw scaled integers. Rounding sends an exact half to the even digit and is applied to
 * the exact result. Values that are unreadable or out of range throw ConvertError, and a bad
 * number of decimals throws ArgumentError.
 */
#include "platform/core/Money.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

#include <limits>

using zorv::ConvertError;
using zorv::Money;
using zorv::MoneySum;

namespace {

// Reads the comma form, where "1.234,56" has a thousands point. Bad text throws, so a mistyped
// case fails its test and does not count as zero.
Money m(const char* text)
{
    return Money::parse(QString::fromUtf8(text));
}

// The ends are 922.337.203.685.477,5807 and the same with 5808 below zero. The negative side
// reaches one step further, which is why -Min has no result.
const Money Max = Money::fromScaled(std::numeric_limits<std::int64_t>::max());
const Money Min = Money::fromScaled(std::numeric_limits<std::int64_t>::min());

} // namespace

TEST(MoneyRounding, AbntNbr5891Table)
{
    struct Case {
        const char* value;
        int decimals;
        const char* expected;
    };
    const Case cases[] = {
        {"0,342", 2, "0,34"}, // below the half: the kept digit stays
        {"0,346", 2, "0,35"}, // above the half: the kept digit goes up
        {"0,3452", 2, "0,35"}, // a 5 followed by a non-zero digit goes up
        {"0,3450", 2, "0,34"}, // exactly half after an even digit: stays
        {"0,3350", 2, "0,34"}, // exactly half after an odd digit: goes up to even
        {"0,3050", 2, "0,30"}, // zero is even
        {"4,5500", 1, "4,6"},    {"4,8500", 1, "4,8"},    {"2,5", 0, "2"},
        {"3,5", 0, "4"},         {"0,9999", 2, "1,00"}, // the carry crosses the decimal comma
        {"99,995", 2, "100,00"}, {"1,2345", 4, "1,2345"}, // already at 4 places
    };
    for (const Case& c : cases) {
        // The sign must not change the digits: -0,3350 goes to -0,34 just as 0,3350 goes to 0,34,
        // away from zero or towards it by the same rule.
        for (const bool negative : {false, true}) {
            const Money value = negative ? -m(c.value) : m(c.value);
            const Money expected = negative ? -m(c.expected) : m(c.expected);
            EXPECT_EQ(value.rounded(c.decimals), expected) << (negative ? "-" : "") << c.value << " to " << c.decimals << " got "
                                                           << value.rounded(c.decimals).format(4).toStdString();
        }
    }
}

TEST(MoneyRounding, TruncationAndLimits)
{
    // Truncation cuts towards zero, so -1,2399 gives -1,23 and not the lower -1,24.
    EXPECT_EQ(m("1,2399").truncated(2), m("1,23"));
    EXPECT_EQ(m("-1,2399").truncated(2), m("-1,23"));
    EXPECT_EQ(m("7,9").truncated(0), Money(7));
    // The places allowed run from 0 to 4, as Money holds no more than four; others throw and are
    // not clamped.
    EXPECT_THROW(m("1").rounded(5), zorv::ArgumentError);
    EXPECT_THROW(m("1").rounded(-1), zorv::ArgumentError);
    EXPECT_THROW(m("1").truncated(5), zorv::ArgumentError);
    // Rounding the largest value up leaves the range.
    EXPECT_THROW(Max.rounded(0), ConvertError);
    // Here the last two digits, 07, are under half of 100 and drop to 00, so the result stays in
    // range. At 0 places the 5807 above would have gone up to the next whole unit.
    EXPECT_EQ(Max.rounded(2).scaled(), 9223372036854775800);
    EXPECT_EQ(Min.rounded(2).scaled(), -9223372036854775800);
}

TEST(MoneyScaledIntegers, FromAndToOtherScales)
{
    // The value meant is raw divided by 10 to the power of scale: 12345 at scale 2 is 123,45, held
    // as 1234500.
    struct From {
        std::int64_t raw;
        int scale;
        std::int64_t expectedScaled;
    };
    // Scales above 4 lose digits and are rounded, those below 4 are multiplied up. The rows at 18
    // use the largest scale accepted; 10^18 is also the last power of ten that fits in 64 bits.
    const From from[] = {
        {12345, 2, 1234500},  {7, 0, 70000},
        {-15, 1, -15000},     {123456789, 6, 1234568}, // 123,456789 -> 123,4568
        {123455, 5, 12346}, // 1,23455: half after 5 (odd) goes up
        {123445, 5, 12344}, // 1,23445: half after 4 (even) stays
        {-123455, 5, -12346}, {1000000000000000000, 18, 10000},
        {1, 18, 0},
    };
    for (const From& f : from)
        EXPECT_EQ(Money::fromScaledInteger(f.raw, f.scale).scaled(), f.expectedScaled) << f.raw << "e-" << f.scale;

    // Going to two places divides the scaled value by 100: 12345 gives 123, the half in 12350 goes
    // up to 124, and the half in 12250 stays at the even 122.
    EXPECT_EQ(m("1,2345").toScaledInteger(2), 123);
    EXPECT_EQ(m("1,2350").toScaledInteger(2), 124);
    EXPECT_EQ(m("1,2250").toScaledInteger(2), 122);
    EXPECT_EQ(m("-1,2350").toScaledInteger(2), -124);
    // A scale above 4 adds zeros instead of rounding: 12345 becomes 1234500.
    EXPECT_EQ(m("1,2345").toScaledInteger(6), 1234500);
    EXPECT_EQ(m("19,99").toScaledInteger(4), 199900);

    // Multiplying up can overflow in either direction: the first would need the largest integer
    // times 10000, the second 1000 x 10^18.
    EXPECT_THROW(Money::fromScaledInteger(std::numeric_limits<std::int64_t>::max(), 0), ConvertError);
    EXPECT_THROW(m("1000").toScaledInteger(18), ConvertError);
    EXPECT_THROW(Money::fromScaledInteger(1, 19), zorv::ArgumentError);
    EXPECT_THROW(Money::fromScaledInteger(1, -1), zorv::ArgumentError);
}

TEST(MoneyText, Format)
{
    struct Case {
        std::int64_t scaled;
        int decimals;
        bool thousands;
        const char* expected;
    };
    // The sign is decided after rounding, so an amount that rounds to zero shows none. The last
    // row has a magnitude that does not fit in a positive 64-bit integer, so plain negation before
    // printing would fail there.
    const Case cases[] = {
        {12345600, 2, true, "1.234,56"},
        {-3500, 2, true, "-0,35"},
        {0, 2, true, "0,00"},
        {9990000, 2, true, "999,00"},
        {10000000, 2, true, "1.000,00"},
        {12345678000, 2, true, "1.234.567,80"},
        {12345678000, 2, false, "1234567,80"},
        {-12345678000, 0, true, "-1.234.568"},
        {-10, 2, true, "0,00"}, // no "-0,00"
        {3450, 2, true, "0,34"}, // rounded by NBR 5891 before showing
        {3350, 2, true, "0,34"},
        {12345, 4, true, "1,2345"},
        {std::numeric_limits<std::int64_t>::max(), 4, true, "922.337.203.685.477,5807"},
        {std::numeric_limits<std::int64_t>::min(), 4, true, "-922.337.203.685.477,5808"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Money::fromScaled(c.scaled).format(c.decimals, c.thousands), QString::fromUtf8(c.expected)) << c.scaled;

    // The plain form has a point, no thousands mark and two places unless told otherwise.
    EXPECT_EQ(m("1.234,56").toPlainString(), QStringLiteral("1234.56"));
    EXPECT_EQ(m("-0,35").toPlainString(), QStringLiteral("-0.35"));
    EXPECT_EQ(m("3").toPlainString(0), QStringLiteral("3"));
    // The rounding to 0,0002 happens in m() here, since Money cannot hold the fifth decimal.
    EXPECT_EQ(m("0,00015").toPlainString(4), QStringLiteral("0.0002"));
    EXPECT_THROW(m("1").format(5), zorv::ArgumentError);
}

TEST(MoneyText, ParseAccepted)
{
    struct Case {
        const char* text;
        // When false, the comma is the decimal mark and points group thousands; when true, the
        // point is the decimal mark and a comma is refused.
        bool dotDecimal;
        std::int64_t scaled;
    };
    // Rounding has to look at every digit of the text: "0,00005" is an exact half and gives 0,
    // while one more non-zero digit, however far to the right, gives 1.
    const Case cases[] = {
        {"1.234,56", false, 12345600},
        {"1234,56", false, 12345600},
        {"1.234.567,891", false, 12345678910},
        {"1.234", false, 12340000}, // a point alone is the thousands separator
        {"  12 ", false, 120000},
        {"\t-0,0001\n", false, -1},
        {"+5", false, 50000},
        {"-0", false, 0},
        {",5", false, 5000},
        {"7,", false, 70000},
        {"0,00005", false, 0}, // more than 4 decimals: NBR 5891 on the exact text
        {"0,00015", false, 2},
        {"0,000051", false, 1},
        {"0,000050000000000001", false, 1},
        {"-0,00015", false, -2},
        {"922.337.203.685.477,5807", false, std::numeric_limits<std::int64_t>::max()},
        {"-922337203685477,5808", false, std::numeric_limits<std::int64_t>::min()},
        {"1234.56", true, 12345600},
        {"-0.5", true, -5000},
        {"19.99", true, 199900},
        {"0.12345", true, 1234},
        {"000123.4", true, 1234000},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // Both entry points must agree; an empty optional would compare unequal to the amount.
        EXPECT_EQ(Money::parse(text, c.dotDecimal).scaled(), c.scaled) << c.text;
        EXPECT_EQ(Money::tryParse(text, c.dotDecimal), Money::fromScaled(c.scaled)) << c.text;
    }
}

TEST(MoneyText, ParseRejected)
{
    struct Case {
        const char* text;
        bool dotDecimal;
    };
    // Points must split groups of exactly three digits, so "1.2345,00" and "1234.56" fail in the
    // comma form. The dotted form takes no grouping at all, so "1,234.56" fails there.
    const Case invalid[] = {
        {"", false},        {"   ", false},     {"-", false},     {"+", false},         {",", false},       {"abc", false},
        {"12a", false},     {"1,2,3", false},   {"12.34", false}, {"1.2345,00", false}, {"1..234", false},  {"1.234.56", false},
        {".5", false},      {"1.", false},      {"1 234", false}, {"--1", false},       {"- 1", false},     {"1e5", false},
        {"1234.56", false}, {"1,234.56", true}, {"1.2.3", true},  {"1,5", true},        {"R$ 5,00", false}, {"5-", false},
    };
    for (const Case& c : invalid) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_FALSE(Money::tryParse(text, c.dotDecimal).has_value()) << c.text;
        try {
            Money::parse(text, c.dotDecimal);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ConvertError& e) {
            // The message quotes the text as it was passed, with its blanks.
            EXPECT_EQ(e.message(), QStringLiteral("Valor inválido: '%1'").arg(text));
        }
    }

    // These are well formed, so parse must report the limit and not an unreadable value; tryParse
    // gives nothing in both cases.
    const char* outOfRange[] = {
        "922337203685477,5808",
        "-922337203685477,5809",
        "922337203685477,58075", // rounds up past the largest value
        "99999999999999999999999999999999999999999999",
    };
    for (const char* text : outOfRange) {
        EXPECT_FALSE(Money::tryParse(QString::fromUtf8(text)).has_value()) << text;
        try {
            m(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const ConvertError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Valor fora do limite"))) << e.message().toStdString();
        }
    }
}

TEST(MoneyText, RoundTrips)
{
    // Zero, both signs, the edge around one whole unit and the two ends of the range.
    const std::int64_t values[] = {0,
                                   1,
                                   -1,
                                   9999,
                                   10000,
                                   12345678,
                                   -5000,
                                   123456789012345678,
                                   std::numeric_limits<std::int64_t>::max(),
                                   std::numeric_limits<std::int64_t>::min()};
    for (const std::int64_t raw : values) {
        const Money value = Money::fromScaled(raw);
        // Four places are the full precision, so text and back loses nothing.
        EXPECT_EQ(Money::parse(value.format(4)), value) << raw;
        EXPECT_EQ(Money::parse(value.format(4, false)), value) << raw;
        // The plain form must be read with the point as decimal mark; otherwise the point would
        // count as a thousands separator.
        EXPECT_EQ(Money::parse(value.toPlainString(4), true), value) << raw;
        // Showing two places must round exactly as rounded(2) does, or a printed amount would
        // differ from a computed one.
        EXPECT_EQ(Money::parse(value.format(2)), value.rounded(2)) << raw;
    }
}

TEST(MoneyArithmetic, AdditionAndOverflow)
{
    EXPECT_EQ(m("0,1") + m("0,2"), m("0,3"));
    EXPECT_EQ(m("1,5") - m("2,25"), m("-0,75"));
    Money total;
    // Ten steps of 0,1 make exactly 1 here, which the same loop with a double does not reach.
    for (int i = 0; i < 10; ++i) total += m("0,1");
    EXPECT_EQ(total, Money(1));
    total -= m("0,0001");
    EXPECT_EQ(total, m("0,9999"));

    const Money tick = Money::fromScaled(1);
    EXPECT_THROW(Max + tick, ConvertError);
    EXPECT_THROW(Min - tick, ConvertError);
    EXPECT_THROW(-Min, ConvertError);
    // The lowest amount that can be negated into range is one step above Min.
    EXPECT_EQ(-Max, Min + tick);
    EXPECT_THROW(Max * std::int64_t(2), ConvertError);
    EXPECT_THROW(Max * m("1,0001"), ConvertError);
    // In ten-thousandths this is 10^13 x 10^13, already past 64 bits before scaling back, so the
    // overflow has to be noticed and not wrapped.
    EXPECT_THROW(m("1000000000") * m("1000000000"), ConvertError);
}

TEST(MoneyArithmetic, MultiplicationIsExactThenRounded)
{
    struct Case {
        const char* a;
        const char* b;
        const char* product; // rounded to 4 decimals by NBR 5891
    };
    // The raw product has eight decimals and is cut back to four: 0,0003 x 0,5 is 3 x 5000 =
    // 15000, and divided by 10000 that is 1,5 steps, which goes to the even 2.
    const Case cases[] = {
        {"3,333", "1,99", "6,6327"}, // 6,63267
        {"2,5", "3,333", "8,3325"},
        {"2,5", "3,3333", "8,3332"}, // 8,33325: half after an even digit stays
        {"0,0003", "0,5", "0,0002"}, // 0,00015 goes up to the even 2
        {"0,0001", "0,5", "0"}, // 0,00005 stays at the even 0
        {"-0,0003", "0,5", "-0,0002"},
        {"-3,333", "-1,99", "6,6327"},
        {"12345678901234,5678", "1", "12345678901234,5678"}, // a double would lose the last digits
        {"92233720368547,7580", "10", "922337203685477,58"},
    };
    for (const Case& c : cases) EXPECT_EQ(m(c.a) * m(c.b), m(c.product)) << c.a << " x " << c.b;

    // The product is already 6,6327 when it is rounded again to two places.
    EXPECT_EQ((m("3,333") * m("1,99")).rounded(2), m("6,63"));
    // A fiscal item: quantity 2,5 at the unit price 3,3333 shown with 3 places.
    EXPECT_EQ((m("2,5") * m("3,3333").rounded(3)).rounded(3), m("8,332"));
    // An integer factor counts whole times, not ten-thousandths: 19900 x 3 = 59700, which is 5,97.
    EXPECT_EQ(m("1,99") * std::int64_t(3), m("5,97"));
    EXPECT_EQ(m("1,99") * std::int64_t(-3), m("-5,97"));
}

TEST(MoneyArithmetic, Division)
{
    struct Case {
        const char* a;
        const char* b;
        const char* quotient;
    };
    // The half rule holds for quotients too: 3 steps divided by 2 are 1,5 and go to 2, while 1
    // step divided by 2 is 0,5 and goes to 0.
    const Case cases[] = {
        {"10", "3", "3,3333"},        {"20", "3", "6,6667"},     {"1", "8", "0,125"},
        {"1", "0,0003", "3333,3333"}, {"0,0003", "2", "0,0002"}, // 0,00015
        {"0,0001", "2", "0"}, // 0,00005
        {"-0,0003", "2", "-0,0002"},  {"10", "-4", "-2,5"},      {"922337203685477,5807", "1", "922337203685477,5807"},
    };
    for (const Case& c : cases) EXPECT_EQ(m(c.a) / m(c.b), m(c.quotient)) << c.a << " / " << c.b;

    EXPECT_EQ(m("100") / std::int64_t(3), m("33,3333"));
    EXPECT_EQ(m("0,0003") / std::int64_t(2), m("0,0002"));
    // Five steps divided by -2 are -2,5 and go to the even -2.
    EXPECT_EQ(m("0,0005") / std::int64_t(-2), m("-0,0002"));
    // A zero divisor throws the same error type as an overflow, for both kinds of divisor.
    EXPECT_THROW(m("1") / Money(), ConvertError);
    EXPECT_THROW(m("1") / std::int64_t(0), ConvertError);
    EXPECT_THROW(Max / m("0,5"), ConvertError);
    // The result would be -Min, one step past Max; the plain 64-bit division is undefined in C++,
    // so it must be caught beforehand.
    EXPECT_THROW(Min / std::int64_t(-1), ConvertError);
}

TEST(MoneyArithmetic, Percent)
{
    // The argument is the percentage itself, 12,5 for 12,5%, not the fraction 0,125.
    EXPECT_EQ(m("200").percent(m("12,5")), m("25"));
    EXPECT_EQ(m("33,33").percent(m("7")), m("2,3331"));
    EXPECT_EQ(m("0,03").percent(m("0,5")), m("0,0002")); // 0,00015, rounded once on the exact value
    EXPECT_EQ(m("0,01").percent(m("0,5")), m("0")); // 0,00005
    EXPECT_EQ(m("-50").percent(m("10")), m("-5"));
    // One hundred percent gives the amount back, although the product on the way, about 1,2 x
    // 10^23 in raw steps, is far past 64 bits.
    EXPECT_EQ(m("12345678901234,5678").percent(m("100")), m("12345678901234,5678"));
    // Rounded once to two places on the exact value: 20,101 x 5% = 1,00505 gives 1,01, where
    // the 4-decimal percentage (1,0050) rounded again would give 1,00.
    EXPECT_EQ(m("20,101").percent(m("5"), 2), m("1,01"));
    EXPECT_EQ(m("20,1").percent(m("5"), 2), m("1,00")); // 1,005: the half goes to the even 0
    EXPECT_EQ(m("-20,101").percent(m("5"), 2), m("-1,01"));
}

TEST(MoneyArithmetic, MulDivRoundsOnlyTheExactResult)
{
    // 13,3333 * 150 / 100 = 19,999950 exactly: one rounding gives 20,0000 (half to even),
    // where (x * 150) / 100 would round the product first.
    EXPECT_EQ(Money::mulDiv(m("13,3333"), m("150"), m("100")), m("20"));
    EXPECT_EQ(Money::mulDiv(m("1"), m("100"), m("3")), m("33,3333"));
    EXPECT_EQ(Money::mulDiv(m("0,0003"), m("150"), m("100")), m("0,0004")); // 0,00045
    EXPECT_EQ(Money::mulDiv(m("-0,0001"), m("150"), m("100")), m("-0,0002")); // -0,00015
    // The product of the first two is about 1,5 x 10^34 raw steps, so it needs a wider type before
    // the division brings it back into range.
    EXPECT_EQ(Money::mulDiv(m("12345678901234,5678"), m("12345678901234,5678"), m("12345678901234,5678")),
              m("12345678901234,5678"));
    EXPECT_THROW(Money::mulDiv(m("1"), m("1"), Money()), ConvertError);
    // It is the final result that must fit: twice Max over 1 does not.
    EXPECT_THROW(Money::mulDiv(Max, m("2"), m("1")), ConvertError);
}

// Sums of many amounts past Money's range stay exact, compare with plain amounts and print as
// amounts do; only a sum past 10^34 (far beyond any stored rows) is refused.
TEST(MoneySumArithmetic, PastMoneysRangeExactly)
{
    MoneySum s;
    for (int i = 0; i < 3; ++i) s += Max;
    // Three times 9223372036854775807 is 27670116110564327421 steps, and the last four digits are
    // the decimals.
    EXPECT_EQ(s.format(4), QStringLiteral("2.767.011.611.056.432,7421"));
    EXPECT_EQ(s.toPlainString(2), QStringLiteral("2767011611056432.74"));
    // A sum too large for Money gives an empty optional here and does not throw.
    EXPECT_FALSE(s.toMoney().has_value());
    s -= Max;
    s -= Max;
    // Back in range, the total equals Max to the last step, so nothing was lost while it was
    // beyond.
    EXPECT_EQ(s, Max);
    EXPECT_EQ(s.toMoney(), Max);
    // Both sides are -(2^64 - 1) steps, reached by different ways.
    EXPECT_EQ(MoneySum(Min) - Max, MoneySum::times(-2, Max) - MoneySum(Money::fromScaled(1)));
    EXPECT_EQ((MoneySum(Min) - Max).abs().format(2), QStringLiteral("1.844.674.407.370.955,16"));
    EXPECT_TRUE(MoneySum(m("-0,01")) < Money());
    EXPECT_EQ(MoneySum::times(1000000000, m("100000")).format(2), QStringLiteral("100.000.000.000.000,00"));
    EXPECT_EQ(MoneySum(m("0,005")).format(2), QStringLiteral("0,00")); // NBR 5891, as Money
    // The product is about 8,5 x 10^37 steps, and the refusal comes as an exception instead of a
    // wrapped total.
    EXPECT_THROW(MoneySum::times(std::numeric_limits<std::int64_t>::max(), Max), ConvertError);
}
