/*
 * Keeps decimal numbers as text and parses, rounds and compares them digit by digit, so no value
 * passes through binary floating point. split() turns text into sign, integer and fraction, the
 * helpers work on those Parts, and join() writes them back in one normal form. tryParse() and
 * verbatim() mark a value valid by what split() accepts. The later methods dereference
 * split(m_text) without testing it, so m_valid may be true only while split() accepts m_text.
 */
#include "platform/fiscal/Decimal.h"

#include "platform/core/Exceptions.h"

#include <algorithm>

namespace zorv::fiscal {

namespace {

struct Parts {
    bool negative = false;
    QString integer; // without leading zeros ("" for zero)
    QString fraction; // as written
};

// A point needs a digit after it but not before it: ".5" passes, while "5." and a bare "-" do not.
// Leading zeros are dropped, so "007.50" gives "7" and "50".
std::optional<Parts> split(QStringView text)
{
    Parts p;
    qsizetype i = 0;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        p.negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // isDigit() also accepts digits of other scripts; the limit of 128 keeps them out, because the
    // arithmetic below expects '0' to '9'.
    qsizetype intStart = i;
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) ++i;
    QStringView intDigits = text.mid(intStart, i - intStart);
    QStringView fracDigits;
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        ++i;
        const qsizetype fracStart = i;
        while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) ++i;
        fracDigits = text.mid(fracStart, i - fracStart);
        if (fracDigits.isEmpty()) return std::nullopt;
    }
    if (i != text.size() || (intDigits.isEmpty() && fracDigits.isEmpty())) return std::nullopt;
    qsizetype z = 0;
    while (z < intDigits.size() && intDigits[z] == QLatin1Char('0')) ++z;
    p.integer = intDigits.mid(z).toString();
    p.fraction = fracDigits.toString();
    return p;
}

// True for an empty run too, so a missing integer or fraction counts as zero.
bool allZero(const QString& digits)
{
    for (QChar c : digits)
        if (c != QLatin1Char('0')) return false;
    return true;
}

QString join(const Parts& p)
{
    QString out;
    // A zero loses its sign, also when rounding has just produced it: "-0.004" to two places is
    // written "0.00".
    const bool zero = allZero(p.integer) && allZero(p.fraction);
    if (p.negative && !zero) out += QLatin1Char('-');
    out += p.integer.isEmpty() ? QStringLiteral("0") : p.integer;
    if (!p.fraction.isEmpty()) {
        out += QLatin1Char('.');
        out += p.fraction;
    }
    return out;
}

// Adds one unit in the last place of `digits` (a run of decimal digits); returns the carry.
bool incrementDigits(QString& digits)
{
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
        } else {
            digits[i] = QChar(digits[i].unicode() + 1);
            return false;
        }
    }
    // Reached when each digit was 9 and is now 0, or when the run was empty, which is how rounding
    // to 0 decimals reaches the integer.
    return true;
}

// ABNT NBR 5891 on the exact digits: below 5 drops, above 5 (or 5 followed by anything
// not zero) raises, exactly 5 goes to the even neighbour.
Parts roundParts(Parts p, int decimals)
{
    // A short fraction comes back unpadded. `decimals` must not be negative, because it indexes
    // the fraction below.
    if (p.fraction.size() <= decimals) return p;
    const QChar first = p.fraction[decimals];
    const QString rest = p.fraction.mid(decimals + 1);
    QString kept = p.fraction.left(decimals);
    bool up = false;
    if (first > QLatin1Char('5')) {
        up = true;
    } else if (first == QLatin1Char('5')) {
        if (!allZero(rest)) {
            up = true;
        } else {
            // The digit before the cut decides a tie: 2.345 to two places stays 2.34, and 2.355
            // becomes 2.36. With no decimals kept it is the last integer digit, so 0.5 becomes 0
            // and 1.5 becomes 2.
            const QChar last = !kept.isEmpty() ? kept.back() : (p.integer.isEmpty() ? QLatin1Char('0') : p.integer.back());
            up = (last.unicode() - '0') % 2 != 0;
        }
    }
    if (up) {
        const bool carry = incrementDigits(kept);
        if (carry) {
            QString integer = p.integer.isEmpty() ? QStringLiteral("0") : p.integer;
            // 9.96 to one place: the kept "9" turns to "0" and carries, the integer "9" does the
            // same, and the prepended 1 gives 10.0.
            if (incrementDigits(integer)) integer.prepend(QLatin1Char('1'));
            p.integer = integer;
        }
    }
    p.fraction = kept;
    return p;
}

} // namespace

