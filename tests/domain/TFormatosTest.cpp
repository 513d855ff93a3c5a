// Text, number, date and field formats (TFormatos, which windows reach through TUtilitarios), as
// tables of cases; the field formats against the field types a real query reports.
#include "domain/TFormatos.h"
#include "DbSupport.h"
#include <gtest/gtest.h>

using zorv::Money;
using zorv::db::Value;

namespace {

// Each test sets results of TFormatos functions against written-out expectations in local tables,
// and a loop with non-fatal checks goes through each table, so one wrong row does not hide the
// rows after it. Fractional amounts are parsed from text with a decimal comma, which keeps values
// such as 0,005 exact where a binary double would not. The first tests are plain calls that share
// no state. The last one needs the fixture's connection, because field formats depend on the type
// and name of each column of an open query.
Money m(const char* text)
{
    return Money::parse(QString::fromUtf8(text));
}

} // namespace

// Dates and amounts as every screen and printout shows them.
TEST(TUtilitariosFormatosTest, DatesAndAmountsOnScreen)
{
    // The result is stored already computed: all the calls of the table run while it is built,
    // before the first comparison.
    struct Case {
        QString got;
        const char* expected;
    };
    // A tie goes to the even cent: 0,015 lies half way between 0,01 and 0,02 and becomes 0,02.
    // -12,3456 is no tie and simply goes to the nearer -12,35. The minus sign stands after the
    // currency sign, and an invalid date gives empty text.
    const Case cases[] = {
        {TFormatos::TextoData(QDate(2024, 3, 5)), "05/03/2024"},
        {TFormatos::TextoData(QDate(1999, 12, 31)), "31/12/1999"},
        {TFormatos::TextoData(QDate()), ""},
        {TFormatos::TextoValor(m("1234567,5")), "1.234.567,50"},
        {TFormatos::TextoValor(m("0")), "0,00"},
        {TFormatos::TextoValor(m("-12,3456")), "-12,35"},
        {TFormatos::TextoValor(m("0,005")), "0,00"}, // half to even
        {TFormatos::TextoValor(m("0,015")), "0,02"},
        {TFormatos::TextoReais(m("1500")), "R$ 1.500,00"},
        {TFormatos::TextoReais(m("-0,5")), "R$ -0,50"},
    };
    // Qt compares a null QString and an empty one as equal, so the row that expects "" accepts
    // either.
    for (const Case& c : cases) EXPECT_EQ(c.got, QString::fromUtf8(c.expected));
}

