// What a text typed or scanned at the counter names (TVendaPDV::ProdutoExato): a product by one
// of its barcodes, its reference or its own code, active or inactive; digits that name nothing;
// a weighed-goods label; any other text left to the search.
#include "ModuloPDVTeste.h"
#include <gtest/gtest.h>

#include "platform/devices/ShopBarcode.h"
#include "pos/TVendaPDV.h"

using namespace zorv::test;
using zorv::Money;

namespace {

Money m(const char* s)
{
    return Money::parse(QString::fromUtf8(s));
}

// A weighed-goods label of the mask "2CCCC0TTTTTTDV": product code, total in cents.
QString etiqueta(const char* codigo, const char* centavos)
{
    const QString digitos = u'2' + QLatin1String(codigo) + u'0' + QLatin1String(centavos);
    return digitos + QString::number(zorv::devices::gtinDigito(digitos));
}

class CodigoDigitadoTest : public ModuloPDVTest {
protected:
    // Product `codigo` of company 1 at 100,00, or at `preco`.
    int comCodigo(int codigo, const char* ref, const char* descricao, const char* ativo, zorv::db::Params extras = {},
                  const char* preco = "100")
    {
        extras.insert(extras.end(), {{QStringLiteral("CODIGO"), codigo}, {QStringLiteral("ATIVO"), QString::fromLatin1(ativo)}});
        produto(QString::fromLatin1(ref), extras);
        conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET DESCRICAO = :D, PRC_VENDA = :P WHERE CODIGO = :C"),
                     {{QStringLiteral("D"), QString::fromUtf8(descricao)},
                      {QStringLiteral("P"), m(preco)},
                      {QStringLiteral("C"), codigo}});
        return codigo;
    }
};

} // namespace

// Before, an inactive product's code, barcode or reference named nothing, and the counter then
// sold whatever single product its search found ("8", BALDE inactive, sold "1-12-882 ROL 8MM").
TEST_F(CodigoDigitadoTest, ACodeNamesItsProductActiveOrNotAndDigitsAreNeverADescription)
{
    comCodigo(4, "T100", "TORNEIRA 1/2", "SIM", {{QStringLiteral("CODIGO_BARRA"), QStringLiteral("7891000100103")}});
    comCodigo(8, "B200", "BALDE", "NAO", {{QStringLiteral("CODIGO_BARRA"), QStringLiteral("7891000200202")}});
    comCodigo(23, "R882", "1-12-882 ROL 8MM", "SIM");
    comCodigo(30, "E300", "ESCADA", "NAO");
    conn.execute(QStringLiteral("INSERT INTO CAD_PRODUTOS_CODBARRAS (ID_PRODUTO, COD_BARRAS) VALUES (30, '7891000300308')"));
    // Product 32 is inactive; 31, active, has "32" as its reference: the active one is meant.
    comCodigo(31, "32", "PREGO 17X21", "SIM");
    comCodigo(32, "P32", "PREGO ANTIGO", "NAO");
    // Weighed goods: 40 without a price, 41 at 10,00 a kilo.
    comCodigo(40, "0040", "QUEIJO SEM PRECO", "SIM", {}, "0");
    comCodigo(41, "0041", "PRESUNTO", "SIM", {}, "10");
    const QString mascara = QStringLiteral("2CCCC0TTTTTTDV");

    using S = TSituacaoCodigo;
    const struct {
        QString texto;
        S situacao;
        int produto;
        const char* quantidade;
        const char* diz;
    } casos[] = {
        {QStringLiteral("4"), S::Ativo, 4, "0", ""},
        {QStringLiteral("7891000100103"), S::Ativo, 4, "0", ""},
        {QStringLiteral("8"), S::Inativo, 8, "0", "O produto \"BALDE\" (código 8) está inativo"},
        {QStringLiteral("7891000200202"), S::Inativo, 8, "0", "\"BALDE\" (código 8) está inativo"},
        {QStringLiteral("7891000300308"), S::Inativo, 30, "0", "\"ESCADA\" (código 30) está inativo"},
        {QStringLiteral("B200"), S::Inativo, 8, "0", "\"BALDE\" (código 8) está inativo"},
        {QStringLiteral("32"), S::Ativo, 31, "0", ""},
        {QStringLiteral("999999"), S::SemProduto, 0, "0",
         "Nenhum produto tem o código, o código de barras ou a referência \"999999\"."},
        {QStringLiteral("7891000999999"), S::SemProduto, 0, "0", "\"7891000999999\""},
        {QStringLiteral("TORNEIRA"), S::Texto, 0, "0", ""},
        {QStringLiteral("882"), S::SemProduto, 0, "0", "\"882\""},
        {QStringLiteral("ROL 8MM"), S::Texto, 0, "0", ""},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), S::Texto, 0, "0", ""},
        {etiqueta("0041", "001234"), S::Ativo, 41, "1,234", ""},
        // The label carries a price, the product has none: its weight cannot be known.
        {etiqueta("0040", "001234"), S::Ativo, 40, "0", ""},
        {etiqueta("0077", "001234"), S::SemProduto, 0, "0", "Nenhum produto tem"},
    };
    TVendaPDV venda(conn);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        const TProdutoEntrada p = venda.ProdutoExato(c.texto, 1, mascara);
        EXPECT_EQ(int(p.Situacao), int(c.situacao));
        EXPECT_EQ(p.Codigo, c.produto);
        EXPECT_EQ(p.Quantidade, m(c.quantidade));
        EXPECT_TRUE(p.Mensagem().contains(QString::fromUtf8(c.diz))) << p.Mensagem().toStdString();
        EXPECT_EQ(p.Mensagem().isEmpty(), c.situacao == S::Ativo || c.situacao == S::Texto);
    }
    // Another company's code names nothing here.
    EXPECT_EQ(int(venda.ProdutoExato(QStringLiteral("4"), 2, mascara).Situacao), int(S::SemProduto));
}