Decimal::Decimal(Money value, int decimals)
{
    // Money rounds by NBR 5891 on its exact units and writes the text rounded() would (no
    // sign on a zero, "0" before the point), without going through text: a document builds
    // tens of thousands of these.
    m_text = value.toPlainString(std::clamp(decimals, 0, Money::Decimals));
    m_valid = true;
}

Decimal Decimal::fromInt(qint64 value)
{
    return parse(QString::number(value));
}

std::optional<Decimal> Decimal::tryParse(QStringView text)
{
    const auto parts = split(text.trimmed());
    if (!parts) return std::nullopt;
    Decimal d;
    d.m_text = join(*parts);
    d.m_valid = true;
    return d;
}

Decimal Decimal::parse(QStringView text)
{
    auto d = tryParse(text);
    if (!d) throw ConvertError(QStringLiteral("\"%1\" não é um número decimal válido").arg(text.toString()));
    return *d;
}

Decimal Decimal::verbatim(const QString& text)
{
    Decimal d;
    d.m_text = text.trimmed();
    // Text that fails here is still held: toMoney() then throws, while rounded() and format() hand
    // it back unchanged.
    d.m_valid = split(d.m_text).has_value();
    d.m_verbatim = true;
    return d;
}

bool Decimal::isZero() const
{
    if (!m_valid) return false;
    const auto p = split(m_text);
    return allZero(p->integer) && allZero(p->fraction);
}

int Decimal::scale() const
{
    const qsizetype dot = m_text.indexOf(QLatin1Char('.'));
    return dot < 0 ? 0 : int(m_text.size() - dot - 1);
}

Money Decimal::toMoney() const
{
    // The absent value is not valid either, so it throws here; a caller that wants zero for it
    // must test isNull() first.
    if (!m_valid) throw ConvertError(QStringLiteral("\"%1\" não é um número decimal válido").arg(m_text));
    return Money::parse(m_text, true);
}

Decimal Decimal::rounded(int decimals) const
{
    if (!m_valid) return *this;
    Decimal d;
    d.m_text = join(roundParts(*split(m_text), decimals));
    d.m_valid = true;
    return d;
}

QString Decimal::format(int minDecimals, int maxDecimals) const
{
    if (!m_valid) return m_text;
    // Rounding comes before padding: format(2, 4) makes "1.23456" into "1.2346" and "1.5" into
    // "1.50".
    Parts p = roundParts(*split(m_text), maxDecimals);
    while (p.fraction.size() < minDecimals) p.fraction += QLatin1Char('0');
    return join(p);
}

int Decimal::compare(const Decimal& other) const
{
    // An absent value sorts before a present one: absent against "1" gives 0 - 1 = -1.
    if (isNull() || other.isNull()) return int(other.isNull()) - int(isNull());
    if (!m_valid || !other.m_valid) return m_text.compare(other.m_text);
    Parts a = *split(m_text);
    Parts b = *split(other.m_text);
    const bool aZero = allZero(a.integer) && allZero(a.fraction);
    const bool bZero = allZero(b.integer) && allZero(b.fraction);
    const int signA = aZero ? 0 : (a.negative ? -1 : 1);
    const int signB = bZero ? 0 : (b.negative ? -1 : 1);
    if (signA != signB) return signA < signB ? -1 : 1;
    if (signA == 0) return 0;
    int mag = 0;
    // split() removed the leading zeros, so the longer integer is the larger, and at equal length
    // text order is numeric order.
    if (a.integer.size() != b.integer.size()) {
        mag = a.integer.size() < b.integer.size() ? -1 : 1;
    } else {
        mag = a.integer.compare(b.integer);
        if (mag == 0) {
            // Text order is numeric once the lengths match: "5" against "45" becomes "50" against
            // "45".
            const qsizetype n = std::max(a.fraction.size(), b.fraction.size());
            a.fraction = a.fraction.leftJustified(n, QLatin1Char('0'));
            b.fraction = b.fraction.leftJustified(n, QLatin1Char('0'));
            mag = a.fraction.compare(b.fraction);
        }
        mag = mag < 0 ? -1 : (mag > 0 ? 1 : 0);
    }
    // Both signs are equal here; of two negatives, the one with the larger magnitude is the
    // smaller number.
    return signA < 0 ? -mag : mag;
}

} // namespace zorv::fiscal
