#pragma once
// Shared routines of the search family: the names shown for comparisons and operators, the
// relative date formulas a user may type instead of a date, and the texts with numbered
// arguments ("%0:d") the texts object holds.
#include "EstSearchDialogTypes.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The text a comparison box shows ("<", "=", "contenha"...). Throws "Unknown SearchComparison".
QString ComparisonName(int Comparison);
// "and", "or", "and all", "or all". Throws "Unknown SearchOperator".
QString OperatorName(int Operator);

// A typed date value: a formula relative to now (DAY-1, RMONTH+2, WEEK, NOW...) or a date
// "dd/mm/yyyy" (no time part). Throws EEstSearchDialogException "Forma de data/hora é inválida".
QDateTime DateTimeFormulaToDateTime(const QString& Text);
QDateTime DateTimeFormulaToDateTime(const QString& Text, const QDateTime& Now);

// A date typed the Brazilian way: "31/12/2024", "31/12/24" or "31/12" (this year). Blanks
// around it are ignored; anything else (a time part included) gives an invalid date.
QDate ParseBrazilianDate(const QString& Text, const QDate& Today = QDate::currentDate());

// Fills texts written with numbered or plain arguments: "%0:d", "%1:s", "%s", "%d", "%.2d", "%%".
QString FormatIndexed(const QString& Format, const QStringList& Args);

// The executable's file name without folder and extension.
QString ExecutableBaseName();
