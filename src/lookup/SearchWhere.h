#pragma once
// The WHERE clause of a search, built from criteria lines (field, comparison, typed value,
// operator). The structure of the clause is text the program writes: column expressions,
// comparison operators, AND/OR and parentheses. Every typed value reaches the database as a
// parameter (:P1, :P2... in the order they appear), never inside the statement.
//
//   (UPPER(NOME) LIKE CAST(:P1 AS VARCHAR(1002)) ESCAPE '\')   P1 = "%SILVA%"
//   (CODIGO = :P1)                                 P1 = 7
//   (DATA >= :P1 AND DATA < :P2)                   a whole day, for DATE and TIMESTAMP columns
//
// Text values are cast to a declared text type, so a value longer than a short column (or a
// LIKE pattern with its wildcards) is compared instead of failing; a value may hold 500
// characters (MaxValueLength), as typed and once cased ("ß" upper-cased is "SS"); a longer one
// is refused in Portuguese, before the database sees it. In a LIKE pattern the value matches itself: a typed '%', '_' or '\' is escaped. Text fields compared in upper (lower) case compare the column in the same case,
// so names stored in mixed case are found (UPPER(NOME) when no case format is set). With a
// text collation the column is compared in it: (UPPER(NOME) COLLATE WIN_PTBR LIKE ...).
#include "EstSearchDialogTypes.h"
#include "TEstSearchDialogField.h"

#include <QDateTime>
#include <QString>
#include <vector>

namespace zorv::lookup {

// The most characters a typed value may hold: what the value boxes accept.
inline constexpr int MaxValueLength = 500;

struct WhereSettings {
    QChar QuoteChar = u'\''; // quotes the constant of the empty-string tests
    bool QuotedDateTime = true; // kept for the hosts; values are bound, never quoted
    QChar DecimalChar = u'.'; // decimals of numbers in a LIKE pattern
    QString CompareFormatDate; // kept for the hosts; dates compare by the day
    QString CompareFormatTime;
    // With a time part (hh, nn, ss) date-time values compare to the moment; without one
    // (the default "DDMMYYYY") they compare by the day.
    QString CompareFormatDateTime;
    // Column expression formats for upper- and lower-case fields (one "%s"); empty means
    // UPPER(%s) and LOWER(%s). "%s" compares the column as stored.
    QString CaseFormatUpper;
    QString CaseFormatLower;
    bool IgnoreEmptyValues = true;
    // A collation the text columns are compared in ("WIN_PTBR": case and accents ignored, so
    // "sao paulo" finds "São Paulo"); empty compares them in their own collation.
    QString TextCollation;
    QString AdditionalWhere;
    QString TrueExpression = QStringLiteral("1=1");
};

struct WhereLine {
    const TEstSearchDialogField* Field = nullptr; // none selected
    int Comparison = -1; // TSearchComparison; -1 none selected
    QString Value; // the value box's text
    int Operator = -1; // TSearchOperator of this line's box; -1 none
};

struct WhereClause {
    QString Text; // may be empty
    zorv::db::Params Params; // P1, P2... with their values
};

// A value that cannot be read; Line (0-based) is the line whose value box takes the focus.
class WhereValueError : public EEstSearchDialogException {
public:
    WhereValueError(const QString& message, int line) : EEstSearchDialogException(message), Line(line) {}
    int Line;
};

// The WHERE text of the lines. Throws WhereValueError ("Data inválida", "Hora inválida",
// "data/hora inválida", "Número inválido", a value longer than MaxValueLength, a text with a
// character the database's texts cannot hold, db::storableText) and EEstSearchDialogException
// ("Invalid case value for search field %s").
WhereClause BuildWhere(const std::vector<WhereLine>& Lines, const WhereSettings& Settings,
                       const QDateTime& Now = QDateTime::currentDateTime());

// The column expression of a field compared in the given case (see CaseFormatUpper).
// Throws EEstSearchDialogException "Invalid case value".
QString ApplyCaseFormat(const QString& Text, int SearchCase, const WhereSettings& Settings);

// The statement with its first "%WHERE%" (any case) replaced by the WHERE text, or by
// TrueExpression when that is empty.
QString ReplaceWhere(const QString& Statement, const QString& WhereText, const QString& TrueExpression);

// The comparisons a field type offers in the comparison box, in enumeration order, and the
// type's own default comparison.
std::vector<TSearchComparison> ComparisonsForFieldType(TFieldType Type);
TSearchComparison DefaultComparisonForFieldType(TFieldType Type);

} // namespace zorv::lookup
