// The WHERE clause of the search: its structure, the values it binds, and the same clauses run
// against a real database (typed text never changes the statement; dates on DATE and TIMESTAMP
// columns; names stored in mixed case).
#include "lookup/SearchWhere.h"
#include "DbSupport.h"
#include "lookup/EstSearchDialogUtils.h"
#include "lookup/TEstSearchDialogField.h"
#include "platform/db/Query.h"
#include <gtest/gtest.h>

using namespace zorv;
using namespace zorv::lookup;

namespace {

// A text value as the clause binds it.
#define TXT(p) "CAST(:" p " AS VARCHAR(500))"
// A LIKE pattern as the clause binds it: sized for the value escaped, with its escape.
#define PAT(p) "CAST(:" p " AS VARCHAR(1002)) ESCAPE '\\'"

// The formulas and day ranges below are worked out from this fixed moment, not from the clock, so
// the expected dates hold on any day. The last day of a month makes a step back to February run
// past its end, and a time other than midnight shows where the time is cut off.
const QDateTime kNow(QDate(2027, 3, 31), QTime(10, 20, 30)); // a Wednesday

// One name serves as field key, SQL expression and label, so the expected clauses can be read
// straight from it. The defaults upper-case both sides of a text comparison and test emptiness
// with IS NULL.
TEstSearchDialogField field(const QString& name, TFieldType type, TSearchCase sc = scUpper, TSearchEmptyOperation empty = eoNull)
{
    TEstSearchDialogField f;
    f.FieldName = name;
    f.WhereSyntax = name;
    f.DisplayLabel = name;
    f.FieldType = type;
    f.SearchCase = sc;
    f.EmptyOperation = empty;
    return f;
}

// A WhereLine holds a pointer to its field, so these live at namespace scope and outlast the case
// tables that point at them.
const TEstSearchDialogField NOME = field("NOME", ftString);
// Same column as NOME without the upper-casing: "Ana" gives NOME = ... bound to "Ana", where NOME
// would give UPPER(NOME) bound to "ANA".
const TEstSearchDialogField NOME_MIXED = field("NOME", ftString, scMixed);
const TEstSearchDialogField NOME_EMPTYSTR = field("NOME", ftString, scUpper, eoEmptyString);
const TEstSearchDialogField CODIGO = field("CODIGO", ftInteger);
// Needed beside CODIGO because 3000000000 does not fit 32 bits: this field binds it, while the
// ftInteger one refuses it as an invalid number.
const TEstSearchDialogField GRANDE = field("GRANDE", ftLargeint);
const TEstSearchDialogField VALOR = field("VALOR", ftFloat);
const TEstSearchDialogField DATA = field("DATA", ftDate);
const TEstSearchDialogField MOMENTO = field("MOMENTO", ftDateTime);
const TEstSearchDialogField CARIMBO = field("CARIMBO", ftTimeStamp);
const TEstSearchDialogField ATIVO = field("ATIVO", ftBoolean);

// The settings come last with a default, so a case that leaves them out runs with the defaults.
struct Case {
    const char* name;
    std::vector<WhereLine> lines;
    QString expected;
    db::Params params;
    WhereSettings settings = {};
};

// Flattens the parameters to "name=value, ..." in their own order, so one text comparison covers
// names, values and order, and a failure prints both lists readably.
QString dump(const db::Params& p)
{
    QStringList out;
    for (const auto& [n, v] : p) out << n + u'=' + v.debugText();
    return out.join(u", ");
}

// Each case goes through BuildWhere and has both its text and its parameters compared. Every
// criterion ends in a space and CRLF, and the operator stored in a line joins it to the line after
// it: soAnd on the first line puts AND in front of the second.
TEST(SearchWhere, ClauseStructureAndBoundValues)
{
    // With criteria present, both parts get parentheses, so an OR among the criteria cannot escape
    // the additional condition. With none, the condition stands alone without them.
    WhereSettings additional;
    additional.AdditionalWhere = QStringLiteral("ATIVO = 'SIM'");
    // This format takes UPPER off the column but not off the value: "silva" is still bound as
    // %SILVA%, so it matches names stored in capitals.
    WhereSettings asStored;
    asStored.CaseFormatUpper = QStringLiteral("%s");
    // A time part in this format switches date-time fields from whole days to the exact moment:
    // "now" with < binds 10:20:30 itself, not the start of a day.
    WhereSettings byMoment;
    byMoment.CompareFormatDateTime = QStringLiteral("DD.MM.YYYY HH:NN:SS");

    // Day comparisons become half-open ranges, so any time within the day is covered: DAY-1 is
    // from 30 March up to but excluding 31 March, <= 31/12/2024 becomes < 1 January 2025, and >
    // MONTH (1 March) becomes >= 2 March. "12,5" is bound as 125 with one decimal place, not as a
    // binary fraction. "or all" opens a group that takes in what follows: A AND B OR (C).
    const std::vector<Case> cases = {
        {"contains, upper case", {{&NOME, scContains, "silva"}}, "(UPPER(NOME) LIKE " PAT("P1") ") \r\n", {{"P1", "%SILVA%"}}},
        {"quote inside a value",
         {{&NOME, scBeginsWith, "d'avila"}},
         "(UPPER(NOME) LIKE " PAT("P1") ") \r\n",
         {{"P1", "D'AVILA%"}}},
        {"ends with, not contains",
         {{&NOME, scEndsWith, "x", soAnd}, {&NOME, scNotContains, "y"}},
         "(UPPER(NOME) LIKE " PAT("P1") ") \r\nAND (UPPER(NOME) NOT LIKE " PAT("P2") ") \r\n",
         {{"P1", "%X"}, {"P2", "%Y%"}}},
        {"mixed case compares as typed", {{&NOME_MIXED, scEqualString, "Ana"}}, "(NOME = " TXT("P1") ") \r\n", {{"P1", "Ana"}}},
        {"column as stored when the format says so",
         {{&NOME, scContains, "silva"}},
         "(NOME LIKE " PAT("P1") ") \r\n",
         {{"P1", "%SILVA%"}},
         asStored},
        {"typed wildcards and the escape match themselves",
         {{&NOME, scContains, "50%_a\\b"}},
         "(UPPER(NOME) LIKE " PAT("P1") ") \r\n",
         {{"P1", "%50\\%\\_A\\\\B%"}}},
        {"integer written back plainly", {{&CODIGO, scEqual, "007"}}, "(CODIGO = :P1) \r\n", {{"P1", 7}}},
        {"integer begins with", {{&CODIGO, scBeginsWith, "+07"}}, "(CODIGO LIKE " PAT("P1") ") \r\n", {{"P1", "7%"}}},
        {"large integer", {{&GRANDE, scGreater, "3000000000"}}, "(GRANDE > :P1) \r\n", {{"P1", 3000000000LL}}},
        {"decimal comma", {{&VALOR, scGreater, "12,5"}}, "(VALOR > :P1) \r\n", {{"P1", db::Value::scaled(125, 1)}}},
        {"date formula, a whole day",
         {{&DATA, scEqual, "DAY-1"}},
         "(DATA >= :P1 AND DATA < :P2) \r\n",
         {{"P1", QDate(2027, 3, 30)}, {"P2", QDate(2027, 3, 31)}}},
        {"date <= includes the day", {{&DATA, scLessEqual, "31/12/2024"}}, "(DATA < :P1) \r\n", {{"P1", QDate(2025, 1, 1)}}},
        {"date-time <> by the day",
         {{&MOMENTO, scNotEqual, "01/02/2027"}},
         "(MOMENTO < :P1 OR MOMENTO >= :P2) \r\n",
         {{"P1", QDate(2027, 2, 1)}, {"P2", QDate(2027, 2, 2)}}},
        {"timestamp field is a date field",
         {{&CARIMBO, scGreater, "MONTH"}},
         "(CARIMBO >= :P1) \r\n",
         {{"P1", QDate(2027, 3, 2)}}},
        {"date-time to the moment when the format has a time",
         {{&MOMENTO, scLess, "now"}},
         "(MOMENTO < :P1) \r\n",
         {{"P1", kNow}},
         byMoment},
        {"empty test ignores the value", {{&NOME, scEmpty, "whatever"}}, "(NOME IS NULL) \r\n", {}},
        {"empty string test", {{&NOME_EMPTYSTR, scNotEmpty, ""}}, "(NOME <> '') \r\n", {}},
        {"empty value is skipped", {{&NOME, scContains, ""}}, "", {}},
        {"line without field or comparison is skipped", {{nullptr, scEqual, "1"}, {&NOME, -1, "x"}}, "", {}},
        {"and, then or all as a group",
         {{&NOME, scContains, "a", soAnd}, {&NOME, scContains, "b", soOrAll}, {&NOME, scContains, "c"}},
         "(UPPER(NOME) LIKE " PAT("P1") ") \r\nAND (UPPER(NOME) LIKE " PAT("P2") ") \r\nOR (\r\n(UPPER(NOME) LIKE " PAT(
             "P3") ") \r\n)",
         {{"P1", "%A%"}, {"P2", "%B%"}, {"P3", "%C%"}}},
        {"additional where", {{&CODIGO, scEqual, "1"}}, "((CODIGO = :P1) \r\n) AND (ATIVO = 'SIM')", {{"P1", 1}}, additional},
        {"additional where alone", {{&CODIGO, scEqual, ""}}, "ATIVO = 'SIM'", {}, additional},
        {"boolean value is bound, not written",
         {{&ATIVO, scEqual, "0) OR (1=1"}},
         "(UPPER(ATIVO) = " TXT("P1") ") \r\n",
         {{"P1", "0) OR (1=1"}}},
        {"text value is bound, not written",
         {{&NOME, scEqualString, "1 OR 1=1"}},
         "(UPPER(NOME) = " TXT("P1") ") \r\n",
         {{"P1", "1 OR 1=1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The moment is passed in, which is what lets the formula cases expect fixed dates.
        const WhereClause w = BuildWhere(c.lines, c.settings, kNow);
        EXPECT_EQ(w.Text.toStdString(), c.expected.toStdString());
        EXPECT_EQ(dump(w.Params).toStdString(), dump(c.params).toStdString());
    }
}

// A value that cannot be read must stop the search with an error, not be dropped, since a dropped
// criterion would widen the result.
TEST(SearchWhere, ValuesThatCannotBeReadNameTheirLine)
{
    // One character more than a criterion holds (what a paste into an unbounded box gave).
    static const std::string longo(501, 'A');
    // 500 is the size of the VARCHAR a text value is cast to. A pattern gets 1002: each of 500
    // characters may need an escape, plus a % at each end. The length message also wins over
    // "Número inválido" when the long text is typed into an integer field.
    const char* const longoDemais = "O valor pesquisado tem 501 caracteres; o máximo é 500. Digite um trecho menor.";
    // The limit applies to the text after upper-casing: 500 characters pass as typed, but "ß"
    // becomes "SS" and the count is 1000. The strings are named and static because the table keeps
    // the pointers from c_str().
    static const std::string doisCada = QString(500, QChar(0x00DF)).toStdString();
    static const std::string tresCada = QString(500, QChar(0xFB03)).toStdString();
    const struct {
        const TEstSearchDialogField* field;
        int comparison;
        const char* value;
        const char* message;
    } cases[] = {
        {&CODIGO, scEqual, "7a", "Número inválido"},
        {&CODIGO, scEqual, "1 OR 1=1", "Número inválido"},
        {&CODIGO, scEqual, "0) OR (1=1", "Número inválido"},
        {&CODIGO, scEqual, "3000000000", "Número inválido"},
        {&VALOR, scLess, "12.5", "Número inválido"},
        {&DATA, scEqual, "DAYX", "Data inválida"},
        {&MOMENTO, scEqual, "31/12/2024 10:00", "data/hora inválida"},
        {&CARIMBO, scEqual, "1 OR 1=1", "data/hora inválida"},
        {&NOME, scEqualString, longo.c_str(), longoDemais},
        {&NOME, scContains, longo.c_str(), longoDemais},
        {&CODIGO, scEqual, longo.c_str(), longoDemais},
        // 500 characters that upper-case to two ("ß": "SS") or three ("ﬃ": "FFI")
        {&NOME, scEqualString, doisCada.c_str(),
         "O valor pesquisado tem 1000 caracteres; o máximo é 500. Digite um trecho menor."},
        {&NOME, scContains, tresCada.c_str(), "O valor pesquisado tem 1500 caracteres; o máximo é 500. Digite um trecho menor."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // A valid criterion goes first so that the bad one has index 1; an error that merely
        // reported the first line would fail the check. Line counts from zero.
        std::vector<WhereLine> lines = {{&NOME, scContains, "ok", soAnd}, {c.field, c.comparison, c.value}};
        try {
            BuildWhere(lines, {}, kNow);
            ADD_FAILURE() << "no error";
        } catch (const WhereValueError& e) {
            EXPECT_EQ(e.message().toStdString(), std::string(c.message));
            EXPECT_EQ(e.Line, 1);
        }
    }
}

// The marker is found whatever its case, and a later one, here inside an SQL comment, stays as it
// is.
TEST(SearchWhere, ReplaceWhereFillsTheFirstMarkerOnly)
{
    const QString sql = QStringLiteral("SELECT * FROM CAD_CLIENTES\r\nWHERE\r\n%where%\r\n/* %WHERE% */");
    EXPECT_EQ(ReplaceWhere(sql, QStringLiteral("(A) \r\n"), QStringLiteral("1=1")),
              QStringLiteral("SELECT * FROM CAD_CLIENTES\r\nWHERE\r\n(A) \r\n\r\n/* %WHERE% */"));
    // An empty clause is replaced by the true expression; otherwise the statement would end in a
    // dangling AND.
    EXPECT_EQ(ReplaceWhere(QStringLiteral("X AND %WHERE%"), {}, QStringLiteral("1=1")), QStringLiteral("X AND 1=1"));
}

TEST(SearchWhere, ComparisonsOfferedByFieldType)
{
    // Joins the names in the order they are offered, so a change of order fails as well as a
    // missing entry.
    const auto names = [](TFieldType t) {
        QStringList out;
        for (auto c : ComparisonsForFieldType(t)) out << ComparisonName(c);
        return out.join(u'|');
    };
    EXPECT_EQ(names(ftBoolean), QStringLiteral("=|<>|está vazio|não está vazio"));
    EXPECT_EQ(names(ftString), QStringLiteral("inície com|não inicia com|contenha|não deve conter|termina com|"
                                              "não termina com|<|<=|=|>|>=|está vazio|não está vazio"));
    // The text comparisons are not offered for integers, although BuildWhere accepts scBeginsWith
    // on such a field, as the clause cases show.
    EXPECT_EQ(names(ftInteger), QStringLiteral("<|<=|=|>|>=|<>|está vazio|não está vazio"));
    // Field types without comparisons give an empty list, while an unknown comparison number
    // further down throws.
    EXPECT_TRUE(ComparisonsForFieldType(ftWideMemo).empty());
    EXPECT_TRUE(ComparisonsForFieldType(ftFMTBcd).empty());
    EXPECT_EQ(OperatorName(soOrAll), QStringLiteral("or all"));
    EXPECT_THROW(ComparisonName(20), zorv::Exception);
}

// A plain unit goes to the start of the current unit and then steps: QUARTER-1 starts from 1
// January 2027 and gives 1 October 2026. With an R in front it steps from the current point:
// RSECOND+30 turns 10:20:30 into 10:21:00, and RMONTH-1 lands on 28 February because there is no
// 31st. Case and spaces do not matter.
TEST(SearchWhere, DateFormulas)
{
    const struct {
        const char* typed;
        QDateTime expected;
    } cases[] = {
        {"day - 7", QDateTime(QDate(2027, 3, 24), QTime(0, 0))},
        {"Day-7", QDateTime(QDate(2027, 3, 24), QTime(0, 0))},
        {"MONTH", QDateTime(QDate(2027, 3, 1), QTime(0, 0))},
        {"RMONTH-1", QDateTime(QDate(2027, 2, 28), QTime(0, 0))},
        {"QUARTER+1", QDateTime(QDate(2027, 4, 1), QTime(0, 0))},
        {"QUARTER-1", QDateTime(QDate(2026, 10, 1), QTime(0, 0))},
        {"WEEK", QDateTime(QDate(2027, 3, 29), QTime(0, 0))},
        {"HALFYEAR", QDateTime(QDate(2027, 1, 1), QTime(0, 0))},
        {"HALFYEAR+1", QDateTime(QDate(2027, 7, 1), QTime(0, 0))},
        {"YEAR-1", QDateTime(QDate(2026, 1, 1), QTime(0, 0))},
        {"HOUR", QDateTime(QDate(2027, 3, 31), QTime(10, 0))},
        {"RSECOND+30", QDateTime(QDate(2027, 3, 31), QTime(10, 21, 0))},
        {"now", kNow},
        {"31/12/2024", QDateTime(QDate(2024, 12, 31), QTime(0, 0))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(DateTimeFormulaToDateTime(QString::fromUtf8(c.typed), kNow), c.expected);
    }
    // Sunday: the week began on the Monday six days before.
    EXPECT_EQ(DateTimeFormulaToDateTime("WEEK", QDateTime(QDate(2027, 4, 4), QTime(9, 0))).date(), QDate(2027, 3, 29));
    // Unknown words, a month 13, a date with a time after it and a sign without a number all give
    // the same message. BuildWhere reports its own texts for such values, with the line.
    for (const char* bad : {"DAYX", "31/12/2024 10:00", "31/13/2024", "ontem", "DAY+-"}) {
        SCOPED_TRACE(bad);
        try {
            DateTimeFormulaToDateTime(bad, kNow);
            ADD_FAILURE() << "no error";
        } catch (const EEstSearchDialogException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Forma de data/hora é inválida"));
        }
    }
}

// A key that differs just in case counts as the same field, so adding it again throws instead of
// replacing the first entry.
TEST(SearchWhere, FieldListKeysIgnoreCase)
{
    TEstSearchDialogFieldList list;
    list.Add("NOME", "NOME", "Nome");
    EXPECT_EQ(list.IndexOf("nome"), 0);
    try {
        list.Add("nome", "NOME", "Nome");
        ADD_FAILURE();
    } catch (const zorv::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Duplicate searchdialog field"));
    }
    try {
        list.Delete("X");
        ADD_FAILURE();
    } catch (const zorv::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Item with fieldname X not found"));
    }
    // The number before the colon picks the argument by position, and the arguments are passed as
    // text even for a "d" marker.
    EXPECT_EQ(FormatIndexed(QStringLiteral("O número de registros %0:d excedeu o limite maximo de %1:d."), {"101", "100"}),
              QStringLiteral("O número de registros 101 excedeu o limite maximo de 100."));
}

// ---- the same clauses against a database ----------------------------------------------------

class SearchWhereDb : public test::DatabaseTest {
protected:
    // The base set-up runs first because the inserts need its connection.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // The names mix capitals, lower case, an apostrophe and accents. Clients 3 and 4 sit on
        // either side of a year's end, and client 5 has a NULL date, which no date comparison
        // matches, not even <>.
        const char* rows[][3] = {
            {"1", "Silva Souza", "2027-03-30"},
            {"2", "MARIA DA SILVA", "2027-03-31"},
            {"3", "D'AVILA COMERCIO", "2024-12-31"},
            {"4", "João Ávila", "2025-01-01"},
            {"5", "Pedro", nullptr},
        };
        for (const auto& r : rows)
            conn.execute(QStringLiteral("INSERT INTO CAD_CLIENTES (CODIGO, NOME, DATACADASTRO) VALUES (:C, :N, :D)"),
                         {{"C", QString::fromUtf8(r[0]).toInt()},
                          {"N", QString::fromUtf8(r[1])},
                          {"D", r[2] ? db::Value(QDate::fromString(r[2], Qt::ISODate)) : db::Value()}});
        // Logins 1 and 2 are the first and last second of 30 March and login 3 is the midnight
        // that ends it, so a range wrong at either edge changes the result.
        const char* logins[][2] = {{"1", "2027-03-30T00:00:00"},
                                   {"2", "2027-03-30T23:59:59"},
                                   {"3", "2027-03-31T00:00:00"},
                                   {"4", "2027-03-29T12:00:00"}};
        for (const auto& r : logins)
            conn.execute(QStringLiteral("INSERT INTO LOG_ACESSOS (ID_LOG, DATA_HORA_LOGIN) VALUES (:I, :D)"),
                         {{"I", QString::fromUtf8(r[0]).toInt()}, {"D", QDateTime::fromString(r[1], Qt::ISODate)}});
    }

    // Returns the first column of each row found. The clause goes into the statement before
    // binding, since it brings the parameter markers with it. Results are compared as ordered
    // lists, so the statement needs its own ORDER BY.
    QList<int> run(const QString& statement, const std::vector<WhereLine>& lines, const WhereSettings& s = {})
    {
        const WhereClause w = BuildWhere(lines, s, kNow);
        db::Query q(conn, ReplaceWhere(statement, w.Text, s.TrueExpression));
        q.bind(w.Params).open();
        QList<int> keys;
        while (q.next()) keys << q.value(0).toInt();
        return keys;
    }
    QList<int> clientes(const std::vector<WhereLine>& lines)
    {
        return run(QStringLiteral("SELECT CODIGO FROM CAD_CLIENTES WHERE %WHERE% ORDER BY CODIGO"), lines);
    }
};

// Pasted into the SQL, a text such as 1 OR 1=1 could match every client. Bound as a value it is
// merely a name nobody has, hence the empty results.
TEST_F(SearchWhereDb, TypedTextNeverChangesTheStatement)
{
    const TEstSearchDialogField ativo = field("ATIVO", ftBoolean);
    for (const char* typed : {"1 OR 1=1", "0) OR (1=1", "x' OR '1'='1", "'; DELETE FROM CAD_CLIENTES; --"}) {
        SCOPED_TRACE(typed);
        EXPECT_TRUE(clientes({{&NOME, scEqualString, typed}}).isEmpty());
        EXPECT_TRUE(clientes({{&NOME, scContains, typed}}).isEmpty());
        EXPECT_TRUE(clientes({{&ativo, scEqual, typed}}).isEmpty());
    }
    // All five rows must still be there after the typed DELETE, and the apostrophe in the next
    // search still finds its client.
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM CAD_CLIENTES").toInt(), 5);
    EXPECT_EQ(clientes({{&NOME, scBeginsWith, "d'avila"}}), QList<int>{3});
}

TEST_F(SearchWhereDb, UpperCaseSearchFindsNamesStoredInMixedCase)
{
    EXPECT_EQ(clientes({{&NOME, scContains, "silva"}}), (QList<int>{1, 2}));
    // Accented letters are upper-cased in the column too, so "João Ávila" is found, while
    // "D'AVILA" is not: the accent still counts.
    EXPECT_EQ(clientes({{&NOME, scContains, "ÁVILA"}}), QList<int>{4});
    EXPECT_EQ(clientes({{&NOME, scBeginsWith, "joão"}}), QList<int>{4});
    // A field compared as typed still finds only the stored spelling.
    EXPECT_EQ(clientes({{&NOME_MIXED, scContains, "Silva"}}), QList<int>{1});
}

TEST_F(SearchWhereDb, DatesOnDateAndTimestampColumns)
{
    const TEstSearchDialogField cadastro = field("DATACADASTRO", ftDate);
    EXPECT_EQ(clientes({{&cadastro, scEqual, "30/03/2027"}}), QList<int>{1});
    EXPECT_EQ(clientes({{&cadastro, scEqual, "DAY-1"}}), QList<int>{1});
    // The bound is < 1 January 2025, so client 4, registered on that very day, stays out here and
    // comes in with the > below.
    EXPECT_EQ(clientes({{&cadastro, scLessEqual, "31/12/2024"}}), QList<int>{3});
    EXPECT_EQ(clientes({{&cadastro, scGreater, "31/12/2024"}}), (QList<int>{1, 2, 4}));
    EXPECT_EQ(clientes({{&cadastro, scNotEqual, "31/03/2027"}}), (QList<int>{1, 3, 4}));

    const QString logins = QStringLiteral("SELECT ID_LOG FROM LOG_ACESSOS WHERE %WHERE% ORDER BY ID_LOG");
    // The three types must give the same rows on this column. Even as ftDate, equality has to be a
    // range, or login 2 at 23:59:59 would be lost.
    for (TFieldType type : {ftDateTime, ftTimeStamp, ftDate}) {
        SCOPED_TRACE(int(type));
        const TEstSearchDialogField login = field("DATA_HORA_LOGIN", type);
        EXPECT_EQ(run(logins, {{&login, scEqual, "30/03/2027"}}), (QList<int>{1, 2}));
        EXPECT_EQ(run(logins, {{&login, scEqual, "DAY-1"}}), (QList<int>{1, 2}));
        EXPECT_EQ(run(logins, {{&login, scLessEqual, "30/03/2027"}}), (QList<int>{1, 2, 4}));
        EXPECT_EQ(run(logins, {{&login, scGreaterEqual, "31/03/2027"}}), QList<int>{3});
        EXPECT_EQ(run(logins, {{&login, scNotEqual, "30/03/2027"}}), (QList<int>{3, 4}));
    }
}

} // namespace
