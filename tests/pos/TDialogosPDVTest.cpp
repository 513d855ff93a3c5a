// The rules behind the sale window's dialogs, on a fresh database: the customer's document
// (CPF, numeric and alphanumeric CNPJ), the item discount shown on the base the posting stores
// it on, the seller list, the price lookup, the detailed product search and the weight typed
// by hand.
#include "ModuloPDVTeste.h"
#include <gtest/gtest.h>

#include "platform/db/Dataset.h"
#include "platform/db/Query.h"
#include "pos/TDescontoItemPDV.h"
#include "pos/TDocumentoCliente.h"
#include "pos/TPesquisasPDV.h"
#include "pos/TVendaPDV.h"

using namespace zorv::test;
using zorv::Money;

namespace {

// Amounts in the tables are written as text with a comma for the decimal mark ("0,33"), so an
// expected value is parsed as Money and not typed as a C++ floating literal.
Money m(const char* s)
{
    return Money::parse(QString::fromUtf8(s));
}

TEST(DocumentoClienteTest, CpfAndCnpjNumericOrAlphanumeric)
{
    // An accepted text carries no message and no title; a refused one gives back an empty
    // document. `documento` is the cleaned form, so it can differ from what was typed.
    struct Caso {
        const char* texto;
        bool aceito;
        const char* documento;
        const char* mensagem;
        const char* titulo;
    };
    // The rows show that length picks the message: 11 characters are judged as a CPF even with a
    // letter among them ("1234567890A"), 14 as a CNPJ, and 12 or 3 are neither. The check digits
    // decide the rest. For 529982247 the weighted sum is 295, and 2950 mod 11 = 2; with that digit
    // added the sum is 347, and 3470 mod 11 = 5. So ...25 passes and ...26 fails. A mask is
    // dropped and lower case becomes upper case in the returned document.
    const Caso casos[] = {
        {"", true, "", "", ""},
        {"00000000000", true, "", "", ""}, // zeros: no document
        {"00000000000000", true, "", "", ""},
        {"52998224725", true, "52998224725", "", ""},
        {"529.982.247-25", true, "52998224725", "", ""},
        {"52998224726", false, "", "CPF inválido.", "Informar CPF."},
        {"11111111111", false, "", "CPF inválido.", "Informar CPF."}, // one repeated digit
        {"1234567890A", false, "", "CPF inválido.", "Informar CPF."},
        {"11222333000181", true, "11222333000181", "", ""},
        {"11222333000182", false, "", "CNPJ inválido.", "Informar CNPJ."},
        {"12ABC34501DE35", true, "12ABC34501DE35", "", ""}, // alphanumeric CNPJ
        {"12abc34501de35", true, "12ABC34501DE35", "", ""},
        {"12ABC34501DE36", false, "", "CNPJ inválido.", "Informar CNPJ."},
        {"529982247251", false, "", "Documento informado não é CPF ou CNPJ.", "Informar Documento."},
        {"ABC", false, "", "Documento informado não é CPF ou CNPJ.", "Informar Documento."},
    };
    for (const Caso& c : casos) {
        const TDocumentoInformado r = TDocumentoCliente::Conferir(QString::fromUtf8(c.texto));
        EXPECT_EQ(r.Aceito, c.aceito) << c.texto;
        EXPECT_EQ(r.Documento, QString::fromUtf8(c.documento)) << c.texto;
        EXPECT_EQ(r.Mensagem, QString::fromUtf8(c.mensagem)) << c.texto;
        EXPECT_EQ(r.Titulo, QString::fromUtf8(c.titulo)) << c.texto;
    }
}

TEST(PesoInformadoTest, CommaOrPointAsTheDecimalSeparator)
{
    // A point on its own is the decimal mark, even with three digits after it: "1.250" is 1,25.
    // Once a comma is present the point only groups thousands, so "1.250,5" is 1250,5. Text that
    // is no number, a negative weight and a second point without a comma all come back as zero
    // instead of an error.
    const std::pair<const char*, const char*> casos[] = {
        {"0,500", "0,5"}, {"0.5", "0,5"}, {"1.250", "1,25"}, {"1.250,5", "1250,5"}, {" 2 ", "2"},
        {"", "0"},        {"abc", "0"},   {"-1", "0"},       {"1.2.3", "0"},
    };
    for (const auto& [texto, peso] : casos) EXPECT_EQ(TVendaPDV::PesoInformado(QString::fromLatin1(texto)), m(peso)) << texto;
}

class DialogosPDVTest : public ModuloPDVTest {
protected:
    // Sale v with one item of product `ref` (quantity q at unit price u, discount d %).
    int item(int v, int n, const QString& ref, const char* q, const char* u, const char* d = "0")
    {
        // The gross is rounded to two places only when it is bound, and :B fills both VLR_BRUTO
        // and VLR_TOTAL: 3 x 0,33 gives 0,99. The product must already be registered for company
        // 1, because the subselect finds its code by reference and would yield null otherwise.
        const Money bruto = m(q) * m(u);
        conn.execute(
            QStringLiteral("INSERT INTO VENDAS_ITENS (CODIGO, EMPRESA, ITEM, ID_PRODUTO, REFERENCIA_PRODUTO, QUANTIDADE, "
                           "VLR_UNIT, VLR_BRUTO, DESCONTO, VLR_DESCONTO, VLR_TOTAL) VALUES (:V, 1, :N, (SELECT CODIGO FROM "
                           "CAD_PRODUTOS WHERE EMPRESA = 1 AND REFERENCIA = :R), :R, :Q, :U, :B, :D, 0, :B)"),
            {{QStringLiteral("V"), v},
             {QStringLiteral("N"), n},
             {QStringLiteral("R"), ref},
             {QStringLiteral("Q"), m(q)},
             {QStringLiteral("U"), m(u)},
             {QStringLiteral("B"), bruto.rounded(2)},
             {QStringLiteral("D"), m(d)}});
        return n;
    }
    // A product of company 1 with its description and price.
    int produtoCom(const QString& ref, const QString& descricao, Money preco, const zorv::db::Params& extras = {})
    {
        // The base fixture's helper creates the row with the extra columns; the description and
        // the price are then written over it by its code, so the caller gets a code it can use for
        // barcodes or for comparison.
        const int codigo = produto(ref, extras);
        conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET DESCRICAO = :D, PRC_VENDA = :P WHERE CODIGO = :C"),
                     {{QStringLiteral("D"), descricao}, {QStringLiteral("P"), preco}, {QStringLiteral("C"), codigo}});
        return codigo;
    }
    // Reads one column of the result in row order, trimmed. It moves the dataset's current row and
    // leaves it on the last one, so a check that depends on the current row needs a new search
    // first.
    QStringList linhas(zorv::db::Dataset& ds, const char* coluna)
    {
        QStringList out;
        for (int i = 0; i < ds.recordCount(); ++i) {
            ds.moveTo(i);
            out << ds.value(QString::fromLatin1(coluna)).toString().trimmed();
        }
        return out;
    }
};

