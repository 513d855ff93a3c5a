#pragma once
// An exact decimal number as fiscal documents carry it: "96.2200", "0.0123456789", "-1.5".
// Money holds four decimals; a supplier's unit price may have ten, so document values are
// kept as decimal text and never pass through double. A value read from a document keeps
// its text exactly ("verbatim") so writing it back loses nothing; a value built by our code
// is formatted by the writer to the decimals its field allows.
#include "platform/core/Money.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace zorv::fiscal {

class Decimal {
public:
    // The absent value: an optional tag that is not written.
    Decimal() = default;
    // A computed value (not verbatim), rounded by ABNT NBR 5891 to `decimals` (0..4).
    Decimal(Money value, int decimals = Money::Decimals); // NOLINT: implicit on purpose
    static Decimal fromInt(qint64 value);

    // "12", "-0.50", "1234.5678901234". Throws ConvertError on anything else (no
    // exponent, no thousands separator, no comma).
    static Decimal parse(QStringView text);
    static std::optional<Decimal> tryParse(QStringView text);
    // The text of a document's element exactly as found (trimmed); it may even be
    // something that is not a number, which isValid() then reports.
    static Decimal verbatim(const QString& text);

    bool isNull() const { return m_text.isEmpty(); }
    bool isValid() const { return m_valid; }
    bool isVerbatim() const { return m_verbatim; }
    bool isZero() const;
    bool isNegative() const { return m_valid && m_text.startsWith(QLatin1Char('-')); }
    // Digits after the point (0 for "12").
    int scale() const;
    // The text held: exact, '.' as the decimal point.
    const QString& text() const { return m_text; }

    // The value in Money, rounded by NBR 5891 to four decimals. Throws ConvertError when it
    // is not a number or does not fit.
    Money toMoney() const;
    // Rounded by NBR 5891 to `decimals` places (the result is not verbatim).
    Decimal rounded(int decimals) const;
    // The text with at least `minDecimals` and at most `maxDecimals` digits after the point:
    // more digits are rounded by NBR 5891, fewer are padded with zeros.
    QString format(int minDecimals, int maxDecimals) const;

    // Numeric comparison ("1.50" == "1.5"); the absent value equals only itself; a text
    // that is not a number compares by its text.
    int compare(const Decimal& other) const;
    bool operator==(const Decimal& other) const { return compare(other) == 0; }
    bool operator!=(const Decimal& other) const { return compare(other) != 0; }
    bool operator<(const Decimal& other) const { return compare(other) < 0; }

private:
    QString m_text;
    bool m_valid = false;
    bool m_verbatim = false;
};

} // namespace zorv::fiscal
