/*
 * Writes and reads the date texts of the fiscal layouts, building the UTC offset by hand from the
 * value's own offset.
 */
#include "platform/fiscal/FiscalFormat.h"

namespace zorv::fiscal {

QString formatDateTime(const QDateTime& value)
{
    const int offset = value.offsetFromUtc(); // seconds
    // The sign is written separately: -12600 seconds gives 210 minutes, hence "-03:30".
    const int minutes = std::abs(offset) / 60;
    return value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
           + QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString formatDate(const QDate& value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd"));
}

QDateTime parseDateTime(const QString& text)
{
    return QDateTime::fromString(text.trimmed(), Qt::ISODate);
}

} // namespace zorv::fiscal
