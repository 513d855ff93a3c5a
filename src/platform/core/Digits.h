#pragma once
// Fixed-length codes made of the digits 0-9 only (CEP, CST, tax classifications).
#include <QStringView>

namespace zorv {

inline bool isDigits(QStringView text, qsizetype length)
{
    if (text.size() != length) return false;
    for (const QChar c : text)
        if (c.unicode() < u'0' || c.unicode() > u'9') return false;
    return true;
}

} // namespace zorv
