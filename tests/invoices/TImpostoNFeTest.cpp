// The invoice item: its total by a discount percentage, its defaults from the product, its
// taxes (the engine the point of sale shares) and the invoice's totals, first as functions
// over an item, then on the rows of an invoice.
#include "NFeTeste.h"
#include <gtest/gtest.h>

#include "tax/TFonteTributariaBanco.h"

using namespace zorv;
using namespace zorv::test;

namespace {

std::string txt(Money v)
{
    return v.format(4, false).toStdString();
}

TProdutoNFe produtoPadrao()
{
    TProdutoNFe p;
    p.CODIGO = 7;
    p.REFERENCIA = QStringLiteral("CAFE");
    p.DESCRICAO = QStringLiteral("CAFE TORRADO");
    p.ID_NCM = QStringLiteral("09012100");
    p.UNIDADE = QStringLiteral("KG");
    p.PRC_VENDA = m("24.90");
    p.PRC_CUSTO = m("15.00");
    p.ALIQ_ICMS = Money(18);
    p.ALIQ_ICMS1 = Money(40);
    p.ALIQ_IPI = Money(10);
    p.ALIQ_PIS = m("1.65");
    p.ALIQ_COFINS = m("7.6");
    p.ID_CST_ORIGEM = 0;
    p.ID_CST_ICMS = 0;
    p.ID_CSOSN_ICMS = 102;
    p.ID_CST_IPI = 50;
    p.ID_CST_PIS = 1;
    p.ID_CST_COFINS = 1;
    p.CFOP_DENTRO_ESTADO = 5102;
    p.CFOP_FORA_ESTADO = 6102;
    return p;
}

} // namespace

// The item's total: the discount a percentage of the unit price, taken between 0 and 100.
TEST(CalculoNFe, ItemTotalByDiscountPercentage)
{
    struct Caso {
        const char* nome;
        const char* qtde;
        const char* unit;
        const char* desconto;
        const char* total;
        const char* vlrDesconto;
        const char* qtdeDepois;
    };
    const Caso casos[] = {
        // unit discount 0,999, net unit 8,991, 3 x 8,991 = 26,973; gross 29,97
        {"10 % on 3 x 9,99", "3", "9.99", "10", "26.97", "3.00", "3"},
        {"150 % taken as 100", "2", "10", "150", "0", "20", "2"},
        {"negative discount taken as 0", "2", "10", "-5", "20", "0", "2"},
        {"no price", "2", "0", "10", "0", "0", "2"},
        {"no quantity: 1", "0", "10", "0", "10", "0", "1"},
        // weighed: 0,125 x 39,90 = 4,9875 -> 4,99 (the quantity keeps four decimals)
        {"fractional quantity", "0.125", "39.90", "0", "4.99", "0", "0.125"},
        // a price of four decimals is kept: 2,5 x 3,3333 = 8,33325 -> 8,33
        {"price of four decimals", "2.5", "3.3333", "0", "8.33", "0", "2.5"},
    };
    for (const Caso& c : casos) {
        TItemNFe i;
        i.imposto.QUANTIDADE = m(c.qtde);
        i.imposto.VLR_UNIT = m(c.unit);
        i.DESCONTO = m(c.desconto);
        TCalculoNFe::CalcularTotalItem(i);
        EXPECT_EQ(i.VLR_TOTAL, m(c.total)) << c.nome << ": " << txt(i.VLR_TOTAL);
        EXPECT_EQ(i.imposto.VLR_DESCONTO, m(c.vlrDesconto)) << c.nome << ": " << txt(i.imposto.VLR_DESCONTO);
        EXPECT_EQ(i.imposto.QUANTIDADE, m(c.qtdeDepois)) << c.nome;
    }
}