TEST(TUtilitariosFormatosTest, ColumnsAndPadding)
{
    struct Case {
        QString got;
        const char* expected;
    };
    // Text too long for its column loses the end when aligned left (ABCDE) and the start when
    // aligned right (CDEFG), but zero filling cuts nothing: seven digits stay seven at width 6.
    // For a document the punctuation and blanks go first and the length left decides: 11 digits
    // make a CPF, 14 characters a CNPJ with its letters in capitals. Eleven characters with
    // letters, or 12 or 15 digits, give empty text, while 16 give "0". Replacement is
    // case-sensitive and does not overlap, so "aaaa" holds "aa" twice.
    const Case cases[] = {
        {TFormatos::AlinhaEsquerda(QStringLiteral("ABC"), 5), "ABC  "},
        {TFormatos::AlinhaEsquerda(QStringLiteral("ABCDEFG"), 5), "ABCDE"},
        {TFormatos::AlinhaEsquerda(QStringLiteral("ABC"), 0), ""},
        {TFormatos::AlinhaDireita(QStringLiteral("ABC"), 5), "  ABC"},
        {TFormatos::AlinhaDireita(QStringLiteral("ABCDEFG"), 5), "CDEFG"},
        {TFormatos::AlinhaDireita(QStringLiteral("R$ 1,00"), 7), "R$ 1,00"},
        {TFormatos::ZeroEsquerda(QStringLiteral("123"), 6), "000123"},
        {TFormatos::ZeroEsquerda(QStringLiteral("1234567"), 6), "1234567"},
        {TFormatos::ZeroEsquerda(QString(), 3), "000"},
        {TFormatos::Formata_CNPJ_CPF(QStringLiteral("123.456.789-09")), "123.456.789-09"},
        {TFormatos::Formata_CNPJ_CPF(QStringLiteral("12345678909")), "123.456.789-09"},
        {TFormatos::Formata_CNPJ_CPF(QStringLiteral("12 345 678 0001 95")), "12.345.678/0001-95"},
        {TFormatos::Formata_CNPJ_CPF(QStringLiteral("12abc34501de35")), "12.ABC.345/01DE-35"},
        {TFormatos::Formata_CNPJ_CPF(QStringLiteral("12ABC345012")), ""},
        {TFormatos::Formata_CNPJ_CPF(QStringLiteral("123456789012")), ""},
        {TFormatos::Formata_CNPJ_CPF(QStringLiteral("123456789012345")), ""},
        {TFormatos::Formata_CNPJ_CPF(QStringLiteral("1234567890123456")), "0"},
        {TFormatos::Formata_CNPJ_CPF(QString()), ""},
        {TFormatos::SubstituirCampoTexto(QStringLiteral("aaaa"), QStringLiteral("aa"), QStringLiteral("b")), "bb"},
        {TFormatos::SubstituirCampoTexto(QStringLiteral("Abc abc"), QStringLiteral("abc"), QStringLiteral("x")), "Abc x"},
        {TFormatos::SubstituirCampoTexto(QStringLiteral("abc"), QString(), QStringLiteral("x")), "abc"},
    };
    // Several rows expect the same empty text, so the values alone would not tell which one
    // failed; the index does.
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, QString::fromUtf8(cases[i].expected)) << "case " << i;

    // Empty text passes because it holds no character that is not a digit. A caller that needs a
    // value must test for emptiness separately.
    EXPECT_TRUE(TFormatos::EhNumero(QString()));
    EXPECT_TRUE(TFormatos::EhNumero(QStringLiteral("0123456789")));
    EXPECT_FALSE(TFormatos::EhNumero(QStringLiteral("12a")));
    EXPECT_FALSE(TFormatos::EhNumero(QStringLiteral("-1")));
    // QChar::isDigit accepts the decimal digits of any script, so a test built on it would fail
    // here.
    EXPECT_FALSE(TFormatos::EhNumero(QStringLiteral("١٢"))); // digits of another script
}

TEST(TUtilitariosFormatosTest, AmountsAndPercentages)
{
    // Both sides are compared as amounts and not as text, so "10,5" needs no trailing zeros.
    struct Case {
        const char* name;
        Money got;
        const char* expected;
    };
    // Points are dropped wherever they stand, and text that cannot be read gives zero instead of
    // an error. A discount or surcharge of zero gives 0, not the unchanged amount, so callers must
    // handle that case themselves: 200 less 10% is 180, but 200 less 0% is 0. A percentage above
    // 100 is held at 100, so 150% of 100 is 100.
    const Case cases[] = {
        {"typed amount", TFormatos::StringParaFloat(QStringLiteral("1.234,56")), "1234,56"},
        {"no thousands", TFormatos::StringParaFloat(QStringLiteral("10,5")), "10,5"},
        {"a point is thousands", TFormatos::StringParaFloat(QStringLiteral("12.5")), "125"},
        {"letters", TFormatos::StringParaFloat(QStringLiteral("abc")), "0"},
        {"two commas", TFormatos::StringParaFloat(QStringLiteral("1,2,3")), "0"},
        {"empty", TFormatos::StringParaFloat(QString()), "0"},
        {"discount", TFormatos::ValorComDesconto(Money(200), Money(10)), "180"},
        {"discount 0 gives 0", TFormatos::ValorComDesconto(Money(200), Money(0)), "0"},
        {"discount negative", TFormatos::ValorComDesconto(Money(200), m("-5")), "0"},
        // 33,33 x 92,5% = 30,83025: the half goes to the even neighbour.
        {"discount at four places", TFormatos::ValorComDesconto(m("33,33"), m("7,5")), "30,8302"},
        {"surcharge", TFormatos::ValorComAcrescimo(Money(200), Money(10)), "220"},
        {"surcharge 0 gives 0", TFormatos::ValorComAcrescimo(Money(200), Money(0)), "0"},
        {"percent over 100", TFormatos::GetValorPercentual(Money(100), Money(150)), "100"},
        {"percent rounded", TFormatos::GetValorPercentual(m("33,33"), Money(7)), "2,3331"},
        // 0,0125 x 50% = 0,00625: half-even at four places keeps the even 2.
        {"percent half-even", TFormatos::GetValorPercentual(m("0,0125"), Money(50)), "0,0062"},
        {"percent 100", TFormatos::GetValorPercentual(m("19,9"), Money(100)), "19,9"},
        {"percent of nothing", TFormatos::GetValorPercentual(Money(0), Money(10)), "0"},
        {"no percent", TFormatos::GetValorPercentual(Money(10), Money(0)), "0"},
    };
    // Four places are printed because a difference such as 30,8302 against 30,8303 would not show
    // at two.
    for (const Case& c : cases) EXPECT_EQ(c.got, m(c.expected)) << c.name << ": " << c.got.format(4).toStdString();
}

