#include "platform/db/ExactSum.h"

namespace zorv::db {

namespace {
// The size of the whole part: an amount holds fewer than 10^10 of them and its rest is below
// it, so each part's sum stays within 64 bits over 10^9 rows.
constexpr int kPart = 100000;
} // namespace

QString exactSum(const QString& expression)
{
    const QString part = QString::number(kPart);
    const QString whole =
        QStringLiteral("CAST(TRUNC((") + expression + QStringLiteral(") / ") + part + QStringLiteral(") AS BIGINT)");
    return QStringLiteral("SUM(") + whole + QStringLiteral("), SUM((") + expression + QStringLiteral(") - ") + whole
           + QStringLiteral(" * ") + part + QLatin1Char(')');
}

MoneySum exactSumOf(const Value& wholeParts, const Value& rest)
{
    const MoneySum whole = wholeParts.isNull() ? MoneySum() : MoneySum::times(wholeParts.toInt64(), Money(kPart));
    return whole + (rest.isNull() ? Money() : rest.toMoney());
}

} // namespace zorv::db
