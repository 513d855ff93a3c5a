/*
 * Turns the criteria lines of a search into the text of a WHERE condition plus its named
 * parameters. BuildWhere walks the lines in order; lineText checks and converts each typed value
 * by field type and returns the comparison, or nothing when the line is to be skipped. Values go
 * through one shared Emitter into Params, while the text holds only placeholders for them.
 * ReplaceWhere then puts the condition into the statement. A value that cannot be used raises
 * WhereValueError with the zero-based index of its line.
 */
#include "SearchWhere.h"
#include "EstSearchDialogUtils.h"
#include "TEstSearchDialogIntl.h"

#include "platform/db/LikePattern.h"
#include "platform/db/TextSearch.h"

#include <optional>

namespace zorv::lookup {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Longest typed value a criterion may hold (its LIKE pattern, escaped, twice as long).
constexpr int kTextParamLength = MaxValueLength;

bool isDateType(TFieldType t)
{
    return t == ftDate || t == ftDateTime || t == ftTimeStamp;
}
bool isIntegerType(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint;
}
bool isDecimalType(TFieldType t)
{
    return t == ftFloat || t == ftCurrency || t == ftBCD;
}
// Text held in a character column (a collation applies), not a blob.
bool isCharacterType(TFieldType t)
{
    return t == ftString || t == ftFixedChar || t == ftWideString;
}

// A whole number: optional sign and decimal digits (blanks around are ignored).
std::optional<qint64> parseInteger(const QString& text, bool wide)
{
    QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    if (t.startsWith(u'+')) t.remove(0, 1);
    // isDigit also accepts digits of other scripts, hence the limit to ASCII.
    for (qsizetype i = 0; i < t.size(); ++i)
        if (!(t[i].isDigit() && t[i].unicode() < 128) && !(i == 0 && t[i] == u'-')) return std::nullopt;
    const qint64 v = t.toLongLong(&ok);
    if (!ok) return std::nullopt;
    // Without wide the value must fit 32 bits: "3000000000" is refused for ftInteger and accepted
    // for ftLargeint.
    if (!wide && (v < INT32_MIN || v > INT32_MAX)) return std::nullopt;
    return v;
}

// A decimal number written with the decimal comma ("12,5", "-0,25", ",5"), read exactly.
std::optional<db::Scaled> parseDecimalComma(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool neg = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        neg = t[0] == u'-';
        t.remove(0, 1);
    }
    // For "-12,50" whole is "12" and frac "50", later cut to "5"; the digits "125" then give raw
    // -125 with scale 1. A point is refused, so "1.234,5" is no number, and neither is text with a
    // second comma, which stays in frac.
    const qsizetype comma = t.indexOf(u',');
    QString whole = comma < 0 ? t : t.left(comma);
    QString frac = comma < 0 ? QString() : t.mid(comma + 1);
    if (whole.isEmpty() && frac.isEmpty()) return std::nullopt;
    for (QChar c : whole + frac)
        if (!(c.isDigit() && c.unicode() < 128)) return std::nullopt;
    while (frac.endsWith(u'0')) frac.chop(1);
    const QString digits = (whole + frac).isEmpty() ? QStringLiteral("0") : whole + frac;
    if (digits.size() > 18) return std::nullopt;
    bool ok = false;
    const qint64 raw = digits.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return db::Scaled{neg ? -raw : raw, int(frac.size())};
}

bool hasTimePart(const QString& format)
{
    // The letter m is not looked for because it also stands for the month; "dd/mm/yyyy" must count
    // as date only.
    for (QChar c : format.toLower())
        if (c == u'h' || c == u'n' || c == u's' || c == u'z') return true;
    return false;
}

// A time typed as "hh:mm" or "hh:mm:ss".
QTime parseTime(const QString& text)
{
    const QString t = text.trimmed();
    QTime v = QTime::fromString(t, QStringLiteral("H:mm:ss"));
    if (!v.isValid()) v = QTime::fromString(t, QStringLiteral("H:mm"));
    return v;
}