// The value the dialog shows for a percentage is the one the posting stores; a typed value
// becomes the percentage that stores it; the percentage given is added to a product's promotion
// (5 % on a 10 % promotion is 15 %); the limits are on the item's gross, never on its total
// after an earlier discount, and a base of zero divides nothing.
TEST_F(DialogosPDVTest, DiscountShownIsTheDiscountStored)
{
    produto(QStringLiteral("1"));
    // Only product 2 has a promotion, of 5 %. On its gross of 25,00 that is 1,25, the least
    // discount that item can end with in the cases below.
    produto(QStringLiteral("2"),
            {{QStringLiteral("PROMOCAO"), QStringLiteral("SIM")}, {QStringLiteral("PROMOCAODESCONTO"), m("5")}});
    produto(QStringLiteral("3"));
    // The sale comes first because its code keys the items. Item 3 has a gross of 0,99, where
    // rounding shows, and item 4 a gross of zero.
    const int v = venda();
    item(v, 1, QStringLiteral("1"), "1", "25");
    item(v, 2, QStringLiteral("2"), "1", "25");
    item(v, 3, QStringLiteral("1"), "3", "0,33");
    item(v, 4, QStringLiteral("3"), "1", "0");
    item(v, 5, QStringLiteral("1"), "1", "25", "10"); // an earlier discount of 10 %

    // One of `percentual` and `valor` is filled in per case, standing for the field the operator
    // typed in. `valorMostrado` is expected both from the dialog's arithmetic and in the stored
    // row.
    struct Caso {
        int item;
        const char* percentual; // typed, or derived from `valor` when empty
        const char* valor;
        const char* valorMostrado;
        const char* base;
    };
    // For item 2, a typed 6,25 is 25 % of 25,00; taking off the promotion's 5 % leaves the 20 % to
    // be given. A typed 1 is 4 %, below the promotion, so nothing is added and 1,25 stands. For
    // item 3, 10,10 % of 0,99 is 0,09999, which rounds back to the typed 0,10.
    const Caso casos[] = {
        {1, "10", "", "2,50", "25,00"},   {1, "", "2,50", "2,50", "25,00"},
        {1, "", "25", "25,00", "25,00"},  {2, "0", "", "1,25", "25,00"}, // the promotion, as the posting stores it
        {2, "20", "", "6,25", "25,00"}, // a percentage added to the promotion's 5 %
        {2, "", "6,25", "6,25", "25,00"}, // the whole discount typed: 20 % beside the promotion
        {2, "", "1", "1,25", "25,00"}, // less than the promotion gives: the promotion stays
        {3, "", "0,10", "0,10", "0,99"}, // 10,10 % of 0,99
        {4, "", "1", "0,00", "0,00"}, // nothing to divide by
        {5, "", "5", "5,00", "25,00"}, // on the gross, not on the 22,50 left
    };
    for (const Caso& c : casos) {
        TDescontoItemPDV d;
        // The reference is read from the item's own row, so a case names just the item number and
        // cannot disagree with the product inserted for it.
        const QString ref =
            conn.scalar(QStringLiteral("SELECT REFERENCIA_PRODUTO FROM VENDAS_ITENS WHERE CODIGO = :V AND ITEM = :I"),
                        {{QStringLiteral("V"), v}, {QStringLiteral("I"), c.item}})
                .toString();
        // The item is read afresh for each case, with the discount of the case before already
        // stored on it. Item 1 goes from 2,50 to 2,50 to 25,00 and its base must still be 25,00; a
        // base taken from the total left over would shrink from one case to the next.
        ASSERT_TRUE(TDescontoItemPDV::Ler(conn, modulo->Contexto(), v, c.item, ref, d));
        EXPECT_EQ(d.Base(), m(c.base)) << c.item;
        // An empty `percentual` means a value was typed, and the percentage is worked out from it.
        // For item 4 the base is zero, so this is the step that must not divide by it.
        const Money p = *c.percentual ? m(c.percentual) : d.PercentualDoValor(m(c.valor));
        EXPECT_TRUE(d.RecusaPercentual(p).isEmpty());
        EXPECT_EQ(d.ValorDoPercentual(p), m(c.valorMostrado)) << c.item << " " << c.percentual << c.valor;
        // From here the same percentage goes through the real posting, and the stored discount and
        // total are compared with what the dialog object computed before it. A difference in
        // rounding between the two paths would show up in these two comparisons.
        ASSERT_TRUE(modulo->AplicarDescontoItem(v, c.item, ref, p));
        zorv::db::Query q(conn,
                          QStringLiteral("SELECT VLR_DESCONTO, VLR_TOTAL FROM VENDAS_ITENS WHERE CODIGO = :V AND ITEM = :I"));
        q.bind(QStringLiteral("V"), v).bind(QStringLiteral("I"), c.item).exec();
        EXPECT_EQ(q.value(0).toMoney(), m(c.valorMostrado)) << "stored for item " << c.item;
        EXPECT_EQ(q.value(1).toMoney(), d.Total(p)) << "item total " << c.item;
    }
}

