// The invoice item: its total by a discount percentage, its defaults from the product, its
// taxes (the engine the point of sale shares) and the invoice's totals, first as functions
// over an item, then on the rows of an invoice.
#include "NFeTeste.h"
#include <gtest/gtest.h>

#include "invoices/TEntradaNFe.h"
#include "invoices/TGeradorNFe.h"
#include "tax/TFonteTributariaBanco.h"

#include <QRandomGenerator>

#include <cstdio>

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
// rule (ST, IPI, freight, insurance and other expenses in, discounts out), each item's taxes on
// its share of the freight and insurance; recomputing an edited item changes them; an unknown
// product is refused.
TEST_F(ImpostoNFeTest, InvoiceTotals)
{
    produto(QStringLiteral("A"), {{QStringLiteral("ID_CST_ICMS"), 10},
                                  {QStringLiteral("ALIQ_ICMS1"), Money(40)},
                                  {QStringLiteral("ALIQ_IPI"), Money(5)},
                                  {QStringLiteral("ID_CST_IPI"), 50}});
    produto(QStringLiteral("B"), {{QStringLiteral("PRC_VENDA"), m("3.3333")}});
    const int v = nota(cliente(), 1, 1, {{QStringLiteral("VLR_FRETE"), m("7.00")}, {QStringLiteral("VLR_SEGURO"), m("1.00")}});
    itens(v, {{QStringLiteral("A"), Money(2), Money(10), {}, m("0.50")}, {QStringLiteral("B"), m("2.5")}});
    // The note's 7,00 freight and 1,00 insurance spread by the items' values (A 18,00, B 8,33
    // of 26,33): A 4,79 and 0,68, B 2,21 and 0,32.
    // A: gross 20,00, 10 % off: 18,00; its operation 18,00 + 0,50 other + 4,79 + 0,68 = 23,97;
    //    IPI 5 % of 23,97 = 1,1985 -> 1,20; ICMS 18 % = 4,3146 -> 4,31 (a contributor: no IPI
    //    in it); ST base (23,97 + 1,20) x 1,40 = 35,238 -> 35,24, 18 % = 6,3432 -> 6,34 - 4,31 =
    //    2,03 (LC 87/96, art. 8, II: freight, insurance, charges and IPI in the base; the
    //    goods alone gave 1,21)
    // B: 2,5 x 3,3333 = 8,33325 -> 8,33; ICMS on 8,33 + 2,21 + 0,32 = 10,86
    struct Total {
        const char* coluna;
        const char* valor;
    };
    const Total totais[] = {
        {"VALOR_PRODUTOS", "28.33"},
        {"VLR_DESCONTO", "2.00"},
        {"VLR_DESPESAS_ASSESSORIAS", "0.50"},
        {"ICMS_BASECALCULO_SUBSTITUICAO_V", "2.03"},
        {"IPI_VALOR", "1.20"},
        // 4,31 + 18 % of 10,86 (1,9548 -> 1,95)
        {"ICMS_VALOR", "6.26"},
        // 28,33 - 2,00 + 2,03 + 7,00 + 1,00 + 0,50 + 1,20
        {"TOTAL_NF", "38.06"},
        {"QTDE_PRODUTOS", "4.5"},
    };
    for (const Total& t : totais)
        EXPECT_EQ(coluna(QStringLiteral("VENDAS"), v, t.coluna).toMoney(), m(t.valor))
            << t.coluna << " " << txt(coluna(QStringLiteral("VENDAS"), v, t.coluna).toMoney());

    // The product changes; the item computed again as edited takes its rates, not its price:
    // without IPI the ST base is 23,97 x 1,40 = 33,558 -> 33,56, 18 % = 6,0408 -> 6,04 - 4,31
    // = 1,73, and the note 28,33 - 2,00 + 1,73 + 7,00 + 1,00 + 0,50 = 36,56.
    conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET ALIQ_IPI = 0, PRC_VENDA = 99 WHERE REFERENCIA = 'A'"));
    TNotaNFe(conn, v).Recalcular();
    EXPECT_EQ(coluna(QStringLiteral("VENDAS"), v, "IPI_VALOR").toMoney(), Money());
    EXPECT_EQ(coluna(QStringLiteral("VENDAS"), v, "ICMS_BASECALCULO_SUBSTITUICAO_V").toMoney(), m("1.73"));
    EXPECT_EQ(coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney(), m("36.56"));

    TNotaNFe n(conn, v);
    try {
        n.InserirItens({{QStringLiteral("NAOEXISTE"), Money(1)}});
        ADD_FAILURE() << "an unknown product was accepted";
    } catch (const zorv::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Produto informado \"NAOEXISTE\" não existe"));
    }
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO = :V"), {{QStringLiteral("V"), v}}), 2);
}