const char* symbolOf(int comparison)
{
    switch (comparison) {
    case scLess:
    case scLessString: return "<";
    case scLessEqual:
    case scLessEqualString: return "<=";
    case scEqual:
    case scEqualString: return "=";
    case scGreater:
    case scGreaterString: return ">";
    case scGreaterEqual:
    case scGreaterEqualString: return ">=";
    case scNotEqual:
    case scNotEqualString: return "<>";
    default: return "=";
    }
}

bool isLikeComparison(int c)
{
    // Depends on the LIKE comparisons being consecutive in the enum, from scBeginsWith to
    // scNotEndsWith.
    return c >= scBeginsWith && c <= scNotEndsWith;
}

// The LIKE pattern of a value for comparisons 6 to 11 (the value matches itself: a typed '%'
// or '_' is no wildcard), and whether it is negated.
QString likePattern(int comparison, const QString& value)
{
    switch (comparison) {
    case scBeginsWith:
    case scNotBeginsWith: return db::likeStartsWith(value);
    case scContains:
    case scNotContains: return db::likeContains(value);
    default: return db::likeEndsWith(value);
    }
}
bool likeNegated(int c)
{
    return c == scNotBeginsWith || c == scNotContains || c == scNotEndsWith;
}

class Emitter {
public:
    explicit Emitter(WhereClause& out) : m_out(out) {}
    QString bind(const db::Value& v)
    {
        // The number comes from the count of parameters so far: the first is P1, stored without
        // the colon that the statement text needs.
        const QString name = QStringLiteral("P%1").arg(m_out.Params.size() + 1);
        m_out.Params.emplace_back(name, v);
        return u':' + name;
    }
    // Text parameters take a declared type of their own: compared with a short column
    // (VARCHAR(3)) a longer value or LIKE pattern would otherwise be cut to the column's size
    // and fail. The type is the same for every value, so the statement text does not change
    // with what is typed.
    QString bindText(const QString& v) { return QStringLiteral("CAST(%1 AS VARCHAR(%2))").arg(bind(v)).arg(kTextParamLength); }
    // A LIKE pattern of likePattern(): sized for a value escaped whole, with its escape.
    QString bindPattern(const QString& pattern)
    {
        return QStringLiteral("CAST(%1 AS VARCHAR(%2))%3")
            .arg(bind(pattern))
            .arg(db::likePatternLength(kTextParamLength))
            .arg(QLatin1String(db::LikeEscape));
    }

private:
    WhereClause& m_out;
};

QString emptyTest(const TEstSearchDialogField& f, bool empty, QChar q)
{
    // Two quote characters make the empty SQL string. The eoBoth texts hold an OR or AND without
    // outer brackets, which BuildWhere adds. Passing both arguments to one arg call keeps a
    // percent sign inside WhereSyntax from being taken as a place marker.
    const QString ws = f.WhereSyntax;
    const QString quotes = QString(2, q);
    switch (f.EmptyOperation) {
    case eoEmptyString: return empty ? ws + QStringLiteral(" = ") + quotes : ws + QStringLiteral(" <> ") + quotes;
    case eoBoth:
        return empty ? QStringLiteral("(%1 IS NULL) OR (%1 = %2)").arg(ws, quotes)
                     : QStringLiteral("(%1 IS NOT NULL) AND (%1 <> %2)").arg(ws, quotes);
    case eoNull:
    default: return empty ? ws + QStringLiteral(" IS NULL") : ws + QStringLiteral(" IS NOT NULL");
    }
}

