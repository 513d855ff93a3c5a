/*
 * Does exact decimal arithmetic on amounts held as 64-bit counts of ten-thousandths. Operations
 * that could overflow or lose digits widen to 128 bits, round at most once through divRound and
 * come back through narrow, which throws instead of wrapping. Text enters through parseText and
 * leaves through formatUnits. MoneySum keeps its total in 128 bits, so it can go past the range of
 * Money, and toMoney tells whether the result fits.
 */
#include "platform/core/Money.h"

#include "platform/core/Exceptions.h"

#include <limits>

namespace zorv {

namespace {

// Products and quotients of two int64 values fit in 128 bits, so every intermediate result
// below is exact and only the final step rounds.
__extension__ typedef __int128 Wide;

constexpr Wide Int64Max = std::numeric_limits<std::int64_t>::max();
constexpr Wide Int64Min = std::numeric_limits<std::int64_t>::min();

// Unchecked: 10^18 is the largest power that fits in 64 bits, so n must not exceed 18. checkScale
// and checkDecimals keep callers within this.
constexpr std::int64_t pow10(int n)
{
    std::int64_t r = 1;
    for (int i = 0; i < n; ++i) r *= 10;
    return r;
}

[[noreturn]] void throwOutOfRange()
{
    throw ConvertError(QStringLiteral("Valor fora do limite"));
}

[[noreturn]] void throwDivisionByZero()
{
    throw ConvertError(QStringLiteral("Divisão por zero"));
}

std::int64_t narrow(Wide v)
{
    // Tested before the cast, which would otherwise drop the high bits and leave a plausible but
    // wrong amount.
    if (v > Int64Max || v < Int64Min) throwOutOfRange();
    return static_cast<std::int64_t>(v);
}

// num / den rounded by ABNT NBR 5891: the exact remainder decides; a remainder of exactly
// half goes to the even neighbour. den must not be zero.
Wide divRound(Wide num, Wide den)
{
    // With den positive, the half test compares positive numbers and the sign of num alone gives
    // the direction.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    Wide q = num / den; // truncates towards zero
    Wide r = num % den; // same sign as num
    if (r < 0) r = -r;
    const Wide twice = r * 2;
    // 25/10 has q = 2 and an exact half, and stays 2; 35/10 goes from 3 to 4, and -35/10 from -3
    // to -4. The direction comes from num because q may be 0, as in -7/10, which gives -1. An odd
    // negative q has q % 2 == -1, hence the test against 0.
    if (twice > den || (twice == den && (q % 2) != 0)) q += num < 0 ? -1 : 1;
    return q;
}

void checkDecimals(int decimals)
{
    if (decimals < 0 || decimals > Money::Decimals)
        throw ArgumentError(QStringLiteral("Número de casas decimais inválido: %1").arg(decimals));
}

void checkScale(int scale)
{
    // Keeps every power of ten used in the conversions within 64 bits.
    if (scale < 0 || scale > 18) throw ArgumentError(QStringLiteral("Escala inválida: %1").arg(scale));
}

// The value rounded to `decimals` places, as an integer count of 10^-decimals.
Wide roundedUnits(std::int64_t raw, int decimals)
{
    // Raw 12350 at 2 decimals is 123 with half left over, and gives 124; raw 12250 gives 122.
    return divRound(raw, pow10(Money::Decimals - decimals));
}

// `units` is already rounded and counts 10^-decimals: -1234567 with 2 decimals, a comma and a
// point gives "-12.345,67". A null separator means no grouping.
QString formatUnits(Wide units, int decimals, QChar decimalPoint, QChar thousandsSeparator)
{
    // Written backwards into a buffer: documents and grids format tens of thousands of these.
    // 39 digits, 12 separators, the point, 4 decimals and the sign fit in 64.
    char16_t buffer[64];
    int at = 64;
    // An amount that rounded to zero arrives here as 0, so "-0,00" is never produced.
    const bool negative = units < 0;
    if (negative) units = -units;
    const Wide factor = pow10(decimals);
    Wide whole = units / factor;
    Wide fraction = units % factor;
    if (decimals > 0) {
        // Runs once per decimal rather than until fraction is 0, which keeps leading zeros: 5
        // units at 2 decimals end in "05".
        for (int i = 0; i < decimals; ++i) {
            buffer[--at] = char16_t(u'0' + int(fraction % 10));
            fraction /= 10;
        }
        buffer[--at] = decimalPoint.unicode();
    }
    int written = 0;
    // The body runs at least once, so a zero whole part still writes its "0".
    do {
        // Placed only when another digit follows to the left, so no separator ever leads the
        // number.
        if (written > 0 && written % 3 == 0 && !thousandsSeparator.isNull()) buffer[--at] = thousandsSeparator.unicode();
        buffer[--at] = char16_t(u'0' + int(whole % 10));
        whole /= 10;
        ++written;
    } while (whole > 0);
    if (negative) buffer[--at] = u'-';
    // This constructor copies the characters, which it must, as the buffer dies with the call.
    return QString(reinterpret_cast<const QChar*>(buffer + at), 64 - at);
}

// ASCII digits only, unlike QChar::isDigit; the parser subtracts u'0' to get the value and depends
// on that.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Parses without throwing; `overflow` tells a value out of range from bad text.
std::optional<Money> parseText(const QString& text, bool dotDecimal, bool& overflow)
{
    overflow = false;
    const QString s = text.trimmed();
    const QChar decimalPoint = dotDecimal ? u'.' : u',';
    // Null in dot notation, where groups are not accepted: "1,234.56" fails there.
    const QChar groupSeparator = dotDecimal ? QChar() : QChar(u'.');

    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) {
        negative = s[i] == u'-';
        ++i;
    }