// An interstate sale to a contributor takes the Senate's rate as the item's ICMS rate (the
// product's ALIQ_ICMS stays the internal one, the ST's rate) and the ST margin adjusted to it
// (Convênio ICMS 142/2018); the state's regions are the shipped states table's.
TEST_F(ImpostoNFeTest, InterstateRateAndAdjustedMargin)
{
    const db::Params baiano = {{QStringLiteral("END_UF"), QStringLiteral("BA")},
                               {QStringLiteral("END_IDCIDADE"), 2927408},
                               {QStringLiteral("END_CIDADE"), QStringLiteral("SALVADOR")},
                               {QStringLiteral("INSC_ESTADUAL"), QStringLiteral("12345678")}};
    const db::Params st = {{QStringLiteral("ID_CST_ICMS"), 10}, {QStringLiteral("ALIQ_ICMS1"), Money(40)}};
    struct Caso {
        const char* nome;
        const char* ufEmpresa; // the company's state
        db::Params cliente; // over a São Paulo contributor
        db::Params produto; // over CST 00 at 18 %, origin 0
        const char* operacao;
        // expected on the item
        const char* icms;
        const char* icmsSt;
        const char* mva;
        const char* base;
        const char* valor;
    };
    const Caso casos[] = {
        // SP (South-East) to BA (North-East): 7 %; 10,00 x 7 % = 0,70
        {"national goods SP to BA", "SP", baiano, {}, "SAIDA", "7", "0", "0", "10", "0.7"},
        // origin 1 (imported): 4 % whatever the states (Resolution SF 13/2012)
        {"imported goods SP to BA", "SP", baiano, {{QStringLiteral("ID_CST_ORIGEM"), 1}}, "SAIDA", "4", "0", "0", "10", "0.4"},
        // origin 8 (import content above 70 %): 4 %
        {"origin 8", "SP", baiano, {{QStringLiteral("ID_CST_ORIGEM"), 8}}, "SAIDA", "4", "0", "0", "10", "0.4"},
        // ST: own ICMS at 7 % (0,70); the margin 40 % adjusted to 1,40 x 0,93 / 0,82 - 1 =
        // 58,7805 %; base 15,878 -> 15,88, 18 % = 2,8584 -> 2,86 - 0,70
        {"ST SP to BA", "SP", baiano, st, "SAIDA", "7", "18", "58.7805", "10", "0.7"},
        // a contributor exempt from registration is a contributor
        {"exempt contributor",
         "SP",
         com(baiano, {{QStringLiteral("CONTRIBUINTE_ICMS"), QStringLiteral("2")}}),
         {},
         "SAIDA",
         "7",
         "0",
         "0",
         "10",
         "0.7"},
        // inside the state: the product's internal rate
        {"SP to SP", "SP", {}, {}, "SAIDA", "18", "0", "0", "10", "1.8"},
        // BA (North-East) to SP: 12 %
        {"BA to SP", "BA", {}, {}, "SAIDA", "12", "0", "0", "10", "1.2"},
        // an entry from a BA customer into SP goes BA to SP: 12 %, on the product's cost (6,00)
        {"entry BA to SP", "SP", baiano, {}, "ENTRADA", "12", "0", "0", "6", "0.72"},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        empresa(QStringLiteral("END_UF = :U"), {{QStringLiteral("U"), QString::fromLatin1(c.ufEmpresa)}});
        const QString ref = QStringLiteral("I%1").arg(++n);
        produto(ref, c.produto);
        const int v = nota(cliente(c.cliente), 1, n, {{QStringLiteral("OPERACAO"), QString::fromLatin1(c.operacao)}});
        itens(v, {{ref, Money(1)}});
        auto col = [&](const char* nome) { return coluna(QStringLiteral("VENDAS_ITENS"), v, nome).toMoney(); };
        EXPECT_EQ(col("ICMS"), m(c.icms)) << txt(col("ICMS"));
        EXPECT_EQ(col("ICMS_ST"), m(c.icmsSt)) << txt(col("ICMS_ST"));
        EXPECT_EQ(col("MVA_ST"), m(c.mva)) << txt(col("MVA_ST"));
        EXPECT_EQ(col("BASE_ICMS"), m(c.base)) << txt(col("BASE_ICMS"));
        EXPECT_EQ(col("VLR_ICMS"), m(c.valor)) << txt(col("VLR_ICMS"));
        if (QByteArray(c.nome) == "ST SP to BA") {
            EXPECT_EQ(col("BICMS_ST"), m("15.88"));
            EXPECT_EQ(col("VLR_ICMS_ST"), m("2.16"));
        }
    }
    // The product's own rate is untouched: it is the internal rate.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM CAD_PRODUTOS WHERE ALIQ_ICMS <> 18")).toInt(), 0);

    // The customer moved to another state: saving the header computes the items again.
    empresa(QStringLiteral("END_UF = 'SP'"));
    produto(QStringLiteral("MUDA"));
    const int paulista = cliente();
    const int v = nota(paulista, 1, 99);
    itens(v, {{QStringLiteral("MUDA"), Money(1)}});
    EXPECT_EQ(coluna(QStringLiteral("VENDAS_ITENS"), v, "ICMS").toMoney(), Money(18));
    TContextoOperacao contexto;
    contexto.Empresa = CarregarDadosEmpresa(conn, 1);
    TEntradaNFe entrada(conn, contexto);
    TCabecalhoNFe cab = entrada.Ler(v).Cabecalho;
    cab.Cliente = cliente(baiano);
    cab.Cfop = 6102;
    entrada.GravarCabecalho(v, cab);
    EXPECT_EQ(coluna(QStringLiteral("VENDAS_ITENS"), v, "ICMS").toMoney(), Money(7));
    EXPECT_EQ(coluna(QStringLiteral("VENDAS"), v, "ICMS_VALOR").toMoney(), m("0.70"));
}