// The comparison of an expression with a whole day [day, day + 1).
QString dayComparison(const QString& ws, int comparison, const QDate& day, Emitter& e)
{
    // For 15/03/2024, "<=" becomes < 16/03/2024, ">" becomes >= 16/03/2024, and "=" becomes >=
    // 15/03/2024 AND < 16/03/2024. A timestamp of 15/03/2024 18:00 thus belongs to its day without
    // a cast around the column.
    switch (comparison) {
    case scLess:
    case scLessString: return ws + QStringLiteral(" < ") + e.bind(day);
    case scLessEqual:
    case scLessEqualString: return ws + QStringLiteral(" < ") + e.bind(day.addDays(1));
    case scGreater:
    case scGreaterString: return ws + QStringLiteral(" >= ") + e.bind(day.addDays(1));
    case scGreaterEqual:
    case scGreaterEqualString: return ws + QStringLiteral(" >= ") + e.bind(day);
    case scNotEqual:
    case scNotEqualString: {
        // The two binds are separate statements because C++ leaves the evaluation order of
        // arguments open; this way the lower bound gets the lower number and the text stays the
        // same.
        const QString a = e.bind(day);
        const QString b = e.bind(day.addDays(1));
        return QStringLiteral("%1 < %2 OR %1 >= %3").arg(ws, a, b);
    }
    case scEqual:
    case scEqualString:
    default: {
        const QString a = e.bind(day);
        const QString b = e.bind(day.addDays(1));
        return QStringLiteral("%1 >= %2 AND %1 < %3").arg(ws, a, b);
    }
    }
}