    // Integer part, with optional thousands groups: the first group has 1 to 3 digits and every
    // group after a separator exactly 3.
    Wide whole = 0;
    int intDigits = 0;
    int groupDigits = 0;
    bool grouped = false;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (isDigit(c)) {
            // Once past the limit the digits are only counted. The value stays small enough for
            // the later product by Scale, and a very long number ends as overflow, not as bad
            // text.
            if (whole <= Int64Max) // beyond that the value is out of range anyway
                whole = whole * 10 + (c.unicode() - u'0');
            ++intDigits;
            ++groupDigits;
        } else if (!groupSeparator.isNull() && c == groupSeparator) {
            // Refuses "1234.567" for its first group of four and ".123" for its empty one.
            if (groupDigits == 0 || groupDigits > 3 || (grouped && groupDigits != 3)) return std::nullopt;
            grouped = true;
            groupDigits = 0;
        } else {
            break;
        }
    }
    // The last group has no separator after it to trigger the check in the loop, so "12.34" is
    // caught here. Without any separator the length is free: "1234,56" passes.
    if (grouped && groupDigits != 3) return std::nullopt;

    // Fraction: the first four digits are kept; the fifth and whether anything non-zero follows
    // it decide the rounding.
    Wide fraction = 0;
    int fracDigits = 0;
    int roundingDigit = 0;
    bool stickyNonZero = false;
    if (i < s.size() && s[i] == decimalPoint) {
        for (++i; i < s.size() && isDigit(s[i]); ++i) {
            const int d = s[i].unicode() - u'0';
            if (fracDigits < Money::Decimals)
                fraction = fraction * 10 + d;
            else if (fracDigits == Money::Decimals)
                roundingDigit = d;
            else if (d != 0)
                stickyNonZero = true;
            ++fracDigits;
        }
    }
    // Everything must be consumed and at least one digit seen: "12," and ",5" are accepted, ","
    // and "12x" are not.
    if (i != s.size() || intDigits + fracDigits == 0) return std::nullopt;

