#pragma once
// Fixed-point money: a signed 64-bit integer scaled by 10^4, like the currency type the
// database stores in NUMERIC(18,4). No double ever holds an amount.
#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

namespace zorv {

class Money {
public:
    static constexpr int Decimals = 4;
    static constexpr std::int64_t Scale = 10000;

    constexpr Money() = default;
    // Whole units (Money(5) is 5,0000).
    constexpr explicit Money(int units) : m_raw(std::int64_t(units) * Scale) {}

    static constexpr Money fromScaled(std::int64_t raw)
    {
        Money m;
        m.m_raw = raw;
        return m;
    }
    // A value stored as raw * 10^-scale (scale 0..18), as Firebird hands NUMERIC/DECIMAL
    // values. Scales above 4 are rounded by ABNT NBR 5891 (half-even on the exact value).
    static Money fromScaledInteger(std::int64_t raw, int scale);
    static Money fromCents(std::int64_t cents) { return fromScaled(cents * 100); }

    constexpr std::int64_t scaled() const { return m_raw; }
    // The value as raw * 10^-scale, rounded by NBR 5891 when scale < 4.
    std::int64_t toScaledInteger(int scale) const;

    // ABNT NBR 5891: round to `decimals` (0..4) places, half-even on the exact decimal value.
    Money rounded(int decimals = 2) const;
    // Plain truncation towards zero.
    Money truncated(int decimals = 2) const;

    // Parsing. Accepts "1.234,56", "1234,56", "-0,0001", "  12 " (decimal comma, thousands
    // point); with `dotDecimal` the point is the decimal separator ("1234.56", as XML and SQL
    // write it). More than 4 decimals are rounded by NBR 5891. Throws ConvertError on bad text
    // or overflow.
    static Money parse(const QString& text, bool dotDecimal = false);
    static std::optional<Money> tryParse(const QString& text, bool dotDecimal = false);

    // "1.234,56" with `decimals` places (rounded by NBR 5891), thousands point when
    // `thousands`, minus sign in front.
    QString format(int decimals = 2, bool thousands = true) const;
    // "1234.56": point, no thousands, for XML, SQL literals and files.
    QString toPlainString(int decimals = 2) const;

    // Arithmetic; throws ConvertError on overflow.
    Money operator+(Money o) const;
    Money operator-(Money o) const;
    Money operator-() const;
    Money& operator+=(Money o) { return *this = *this + o; }
    Money& operator-=(Money o) { return *this = *this - o; }
    // Multiplication by another fixed-point value (quantity, rate): the exact product,
    // rounded by NBR 5891 to 4 decimals.
    Money operator*(Money o) const;
    Money operator*(std::int64_t n) const;
    // Division: the exact quotient rounded by NBR 5891 to 4 decimals. Throws ConvertError on
    // division by zero.
    Money operator/(Money o) const;
    Money operator/(std::int64_t n) const;
    // Percentage of this amount: *this * rate / 100, rounded to 4 decimals.
    Money percent(Money rate) const;
    // The same rounded once, on the exact product, to `decimals` places (0..4): a discount of
    // 2 decimals is not the 4-decimal percentage rounded again.
    Money percent(Money rate, int decimals) const;
    // a * b / c with the exact product and quotient, rounded once by NBR 5891 to 4 decimals
    // (a chain of * and / would round after each step). Throws ConvertError when c is zero.
    static Money mulDiv(Money a, Money b, Money c);

    constexpr bool isZero() const { return m_raw == 0; }
    constexpr bool isNegative() const { return m_raw < 0; }
    constexpr Money abs() const { return fromScaled(m_raw < 0 ? -m_raw : m_raw); }
    constexpr auto operator<=>(const Money&) const = default;

private:
    std::int64_t m_raw = 0;
};

// A sum of Money amounts that no count of them overflows: 128 bits at Money's scale, for
// totals over stored rows (the checks that add up every row). Throws ConvertError only past
// 10^34, which no sum of stored amounts reaches.
class MoneySum {
public:
    MoneySum() = default;
    MoneySum(Money m) : m_raw(m.scaled()) {} // NOLINT: implicit on purpose, a Money is a sum of one
    // `count` amounts of `unit` each.
    static MoneySum times(std::int64_t count, Money unit);

    MoneySum operator+(const MoneySum& o) const;
    MoneySum operator-(const MoneySum& o) const;
    MoneySum operator-() const;
    MoneySum& operator+=(const MoneySum& o) { return *this = *this + o; }
    MoneySum& operator-=(const MoneySum& o) { return *this = *this - o; }
    MoneySum abs() const { return m_raw < 0 ? -*this : *this; }
    bool isZero() const { return m_raw == 0; }
    bool isNegative() const { return m_raw < 0; }
    // The sum as a Money; nothing when it is beyond Money's range.
    std::optional<Money> toMoney() const;

    // As Money::format and Money::toPlainString.
    QString format(int decimals = 2, bool thousands = true) const;
    QString toPlainString(int decimals = 2) const;

    friend bool operator==(const MoneySum& a, const MoneySum& b) { return a.m_raw == b.m_raw; }
    friend bool operator!=(const MoneySum& a, const MoneySum& b) { return a.m_raw != b.m_raw; }
    friend bool operator<(const MoneySum& a, const MoneySum& b) { return a.m_raw < b.m_raw; }
    friend bool operator<=(const MoneySum& a, const MoneySum& b) { return a.m_raw <= b.m_raw; }
    friend bool operator>(const MoneySum& a, const MoneySum& b) { return a.m_raw > b.m_raw; }
    friend bool operator>=(const MoneySum& a, const MoneySum& b) { return a.m_raw >= b.m_raw; }

private:
    __extension__ typedef __int128 Wide;
    explicit MoneySum(Wide raw) : m_raw(raw) {}
    Wide m_raw = 0;
};

} // namespace zorv
