/*
 * Turns raw fiscal values into the text a printed document shows. Document numbers of an
 * unexpected length come back unchanged, while absent numbers and unreadable dates become empty
 * text. Date-times pass through fiscal::parseDateTime and are then moved to the computer's time
 * zone. Payment names are the one part with state: a table read from a CSV file at the first
 * lookup and shared by the later ones.
 */
#include "platform/report/PrintFormat.h"

#include "platform/fiscal/FiscalFormat.h"
#include "platform/fiscal/FiscalPaths.h"

#include <QFile>
#include <QHash>
#include <QStringList>

#include <mutex>

namespace zorv::report::fmt {

QString number(const fiscal::Decimal& value, int decimals)
{
    if (value.isNull() || !value.isValid()) return {};
    return value.toMoney().format(decimals, true);
}

QString cnpjCpf(const QString& d)
{
    if (d.size() == 14)
        return QStringLiteral("%1.%2.%3/%4-%5").arg(d.mid(0, 2), d.mid(2, 3), d.mid(5, 3), d.mid(8, 4), d.mid(12, 2));
    if (d.size() == 11) return QStringLiteral("%1.%2.%3-%4").arg(d.mid(0, 3), d.mid(3, 3), d.mid(6, 3), d.mid(9, 2));
    return d;
}

QString cep(const QString& d)
{
    return d.size() == 8 ? d.left(5) + QLatin1Char('-') + d.mid(5) : d;
}

QString accessKeyGroups(const QString& key)
{
    QString out;
    for (int i = 0; i < key.size(); i += 4) {
        // The blank goes before every block but the first, so a 44-digit key gives 54 characters
        // with none at the end.
        if (!out.isEmpty()) out += QLatin1Char(' ');
        out += key.mid(i, 4);
    }
    return out;
}

QString localDateTime(const QString& dateTime)
{
    const QDateTime t = fiscal::parseDateTime(dateTime);
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString();
}

QString date(const QString& value)
{
    // Ten characters mean a plain date, which must skip the time zone step. A date-time may fall
    // on another day: 2026-12-05T23:30:00-03:00 prints 06/12/2026 on a computer set to UTC.
    if (value.size() == 10) {
        const QDate d = QDate::fromString(value, Qt::ISODate);
        return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
    }
    const QDateTime t = fiscal::parseDateTime(value);
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString localTime(const QString& dateTime)
{
    const QDateTime t = fiscal::parseDateTime(dateTime);
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("HH:mm:ss")) : QString();
}

namespace {

// One line of a CSV file whose fields may be quoted ("a, b" and "" inside quotes).
QStringList splitCsv(const QString& line)
{
    QStringList fields;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            // A doubled quote inside quotes is one literal quote, so both characters are consumed:
            // a,"b, ""c""" gives the two fields a and b, "c".
            if (c == QLatin1Char('"') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                cur += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                cur += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            fields << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    fields << cur;
    return fields;
}

// The load is tried once per process: a file that does not open or a caught error leaves the table
// empty, and paymentName then returns the codes.
const QHash<QString, QString>& paymentNames()
{
    static QHash<QString, QString> names;
    static std::once_flag once;
    std::call_once(once, [] {
        try {
            QFile f(fiscal::FiscalPaths::dataFile(QStringLiteral("payment-codes.csv")));
            if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return;
            f.readLine(); // header
            while (!f.atEnd()) {
                const QStringList row = splitCsv(QString::fromUtf8(f.readLine()).trimmed());
                if (row.size() >= 3 && row[0] == QLatin1String("tPag")) names.insert(row[1], row[2]);
            }
        } catch (const std::exception&) {
            // Without the table the codes are printed as they are.
        }
    });
    return names;
}

} // namespace

QString paymentName(const QString& tPag, const QString& xPag)
{
    if (tPag == QLatin1String("99") && !xPag.trimmed().isEmpty()) return xPag.trimmed();
    return paymentNames().value(tPag, tPag);
}

QString padded(const QString& digits, int width)
{
    // rightJustified does not truncate here, so digits longer than the width stay whole.
    return digits.rightJustified(width, QLatin1Char('0'));
}

} // namespace zorv::report::fmt
