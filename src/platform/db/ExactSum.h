#pragma once
// Sums of NUMERIC(18,4) amounts that no number of rows overflows. The engine sums such a
// column in 64 bits and stops with "Integer overflow" once the total passes
// 922.337.203.685.477,5807, which a few rows of the largest amounts the column holds reach.
// Here each amount is split into its whole hundreds of thousands and the rest; the engine sums
// each part in 64 bits (exact for up to a thousand million rows of any amount the column
// holds) and the two sums are joined in 128 bits:
//
//   Query q(c, "SELECT CONTA, " + exactSum("VALOR") + " FROM MOVIMENTOS GROUP BY CONTA");
//   ... const MoneySum total = exactSumOf(q.value(1), q.value(2));
#include "platform/core/Money.h"
#include "platform/db/Value.h"

#include <QString>

namespace zorv::db {

// The two select items ("SUM(...), SUM(...)") of the exact sum of `expression`, an amount of
// four decimals at most (a column or an expression over columns).
QString exactSum(const QString& expression);

// The sum from the two columns exactSum gave (NULL, as over no rows, is 0).
MoneySum exactSumOf(const Value& wholeParts, const Value& rest);

} // namespace zorv::db