// The item's defaults from the product: a new item takes price, unit, CFOP and cost, an
// edited one keeps them; the ST rate and margin are two values; the unit falls back to "PC".
TEST(CalculoNFe, ItemDefaultsFromTheProduct)
{
    struct Caso {
        const char* nome;
        bool novo;
        int regime;
        std::optional<bool> interestadual;
        std::optional<int> cst, csosn;
        const char* unidade;
        const char* undEsperada;
        int cfop;
        const char* unit;
        const char* st;
        const char* mva;
    };
    const Caso casos[] = {
        {"new, in state", true, 3, false, 0, 102, "KG", "KG", 5102, "24.90", "0", "0"},
        {"new, out of state", true, 3, true, 0, 102, "KG", "KG", 6102, "24.90", "0", "0"},
        {"new, unknown customer", true, 3, std::nullopt, 0, 102, "KG", "KG", 0, "24.90", "0", "0"},
        {"edited keeps price, CFOP and unit", false, 3, true, 0, 102, "KG", "CX", 5405, "20.00", "0", "0"},
        {"no unit anywhere", true, 3, false, 0, 102, "", "PC", 5102, "24.90", "0", "0"},
        {"CST 10: rate and margin", true, 3, false, 10, 102, "KG", "KG", 5102, "24.90", "18", "40"},
        {"CST 70: rate and margin", true, 3, false, 70, 102, "KG", "KG", 5102, "24.90", "18", "40"},
        {"CST 60: no ST charged", true, 3, false, 60, 102, "KG", "KG", 5102, "24.90", "0", "0"},
        {"CSOSN 201: rate and margin", true, 1, false, 0, 201, "KG", "KG", 5102, "24.90", "18", "40"},
        {"CSOSN 102 under the normal regime's CST 10", true, 1, false, 10, 102, "KG", "KG", 5102, "24.90", "0", "0"},
    };
    for (const Caso& c : casos) {
        TProdutoNFe p = produtoPadrao();
        p.ID_CST_ICMS = c.cst;
        p.ID_CSOSN_ICMS = c.csosn;
        p.UNIDADE = QString::fromLatin1(c.unidade);
        TItemNFe i;
        if (!c.novo) {
            i.UND = QStringLiteral("CX");
            i.CFOP = 5405;
            i.imposto.VLR_UNIT = Money(20);
        }
        TRegrasNFe r;
        r.imposto.REGIME_TRIB = c.regime;
        r.interestadual = c.interestadual;
        TCalculoNFe::AdicionarProduto(i, p, c.novo, false, r);
        EXPECT_EQ(i.DESCRICAO, QStringLiteral("CAFE TORRADO")) << c.nome;
        EXPECT_EQ(i.UND, QString::fromLatin1(c.undEsperada)) << c.nome;
        EXPECT_EQ(i.CFOP, c.cfop) << c.nome;
        EXPECT_EQ(i.imposto.VLR_UNIT, m(c.unit)) << c.nome;
        EXPECT_EQ(i.imposto.QUANTIDADE, Money(1)) << c.nome;
        EXPECT_EQ(i.imposto.ICMS_ST, m(c.st)) << c.nome;
        EXPECT_EQ(i.imposto.MVA_ST, m(c.mva)) << c.nome;
        EXPECT_EQ(i.IDCSTIPI, 50) << c.nome;
        EXPECT_EQ(i.VLR_CUSTO_PRODUTO, c.novo ? m("15.00") : Money()) << c.nome;
    }

    // With the tax reform on, the product's classification and rates; an IS rate brings the
    // IS code and class.
    TProdutoNFe p = produtoPadrao();
    p.CUSTOM_ID_CST_IBS_CBS = 12;
    p.CST_CODIGO = QStringLiteral("000");
    p.CCLASSTRIB = QStringLiteral("000001");
    p.CUSTOM_ALIQ_CBS = m("0.9");
    p.CUSTOM_ALIQ_IS = Money(2);
    TItemNFe i;
    TRegrasNFe r;
    r.imposto.GeraReformaTributaria = true;
    TCalculoNFe::AdicionarProduto(i, p, true, false, r);
    EXPECT_EQ(i.imposto.ID_CST_IBS_CBS, 12);
    EXPECT_EQ(i.CST_IBS_CBS, QStringLiteral("000"));
    EXPECT_EQ(i.CCLASS_TRIB, QStringLiteral("000001"));
    EXPECT_EQ(i.imposto.ALIQ_CBS, m("0.9"));
    EXPECT_EQ(i.CST_IS, QStringLiteral("000"));
    EXPECT_EQ(i.CCLASS_TRIB_IS, QStringLiteral("000001"));
}

