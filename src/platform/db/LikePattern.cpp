/*
 * Escapes typed text for LIKE and adds wildcards outside it: likeContains turns a_b into %a\_b%,
 * and an empty text into %%, which matches any non-NULL value.
 */
#include "platform/db/LikePattern.h"

namespace zorv::db {

QString likeLiteral(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_') out += u'\\';
        out += c;
    }
    return out;
}

QString likeContains(const QString& text)
{
    return u'%' + likeLiteral(text) + u'%';
}

QString likeStartsWith(const QString& text)
{
    return likeLiteral(text) + u'%';
}

QString likeEndsWith(const QString& text)
{
    return u'%' + likeLiteral(text);
}

} // namespace zorv::db