TEST_F(DialogosPDVTest, DiscountLimits)
{
    produto(QStringLiteral("1"));
    const int v = venda();
    item(v, 1, QStringLiteral("1"), "1", "25");
    TDescontoItemPDV d;
    ASSERT_TRUE(TDescontoItemPDV::Ler(conn, modulo->Contexto(), v, 1, QStringLiteral("1"), d));
    // Both ends of the range are allowed, 0 and 100. One hundredth above is refused, and a
    // negative percentage gets the same text as one too high.
    const std::pair<const char*, const char*> percentuais[] = {
        {"150", "Limite é 100%"}, {"100,01", "Limite é 100%"}, {"100", ""}, {"0", ""}, {"-1", "Limite é 100%"}};
    for (const auto& [p, recusa] : percentuais)
        EXPECT_EQ(TDescontoItemPDV::RecusaPercentual(m(p)), QString::fromUtf8(recusa)) << p;
    // The value limit is the item's gross, so it needs the item read above, while the percentage
    // limit is checked without one. With 25,00 as the gross, 25 passes, 25,01 does not, and -0,01
    // is refused with the same limit message.
    const std::pair<const char*, const char*> valores[] = {
        {"30", "Limite é R$ 25,00"}, {"25,01", "Limite é R$ 25,00"}, {"25", ""}, {"-0,01", "Limite é R$ 25,00"}};
    for (const auto& [valor, recusa] : valores) EXPECT_EQ(d.RecusaValor(m(valor)), QString::fromUtf8(recusa)) << valor;
    // A product gone from the register, an item gone from the sale.
    EXPECT_FALSE(TDescontoItemPDV::Ler(conn, modulo->Contexto(), v, 1, QStringLiteral("NAO-EXISTE"), d));
    // The two absences are told apart: an unknown product makes the reading return false, while an
    // item missing from the sale throws, so a caller has to deal with both.
    EXPECT_THROW(TDescontoItemPDV::Ler(conn, modulo->Contexto(), v, 9, QStringLiteral("1"), d), TErroNaoEncontrado);
}

