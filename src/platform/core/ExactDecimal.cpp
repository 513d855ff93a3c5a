/*
 * Does decimal arithmetic on 128-bit integers paired with a number of decimals, rounding only when
 * a result becomes Money. Sums bring both sides to the larger scale, products add the scales, and
 * percent only raises the scale. mul and add turn an overflow into ConvertError instead of a wrong
 * amount, and fromUnits does the same for a result outside the 64-bit range of Money.
 */
#include "platform/core/ExactDecimal.h"

#include "platform/core/Exceptions.h"

#include <algorithm>
#include <limits>

namespace zorv {

namespace {

__extension__ typedef __int128 Wide;

// Scales above this would not leave room for the magnitudes of amounts and rates.
constexpr int MaxScale = 24;

[[noreturn]] void foraDoLimite()
{
    throw ConvertError(QStringLiteral("Valor fora do limite"));
}

// Needs no overflow check: n does not exceed MaxScale here, and 10^24 fits in 128 bits.
Wide pow10(int n)
{
    Wide r = 1;
    for (int i = 0; i < n; ++i) r *= 10;
    return r;
}

Wide mul(Wide a, Wide b)
{
    Wide r = 0;
    if (__builtin_mul_overflow(a, b, &r)) foraDoLimite();
    return r;
}

Wide add(Wide a, Wide b)
{
    Wide r = 0;
    if (__builtin_add_overflow(a, b, &r)) foraDoLimite();
    return r;
}

// num / den rounded half-even on the exact remainder; den > 0.
Wide divRound(Wide num, Wide den)
{
    Wide q = num / den;
    Wide r = num % den;
    if (r < 0) r = -r;
    const Wide twice = r * 2;
    // A tie goes to the even neighbour: 25/10 stays 2 and 35/10 becomes 4. The direction comes
    // from num, not q, because q can be 0: -7/10 has q = 0 and must become -1.
    if (twice > den || (twice == den && (q % 2) != 0)) q += num < 0 ? -1 : 1;
    return q;
}

void checkDecimals(int decimals)
{
    if (decimals < 0 || decimals > Money::Decimals)
        throw ArgumentError(QStringLiteral("Número de casas decimais inválido: %1").arg(decimals));
}

Money fromUnits(Wide units, int decimals)
{
    // Raises the units to the four decimals of Money: 123 with two decimals (1.23) becomes 12300.
    const Wide raw = mul(units, pow10(Money::Decimals - decimals));
    if (raw > std::numeric_limits<std::int64_t>::max() || raw < std::numeric_limits<std::int64_t>::min()) foraDoLimite();
    return Money::fromScaled(static_cast<std::int64_t>(raw));
}

} // namespace

ExactDecimal::ExactDecimal(Money value) : m_units(value.scaled()), m_scale(Money::Decimals) {}

ExactDecimal ExactDecimal::fromInt(std::int64_t value)
{
    return ExactDecimal(Wide(value), 0);
}

ExactDecimal ExactDecimal::operator+(const ExactDecimal& o) const
{
    const int scale = std::max(m_scale, o.m_scale);
    return ExactDecimal(add(mul(m_units, pow10(scale - m_scale)), mul(o.m_units, pow10(scale - o.m_scale))), scale);
}

ExactDecimal ExactDecimal::operator-(const ExactDecimal& o) const
{
    return *this + ExactDecimal(mul(o.m_units, -1), o.m_scale);
}

ExactDecimal ExactDecimal::operator*(const ExactDecimal& o) const
{
    // Six Money factors reach exactly 24 decimals; a seventh, or a percent on top, throws.
    if (m_scale + o.m_scale > MaxScale) foraDoLimite();
    return ExactDecimal(mul(m_units, o.m_units), m_scale + o.m_scale);
}

ExactDecimal ExactDecimal::percent() const
{
    if (m_scale + 2 > MaxScale) foraDoLimite();
    // 18 is held as 180000 with scale 4; the same units with scale 6 are 0.18.
    return ExactDecimal(m_units, m_scale + 2);
}

Money ExactDecimal::rounded(int decimals) const
{
    checkDecimals(decimals);
    if (m_scale <= decimals) return fromUnits(mul(m_units, pow10(decimals - m_scale)), decimals);
    return fromUnits(divRound(m_units, pow10(m_scale - decimals)), decimals);
}

Money ExactDecimal::quotient(Money a, Money b, int decimals)
{
    checkDecimals(decimals);
    if (b.isZero()) throw ConvertError(QStringLiteral("Divisão por zero"));
    // Both amounts carry the same scale, which cancels out, so only the wanted decimals are added:
    // 10 / 3 to two decimals is 10000000 / 30000, rounded to 333, or 3.33.
    Wide num = mul(Wide(a.scaled()), pow10(decimals));
    Wide den = b.scaled();
    // divRound needs a positive divisor, so a negative sign moves to the numerator.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    return fromUnits(divRound(num, den), decimals);
}

} // namespace zorv
