#include "TextSearch.h"

#include "Connection.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace zorv::db {

namespace {

bool identChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Which characters of the statement lie in a string, a quoted identifier or a comment.
std::vector<bool> quotedOrComment(const QString& s)
{
    std::vector<bool> mask(std::size_t(s.size()), false);
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        qsizetype end = i;
        if (c == u'\'' || c == u'"') {
            end = i + 1;
            while (end < n) {
                if (s[end] == c) {
                    if (end + 1 < n && s[end + 1] == c) {
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                ++end;
            }
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            end = s.indexOf(u'\n', i);
            end = end < 0 ? n : end + 1;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            end = s.indexOf(QStringLiteral("*/"), i + 2);
            end = end < 0 ? n : end + 2;
        }
        if (end == i) {
            ++i;
            continue;
        }
        for (qsizetype k = i; k < end; ++k) mask[std::size_t(k)] = true;
        i = end;
    }
    return mask;
}

// Walks a statement backwards, skipping blanks and what lies in strings and comments.
class Recuo {
public:
    Recuo(const QString& s, const std::vector<bool>& m) : s(s), m(m) {}

    // The last position before `i` that is not a blank; -1 when none.
    qsizetype antes(qsizetype i) const
    {
        --i;
        while (i >= 0 && s[i].isSpace() && !m[std::size_t(i)]) --i;
        return i;
    }
    // The word ending at `i` (inclusive), upper case; its start in `inicio`. Empty when `i`
    // holds no word character.
    QString palavra(qsizetype i, qsizetype& inicio) const
    {
        inicio = i + 1;
        if (i < 0 || m[std::size_t(i)] || !identChar(s[i])) return {};
        qsizetype k = i;
        while (k >= 0 && !m[std::size_t(k)] && (identChar(s[k]) || s[k] == u'.')) --k;
        inicio = k + 1;
        return s.mid(inicio, i - k).toUpper();
    }
    // The "(" matching the ")" at `i`; -1 when there is none.
    qsizetype abertura(qsizetype i) const
    {
        int nivel = 0;
        for (qsizetype k = i; k >= 0; --k) {
            if (m[std::size_t(k)]) continue;
            if (s[k] == u')') ++nivel;
            if (s[k] == u'(' && --nivel == 0) return k;
        }
        return -1;
    }

private:
    const QString& s;
    const std::vector<bool>& m;
};

// Where " COLLATE WIN_PTBR" goes for the comparison whose pattern holds the parameter at
// `param`: after the left operand of its LIKE, STARTING WITH or CONTAINING. -1 when the
// parameter is not in such a pattern, or the operand is compared in a collation already.
qsizetype fimDoOperando(const QString& s, const std::vector<bool>& m, qsizetype param)
{
    const Recuo r(s, m);
    // From the parameter back to the operator: only "(" and the names of the calls they open
    // ("LIKE UPPER(CAST(:P ...").
    qsizetype i = r.antes(param);
    bool depoisDeParenteses = false;
    qsizetype operador = -1;
    while (i >= 0) {
        if (!m[std::size_t(i)] && s[i] == u'(') {
            depoisDeParenteses = true;
            i = r.antes(i);
            continue;
        }
        qsizetype inicio = 0;
        const QString w = r.palavra(i, inicio);
        if (w.isEmpty()) return -1;
        if (w == u"LIKE" || w == u"CONTAINING") {
            operador = inicio;
            break;
        }
        if (w == u"WITH") {
            qsizetype antes = 0;
            if (r.palavra(r.antes(inicio), antes) != u"STARTING") return -1;
            operador = antes;
            break;
        }
        if (!depoisDeParenteses) return -1; // a name that opens no call: not a pattern
        depoisDeParenteses = false;
        i = r.antes(inicio);
    }
    if (operador < 0) return -1;
    // The left operand, before an optional NOT.
    qsizetype fim = r.antes(operador);
    qsizetype inicio = 0;
    QString w = r.palavra(fim, inicio);
    if (w == u"NOT") {
        fim = r.antes(inicio);
        w = r.palavra(fim, inicio);
    }
    if (fim < 0) return -1;
    if (!w.isEmpty()) {
        qsizetype antes = 0;
        if (r.palavra(r.antes(inicio), antes) == u"COLLATE") return -1;
        return fim + 1;
    }
    if (s[fim] != u')' || r.abertura(fim) < 0) return -1;
    return fim + 1;
}

} // namespace

QString searchCollation()
{
    return QStringLiteral("WIN_PTBR");
}

QString searchable(const QString& aExpression)
{
    return aExpression + QStringLiteral(" COLLATE ") + searchCollation();
}

QString searchableComparisons(const QString& aSql, const QString& aParam)
{
    const QString marca = u':' + aParam;
    const std::vector<bool> m = quotedOrComment(aSql);
    std::vector<qsizetype> pontos;
    for (qsizetype at = aSql.indexOf(marca, 0, Qt::CaseInsensitive); at >= 0;
         at = aSql.indexOf(marca, at + 1, Qt::CaseInsensitive)) {
        const qsizetype depois = at + marca.size();
        if (m[std::size_t(at)] || (at > 0 && identChar(aSql[at - 1]))) continue;
        if (depois < aSql.size() && identChar(aSql[depois])) continue; // :PARAMETRO2
        const qsizetype fim = fimDoOperando(aSql, m, at);
        if (fim >= 0) pontos.push_back(fim);
    }
    std::sort(pontos.begin(), pontos.end());
    pontos.erase(std::unique(pontos.begin(), pontos.end()), pontos.end());
    QString out = aSql;
    // From the end, so each insertion leaves the positions before it as they were.
    for (auto it = pontos.rbegin(); it != pontos.rend(); ++it) out.insert(*it, QStringLiteral(" COLLATE ") + searchCollation());
    return out;
}

int characterCount(const QString& aText)
{
    int n = 0;
    for (qsizetype i = 0; i < aText.size(); ++i)
        if (!aText.at(i).isLowSurrogate() || i == 0 || !aText.at(i - 1).isHighSurrogate()) ++n;
    return n;
}

bool storableText(const QString& aText)
{
    // The code points WIN1252 gives its bytes 0x80 to 0x9F (five of them are unassigned).
    static constexpr char16_t kSinais[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
                                           0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                           0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
    for (const QChar c : aText) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) continue;
        if (std::find(std::begin(kSinais), std::end(kSinais), u) == std::end(kSinais)) return false;
    }
    return true;
}

QString unstorableTextMessage()
{
    return QStringLiteral("O texto contém caracteres que o banco de dados não aceita (emojis, letras de outros alfabetos ou "
                          "símbolos especiais). Retire esses caracteres e tente de novo.");
}

int columnCharacters(Connection& aConnection, const QString& aTable, const QString& aColumn)
{
    return aConnection
        .scalar(QStringLiteral("SELECT COALESCE(F.RDB$CHARACTER_LENGTH, 0) FROM RDB$RELATION_FIELDS RF "
                               "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                               "WHERE RF.RDB$RELATION_NAME = :TABELA AND RF.RDB$FIELD_NAME = :COLUNA "
                               "AND F.RDB$FIELD_TYPE IN (14, 37)"),
                {{QStringLiteral("TABELA"), aTable.toUpper()}, {QStringLiteral("COLUNA"), aColumn.toUpper()}})
        .toInt();
}

} // namespace zorv::db