TEST_F(DialogosPDVTest, SellerListByTheStartOfTheName)
{
    // Two rows are there to be left out: "MARIA JO" has the typed letters but not at the start,
    // and JOSE starts with them but is not a VENDEDOR. "Jonas" in mixed case shows that case does
    // not matter on the stored side either.
    for (const auto& [nome, classe] : std::vector<std::pair<const char*, const char*>>{
             {"JOAO", "VENDEDOR"}, {"JOANA", "VENDEDOR"}, {"Jonas", "VENDEDOR"}, {"MARIA JO", "VENDEDOR"}, {"JOSE", "GERENTE"}})
        conn.execute(QStringLiteral("INSERT INTO CAD_COLABORADOR (NOME, CLASSIFICACAO) VALUES (:N, :C)"),
                     {{QStringLiteral("N"), QString::fromLatin1(nome)}, {QStringLiteral("C"), QString::fromLatin1(classe)}});
    zorv::db::Dataset ds(&conn);
    // An empty text lists the sellers without a name filter, still without the GERENTE. The
    // results are expected in name order, so the comparison covers the order as well as the
    // content. The hundred underscores are a text made wholly of LIKE wildcards, the hardest one
    // to match literally.
    const std::pair<QString, QStringList> casos[] = {
        {QStringLiteral("JO"), {QStringLiteral("JOANA"), QStringLiteral("JOAO"), QStringLiteral("Jonas")}},
        {QStringLiteral("jo"), {QStringLiteral("JOANA"), QStringLiteral("JOAO"), QStringLiteral("Jonas")}},
        {QString(), {QStringLiteral("JOANA"), QStringLiteral("JOAO"), QStringLiteral("Jonas"), QStringLiteral("MARIA JO")}},
        {QStringLiteral("D'AVILA"), {}},
        {QString(150, u'X'), {}}, // longer than the column: nothing, no error
        // What is typed matches itself: no wildcards.
        {QStringLiteral("%"), {}},
        {QStringLiteral("J_"), {}},
        {QString(100, u'_'), {}},
        // A character no name holds: nothing, no error.
        {QString::fromUtf8("JO\xF0\x9F\x98\x80"), {}},
    };
    for (const auto& [texto, nomes] : casos) {
        TPesquisasPDV::Vendedores(ds, texto);
        EXPECT_EQ(linhas(ds, "NOME"), nomes) << texto.toStdString();
    }
    // VendedorAtual takes the row the dataset stands on, so a new search comes first. When the
    // search finds nobody the code is 0, which a caller can use as "no seller chosen".
    TPesquisasPDV::Vendedores(ds, QStringLiteral("JOAO"));
    const TVendedor joao = TPesquisasPDV::VendedorAtual(ds);
    EXPECT_EQ(joao.Nome, QStringLiteral("JOAO"));
    EXPECT_GT(joao.Codigo, 0);
    TPesquisasPDV::Vendedores(ds, QStringLiteral("ZZZ"));
    EXPECT_EQ(TPesquisasPDV::VendedorAtual(ds).Codigo, 0);
    // Accents and case ignored, as in every search.
    conn.execute(QStringLiteral("INSERT INTO CAD_COLABORADOR (NOME, CLASSIFICACAO) VALUES ('Ângela Sá', 'VENDEDOR')"));
    // The three texts cover a lower-case prefix without the accent, the whole name in capitals
    // without accents, and a prefix typed with the accent. Each must find the one accented name.
    for (const char* texto : {"angela", "ANGELA SA", "âng"}) {
        TPesquisasPDV::Vendedores(ds, QString::fromUtf8(texto));
        EXPECT_EQ(linhas(ds, "NOME"), QStringList{QStringLiteral("Ângela Sá")}) << texto;
    }
}