class ImpostoNFeTest : public NFeTest {};

// The cases of the invoice's item taxes, through the product register and the shared
// engine, each stored on the item.
TEST_F(ImpostoNFeTest, ItemTaxes)
{
    struct Caso {
        const char* nome;
        int regime;
        db::Params produto;
        const char* coluna;
        const char* esperado;
    };
    const db::Params cst20 = {{QStringLiteral("ID_CST_ICMS"), 20},
                              {QStringLiteral("REDBC_ICMS"), Money(40)},
                              {QStringLiteral("ALIQ_IPI"), Money(10)},
                              {QStringLiteral("ID_CST_IPI"), 50},
                              {QStringLiteral("PRC_VENDA"), Money(100)}};
    const Caso casos[] = {
        // CST 20 with a 40 % reduction on 100,00 at 18 %: base 60,00, value 10,80
        {"reduced base", 3, cst20, "BASE_ICMS", "60"},
        {"reduced value", 3, cst20, "VLR_ICMS", "10.8"},
        // IPI and PIS/COFINS on the item's value, not on the reduced ICMS base
        {"IPI on the value", 3, cst20, "BASE_IPI", "100"},
        {"IPI value", 3, cst20, "VLR_IPI", "10"},
        {"PIS base: value less ICMS", 3, cst20, "BASE_PIS_ICMS", "89.2"},
        {"PIS", 3, cst20, "VPIS", "1.47"},
        // Simples Nacional: PIS CST 1 stored as 49, no PIS, no ICMS
        {"Simples Nacional PIS CST", 1, {}, "IDCSTPIS", "49"},
        {"Simples Nacional PIS", 1, {}, "VPIS", "0"},
        {"Simples Nacional ICMS", 1, {}, "VLR_ICMS", "0"},
        // CST 10 with 40 % margin at 18 %: base 10,00 x 1,4 = 14,00; 2,52 - 1,80
        {"ST base by margin",
         3,
         {{QStringLiteral("ID_CST_ICMS"), 10}, {QStringLiteral("ALIQ_ICMS1"), Money(40)}},
         "BICMS_ST",
         "14"},
        {"ST value by rate",
         3,
         {{QStringLiteral("ID_CST_ICMS"), 10}, {QStringLiteral("ALIQ_ICMS1"), Money(40)}},
         "VLR_ICMS_ST",
         "0.72"},
        {"ST margin stored", 3, {{QStringLiteral("ID_CST_ICMS"), 10}, {QStringLiteral("ALIQ_ICMS1"), Money(40)}}, "MVA_ST", "40"},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        empresa(QStringLiteral("REGIME_TRIB = :R"), {{QStringLiteral("R"), c.regime}});
        const QString ref = QStringLiteral("P%1").arg(++n);
        produto(ref, c.produto);
        const int v = nota(cliente(), 1, n);
        itens(v, {{ref, Money(1)}});
        EXPECT_EQ(coluna(QStringLiteral("VENDAS_ITENS"), v, c.coluna).toMoney(), m(c.esperado))
            << txt(coluna(QStringLiteral("VENDAS_ITENS"), v, c.coluna).toMoney());
    }
}