    // Brings short fractions to four places: "1,5" has fraction 5, which becomes 5000, and raw is
    // 15000.
    for (int k = fracDigits; k < Money::Decimals; ++k) fraction *= 10;
    Wide raw = whole * Money::Scale + fraction;
    // The same half-to-even rule as divRound, applied before the sign: "0,00015" goes from raw 1
    // to 2, "0,00025" stays at 2, and "0,000251" goes to 3 because of the digit after the 5.
    if (roundingDigit > 5 || (roundingDigit == 5 && (stickyNonZero || raw % 2 != 0))) ++raw;
    if (negative) raw = -raw;
    // Tested after the sign is applied, since the negative range reaches one unit further than the
    // positive.
    if (raw > Int64Max || raw < Int64Min) {
        overflow = true;
        return std::nullopt;
    }
    return Money::fromScaled(static_cast<std::int64_t>(raw));
}

} // namespace

Money Money::fromScaledInteger(std::int64_t raw, int scale)
{
    checkScale(scale);
    // At scale 2, raw 1234 is multiplied by 100 and gives 12.34 exactly. Scales above four places
    // lose digits and take the rounding branch below.
    if (scale <= Decimals) return fromScaled(narrow(Wide(raw) * pow10(Decimals - scale)));
    return fromScaled(narrow(divRound(raw, pow10(scale - Decimals))));
}

std::int64_t Money::toScaledInteger(int scale) const
{
    checkScale(scale);
    // Going to more places is exact but may leave the 64-bit range and throw.
    if (scale >= Decimals) return narrow(Wide(m_raw) * pow10(scale - Decimals));
    return narrow(divRound(m_raw, pow10(Decimals - scale)));
}

Money Money::rounded(int decimals) const
{
    checkDecimals(decimals);
    // Rounding up near the limit can leave the range, so the product goes through narrow.
    return fromScaled(narrow(roundedUnits(m_raw, decimals) * pow10(Decimals - decimals)));
}

Money Money::truncated(int decimals) const
{
    checkDecimals(decimals);
    const std::int64_t factor = pow10(Decimals - decimals);
    // Integer division drops the excess towards zero: -12399 at 2 decimals gives -12300. The
    // magnitude never grows, so no range check is needed.
    return fromScaled(m_raw / factor * factor);
}

Money Money::parse(const QString& text, bool dotDecimal)
{
    bool overflow = false;
    if (const auto value = parseText(text, dotDecimal, overflow)) return *value;
    if (overflow) throw ConvertError(QStringLiteral("Valor fora do limite: '%1'").arg(text));
    throw ConvertError(QStringLiteral("Valor inválido: '%1'").arg(text));
}

std::optional<Money> Money::tryParse(const QString& text, bool dotDecimal)
{
    bool overflow = false;
    // The flag is dropped: a value out of range and bad text both give nullopt.
    return parseText(text, dotDecimal, overflow);
}

QString Money::format(int decimals, bool thousands) const
{
    checkDecimals(decimals);
    return formatUnits(roundedUnits(m_raw, decimals), decimals, u',', thousands ? QChar(u'.') : QChar());
}

QString Money::toPlainString(int decimals) const
{
    checkDecimals(decimals);
    return formatUnits(roundedUnits(m_raw, decimals), decimals, u'.', QChar());
}

Money Money::operator+(Money o) const
{
    // Widened before adding, so the sum cannot overflow before narrow sees it.
    return fromScaled(narrow(Wide(m_raw) + o.m_raw));
}

Money Money::operator-(Money o) const
{
    return fromScaled(narrow(Wide(m_raw) - o.m_raw));
}

Money Money::operator-() const
{
    // The smallest 64-bit value has no positive counterpart; here it throws.
    return fromScaled(narrow(-Wide(m_raw)));
}