// The text of one line; an empty optional when the line is skipped.
std::optional<QString> lineText(const WhereLine& line, int index, const WhereSettings& s, const QDateTime& now, Emitter& e)
{
    const TEstSearchDialogIntl* t = EstSearchDialogIntl();
    // A line with no field, or with a comparison out of range such as the -1 of an unset box, is
    // skipped silently.
    if (!line.Field || line.Field->WhereSyntax.isEmpty()) return std::nullopt;
    if (line.Comparison < 0 || line.Comparison >= SearchComparisonCount) return std::nullopt;
    const TEstSearchDialogField& f = *line.Field;
    const int c = line.Comparison;
    if (c == scEmpty || c == scNotEmpty) return emptyTest(f, c == scEmpty, s.QuoteChar);

    const QString& value = line.Value;
    // With IgnoreEmptyValues off, an empty value goes on: a plain number comparison answers with
    // ErrorInvalidNumber, while a text field is compared with an empty text.
    if (value.isEmpty() && s.IgnoreEmptyValues) return std::nullopt;
    // A value the parameter cannot hold is the user's to shorten, said before the database
    // would answer with its own words.
    const auto longoDemais = [&](const QString& v) {
        const int n = db::characterCount(v);
        if (n > MaxValueLength)
            throw WhereValueError(FormatIndexed(t->ErrorValueTooLong, {QString::number(n), QString::number(MaxValueLength)}),
                                  index);
    };
    longoDemais(value);

    if (isDateType(f.FieldType) || f.FieldType == ftTime) {
        const QString error = f.FieldType == ftDate   ? t->ErrorInvalidDate
                              : f.FieldType == ftTime ? t->ErrorInvalidTime
                                                      : t->ErrorInvalidDateTime;
        // The formula reader goes first and takes dates and words such as NOW. When it refuses a
        // text like "14:30", parseTime reads it, for ftTime alone, and today's date is added so
        // that the moment is complete; only its time is used later.
        QDateTime when;
        try {
            when = DateTimeFormulaToDateTime(value, now);
        } catch (const EEstSearchDialogException&) {
            const QTime typed = f.FieldType == ftTime ? parseTime(value) : QTime();
            if (!typed.isValid()) throw WhereValueError(error, index);
            when = QDateTime(now.date(), typed);
        }
        if (!when.isValid()) throw WhereValueError(error, index);
        const QString& ws = f.WhereSyntax;
        // LIKE needs text, so the day is written as yyyy-MM-dd: a typed 31/12/2024 is matched as
        // 2024-12-31.
        if (isLikeComparison(c)) {
            const QString text = f.FieldType == ftTime ? when.time().toString(QStringLiteral("HH:mm:ss"))
                                                       : when.date().toString(QStringLiteral("yyyy-MM-dd"));
            return ws + (likeNegated(c) ? QStringLiteral(" NOT LIKE ") : QStringLiteral(" LIKE "))
                   + e.bindPattern(likePattern(c, text));
        }
        if (f.FieldType == ftTime) return ws + u' ' + QLatin1String(symbolOf(c)) + u' ' + e.bind(when.time());
        // A plain ftDate has no time to compare. Other date fields are compared to the exact
        // moment only when CompareFormatDateTime shows a time; otherwise the whole day counts.
        const bool byMoment = f.FieldType != ftDate && hasTimePart(s.CompareFormatDateTime);
        if (byMoment) return ws + u' ' + QLatin1String(symbolOf(c)) + u' ' + e.bind(when);
        return dayComparison(ws, c, when.date(), e);
    }

    // Comparisons after scNotBeginsWith in the enum skip this branch and are treated as text
    // further down. For LIKE the parsed number is written out again, so "+007" is matched as "7".
    if (c <= scNotBeginsWith && isIntegerType(f.FieldType)) {
        const auto n = parseInteger(value, f.FieldType == ftLargeint);
        if (!n) throw WhereValueError(t->ErrorInvalidNumber, index);
        if (isLikeComparison(c))
            return f.WhereSyntax + (likeNegated(c) ? QStringLiteral(" NOT LIKE ") : QStringLiteral(" LIKE "))
                   + e.bindPattern(likePattern(c, QString::number(*n)));
        return f.WhereSyntax + u' ' + QLatin1String(symbolOf(c)) + u' ' + e.bind(db::Value(*n));
    }

    // The value is bound as an exact scaled integer. Only the LIKE text needs a separator, and
    // takes it from DecimalChar.
    if (c <= scNotBeginsWith && isDecimalType(f.FieldType)) {
        const auto d = parseDecimalComma(value);
        if (!d) throw WhereValueError(t->ErrorInvalidNumber, index);
        if (isLikeComparison(c))
            return f.WhereSyntax + (likeNegated(c) ? QStringLiteral(" NOT LIKE ") : QStringLiteral(" LIKE "))
                   + e.bindPattern(likePattern(c, db::scaledText(*d, s.DecimalChar, true)));
        return f.WhereSyntax + u' ' + QLatin1String(symbolOf(c)) + u' ' + e.bind(db::Value(*d));
    }

    // The typed value is cased here and the column by ApplyCaseFormat with the same SearchCase;
    // changing only one would lose matches. For scUpper, "silva" is bound as "SILVA" and by
    // default compared with UPPER(column).
    QString cased;
    switch (f.SearchCase) {
    case scMixed: cased = value; break;
    case scUpper: cased = value.toUpper(); break;
    case scLower: cased = value.toLower(); break;
    default: throw EEstSearchDialogException(QStringLiteral("Invalid case value for search field %1").arg(f.FieldName));
    }
    if (cased.isEmpty() && s.IgnoreEmptyValues) return std::nullopt;
    // Casing may lengthen a text ("ß" becomes "SS", "ﬃ" "FFI"): what is compared is checked.
    longoDemais(cased);
    // A character the database's texts cannot hold (an emoji) is the user's to take out, said
    // in Portuguese alone before the engine would refuse the value in its own words.
    if (!db::storableText(cased)) throw WhereValueError(t->ErrorValueCharacters, index);
    QString ws = ApplyCaseFormat(f.WhereSyntax, f.SearchCase, s);
    // COLLATE is put after the case function, so it governs its result. Memo fields get none.
    if (!s.TextCollation.isEmpty() && isCharacterType(f.FieldType)) ws += QStringLiteral(" COLLATE ") + s.TextCollation;
    if (isLikeComparison(c))
        return ws + (likeNegated(c) ? QStringLiteral(" NOT LIKE ") : QStringLiteral(" LIKE "))
               + e.bindPattern(likePattern(c, cased));
    return ws + u' ' + QLatin1String(symbolOf(c)) + u' ' + e.bindText(cased);
}

} // namespace

QString ApplyCaseFormat(const QString& Text, int SearchCase, const WhereSettings& Settings)
{
    // An empty setting falls back to the standard SQL function; a custom format takes the
    // expression in place of %s.
    switch (SearchCase) {
    case scMixed: return Text;
    case scUpper: {
        const QString fmt = Settings.CaseFormatUpper.isEmpty() ? QStringLiteral("UPPER(%s)") : Settings.CaseFormatUpper;
        return FormatIndexed(fmt, {Text});
    }
    case scLower: {
        const QString fmt = Settings.CaseFormatLower.isEmpty() ? QStringLiteral("LOWER(%s)") : Settings.CaseFormatLower;
        return FormatIndexed(fmt, {Text});
    }
    default: throw EEstSearchDialogException(QStringLiteral("Invalid case value"));
    }
}

