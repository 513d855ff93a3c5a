/*
 * Checks and punctuates CNPJ numbers. Both isValid and format first pass the text through strip,
 * so they work on upper-case characters without punctuation, or on an empty text when strip met a
 * character it refuses. isValid then recomputes each check digit with modulo11 over the characters
 * before it.
 */
#include "platform/core/Cnpj.h"

namespace zorv::cnpj {

int characterValue(QChar c)
{
    return c.unicode() - 48;
}

int modulo11(QStringView text)
{
    int sum = 0;
    int weight = 2;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        sum += characterValue(text[i]) * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int rest = sum % 11;
    // A remainder of 2 gives 9 and one of 10 gives 1, so the result is a single digit.
    return rest < 2 ? 0 : 11 - rest;
}

bool isCnpjCharacter(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z');
}

QString strip(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
        if (isCnpjCharacter(c))
            out += c;
        else if (c != u' ' && c != u'.' && c != u'-' && c != u'/')
            return {};
    }
    return out;
}

bool isValid(const QString& text)
{
    const QString d = strip(text);
    // The size test must come first: at(0) needs a text that is not empty.
    if (d.size() != 14 || d.count(d.at(0)) == d.size()) return false;
    for (int i = 12; i < 14; ++i)
        if (!d.at(i).isDigit() || d.at(i).unicode() > 127) return false;
    return modulo11(QStringView(d).left(12)) == characterValue(d.at(12))
           && modulo11(QStringView(d).left(13)) == characterValue(d.at(13));
}

QString format(const QString& text)
{
    const QString d = strip(text);
    if (d.size() != 14) return text;
    return d.left(2) + u'.' + d.mid(2, 3) + u'.' + d.mid(5, 3) + u'/' + d.mid(8, 4) + u'-' + d.mid(12, 2);
}

} // namespace zorv::cnpj