Money Money::operator*(Money o) const
{
    // The product carries Scale twice, and one is divided out: 1.5 * 2.5 is 15000 * 25000 / 10000
    // = 37500, or 3.75.
    return fromScaled(narrow(divRound(Wide(m_raw) * o.m_raw, Scale)));
}

Money Money::operator*(std::int64_t n) const
{
    return fromScaled(narrow(Wide(m_raw) * n));
}

Money Money::operator/(Money o) const
{
    if (o.m_raw == 0) throwDivisionByZero();
    // Dividing two raw values cancels Scale, so it is multiplied in first: 10 / 3 is 100000 *
    // 10000 / 30000, rounded to 33333, or 3.3333.
    return fromScaled(narrow(divRound(Wide(m_raw) * Scale, o.m_raw)));
}

Money Money::operator/(std::int64_t n) const
{
    if (n == 0) throwDivisionByZero();
    return fromScaled(narrow(divRound(m_raw, n)));
}

Money Money::percent(Money rate) const
{
    // The rate is in percent, hence the extra 100: 18 on 200 is 2000000 * 180000 / 1000000 =
    // 360000, or 36.
    return fromScaled(narrow(divRound(Wide(m_raw) * rate.m_raw, Wide(Scale) * 100)));
}

Money Money::percent(Money rate, int decimals) const
{
    checkDecimals(decimals);
    const std::int64_t step = pow10(Decimals - decimals);
    // Rounds once, straight to the wanted places. An exact 1.01499996 gives 1.01 at 2 decimals;
    // passing through 1.0150 first would give 1.02.
    return fromScaled(narrow(divRound(Wide(m_raw) * rate.m_raw, Wide(Scale) * 100 * step) * step));
}

Money Money::mulDiv(Money a, Money b, Money c)
{
    if (c.m_raw == 0) throwDivisionByZero();
    // The product is kept whole until the single division, so no digits are lost between the two
    // steps; the Scale of c cancels one of the product's.
    return fromScaled(narrow(divRound(Wide(a.m_raw) * b.m_raw, c.m_raw)));
}

namespace {

// The bound of a MoneySum: far past any sum of stored amounts, far from the 128 bits' end.
constexpr Wide SumLimit = Wide(pow10(17)) * pow10(17);

// Called after the operation, which cannot overflow: two totals within 10^34 add up to at most 2 *
// 10^34, and the product of two 64-bit values fits as well.
Wide checkedSum(Wide v)
{
    if (v > SumLimit || v < -SumLimit) throwOutOfRange();
    return v;
}

} // namespace

MoneySum MoneySum::times(std::int64_t count, Money unit)
{
    return MoneySum(checkedSum(Wide(count) * unit.scaled()));
}

MoneySum MoneySum::operator+(const MoneySum& o) const
{
    return MoneySum(checkedSum(m_raw + o.m_raw));
}

MoneySum MoneySum::operator-(const MoneySum& o) const
{
    return MoneySum(checkedSum(m_raw - o.m_raw));
}

MoneySum MoneySum::operator-() const
{
    // The bound is symmetric, so negation cannot leave it.
    return MoneySum(-m_raw);
}

std::optional<Money> MoneySum::toMoney() const
{
    if (m_raw > Int64Max || m_raw < Int64Min) return std::nullopt;
    return Money::fromScaled(static_cast<std::int64_t>(m_raw));
}

QString MoneySum::format(int decimals, bool thousands) const
{
    checkDecimals(decimals);
    // Rounds the total once and works on the 128-bit value, so totals too large for Money can
    // still be shown.
    return formatUnits(divRound(m_raw, pow10(Money::Decimals - decimals)), decimals, u',', thousands ? QChar(u'.') : QChar());
}

QString MoneySum::toPlainString(int decimals) const
{
    checkDecimals(decimals);
    return formatUnits(divRound(m_raw, pow10(Money::Decimals - decimals)), decimals, u'.', QChar());
}

} // namespace zorv
