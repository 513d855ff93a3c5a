/*
 * Checks arithmetic that keeps all digits through a chain of sums and products and rounds once, at
 * the end, to the decimals asked for. Money values go in and come out, written here as text with a
 * decimal comma. A result that cannot be given must raise an error.
 */
#include "platform/core/ExactDecimal.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

#include <limits>

using zorv::ExactDecimal;
using zorv::Money;

namespace {

Money m(const char* text)
{
    return Money::parse(QString::fromUtf8(text));
}

} // namespace

// Each formula keeps every digit and rounds once; Money's * would round to four decimals first.
TEST(ExactDecimal, RoundsOnceAtTheEnd)
{
    struct Case {
        const char* name;
        Money got;
        const char* expected;
    };
    // A tie goes to the even digit: 0,5 x 0,67 = 0,335 gives 0,34, 0,5 x 0,65 = 0,325 gives 0,32,
    // and -0,125 gives -0,12.
    const Case cases[] = {
        // 1,2345 x 1,0004 = 1,23499380 -> 1,23 (Money's * gives 1,2350 and then 1,24)
        {"product", (ExactDecimal(m("1,2345")) * m("1,0004")).rounded(2), "1,23"},
        // exactly half after an odd digit goes up, after an even digit stays
        {"half up to even", (ExactDecimal(m("0,5")) * m("0,67")).rounded(2), "0,34"},
        {"half stays even", (ExactDecimal(m("0,5")) * m("0,65")).rounded(2), "0,32"},
        // 100,00 x (100 - 33,3333) / 100 = 66,66670
        {"reduced base", (ExactDecimal(m("100")) * (ExactDecimal::fromInt(100) - m("33,3333"))).percent().rounded(2), "66,67"},
        {"sum and difference", (ExactDecimal(m("0,005")) + m("1") - m("0,01")).rounded(2), "1,00"},
        {"negative half", (ExactDecimal(m("-0,125"))).rounded(2), "-0,12"},
        {"quotient", ExactDecimal::quotient(m("10"), m("3"), 2), "3,33"},
        {"quotient half-even", ExactDecimal::quotient(m("0,25"), m("2"), 2), "0,12"},
        {"negative divisor", ExactDecimal::quotient(m("1"), m("-8"), 2), "-0,12"},
        {"no rounding needed", ExactDecimal(m("7")).rounded(4), "7"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, m(c.expected)) << c.name << ": " << c.got.format(4).toStdString();
}

TEST(ExactDecimal, ErrorsInsteadOfWrongValues)
{
    EXPECT_THROW(ExactDecimal::quotient(m("1"), Money(), 2), zorv::ConvertError);
    // The largest value Money can hold, cubed, is far beyond its range, so rounded() must refuse
    // it.
    const ExactDecimal huge(Money::fromScaled(std::numeric_limits<std::int64_t>::max()));
    EXPECT_THROW((huge * huge * huge).rounded(2), zorv::ConvertError);
    // Money keeps four decimals, so asking for five is the caller's error.
    EXPECT_THROW(ExactDecimal(m("1")).rounded(5), zorv::ArgumentError);
}