TEST(TUtilitariosFormatosTest, DatesAndEmptiness)
{
    // Day, month and year are three different numbers, so a mix-up between the accessors shows.
    const QDate d(2024, 2, 29);
    EXPECT_EQ(TFormatos::Dia(d), 29);
    EXPECT_EQ(TFormatos::Mes(d), 2);
    EXPECT_EQ(TFormatos::Ano(d), 2024);

    struct Case {
        const char* name;
        Value value;
        bool empty;
    };
    // Emptiness depends on the type. Zero numbers, text made of blanks only and the zero date are
    // empty, and a time on the zero date does not change that. False and midnight count as filled
    // although their underlying value is zero, a tab is not a blank, and a byte array counts as
    // filled even without bytes. Money is judged at its full four places, so 0,0001 is not empty.
    const Case cases[] = {
        {"null", Value(), true},
        {"integer 0", Value(0), true},
        {"money 0,0000", Value(Money()), true},
        {"double 0.0", Value(0.0), true},
        {"three blanks", Value(QStringLiteral("   ")), true},
        {"empty text", Value(QString()), true},
        {"zero date", Value(QDate(1899, 12, 30)), true},
        {"zero date with a time", Value(QDateTime(QDate(1899, 12, 30), QTime(12, 0))), true},
        {"false", Value(false), false},
        {"true", Value(true), false},
        {"2000-01-01", Value(QDate(2000, 1, 1)), false},
        {"integer 1", Value(1), false},
        {"money 0,0001", Value(Money::fromScaled(1)), false},
        {"text", Value(QStringLiteral(" x ")), false},
        {"tab", Value(QStringLiteral("\t")), false},
        {"bytes", Value(QByteArray()), false},
        {"midnight", Value(QTime(0, 0)), false},
    };
    for (const Case& c : cases) EXPECT_EQ(TFormatos::Empty(c.value), c.empty) << c.name;

    // The same rule is checked for values that arrive as QVariant, where Money is a custom type
    // and has to be wrapped with fromValue.
    struct VariantCase {
        const char* name;
        QVariant value;
        bool empty;
    };
    const VariantCase variants[] = {
        {"invalid", QVariant(), true},
        {"int 0", QVariant(0), true},
        {"double 0.0", QVariant(0.0), true},
        {"blanks", QVariant(QStringLiteral("  ")), true},
        {"zero date", QVariant(QDate(1899, 12, 30)), true},
        {"money 0", QVariant::fromValue(Money()), true},
        {"false", QVariant(false), false},
        {"2000-01-01", QVariant(QDate(2000, 1, 1)), false},
        {"long long 7", QVariant(qlonglong(7)), false},
        {"money 1", QVariant::fromValue(Money(1)), false},
    };
    for (const VariantCase& c : variants) EXPECT_EQ(TFormatos::Empty(c.value), c.empty) << c.name;
}