// The payment form's surcharge and discount are carried into the note, spread over the items
// by their values: the surcharge among the items' other charges (vOutro), the discount among
// their discounts (vDesc); the instalments, the payments and vNF then agree, and the taxes
// follow the price the buyer pays. Another form takes them out again; an item's own other
// charges stay.
TEST_F(ImpostoNFeTest, PaymentFormSurchargeAndDiscount)
{
    auto forma = [&](const char* acrescimo, const char* desconto, std::vector<int> dias) {
        const int f =
            inserir(QStringLiteral("CAD_FORMAPAGTO"), {{QStringLiteral("NOME"), QStringLiteral("PRAZO")},
                                                       {QStringLiteral("TIPO_PAGAMENTO"), QStringLiteral("FPCREDITOLOJA")},
                                                       {QStringLiteral("ACRESCIMO"), m(acrescimo)},
                                                       {QStringLiteral("DESCONTO"), m(desconto)},
                                                       {QStringLiteral("ATIVO"), QStringLiteral("SIM")}});
        for (int d : dias)
            conn.execute(QStringLiteral("INSERT INTO CAD_FORMAPAGTODIAS (CODIGO, DIAS) VALUES (:F, :D)"),
                         {{QStringLiteral("F"), f}, {QStringLiteral("D"), d}});
        return f;
    };
    produto(QStringLiteral("CEM"), {{QStringLiteral("PRC_VENDA"), Money(100)}});
    produto(QStringLiteral("DEZ"), {{QStringLiteral("PRC_VENDA"), m("10.01")}});
    TContextoOperacao contexto;
    contexto.Empresa = CarregarDadosEmpresa(conn, 1);
    contexto.Usuario = 1;
    TEntradaNFe entrada(conn, contexto);

    // 100,00 with a 10 % surcharge in 2 instalments: 55,00 and 55,00; the ICMS on 110,00.
    const int dez = forma("10", "0", {30, 60});
    const int v = nota(cliente(), dez, 1);
    itens(v, {{QStringLiteral("CEM"), Money(1)}});
    EXPECT_EQ(coluna(QStringLiteral("VENDAS_ITENS"), v, "VLR_ACRESCIMO").toMoney(), Money(10));
    EXPECT_EQ(coluna(QStringLiteral("VENDAS_ITENS"), v, "VLR_OUTROS").toMoney(), Money(10));
    EXPECT_EQ(coluna(QStringLiteral("VENDAS_ITENS"), v, "VLR_ICMS").toMoney(), m("19.80"));
    EXPECT_EQ(coluna(QStringLiteral("VENDAS"), v, "VLR_DESPESAS_ASSESSORIAS").toMoney(), Money(10));
    EXPECT_EQ(coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney(), Money(110));
    const TResultadoParcelas p = entrada.GerarParcelas(v);
    ASSERT_TRUE(p.Gerou) << p.Mensagem.toStdString();
    ASSERT_EQ(p.Parcelas.size(), 2u);
    EXPECT_EQ(p.Parcelas[0].Valor, Money(55));
    EXPECT_EQ(p.Parcelas[1].Valor, Money(55));
    {
        const fiscal::NFe doc = TGeradorNFe(conn, 1).Gerar(v, QStringLiteral("SAIDA"));
        EXPECT_EQ(doc.infNFe.det[0].prod.vOutro.toMoney(), Money(10));
        EXPECT_EQ(doc.infNFe.total.ICMSTot.vNF.toMoney(), Money(110));
        EXPECT_EQ(doc.infNFe.pag.detPag.at(0).vPag.toMoney(), Money(110));
    }

    // 10 % up then 5 % down, over two items: CEM 100,00 + 10,00 = 110,00, less 5,50;
    // DEZ 10,01 + 1,00 (1,001 to the centavo) = 11,01, less 0,55 (0,5505), with its own 0,50
    // other charges: the note 104,50 + 10,96.
    const int ambos = forma("10", "5", {0});
    const int w = nota(cliente(), ambos, 2);
    itens(w, {{QStringLiteral("CEM"), Money(1)}, {QStringLiteral("DEZ"), Money(1), {}, {}, m("0.50")}});
    auto item = [&](int i, const char* c) {
        return conn
            .scalar(QStringLiteral("SELECT %1 FROM VENDAS_ITENS WHERE CODIGO = :V AND ITEM = :I").arg(QLatin1String(c)),
                    {{QStringLiteral("V"), w}, {QStringLiteral("I"), i}})
            .toMoney();
    };
    EXPECT_EQ(item(1, "VLR_DESCONTO"), m("5.50"));
    EXPECT_EQ(item(1, "VLR_OUTROS"), Money(10));
    EXPECT_EQ(item(2, "VLR_ACRESCIMO"), Money(1));
    EXPECT_EQ(item(2, "VLR_OUTROS"), m("1.50")); // its own 0,50 and the form's 1,00
    EXPECT_EQ(item(2, "VLR_DESCONTO"), m("0.55"));
    // 100,00 - 5,50 + 10,00 + 10,01 - 0,55 + 1,50
    EXPECT_EQ(coluna(QStringLiteral("VENDAS"), w, "TOTAL_NF").toMoney(), m("115.46"));
    // The moved totals are the rows' totals.
    const Money movido = coluna(QStringLiteral("VENDAS"), w, "TOTAL_NF").toMoney();
    EXPECT_EQ(TNotaNFe(conn, w).AtualizarTotaisNota().TOTAL_NF, movido);

    // Cash (no terms): the form's terms go, the item's own other charges stay.
    TCabecalhoNFe cab = entrada.Ler(w).Cabecalho;
    cab.FormaPagto = 1;
    entrada.GravarCabecalho(w, cab);
    EXPECT_EQ(item(2, "VLR_ACRESCIMO"), Money());
    EXPECT_EQ(item(2, "VLR_OUTROS"), m("0.50"));
    EXPECT_EQ(item(1, "VLR_DESCONTO"), Money());
    EXPECT_EQ(coluna(QStringLiteral("VENDAS"), w, "TOTAL_NF").toMoney(), m("110.51"));
}