TEST_F(DialogosPDVTest, PriceLookupByBarcodeReferenceOrDescription)
{
    const zorv::db::Params ativo = {{QStringLiteral("ATIVO"), QStringLiteral("SIM")}};
    const int arroz = produtoCom(QStringLiteral("101"), QStringLiteral("ARROZ TIPO 1"), m("1234,5"), ativo);
    // This product is a decoy for the one above: its reference 1011 starts with 101, and its
    // description contains ARROZ and sorts before "ARROZ TIPO 1". A search that took a mere
    // partial match, or the first by name, would return it.
    produtoCom(QStringLiteral("1011"), QStringLiteral("AARROZ INTEGRAL"), m("9"), ativo);
    produtoCom(QStringLiteral("202"), QStringLiteral("COPO D'AGUA"), m("2"), ativo);
    produtoCom(QStringLiteral("303"), QStringLiteral("FEIJAO"), m("7"), {{QStringLiteral("ATIVO"), QStringLiteral("NAO")}});
    produtoCom(QStringLiteral("404"), QStringLiteral("50% ALGODAO"), m("3"), ativo);
    // The barcode sits in a table of its own, tied to the product by code, so the lookup has to
    // reach the product through it. Its first digits alone ("789123") are expected to find it too.
    conn.execute(QStringLiteral("INSERT INTO CAD_PRODUTOS_CODBARRAS (ID_PRODUTO, COD_BARRAS) VALUES (:P, '7891234567895')"),
                 {{QStringLiteral("P"), arroz}});
    struct Caso {
        QString texto;
        QString produto;
        QString preco;
    };
    // The product text is the code, a dash and the description. The code is given by the database,
    // so the expected text is built from the one returned.
    const QString arrozTexto = QStringLiteral("%1 - ARROZ TIPO 1").arg(arroz);
    const Caso casos[] = {
        {QStringLiteral("7891234567895"), arrozTexto, QStringLiteral("R$ 1.234,50")},
        {QStringLiteral("789123"), arrozTexto, QStringLiteral("R$ 1.234,50")},
        {QStringLiteral("101"), arrozTexto, QStringLiteral("R$ 1.234,50")}, // exact reference before "1011"
        {QStringLiteral("arroz"), arrozTexto, QStringLiteral("R$ 1.234,50")},
        {QStringLiteral("COPO D'A"), QStringLiteral("COPO D'AGUA"), QStringLiteral("R$ 2,00")},
        {QStringLiteral("FEIJAO"), QString(), QString()}, // inactive
        {QStringLiteral("   "), QString(), QString()},
        {QString(150, u'9'), QString(), QString()},
        // What is typed matches itself: "%" and "_" are no wildcards.
        {QStringLiteral("%"), QString(), QString()},
        {QStringLiteral("_RROZ"), QString(), QString()},
        {QStringLiteral("50%"), QStringLiteral("50% ALGODAO"), QStringLiteral("R$ 3,00")},
        {QStringLiteral("5_%"), QString(), QString()},
        {QString(100, u'%'), QString(), QString()},
        // A character no column holds: nothing found, never the engine's refusal.
        {QStringLiteral("ARROZ ") + QString::fromUtf8("\xF0\x9F\x98\x80"), QString(), QString()},
    };
    // Every text ends with an empty string, so for a case that expects nothing the endsWith check
    // passes whatever was found. The comparison of emptiness after it is what catches a product
    // that should not have been found.
    for (const Caso& c : casos) {
        const TPrecoProduto p = TPesquisasPDV::BuscarPreco(conn, 1, c.texto);
        EXPECT_TRUE(p.TextoProduto().endsWith(c.produto)) << c.texto.toStdString() << " -> " << p.TextoProduto().toStdString();
        EXPECT_EQ(p.TextoProduto().isEmpty(), c.produto.isEmpty()) << c.texto.toStdString();
        EXPECT_EQ(p.TextoPreco(), c.preco) << c.texto.toStdString();
    }
    EXPECT_FALSE(TPesquisasPDV::BuscarPreco(conn, 2, QStringLiteral("ARROZ")).Encontrado); // another company's
    // Accents and case ignored, as in every search.
    produtoCom(QStringLiteral("404"), QStringLiteral("PÃO FRANCÊS"), m("0,75"), ativo);
    EXPECT_TRUE(TPesquisasPDV::BuscarPreco(conn, 1, QStringLiteral("pao frances"))
                    .TextoProduto()
                    .endsWith(QStringLiteral(" - PÃO FRANCÊS")));
}

