#pragma once
// Date and time texts of the fiscal layouts.
#include <QDate>
#include <QDateTime>
#include <QString>

namespace zorv::fiscal {

// TDateTimeUTC: "2026-12-05T14:30:00-03:00", with the offset the value carries (local time
// gets the machine's offset at that instant).
QString formatDateTime(const QDateTime& value);
// TData: "2026-12-05".
QString formatDate(const QDate& value);
// A TDateTimeUTC text back to an instant (invalid QDateTime when malformed).
QDateTime parseDateTime(const QString& text);

} // namespace zorv::fiscal