// With the tax reform on, each item stores the IBS/CBS its document states (the whole base,
// each tax at its own reduced rate), and the note's value takes the IS, charged on top of the
// price: TOTAL_NF, vNF and the payment agree.
TEST_F(ImpostoNFeTest, ReformFiguresAsTheDocumentStatesThem)
{
    empresa(QStringLiteral("GERA_REFORMA_TRIBUTARIA = 'SIM'"));
    // The food classification with its CBS reduction set apart from the IBS's (60 % and 40 %).
    const int classe =
        conn.scalar(QStringLiteral("SELECT ID FROM CAD_CST_IBS_CBS WHERE CCLASSTRIB = '200034' AND ATIVO = 'SIM'")).toInt();
    ASSERT_GT(classe, 0);
    conn.execute(QStringLiteral("UPDATE CAD_CST_IBS_CBS SET PRED_IBS = 60, PRED_CBS = 40 WHERE ID = :I"),
                 {{QStringLiteral("I"), classe}});
    produto(QStringLiteral("RED"), {{QStringLiteral("CUSTOM_ID_CST_IBS_CBS"), classe},
                                    {QStringLiteral("PRC_VENDA"), Money(100)},
                                    {QStringLiteral("CUSTOM_ALIQ_IBS_UF"), m("0.1")},
                                    {QStringLiteral("CUSTOM_ALIQ_IBS_MUN"), m("0.05")},
                                    {QStringLiteral("CUSTOM_ALIQ_CBS"), m("0.9")},
                                    {QStringLiteral("CUSTOM_ALIQ_IS"), Money(2)}});
    const int v = nota(cliente(), 1, 1);
    itens(v, {{QStringLiteral("RED"), Money(1)}});
    auto item = [&](const char* c) { return coluna(QStringLiteral("VENDAS_ITENS"), v, c).toMoney(); };
    // 100,00 whole: IBS UF 0,10 % less 60 % = 0,04 %: 0,04; municipal 0,05 % less 60 % =
    // 0,02 %: 0,02; CBS 0,90 % less 40 % = 0,54 %: 0,54; IS 2 % = 2,00
    EXPECT_EQ(item("VLR_BASE_IBS_CBS"), Money(100));
    EXPECT_EQ(item("VLR_IBS_UF"), m("0.04"));
    EXPECT_EQ(item("VLR_IBS_MUN"), m("0.02"));
    EXPECT_EQ(item("VLR_CBS"), m("0.54"));
    EXPECT_EQ(item("VLR_IS"), Money(2));
    EXPECT_EQ(coluna(QStringLiteral("VENDAS"), v, "VLR_IS").toMoney(), Money(2));
    EXPECT_EQ(coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney(), Money(102));

    const fiscal::NFe doc = TGeradorNFe(conn, 1).Gerar(v, QStringLiteral("SAIDA"));
    const fiscal::GIbsCbs& g = *doc.infNFe.det.at(0).imposto.IBSCBS->gIBSCBS;
    EXPECT_EQ(g.vBC.toMoney(), item("VLR_BASE_IBS_CBS"));
    EXPECT_EQ(g.gIBSUF.vIBSUF.toMoney(), item("VLR_IBS_UF"));
    EXPECT_EQ(g.gIBSMun.vIBSMun.toMoney(), item("VLR_IBS_MUN"));
    EXPECT_EQ(g.gCBS.vCBS.toMoney(), item("VLR_CBS"));
    const fiscal::Total& t = doc.infNFe.total;
    EXPECT_EQ(t.ICMSTot.vNF.toMoney(), Money(102));
    EXPECT_EQ(t.vNFTot.toMoney(), m("102.60")); // 102,00 + 0,06 IBS + 0,54 CBS
    EXPECT_EQ(doc.infNFe.pag.detPag.at(0).vPag.toMoney(), Money(102));
    EXPECT_TRUE(fiscal::totalsFindings(doc, fiscal::kSelectiveTaxInNF).isEmpty())
        << fiscal::totalsFindings(doc, fiscal::kSelectiveTaxInNF).join(u'\n').toStdString();

    // The reform switched off: neither the IS nor its groups are the note's any more.
    empresa(QStringLiteral("GERA_REFORMA_TRIBUTARIA = 'NAO'"));
    TNotaNFe(conn, v).Recalcular();
    EXPECT_EQ(coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney(), Money(100));
}