// Builds a filter from the fields in the order code, description, reference, barcode. The ones
// left out stay empty, and an empty field does not restrict the search.
TFiltroPesquisaProduto filtro(const QString& codigo, const QString& descricao = {}, const QString& referencia = {},
                              const QString& barras = {})
{
    TFiltroPesquisaProduto f;
    f.Codigo = codigo;
    f.Descricao = descricao;
    f.Referencia = referencia;
    f.CodigoBarras = barras;
    return f;
}

TEST_F(DialogosPDVTest, DetailedSearchByItsFields)
{
    // The price is fixed at 1 because the detailed search is judged by description and stock. The
    // third argument becomes ESTOQUESALDO, the balance that the stock-only option looks at.
    const auto p = [&](const char* ref, const char* descricao, const char* estoque) {
        return produtoCom(QString::fromLatin1(ref), QString::fromLatin1(descricao), Money(1),
                          {{QStringLiteral("ESTOQUESALDO"), m(estoque)}});
    };
    const int parafuso = p("PF-10", "PARAFUSO 10MM", "5");
    p("PF-12", "PARAFUSO 12MM", "0");
    p("AR-10", "ARRUELA 10", "3");
    p("XX", "BUCHA D'AGUA", "1");
    conn.execute(QStringLiteral("INSERT INTO CAD_PRODUTOS_CODBARRAS (ID_PRODUTO, COD_BARRAS) VALUES (:P, '7890000000017')"),
                 {{QStringLiteral("P"), parafuso}});
    zorv::db::Dataset ds(&conn);
    struct Caso {
        bool soComEstoque;
        TFiltroPesquisaProduto filtro;
        QStringList descricoes;
    };
    // The stock-only case drops "PARAFUSO 12MM", whose balance is 0. Reference and description
    // match anywhere in the text: "-10" finds both PF-10 and AR-10. The code 99999999999 is above
    // 2147483647, the largest 32-bit integer, and must give an empty list and not a conversion
    // error.
    const Caso casos[] = {
        {false,
         filtro({}),
         {QStringLiteral("ARRUELA 10"), QStringLiteral("BUCHA D'AGUA"), QStringLiteral("PARAFUSO 10MM"),
          QStringLiteral("PARAFUSO 12MM")}},
        {true, filtro({}), {QStringLiteral("ARRUELA 10"), QStringLiteral("BUCHA D'AGUA"), QStringLiteral("PARAFUSO 10MM")}},
        {false, filtro(QString(), QStringLiteral("PARAF")), {QStringLiteral("PARAFUSO 10MM"), QStringLiteral("PARAFUSO 12MM")}},
        {false,
         filtro(QString(), QString(), QStringLiteral("-10")),
         {QStringLiteral("ARRUELA 10"), QStringLiteral("PARAFUSO 10MM")}},
        {false, filtro(QString(), QString(), QString(), QStringLiteral("7890000000017")), {QStringLiteral("PARAFUSO 10MM")}},
        {false, filtro(QString::number(parafuso)), {QStringLiteral("PARAFUSO 10MM")}},
        {false, filtro(QString(), QStringLiteral("D'AGUA")), {QStringLiteral("BUCHA D'AGUA")}},
        {false, filtro(QStringLiteral("99999999999")), {}},
        {false, filtro(QString(), QString(150, u'P')), {}},
        {false, filtro(QString(), QStringLiteral("%")), {}},
        {false, filtro(QString(), QString(), QStringLiteral("_")), {}},
        {false, filtro(QString(), QString(100, u'%')), {}},
        {false, filtro(QString(), QString::fromUtf8("PARAF\xF0\x9F\x98\x80")), {}},
        {false, filtro(QString(), QString(), QString::fromUtf8("\xF0\x9F\x98\x80")), {}},
    };
    // One dataset serves all the searches, so each call must replace the rows of the one before;
    // rows left over would break the exact list comparison.
    for (const Caso& c : casos) {
        TPesquisasPDV::PesquisaAvancada(ds, 1, c.soComEstoque, c.filtro);
        EXPECT_EQ(linhas(ds, "DESCRICAO"), c.descricoes) << c.filtro.Descricao.toStdString() << c.filtro.Referencia.toStdString();
    }
    // An empty filter lists everything for company 1, so the empty result here comes from the
    // company alone.
    TPesquisasPDV::PesquisaAvancada(ds, 2, false, {});
    EXPECT_TRUE(ds.isEmpty());
    // Accents and case ignored, as in every search.
    produtoCom(QStringLiteral("AÇ-1"), QStringLiteral("AÇÚCAR CRISTAL"), Money(1), {{QStringLiteral("ESTOQUESALDO"), m("2")}});
    for (const char* texto : {"acucar", "ACUCAR CRIS", "açúcar"}) {
        TPesquisasPDV::PesquisaAvancada(ds, 1, false, filtro(QString(), QString::fromUtf8(texto)));
        EXPECT_EQ(linhas(ds, "DESCRICAO"), QStringList{QStringLiteral("AÇÚCAR CRISTAL")}) << texto;
    }
    // The reference field also ignores case and matches inside the text: "ç-1" is the end of
    // "AÇ-1".
    TPesquisasPDV::PesquisaAvancada(ds, 1, false, filtro(QString(), QString(), QStringLiteral("ç-1")));
    EXPECT_EQ(linhas(ds, "DESCRICAO"), QStringList{QStringLiteral("AÇÚCAR CRISTAL")});
}

} // namespace
