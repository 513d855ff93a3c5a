#pragma once
// How printed fiscal documents show values: Brazilian number and date formats, documents
// with their punctuation, the access key in blocks of four, payment forms by name.
#include "platform/fiscal/Decimal.h"

#include <QString>

namespace zorv::report::fmt {

// "1.234,56" with `decimals` places (NBR 5891 rounding); "" for an absent value.
QString number(const fiscal::Decimal& value, int decimals = 2);
// "11.222.333/0001-81" (14 digits) or "123.456.789-09" (11); other texts as they are.
QString cnpjCpf(const QString& digits);
// "01001-000" for 8 digits; other texts as they are.
QString cep(const QString& digits);
// The 44-digit key in 11 blocks of four separated by one blank.
QString accessKeyGroups(const QString& key);
// A document date-time ("2026-12-05T10:15:00-03:00") in this computer's local time,
// "05/12/2026 10:15:00"; "" when malformed.
QString localDateTime(const QString& dateTime);
// "2027-01-05" -> "05/01/2027"; a date-time gives its local date; "" when malformed.
QString date(const QString& dateOrDateTime);
// The local time of a date-time, "10:15:00".
QString localTime(const QString& dateTime);
// The name of a payment form (tPag) from the shipped table; xPag for "99" when given;
// the code itself when the table lacks it.
QString paymentName(const QString& tPag, const QString& xPag = {});
// nNF zero-padded to 9 digits, série to 3 ("000001234", "001").
QString padded(const QString& digits, int width);

} // namespace zorv::report::fmt