// A new item whose product has no CFOP of its own takes the note's; a note without one takes
// the company's default for the customer's state. The product's own CFOP wins over both.
TEST_F(ImpostoNFeTest, ANewItemWithoutTheProductsCfopTakesTheNotesOrTheCompanys)
{
    empresa(QStringLiteral("NFE_CFOP_DENTRO_ET = 5405, NFE_CFOP_FORA_ET = 6108"));
    const db::Params semCfop = {{QStringLiteral("CFOP_DENTRO_ESTADO"), Value()}, {QStringLiteral("CFOP_FORA_ESTADO"), Value()}};
    produto(QStringLiteral("SEM"), semCfop);
    produto(QStringLiteral("COM"));
    const int paulista = cliente();
    const int carioca = cliente({{QStringLiteral("CPF_CNPJ"), QStringLiteral("11.444.777/0001-61")},
                                 {QStringLiteral("END_IDCIDADE"), 3304557},
                                 {QStringLiteral("END_CIDADE"), QStringLiteral("RIO DE JANEIRO")},
                                 {QStringLiteral("END_UF"), QStringLiteral("RJ")}});
    struct Caso {
        const char* nome;
        const char* produto;
        int cliente; // 0: none
        Value cfopNota;
        int esperado;
    };
    const Caso casos[] = {
        {"the note's CFOP", "SEM", paulista, 5102, 5102},
        {"the note's CFOP, customer of another state", "SEM", carioca, 5949, 5949},
        {"no note CFOP: the company's in the state", "SEM", paulista, Value(), 5405},
        {"no note CFOP: the company's out of the state", "SEM", carioca, Value(), 6108},
        {"no note CFOP nor customer: the company's in the state", "SEM", 0, Value(), 5405},
        {"the product's own CFOP first", "COM", paulista, 5949, 5102},
        {"the product's own CFOP out of the state", "COM", carioca, 5102, 6102},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const int v = nota(
            c.cliente, 1, ++n,
            {{QStringLiteral("CFOP"), c.cfopNota}, {QStringLiteral("ID_CLIENTE"), c.cliente > 0 ? Value(c.cliente) : Value()}});
        itens(v, {{QString::fromLatin1(c.produto), Money(1)}});
        EXPECT_EQ(coluna(QStringLiteral("VENDAS_ITENS"), v, "CFOP").toInt(), c.esperado);
    }
}

// Products without a PIS or COFINS CST under a regime that taxes them are named once for the
// invoice, not once per item; a CST whose rate is per unit gives the engine's error; the other
// taxes are stored either way.
TEST_F(ImpostoNFeTest, MissingPisCofinsCstIsOneMessage)
{
    produto(QStringLiteral("SEM1"), {{QStringLiteral("ID_CST_PIS"), Value()}});
    produto(QStringLiteral("SEM2"), {{QStringLiteral("ID_CST_COFINS"), Value()}});
    produto(QStringLiteral("COM"));
    const int v = nota(cliente(), 1, 1);
    const QString aviso =
        itens(v, {{QStringLiteral("SEM1"), Money(1)}, {QStringLiteral("COM"), Money(1)}, {QStringLiteral("SEM2"), Money(1)}});
    EXPECT_EQ(aviso.count(QStringLiteral("Produto sem CST de PIS/COFINS")), 1) << aviso.toStdString();
    EXPECT_TRUE(aviso.contains(QStringLiteral("item 1 (PRODUTO SEM1), item 3 (PRODUTO SEM2)"))) << aviso.toStdString();
    EXPECT_FALSE(aviso.contains(QStringLiteral("ID de CST inválido"))) << aviso.toStdString();
    EXPECT_EQ(coluna(QStringLiteral("VENDAS_ITENS"), v, "SUM(VLR_ICMS)").toMoney(), m("5.40"));

    // Under the Simples Nacional PIS and COFINS are not charged: nothing to say.
    empresa(QStringLiteral("REGIME_TRIB = 1"));
    EXPECT_EQ(itens(nota(cliente(), 1, 2), {{QStringLiteral("SEM1"), Money(1)}}), QString());

    // A rate per unit: the engine's error, PIS/COFINS 0, ICMS and IPI stored.
    empresa(QStringLiteral("REGIME_TRIB = 3"));
    produto(QStringLiteral("UNI"), {{QStringLiteral("ID_CST_PIS"), 3}, {QStringLiteral("ALIQ_IPI"), Money(10)}});
    const int u = nota(cliente(), 1, 3);
    EXPECT_EQ(itens(u, {{QStringLiteral("UNI"), Money(1)}}),
              QStringLiteral("Erro ao calcular PIS/COFINS: CST com alíquota por UNIDADE requer implementação específica. "
                             "Entre em contato com o suporte técnico."));
    EXPECT_EQ(coluna(QStringLiteral("VENDAS_ITENS"), u, "VPIS").toMoney(), Money());
    EXPECT_EQ(coluna(QStringLiteral("VENDAS_ITENS"), u, "VCOFINS").toMoney(), Money());
    EXPECT_EQ(coluna(QStringLiteral("VENDAS_ITENS"), u, "VLR_ICMS").toMoney(), m("1.80"));
    EXPECT_EQ(coluna(QStringLiteral("VENDAS_ITENS"), u, "VLR_IPI").toMoney(), Money(1));
}

