#include "Value.h"

#include "platform/core/Exceptions.h"

#include <limits>

namespace zorv::db {

namespace {

// Gives 1 for zero or a negative n. n must not exceed 18, the largest power of ten an int64_t
// holds.
std::int64_t pow10(int n)
{
    std::int64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// Being noreturn, it can end a switch branch in functions that must return a value. The message
// uses debugText, which has no throwing path and so cannot lead back here.
[[noreturn]] void cannotConvert(const Value& v, const char* target)
{
    throw ConvertError(
        QStringLiteral("Não foi possível converter o valor '%1' para %2.").arg(v.debugText(), QString::fromLatin1(target)));
}

} // namespace

QString scaledText(Scaled s, QChar decimalChar, bool trimZeros)
{
    // A scale of zero or less has no decimals, so decimalChar and trimZeros play no part: {5, -2}
    // gives "500".
    if (s.scale <= 0) return QString::number(s.raw * pow10(-s.scale));
    const bool neg = s.raw < 0;
    // Work on the unsigned magnitude so INT64_MIN formats too.
    const unsigned long long mag = neg ? 0ULL - static_cast<unsigned long long>(s.raw) : static_cast<unsigned long long>(s.raw);
    QString digits = QString::number(mag);
    // Pads with zeros until one digit is left before the decimal character: {5, 2} becomes "005",
    // then "0.05".
    if (digits.size() <= s.scale) digits = QString(s.scale - digits.size() + 1, u'0') + digits;
    QString whole = digits.left(digits.size() - s.scale);
    QString frac = digits.right(s.scale);
    // Only the decimals are trimmed, so {10000, 2} gives "100" and keeps the zeros of its whole
    // part.
    if (trimZeros)
        while (frac.endsWith(u'0')) frac.chop(1);
    digits = frac.isEmpty() ? whole : whole + decimalChar + frac;
    return neg ? u'-' + digits : digits;
}

bool Value::toBool() const
{
    switch (kind()) {
    case Kind::Null: return false;
    case Kind::Bool: return std::get<bool>(m_v);
    case Kind::Number: return std::get<Scaled>(m_v).raw != 0;
    case Kind::Double: return std::get<double>(m_v) != 0.0;
    // Text outside this list, blank text included, is false and does not throw.
    case Kind::Text: {
        const QString t = std::get<QString>(m_v).trimmed().toUpper();
        return t == u"SIM" || t == u"S" || t == u"TRUE" || t == u"T" || t == u"1";
    }
    default: cannotConvert(*this, "lógico");
    }
}

// Doubles are refused here, so callers that accept them must handle them before calling this. Text
// comes back at Money's scale, whatever number of decimals it was written with.
Scaled Value::toScaled() const
{
    switch (kind()) {
    case Kind::Null: return {};
    case Kind::Bool: return {std::get<bool>(m_v) ? 1 : 0, 0};
    case Kind::Number: return std::get<Scaled>(m_v);
    case Kind::Text: {
        const QString t = std::get<QString>(m_v).trimmed();
        if (t.isEmpty()) return {};
        // Database text uses the point; accept the comma too for values typed by people.
        auto m = Money::tryParse(t, !t.contains(u','));
        if (!m) cannotConvert(*this, "número");
        return {m->scaled(), Money::Decimals};
    }
    default: cannotConvert(*this, "número");
    }
}

std::int64_t Value::toInt64() const
{
    if (kind() == Kind::Double) {
        const double d = std::get<double>(m_v);
        // Written as a negated range so that NaN, which fails both comparisons, is refused too.
        // The limits lie just inside the int64_t range, beyond which the cast would be undefined.
        if (!(d > -9.2e18 && d < 9.2e18)) cannotConvert(*this, "inteiro");
        // The cast truncates toward zero, so adding half with the value's sign rounds halves away
        // from zero: 2.5 gives 3 and -2.5 gives -3.
        return static_cast<std::int64_t>(d < 0 ? d - 0.5 : d + 0.5);
    }
    const Scaled s = toScaled();
    if (s.scale <= 0) return s.raw * pow10(-s.scale);
    // Rounding to zero decimals comes first, so the division by Money::Scale has no fraction left
    // to cut off.
    return Money::fromScaledInteger(s.raw, s.scale).rounded(0).scaled() / Money::Scale;
}

int Value::toInt() const
{
    const std::int64_t v = toInt64();
    // Checked while still 64 bits wide: 3000000000 throws instead of wrapping in the narrowing
    // below.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) cannotConvert(*this, "inteiro");
    return int(v);
}

Money Value::toMoney() const
{
    // toScaled would refuse a double as well; testing here makes the message name the monetary
    // target.
    if (kind() == Kind::Double) cannotConvert(*this, "valor monetário");
    const Scaled s = toScaled();
    return Money::fromScaledInteger(s.raw, s.scale);
}

double Value::toDouble() const
{
    switch (kind()) {
    case Kind::Null: return 0.0;
    case Kind::Double: return std::get<double>(m_v);
    case Kind::Number: {
        const Scaled s = std::get<Scaled>(m_v);
        // Going through decimal text gives the double nearest to the exact value in one rounding;
        // converting a large raw and then dividing could round twice.
        return s.scale == 0 ? double(s.raw) : scaledText(s).toDouble();
    }
    case Kind::Bool: return std::get<bool>(m_v) ? 1.0 : 0.0;
    case Kind::Text: {
        bool ok = false;
        QString t = std::get<QString>(m_v).trimmed();
        if (t.isEmpty()) return 0.0;
        // A comma is the decimal sign only when there is no point: "12,5" reads as 12.5, while
        // "1.234,5" keeps its comma and throws.
        if (!t.contains(u'.')) t.replace(u',', u'.');
        const double d = t.toDouble(&ok);
        if (!ok) cannotConvert(*this, "número");
        return d;
    }
    default: cannotConvert(*this, "número");
    }
}

QString Value::toString() const
{
    switch (kind()) {
    case Kind::Null: return {};
    case Kind::Bool: return std::get<bool>(m_v) ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Number: return scaledText(std::get<Scaled>(m_v));
    // 17 significant digits are enough to read the same double back.
    case Kind::Double: return QString::number(std::get<double>(m_v), 'g', 17);
    case Kind::Text: return std::get<QString>(m_v);
    case Kind::Bytes: return QString::fromUtf8(std::get<QByteArray>(m_v));
    case Kind::Date: return std::get<QDate>(m_v).toString(Qt::ISODate);
    // Times and timestamps are written to the second; milliseconds are dropped.
    case Kind::Time: return std::get<QTime>(m_v).toString(QStringLiteral("HH:mm:ss"));
    case Kind::DateTime: return std::get<QDateTime>(m_v).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return {};
}

QByteArray Value::toByteArray() const
{
    if (kind() == Kind::Bytes) return std::get<QByteArray>(m_v);
    return toString().toUtf8();
}

QDate Value::toDate() const
{
    switch (kind()) {
    case Kind::Null: return {};
    case Kind::Date: return std::get<QDate>(m_v);
    case Kind::DateTime: return std::get<QDateTime>(m_v).date();
    case Kind::Text: {
        const QString t = std::get<QString>(m_v).trimmed();
        if (t.isEmpty()) return {};
        // Both formats take ten characters, so the cut lets the text of a timestamp convert by its
        // date part.
        QDate d = QDate::fromString(t.left(10), Qt::ISODate);
        if (!d.isValid()) d = QDate::fromString(t.left(10), QStringLiteral("dd/MM/yyyy"));
        if (!d.isValid()) cannotConvert(*this, "data");
        return d;
    }
    default: cannotConvert(*this, "data");
    }
}

QTime Value::toTime() const
{
    switch (kind()) {
    case Kind::Null: return {};
    case Kind::Time: return std::get<QTime>(m_v);
    case Kind::DateTime: return std::get<QDateTime>(m_v).time();
    case Kind::Text: {
        const QString t = std::get<QString>(m_v).trimmed();
        if (t.isEmpty()) return {};
        // The whole text is parsed here, not cut to a part as in toDate.
        QTime tm = QTime::fromString(t, Qt::ISODateWithMs);
        if (!tm.isValid()) cannotConvert(*this, "hora");
        return tm;
    }
    default: cannotConvert(*this, "hora");
    }
}

QDateTime Value::toDateTime() const
{
    switch (kind()) {
    case Kind::Null: return {};
    case Kind::DateTime: return std::get<QDateTime>(m_v);
    // A date alone becomes midnight at its start, in local time.
    case Kind::Date: return QDateTime(std::get<QDate>(m_v), QTime(0, 0));
    case Kind::Text: {
        const QString t = std::get<QString>(m_v).trimmed();
        if (t.isEmpty()) return {};
        QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
        // This is the pattern toString writes, so its text can be read back.
        if (!d.isValid()) d = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!d.isValid()) d = QDateTime::fromString(t, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        if (!d.isValid()) cannotConvert(*this, "data e hora");
        return d;
    }
    default: cannotConvert(*this, "data e hora");
    }
}

bool Value::operator==(const Value& o) const
{
    if (kind() == Kind::Number && o.kind() == Kind::Number) {
        // 1.50 (scale 2) equals 1.5000 (scale 4).
        const Scaled a = std::get<Scaled>(m_v), b = std::get<Scaled>(o.m_v);
        if (a.scale == b.scale) return a.raw == b.raw;
        if (a.scale <= Money::Decimals && b.scale <= Money::Decimals)
            return Money::fromScaledInteger(a.raw, a.scale) == Money::fromScaledInteger(b.raw, b.scale);
        return scaledText(a) == scaledText(b);
    }
    // Different kinds are unequal even when they look alike: the number 1 is not the text "1". Two
    // NULLs are equal here, unlike in SQL.
    return m_v == o.m_v;
}

// Spells out NULL so that a message tells it from empty text.
QString Value::debugText() const
{
    return isNull() ? QStringLiteral("NULL") : toString();
}

} // namespace zorv::db