// The fixture supplies the connection `conn`; the other tests in these tables run without a
// database.
class FormataCampoTest : public zorv::test::DatabaseTest {};

TEST_F(FormataCampoTest, FormatsByTypeAndName)
{
    zorv::db::Dataset ds(&conn);
    // RDB$DATABASE is Firebird's one-row system table, so the query needs no table of the
    // application. The casts choose the field types and the aliases the field names, the two
    // things the formats depend on; the text columns are empty because their content plays no
    // part.
    ds.setSql(QStringLiteral(
        "SELECT CAST(1 AS SMALLINT) AS S, CAST(1 AS INTEGER) AS I, CAST(1 AS BIGINT) AS B, "
        "CAST(1 AS NUMERIC(18,4)) AS VALOR, CAST(1 AS DOUBLE PRECISION) AS D, CURRENT_DATE AS DATA, "
        "CURRENT_TIME AS HORA, CURRENT_TIMESTAMP AS DATA_HORA, "
        "CAST('' AS VARCHAR(18)) AS CPF_CNPJ, CAST('' AS VARCHAR(14)) AS CPF, CAST('' AS VARCHAR(18)) AS CNPJ, "
        "CAST('' AS VARCHAR(9)) AS END_CEP, CAST('' AS VARCHAR(20)) AS TELEFONE, CAST('' AS VARCHAR(20)) AS CELULAR, "
        "CAST('' AS VARCHAR(20)) AS NOME, CAST(TRUE AS BOOLEAN) AS ATIVO FROM RDB$DATABASE"));

    TFormatos::FormataCampo(&ds); // closed: nothing
    // Before opening there is no format for S, though the same field gets one further down.
    EXPECT_EQ(TFormatos::FormatoCampo(ds, QStringLiteral("S")), TFormatoCampo());
    // There is nothing to assert: the call only has to return with a null dataset.
    TFormatos::FormataCampo(nullptr);

    // The query must be open before the formats are applied, because the call on the closed
    // dataset left none.
    ds.open();
    TFormatos::FormataCampo(&ds);
    struct Case {
        const char* field;
        TFormatoCampo expected;
    };
    // Numbers and dates are formatted by type: D has a neutral name and still gets two decimals,
    // while BIGINT gets no format although SMALLINT and INTEGER do. Text is formatted by name, so
    // NOME stays plain among columns of the same type. The masks have the three-part form known
    // from Delphi, where the middle part tells whether the literals are stored with the text: 0
    // for the documents, CEP and telephones, 1 for the date.
    const Case cases[] = {
        {"S", {"#,##0", "0", {}}},
        {"I", {"#,##0", "0", {}}},
        {"B", {}},
        {"VALOR", {"#,##0.00", "0.00", {}}},
        {"D", {"#,##0.00", "0.00", {}}},
        {"DATA", {"dd/mm/yyyy", {}, "!99/99/0000;1;_"}},
        {"HORA", {"hh:nn:ss", {}, {}}},
        {"DATA_HORA", {"dd/mm/yyyy hh:nn:ss", {}, {}}},
        // A column of either document keeps its stored punctuation: no mask of one kind.
        {"CPF_CNPJ", {}},
        {"CPF", {{}, {}, "000\\.000\\.000\\-00;0;_"}},
        {"CNPJ", {{}, {}, ">AA\\.AAA\\.AAA\\/AAAA\\-00;0;_"}},
        {"END_CEP", {{}, {}, "00000\\-000;0;_"}},
        {"TELEFONE", {{}, {}, "\\(00\\)00000\\-0000;0;_"}},
        {"CELULAR", {{}, {}, "\\(00\\)00000\\-0000;0;_"}},
        {"NOME", {}},
        {"ATIVO", {}},
    };
    for (const Case& c : cases) {
        const TFormatoCampo got = TFormatos::FormatoCampo(ds, QString::fromLatin1(c.field));
        EXPECT_EQ(got, c.expected) << c.field << ": " << got.DisplayFormat.toStdString() << " | " << got.EditFormat.toStdString()
                                   << " | " << got.EditMask.toStdString();
    }
}
