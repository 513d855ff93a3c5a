#pragma once
// One value read from or bound to the database: NULL, boolean, exact scaled integer (every
// SMALLINT, INTEGER, BIGINT, NUMERIC and DECIMAL), floating point (DOUBLE PRECISION only),
// text, bytes, date, time or timestamp.
#include "platform/core/Money.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <cstdint>
#include <variant>

namespace zorv::db {

// An exact number stored as raw * 10^-scale (NUMERIC(18,4) 1,5 is {15000, 4}).
struct Scaled {
    std::int64_t raw = 0;
    int scale = 0;
    bool operator==(const Scaled&) const = default;
};

// The plain text of an exact number: digits, the decimal character and the scale's decimals
// ("12.5000"), or the shortest such text when trimZeros is set ("12.5", "12"). Every value formats,
// the most negative one included.
QString scaledText(Scaled s, QChar decimalChar = u'.', bool trimZeros = false);

class Value {
public:
    enum class Kind { Null, Bool, Number, Double, Text, Bytes, Date, Time, DateTime };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool v) : m_v(v) {}
    Value(int v) : m_v(Scaled{v, 0}) {}
    Value(unsigned v) : m_v(Scaled{std::int64_t(v), 0}) {}
    Value(long v) : m_v(Scaled{std::int64_t(v), 0}) {}
    Value(long long v) : m_v(Scaled{std::int64_t(v), 0}) {}
    Value(Scaled v) : m_v(v) {}
    Value(Money v) : m_v(Scaled{v.scaled(), Money::Decimals}) {}
    Value(double v) : m_v(v) {}
    Value(const QString& v) : m_v(v) {}
    Value(const char* v) : m_v(QString::fromUtf8(v)) {}
    Value(QStringView v) : m_v(v.toString()) {}
    Value(const QByteArray& v) : m_v(v) {}
    Value(const QDate& v)
    {
        if (v.isValid()) m_v = v;
    }
    Value(const QTime& v)
    {
        if (v.isValid()) m_v = v;
    }
    Value(const QDateTime& v)
    {
        if (v.isValid()) m_v = v;
    }

    static Value scaled(std::int64_t raw, int scale) { return Value(Scaled{raw, scale}); }

    Kind kind() const { return Kind(m_v.index()); }
    bool isNull() const { return m_v.index() == 0; }

    // Conversions. A NULL gives the neutral value (0, "", invalid date, false); a value that
    // cannot be converted throws zorv::ConvertError.
    bool toBool() const; // true for true, non-zero, "SIM", "S", "TRUE", "T", "1"
    std::int64_t toInt64() const; // numbers are rounded (NBR 5891) to a whole value
    int toInt() const;
    Money toMoney() const;
    Scaled toScaled() const;
    double toDouble() const; // for DOUBLE PRECISION columns; never for money
    QString toString() const; // numbers with a point and their scale ("12.5000")
    QByteArray toByteArray() const;
    QDate toDate() const;
    QTime toTime() const;
    QDateTime toDateTime() const;

    bool operator==(const Value& o) const;
    bool operator!=(const Value& o) const { return !(*this == o); }

    // For logs and messages.
    QString debugText() const;

private:
    std::variant<std::monostate, bool, Scaled, double, QString, QByteArray, QDate, QTime, QDateTime> m_v;
};

} // namespace zorv::db
