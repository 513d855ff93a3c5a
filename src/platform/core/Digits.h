#pragma once
// Fixed-length codes made of the digits 0-9 only (CEP, CST, tax classifications).
#include <QString>
#include <QStringView>

namespace zorv {

inline bool isDigits(QStringView text, qsizetype length)
{
    if (text.size() != length) return false;
    for (const QChar c : text)
        if (c.unicode() < u'0' || c.unicode() > u'9') return false;
    return true;
}

// The digits 0-9 of a text, in order ("12.345-678" gives "12345678").
inline QString digitsOf(QStringView text)
{
    QString d;
    d.reserve(text.size());
    for (const QChar c : text)
        if (c.unicode() >= u'0' && c.unicode() <= u'9') d += c;
    return d;
}

} // namespace zorv