// The invoice's totals in VENDAS are the figures its document states: vNF by the layout's
// rule (ST, IPI, freight, insurance and other expenses in, discounts out); recomputing an
// edited item changes them; an unknown product is refused.
TEST_F(ImpostoNFeTest, InvoiceTotals)
{
    produto(QStringLiteral("A"), {{QStringLiteral("ID_CST_ICMS"), 10},
                                  {QStringLiteral("ALIQ_ICMS1"), Money(40)},
                                  {QStringLiteral("ALIQ_IPI"), Money(5)},
                                  {QStringLiteral("ID_CST_IPI"), 50}});
    produto(QStringLiteral("B"), {{QStringLiteral("PRC_VENDA"), m("3.3333")}});
    const int v = nota(cliente(), 1, 1, {{QStringLiteral("VLR_FRETE"), m("7.00")}, {QStringLiteral("VLR_SEGURO"), m("1.00")}});
    itens(v, {{QStringLiteral("A"), Money(2), Money(10), {}, m("0.50")}, {QStringLiteral("B"), m("2.5")}});
    // A: gross 20,00, 10 % off: 18,00; ICMS 18 % on 18,50 (with 0,50 other expenses) = 3,33;
    //    ST base 2 x (10,00 - 1,00) x 1,4 = 25,20, 18 % = 4,536 - 3,33 = 1,21; IPI 5 % of 18,50 =
    //    0,925 -> 0,92 (half to even)
    // B: 2,5 x 3,3333 = 8,33325 -> 8,33
    struct Total {
        const char* coluna;
        const char* valor;
    };
    const Total totais[] = {
        {"VALOR_PRODUTOS", "28.33"},
        {"VLR_DESCONTO", "2.00"},
        {"VLR_DESPESAS_ASSESSORIAS", "0.50"},
        {"ICMS_BASECALCULO_SUBSTITUICAO_V", "1.21"},
        {"IPI_VALOR", "0.92"},
        // 28,33 - 2,00 + 1,21 + 7,00 + 1,00 + 0,50 + 0,92
        {"TOTAL_NF", "36.96"},
        {"QTDE_PRODUTOS", "4.5"},
    };
    for (const Total& t : totais)
        EXPECT_EQ(coluna(QStringLiteral("VENDAS"), v, t.coluna).toMoney(), m(t.valor))
            << t.coluna << " " << txt(coluna(QStringLiteral("VENDAS"), v, t.coluna).toMoney());

    // The product changes; the item computed again as edited takes its rates, not its price.
    conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET ALIQ_IPI = 0, PRC_VENDA = 99 WHERE REFERENCIA = 'A'"));
    TNotaNFe(conn, v).Recalcular();
    EXPECT_EQ(coluna(QStringLiteral("VENDAS"), v, "IPI_VALOR").toMoney(), Money());
    EXPECT_EQ(coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney(), m("36.04"));

    TNotaNFe n(conn, v);
    try {
        n.InserirItens({{QStringLiteral("NAOEXISTE"), Money(1)}});
        ADD_FAILURE() << "an unknown product was accepted";
    } catch (const zorv::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Produto informado \"NAOEXISTE\" não existe"));
    }
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO = :V"), {{QStringLiteral("V"), v}}), 2);
}