// A seeded run of random postings (items added, typed, deleted; the payment form and the
// freight changed) on notes of random products (every CST, origins, rates, reductions, margins,
// IPI, the reform's classifications and IS), customers (inside and outside the state,
// contributors and a final consumer), payment forms with surcharge and discount, freight and
// insurance. After every posting the totals the postings moved are the rows' totals and no
// figure holds a fraction of a centavo; each note's document, built from its rows, states the
// note's total, the items' stored IBS/CBS, breaks no totals rule, and passes the independent
// recomputation of every item's arithmetic. ZORV_TEST_SEED replays a run.
TEST_F(ImpostoNFeTest, SeededPostingsKeepNoteAndDocumentAgreed)
{
    const quint32 semente = qEnvironmentVariableIsSet("ZORV_TEST_SEED") ? quint32(qEnvironmentVariableIntValue("ZORV_TEST_SEED"))
                                                                        : QRandomGenerator::global()->generate();
    std::printf("seed %u\n", semente);
    std::fflush(stdout);
    SCOPED_TRACE(::testing::Message() << "ZORV_TEST_SEED=" << semente);
    QRandomGenerator rng(semente);
    auto dinheiro = [&](int min, int max) {
        return Money::fromScaled(qint64(min + int(rng.bounded(quint32(max - min + 1)))) * 100);
    };
    auto escolher = [&](auto&& lista) { return lista[rng.bounded(quint32(std::size(lista)))]; };

    empresa(QStringLiteral("GERA_REFORMA_TRIBUTARIA = 'SIM'"));
    const int alimentos =
        conn.scalar(QStringLiteral("SELECT ID FROM CAD_CST_IBS_CBS WHERE CCLASSTRIB = '200034' AND ATIVO = 'SIM'")).toInt();
    const int integral =
        conn.scalar(QStringLiteral("SELECT ID FROM CAD_CST_IBS_CBS WHERE CCLASSTRIB = '000001' AND ATIVO = 'SIM'")).toInt();
    const int csts[] = {0, 10, 20, 30, 40, 51, 60, 70, 90};
    const int origens[] = {0, 0, 1, 2, 5, 8};
    const char* aliquotas[] = {"7", "12", "17", "18", "20.5", "25"};
    const char* reducoes[] = {"0", "0", "33.3333", "40", "61.11"};
    const char* margens[] = {"0", "35.5", "40", "71.29"};
    const char* ipis[] = {"0", "0", "5", "10", "15.6"};
    QStringList produtos;
    for (int k = 1; k <= 14; ++k) {
        const QString ref = QStringLiteral("R%1").arg(k);
        const bool comIs = rng.bounded(4) == 0;
        produto(ref, {{QStringLiteral("ID_CST_ICMS"), escolher(csts)},
                      {QStringLiteral("ID_CST_ORIGEM"), escolher(origens)},
                      {QStringLiteral("ALIQ_ICMS"), m(escolher(aliquotas))},
                      {QStringLiteral("REDBC_ICMS"), m(escolher(reducoes))},
                      {QStringLiteral("ALIQ_ICMS1"), m(escolher(margens))},
                      {QStringLiteral("ALIQ_IPI"), m(escolher(ipis))},
                      {QStringLiteral("ID_CST_IPI"), 50},
                      {QStringLiteral("PRC_VENDA"), dinheiro(50, 19999)},
                      {QStringLiteral("CUSTOM_ID_CST_IBS_CBS"), rng.bounded(2) ? alimentos : integral},
                      {QStringLiteral("CUSTOM_ALIQ_IBS_UF"), m("0.1")},
                      {QStringLiteral("CUSTOM_ALIQ_IBS_MUN"), m("0.05")},
                      {QStringLiteral("CUSTOM_ALIQ_CBS"), m("0.9")},
                      {QStringLiteral("CUSTOM_ALIQ_IS"), comIs ? m("2.5") : Money()}});
        produtos << ref;
    }
    struct Cliente {
        int codigo;
        int cfop;
    };
    const Cliente clientes[] = {
        {cliente(), 5102},
        {cliente({{QStringLiteral("END_UF"), QStringLiteral("BA")},
                  {QStringLiteral("END_IDCIDADE"), 2927408},
                  {QStringLiteral("END_CIDADE"), QStringLiteral("SALVADOR")},
                  {QStringLiteral("INSC_ESTADUAL"), QStringLiteral("12345678")}}),
         6102},
        {cliente({{QStringLiteral("END_UF"), QStringLiteral("RJ")},
                  {QStringLiteral("END_IDCIDADE"), 3304557},
                  {QStringLiteral("END_CIDADE"), QStringLiteral("RIO DE JANEIRO")},
                  {QStringLiteral("CONTRIBUINTE_ICMS"), QStringLiteral("2")},
                  {QStringLiteral("INSC_ESTADUAL"), QString()}}),
         6102},
        {cliente({{QStringLiteral("CONTRIBUINTE_ICMS"), QStringLiteral("9")},
                  {QStringLiteral("INSC_ESTADUAL"), QString()},
                  {QStringLiteral("CPF_CNPJ"), QStringLiteral("123.456.789-09")}}),
         5102},
    };
    conn.execute(QStringLiteral("UPDATE OR INSERT INTO CAD_CFOP (CODIGO, DESCRICAO, OPERACAO) VALUES "
                                "(6102, 'VENDA DE MERCADORIA FORA DO ESTADO', 'S') MATCHING (CODIGO)"));
    auto forma = [&](const char* tipo, const char* acrescimo, const char* desconto) {
        return inserir(QStringLiteral("CAD_FORMAPAGTO"), {{QStringLiteral("NOME"), QString::fromLatin1(tipo)},
                                                          {QStringLiteral("TIPO_PAGAMENTO"), QString::fromLatin1(tipo)},
                                                          {QStringLiteral("ACRESCIMO"), m(acrescimo)},
                                                          {QStringLiteral("DESCONTO"), m(desconto)},
                                                          {QStringLiteral("ATIVO"), QStringLiteral("SIM")}});
    };
    const int formas[] = {1, forma("FPDINHEIRO", "10", "5"), forma("FPINSTANTANEO", "0", "3.5"), forma("FPCHEQUE", "7.25", "0")};
    TContextoOperacao contexto;
    contexto.Empresa = CarregarDadosEmpresa(conn, 1);
    contexto.Usuario = 1;
    TEntradaNFe entrada(conn, contexto);

    // The invariants of the rows after a posting.
    auto conferirNota = [&](int v, const QString& passo) {
        SCOPED_TRACE(passo.toStdString());
        std::vector<TItemNFe> itens;
        for (TLinhaNFe& l : TNotaNFe::LerItens(conn, v)) itens.push_back(std::move(l.item));
        const TTotaisNFe esperado = TCalculoNFe::Totais(itens, coluna(QStringLiteral("VENDAS"), v, "VLR_FRETE").toMoney(),
                                                        coluna(QStringLiteral("VENDAS"), v, "VLR_SEGURO").toMoney(), 3, true);
        const std::pair<const char*, Money> totais[] = {
            {"TOTAL_NF", esperado.TOTAL_NF},
            {"VALOR_PRODUTOS", esperado.VALOR_PRODUTOS},
            {"VLR_DESCONTO", esperado.VLR_DESCONTO},
            {"ICMS_BASECALCULO", esperado.ICMS_BASECALCULO},
            {"ICMS_VALOR", esperado.ICMS_VALOR},
            {"ICMS_BASECALCULO_SUBSTITUICAO_V", esperado.ICMS_BASECALCULO_SUBSTITUICAO_V},
            {"IPI_VALOR", esperado.IPI_VALOR},
            {"VLR_PIS", esperado.VLR_PIS},
            {"VLR_COFINS", esperado.VLR_COFINS},
            {"VLR_DESPESAS_ASSESSORIAS", esperado.VLR_DESPESAS_ASSESSORIAS},
            {"VLR_IBS_UF", esperado.VLR_IBS_UF},
            {"VLR_IBS_MUN", esperado.VLR_IBS_MUN},
            {"VLR_CBS", esperado.VLR_CBS},
            {"VLR_IS", esperado.VLR_IS},
        };
        for (const auto& [nome, valor] : totais) {
            const Money gravado = coluna(QStringLiteral("VENDAS"), v, nome).toMoney();
            EXPECT_EQ(gravado, valor) << nome << " moved to " << txt(gravado) << ", the rows give " << txt(valor);
            EXPECT_EQ(gravado, gravado.rounded(2)) << nome << " " << txt(gravado);
        }
        for (const TItemNFe& i : itens) {
            const TImpostoItem& t = i.imposto;
            for (Money x : {t.VLR_DESCONTO,  t.VLR_OUTROS,  i.VLR_ACRESCIMO,    i.VLR_TOTAL,   t.BASE_ICMS,
                            t.VLR_ICMS,      t.BICMS_ST,    t.VLR_ICMS_ST,      t.BASE_IPI,    t.VLR_IPI,
                            t.BASE_PIS_ICMS, t.VPIS,        t.BASE_COFINS_ICMS, t.VCOFINS,     t.VLR_BASE_IBS_CBS,
                            t.VLR_IBS_UF,    t.VLR_IBS_MUN, t.VLR_CBS,          t.VLR_BASE_IS, t.VLR_IS})
                EXPECT_EQ(x, x.rounded(2)) << "item " << i.ITEM << ": " << txt(x);
            EXPECT_FALSE(t.VLR_ICMS_ST.isNegative()) << "item " << i.ITEM;
        }
    };

    const QString pastaXml = makeTempDir(QStringLiteral("sorteio"));
    for (int n = 1; n <= 6; ++n) {
        const Cliente c = escolher(clientes);
        const int v = nota(c.codigo, escolher(formas), n,
                           {{QStringLiteral("CFOP"), c.cfop},
                            {QStringLiteral("VLR_FRETE"), rng.bounded(2) ? dinheiro(1, 3000) : Money()},
                            {QStringLiteral("VLR_SEGURO"), rng.bounded(3) == 0 ? dinheiro(1, 500) : Money()}});
        itens(v, {TNovoItemNFe(escolher(produtos), Money(1 + int(rng.bounded(4))))});
        conferirNota(v, QStringLiteral("note %1 first item").arg(n));
        for (int passo = 0; passo < 10; ++passo) {
            const int quantos =
                contar(QStringLiteral("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO = :V"), {{QStringLiteral("V"), v}});
            const quint32 o = rng.bounded(10);
            QString feito;
            if (o < 4) {
                // a quantity of up to two decimals, a discount percent, the item's own charges
                const Money q = Money::fromScaled(qint64(25 + rng.bounded(800)) * 100);
                TNovoItemNFe novo(escolher(produtos), q, dinheiro(0, 3000), {}, rng.bounded(3) == 0 ? dinheiro(1, 250) : Money());
                itens(v, {novo});
                feito = QStringLiteral("added %1").arg(novo.referencia);
            } else if (o < 7) {
                const int item = 1 + int(rng.bounded(quint32(quantos)));
                entrada.AlterarItem(v, item, {0, Money::fromScaled(qint64(10 + rng.bounded(900)) * 100), dinheiro(0, 2500)});
                feito = QStringLiteral("typed item %1").arg(item);
            } else if (o < 8 && quantos > 1) {
                const int item = 1 + int(rng.bounded(quint32(quantos)));
                entrada.ExcluirItem(v, item);
                feito = QStringLiteral("deleted item %1").arg(item);
            } else if (o < 9) {
                TCabecalhoNFe cab = entrada.Ler(v).Cabecalho;
                cab.FormaPagto = escolher(formas);
                entrada.GravarCabecalho(v, cab);
                feito = QStringLiteral("form %1").arg(cab.FormaPagto);
            } else {
                conn.execute(QStringLiteral("UPDATE VENDAS SET VLR_FRETE = :F WHERE CODIGO = :V"),
                             {{QStringLiteral("F"), rng.bounded(2) ? dinheiro(1, 4000) : Money()}, {QStringLiteral("V"), v}});
                TNotaNFe(conn, v).Recalcular();
                feito = QStringLiteral("freight");
            }
            conferirNota(v, QStringLiteral("note %1 step %2: %3").arg(n).arg(passo).arg(feito));
        }

        // The note's document, from its rows.
        const fiscal::SignedDocument doc = emitir(v);
        conferir(doc);
        const fiscal::NFe lido = fiscal::NFeXml::readNFe(doc.xml);
        EXPECT_EQ(lido.infNFe.total.ICMSTot.vNF.toMoney(), coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney());
        db::Query q(conn, QStringLiteral("SELECT VLR_IBS_UF, VLR_IBS_MUN, VLR_CBS, VLR_IS FROM VENDAS_ITENS WHERE CODIGO = :V "
                                         "ORDER BY ITEM"));
        q.bind(QStringLiteral("V"), v).open();
        for (const fiscal::Det& d : lido.infNFe.det) {
            ASSERT_TRUE(q.next());
            ASSERT_TRUE(d.imposto.IBSCBS && d.imposto.IBSCBS->gIBSCBS) << d.nItem.toStdString();
            const fiscal::GIbsCbs& g = *d.imposto.IBSCBS->gIBSCBS;
            EXPECT_EQ(q.value(0).toMoney(), g.gIBSUF.vIBSUF.toMoney()) << "item " << d.nItem.toStdString();
            EXPECT_EQ(q.value(1).toMoney(), g.gIBSMun.vIBSMun.toMoney()) << "item " << d.nItem.toStdString();
            EXPECT_EQ(q.value(2).toMoney(), g.gCBS.vCBS.toMoney()) << "item " << d.nItem.toStdString();
            EXPECT_EQ(q.value(3).toMoney(), d.imposto.IS ? d.imposto.IS->vIS.toMoney() : Money())
                << "item " << d.nItem.toStdString();
        }
        const QString arquivo = pastaXml + QStringLiteral("/nota-%1.xml").arg(n);
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(doc.xml);
        f.close();
        EXPECT_EQ(recalcularNFe(arquivo), QStringLiteral("OK")) << "note " << n;
    }
}