WhereClause BuildWhere(const std::vector<WhereLine>& Lines, const WhereSettings& Settings, const QDateTime& Now)
{
    WhereClause out;
    Emitter e(out);
    // emitted counts the lines that gave text, not those read, since the first of them must have
    // no AND or OR in front. openGroups counts the brackets still to be closed.
    int emitted = 0;
    int openGroups = 0;
    for (size_t n = 0; n < Lines.size(); ++n) {
        const auto text = lineText(Lines[n], int(n), Settings, Now, e);
        if (!text) continue;
        ++emitted;
        if (emitted == 1) {
            out.Text += u'(' + *text + QStringLiteral(") ") + kCrLf;
            continue;
        }
        // The operator is the one chosen on the line before, even when that line was skipped.
        int op = n > 0 ? Lines[n - 1].Operator : soAnd;
        if (op < 0 || op >= SearchOperatorCount) op = soAnd;
        const QString word = (op == soAnd || op == soAndAll) ? QStringLiteral("AND") : QStringLiteral("OR");
        if (op == soAnd || op == soOr) {
            out.Text += word + QStringLiteral(" (") + *text + QStringLiteral(") ") + kCrLf;
        } else {
            // The "all" operators open a bracket that runs to the end. Lines A, B, C, D with soOr,
            // soAndAll and soOr between them give (A) OR (B) AND ((C) OR (D)).
            out.Text += word + QStringLiteral(" (") + kCrLf + u'(' + *text + QStringLiteral(") ") + kCrLf;
            ++openGroups;
        }
    }
    out.Text += QString(openGroups, u')');
    // Both parts get brackets, or an OR among the lines would let rows past AdditionalWhere, as
    // AND binds tighter. With neither part the text stays empty and ReplaceWhere uses
    // TrueExpression.
    if (!Settings.AdditionalWhere.isEmpty()) {
        out.Text = out.Text.isEmpty() ? Settings.AdditionalWhere
                                      : QStringLiteral("(%1) AND (%2)").arg(out.Text, Settings.AdditionalWhere);
    }
    return out;
}

QString ReplaceWhere(const QString& Statement, const QString& WhereText, const QString& TrueExpression)
{
    const QString marker = QStringLiteral("%WHERE%");
    // Only the first marker is replaced, in any letter case. A statement without one comes back
    // unchanged, so the condition is not applied.
    const qsizetype at = Statement.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0) return Statement;
    QString out = Statement;
    out.replace(at, marker.size(), WhereText.isEmpty() ? TrueExpression : WhereText);
    return out;
}

std::vector<TSearchComparison> ComparisonsForFieldType(TFieldType Type)
{
    // Text types get the String variants and the LIKE comparisons, without a "not equal"; numbers
    // and dates get the plain ones. An unlisted type gets an empty list.
    switch (Type) {
    case ftString:
    case ftMemo:
    case ftFmtMemo:
    case ftFixedChar:
    case ftWideString:
        return {scBeginsWith,         scNotBeginsWith, scContains,        scNotContains, scEndsWith,
                scNotEndsWith,        scLessString,    scLessEqualString, scEqualString, scGreaterString,
                scGreaterEqualString, scEmpty,         scNotEmpty};
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftAutoInc:
    case ftLargeint:
    case ftTimeStamp: return {scLess, scLessEqual, scEqual, scGreater, scGreaterEqual, scNotEqual, scEmpty, scNotEmpty};
    case ftBoolean: return {scEqual, scNotEqual, scEmpty, scNotEmpty};
    default: return {};
    }
}

TSearchComparison DefaultComparisonForFieldType(TFieldType Type)
{
    // Each default is in the list ComparisonsForFieldType gives for the type, except for types
    // with no list, which still get scEqual. Keep the two switches in step.
    switch (Type) {
    case ftString:
    case ftMemo:
    case ftFmtMemo:
    case ftFixedChar:
    case ftWideString: return scBeginsWith;
    default: return scEqual;
    }
}

} // namespace zorv::lookup
