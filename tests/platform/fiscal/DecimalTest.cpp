// Exact decimals of fiscal documents: parsing, NBR 5891 rounding to a field's format,
// numeric comparison, verbatim values.
#include "platform/fiscal/Decimal.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

using zorv::Money;
using zorv::fiscal::Decimal;

TEST(Decimal, FormatRoundsByNbr5891AndPads)
{
    struct Case {
        const char* value;
        // maxDec is where the value is rounded and minDec how far it is padded with zeros: 18 with
        // 2 and 4 becomes 18.00, while 3.333 with 0 and 10 comes back as it was.
        int minDec, maxDec;
        const char* expected;
    } cases[] = {
        {"8.3325", 3, 3, "8.332"}, // exactly 5 after an even digit: stays
        {"8.3335", 3, 3, "8.334"}, // exactly 5 after an odd digit: goes up
        {"8.33250001", 3, 3, "8.333"}, // more than half: up
        {"8.3325", 2, 2, "8.33"},
        {"8.325", 2, 2, "8.32"},
        {"2.675", 2, 2, "2.68"},
        {"9.995", 2, 2, "10.00"}, // carry into the integer part
        {"0.005", 2, 2, "0.00"},
        {"-1.125", 2, 2, "-1.12"},
        {"-0.001", 2, 2, "0.00"}, // no negative zero
        {"18", 2, 4, "18.00"},
        {"3.333", 0, 10, "3.333"},
        {"0.0123456789", 0, 10, "0.0123456789"},
        {"1.5", 4, 4, "1.5000"},
        {"12345678901234.5678", 2, 2, "12345678901234.57"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The case goes in as text, so a half is exactly a half. As a binary double 2.675 lies
        // just under it and would round to 2.67 instead of 2.68.
        EXPECT_EQ(Decimal::parse(QString::fromLatin1(c.value)).format(c.minDec, c.maxDec), QLatin1String(c.expected));
    }
}

TEST(Decimal, ParsingAcceptsOnlyPlainDecimals)
{
    // Outer blanks and leading zeros go, but the trailing zero of the fraction stays, since text()
    // keeps the decimals that were written.
    EXPECT_EQ(Decimal::parse(u" 007.50 ").text(), QStringLiteral("7.50"));
    EXPECT_EQ(Decimal::parse(u"-0").text(), QStringLiteral("0"));
    EXPECT_EQ(Decimal::parse(u".5").text(), QStringLiteral("0.5"));
    // A point needs digits after it, though .5 shows that it needs none before. The comma,
    // exponents and inner blanks are refused too.
    for (const char* bad : {"", "1,5", "1.", "1e3", "1.2.3", "--1", "1 000", "abc"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Decimal::tryParse(QString::fromLatin1(bad)).has_value());
    }
    EXPECT_THROW(Decimal::parse(u"1,5"), zorv::ConvertError);
}

TEST(Decimal, ComparesNumbersAndKeepsVerbatimText)
{
    // Equality goes by value, not by text or scale: the two sides write themselves differently.
    EXPECT_EQ(Decimal::parse(u"1.50"), Decimal::parse(u"1.5"));
    EXPECT_LT(Decimal::parse(u"-2"), Decimal::parse(u"-1.99"));
    // Compared as strings, 9.99 would come after 10.
    EXPECT_LT(Decimal::parse(u"9.99"), Decimal::parse(u"10"));
    // A default-constructed Decimal differs from a parsed zero, so a value never set can be told
    // from a written 0.
    EXPECT_NE(Decimal(), Decimal::parse(u"0"));
    EXPECT_TRUE(Decimal::parse(u"0.000").isZero());

    const Decimal read = Decimal::verbatim(QStringLiteral(" 50.0000000001 "));
    EXPECT_TRUE(read.isVerbatim());
    EXPECT_TRUE(read.isValid());
    EXPECT_EQ(read.text(), QStringLiteral("50.0000000001"));
    EXPECT_EQ(read.scale(), 10);
    // verbatim() doesn't throw on text that is no decimal: it keeps the text and marks the value
    // invalid. The error comes only when a number is asked for, here by toMoney().
    const Decimal odd = Decimal::verbatim(QStringLiteral("1,5"));
    EXPECT_FALSE(odd.isValid());
    EXPECT_EQ(odd.text(), QStringLiteral("1,5"));
    EXPECT_THROW(odd.toMoney(), zorv::ConvertError);
}

TEST(Decimal, MoneyConversionsAreExact)
{
    EXPECT_EQ(Decimal(Money::parse(QStringLiteral("1234.5678"), true)).text(), QStringLiteral("1234.5678"));
    // The second argument is the number of decimals: the 25 dropped from 8.3325 is less than half,
    // so 8.33.
    EXPECT_EQ(Decimal(Money::parse(QStringLiteral("8.3325"), true), 2).text(), QStringLiteral("8.33"));
    EXPECT_EQ(Decimal::parse(u"0.00005").toMoney(), Money()); // NBR 5891 to 4 decimals
    // fromScaled counts ten-thousandths, so 2 is 0.0002: the half after the odd 1 goes up, whereas
    // 0.00005 above falls to the even 0.
    EXPECT_EQ(Decimal::parse(u"0.00015").toMoney(), Money::fromScaled(2));
    EXPECT_EQ(Decimal::parse(u"-19.99").toMoney(), Money::parse(QStringLiteral("-19.99"), true));
}

// A Decimal made from Money writes what rounding the Money's own text by NBR 5891 writes, at
// every number of decimals: halves to the even neighbour, no sign on a zero, carries.
TEST(Decimal, FromMoneyEqualsRoundingItsText)
{
    // Halves come with even and odd neighbours and with both signs: at 0 decimals 2.5 gives 2 and
    // 3.5 gives 4, and at 2 decimals 99.995 carries to 100.00.
    const char* valores[] = {"0",
                             "1",
                             "-1",
                             "0.0001",
                             "-0.0001",
                             "0.005",
                             "0.015",
                             "0.025",
                             "-0.005",
                             "-0.015",
                             "2.5",
                             "3.5",
                             "-2.5",
                             "9.9995",
                             "99.995",
                             "-99.995",
                             "1234.5678",
                             "8.3325",
                             "0.4999",
                             "0.5",
                             "-0.5",
                             "922337203685.4775",
                             "-922337203685.4775"};
    for (const char* v : valores) {
        const Money m = Money::parse(QString::fromLatin1(v), true);
        for (int casas = 0; casas <= Money::Decimals; ++casas) {
            SCOPED_TRACE(std::string(v) + " / " + std::to_string(casas));
            // The expected value starts from the text with all of Money's decimals and is rounded
            // once. Text already shortened would round twice: 0.4999 cut to 0.50 and then to 0.5
            // would look like a half.
            const Decimal esperado = Decimal::parse(m.toPlainString(Money::Decimals)).rounded(casas);
            const Decimal d(m, casas);
            EXPECT_EQ(d.text(), esperado.text());
            EXPECT_TRUE(d.isValid());
            EXPECT_FALSE(d.isVerbatim());
            // Checked apart from the text because a small negative such as -0.0001 becomes zero at
            // 2 decimals and must lose its sign.
            EXPECT_EQ(d.isNegative(), esperado.isNegative());
        }
    }
}
