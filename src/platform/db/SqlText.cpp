/*
 * Prepares SQL text for binding: named :NAME parameters become '?' and text markers are filled in.
 * parseNamedParams looks at the leading words to tell DDL and EXECUTE BLOCK from other statements,
 * then makes one pass from left to right that copies the text and records a name for each '?' it
 * writes. The word reader and that pass share one skipper for literals and comments, so a colon
 * inside a string is not taken for a parameter. fillMarker is a plain text search, so it also
 * finds markers written as comments.
 */
#include "SqlText.h"

#include "platform/core/Exceptions.h"

namespace zorv::db {

namespace {

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == u'_';
}
bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Skips a string, quoted identifier or comment starting at i; returns the index after it,
// or i when nothing is skipped there.
qsizetype skipLiteralOrComment(const QString& s, qsizetype i)
{
    const qsizetype n = s.size();
    const QChar c = s[i];
    if (c == u'\'' || c == u'"') {
        qsizetype j = i + 1;
        while (j < n) {
            if (s[j] == c) {
                // A doubled quote is an escaped one and does not end the literal: 'a''b' is passed
                // whole and gives i + 6.
                if (j + 1 < n && s[j + 1] == c) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        // An unterminated literal runs to the end, so nothing after its quote is bound.
        return n;
    }
    if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
        const qsizetype e = s.indexOf(u'\n', i);
        return e < 0 ? n : e + 1;
    }
    if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
        const qsizetype e = s.indexOf(QStringLiteral("*/"), i + 2);
        return e < 0 ? n : e + 2;
    }
    return i;
}

// The first `count` words of the statement, upper case, skipping comments.
QStringList leadingWords(const QString& s, int count)
{
    QStringList words;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && words.size() < count) {
        const qsizetype skipped = skipLiteralOrComment(s, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        if (s[i].isSpace()) {
            ++i;
            continue;
        }
        // Any other character ends the scan, so fewer than `count` words may come back, even none.
        if (!isIdentStart(s[i])) break;
        qsizetype j = i;
        while (j < n && isIdentChar(s[j])) ++j;
        words << s.mid(i, j - i).toUpper();
        i = j;
    }
    return words;
}

} // namespace

ParsedSql parseNamedParams(const QString& sql)
{
    ParsedSql out;
    const QStringList lead = leadingWords(sql, 2);
    static const QStringList ddl = {QStringLiteral("CREATE"), QStringLiteral("ALTER"),   QStringLiteral("RECREATE"),
                                    QStringLiteral("DROP"),   QStringLiteral("DECLARE"), QStringLiteral("COMMENT"),
                                    QStringLiteral("GRANT"),  QStringLiteral("REVOKE"),  QStringLiteral("SET")};
    // Only the first word counts: the SET inside an UPDATE does not match.
    if (!lead.isEmpty() && ddl.contains(lead.first())) {
        out.sql = sql;
        return out;
    }
    const bool block = lead.size() == 2 && lead[0] == u"EXECUTE" && lead[1] == u"BLOCK";

    out.sql.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    int depth = 0;
    bool inBody = false;
    while (i < n) {
        const qsizetype skipped = skipLiteralOrComment(sql, i);
        if (skipped != i) {
            out.sql += QStringView(sql).mid(i, skipped - i);
            i = skipped;
            continue;
        }
        const QChar c = sql[i];
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        // A repeated name is recorded each time: "A = :x OR B = :X" gives two '?' and the params
        // X, X.
        if (!inBody && c == u':' && i + 1 < n && isIdentStart(sql[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && isIdentChar(sql[j])) ++j;
            out.params.push_back(sql.mid(i + 1, j - i - 1).toUpper());
            out.sql += u'?';
            i = j;
            continue;
        }
        if (isIdentStart(c)) {
            qsizetype j = i;
            while (j < n && isIdentChar(sql[j])) ++j;
            const QStringView word = QStringView(sql).mid(i, j - i);
            // Whole words outside parentheses are compared, so the AS of a CAST in the header does
            // not start the body.
            if (block && depth == 0 && word.compare(u"AS", Qt::CaseInsensitive) == 0) inBody = true;
            out.sql += word;
            i = j;
            continue;
        }
        out.sql += c;
        ++i;
    }
    return out;
}

QString fillMarker(const QString& sql, const QString& marker, const QString& fragment)
{
    const qsizetype at = sql.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0) throw ArgumentError(QStringLiteral("Marcador \"%1\" não encontrado no comando SQL.").arg(marker));
    QString out = sql;
    out.replace(at, marker.size(), fragment);
    return out;
}

} // namespace zorv::db
