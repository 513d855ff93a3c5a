#pragma once
// An exact decimal value for formulas that must round once, at a stated point: the terms are
// Money values (four decimals), products and percentages keep every digit, and only
// rounded() applies ABNT NBR 5891. Money's own * and / round to four decimals after each
// step, which may round twice (1,23495 -> 1,2350 -> 1,24 where the value rounds to 1,23).
#include "platform/core/Money.h"

namespace zorv {

class ExactDecimal {
public:
    ExactDecimal() = default;
    ExactDecimal(Money value); // NOLINT: implicit on purpose, a Money is an exact decimal
    static ExactDecimal fromInt(std::int64_t value);

    ExactDecimal operator+(const ExactDecimal& o) const;
    ExactDecimal operator-(const ExactDecimal& o) const;
    ExactDecimal operator*(const ExactDecimal& o) const;
    // The value divided by 100 (exact: two more decimals).
    ExactDecimal percent() const;

    // Rounded by ABNT NBR 5891 (half-even on the exact value) to `decimals` (0..4).
    Money rounded(int decimals) const;
    // a / b rounded once by NBR 5891 to `decimals` (0..4). Throws ConvertError when b is 0.
    static Money quotient(Money a, Money b, int decimals);

private:
    __extension__ typedef __int128 Wide;
    ExactDecimal(Wide units, int scale) : m_units(units), m_scale(scale) {}
    Wide m_units = 0; // value = m_units * 10^-m_scale
    int m_scale = 0;
};

} // namespace zorv
