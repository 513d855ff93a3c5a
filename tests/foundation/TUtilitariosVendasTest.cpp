// The sale routines of TUtilitarios: items with their fiscal snapshot and discounts, the
// posting of an item with its stock exit, item and sale cancellations and their stock, sale
// and order statuses.
#include "BancoVendas.h"
#include "domain/TErrosDominio.h"
#include "domain/TItensVenda.h"
#include "foundation/ui/TUtilitarios.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Dataset.h"
#include <gtest/gtest.h>

using zorv::Money;
using zorv::db::Value;
using zorv::test::VendasTest;

namespace {

// The refusal an adapter passes on: its type and text, and no box shown for it.
template <typename Erro, typename F>
QString recusa(F&& chamada)
{
    // Only the named type is caught, so an exception of another type leaves this function and
    // fails the test by itself instead of passing for the expected refusal.
    try {
        chamada();
    } catch (const Erro& e) {
        return e.message();
    }
    // Reached only when the call returned normally. ADD_FAILURE does not stop the test, so an
    // empty text goes back and the caller's own comparison still runs.
    ADD_FAILURE() << "nothing raised";
    return {};
}

// The fixture for sale tests. Its helpers read the tables directly, so a test compares what was
// really written, not just what a routine returned.
class VendaTest : public VendasTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the insert below already works through the
        // connection.
        VendasTest::SetUp();
        // This row is keyed by the same code that produtoEmPromocao puts in ID_NCM, which is how
        // an item finds its tax rates. The national and imported rates differ (13.45 and 20), so
        // an item that took the wrong one would show it.
        conn.execute(
            QStringLiteral("INSERT INTO CAD_IBPT (ID, EXTIPI, ALIQ_NACIONAL, ALIQ_IMPORTADO, ALIQ_ESTADUAL, ALIQ_MUNICIPAL) "
                           "VALUES ('21069010', NULL, 13.45, 20, 18, 0.5)"));
    }
    // Inserts an open sale without items and returns the key the database gave it. Tests use that
    // key and never assume a number.
    int venda(int empresa = 1)
    {
        return conn
            .scalar(QStringLiteral("INSERT INTO VENDAS (EMPRESA, STATUS, EMISSAO) VALUES (:E, 'ABERTO', CURRENT_DATE) "
                                   "RETURNING CODIGO"),
                    {{QStringLiteral("E"), empresa}})
            .toInt();
    }
    // The product row as the point of sale hands it over.
    std::unique_ptr<zorv::db::Dataset> linhaProduto(int produto)
    {
        // The dataset comes back open and the caller owns it. A test that passes
        // *linhaProduto(...) straight into a call relies on the temporary living until that full
        // expression ends.
        auto ds = std::make_unique<zorv::db::Dataset>(&dm->DBConexao);
        ds->setSql(QStringLiteral("SELECT * FROM CAD_PRODUTOS WHERE CODIGO = :C"));
        ds->bind(QStringLiteral("C"), produto);
        ds->open();
        return ds;
    }
    // Reads one column of one item. The column name is pasted into the SQL because an identifier
    // cannot be a bound parameter, so pass only literals here; sale and item number are bound.
    Value item(int venda, int item, const char* coluna)
    {
        return conn.scalar(
            QStringLiteral("SELECT %1 FROM VENDAS_ITENS WHERE CODIGO = :V AND ITEM = :I").arg(QLatin1String(coluna)),
            {{QStringLiteral("V"), venda}, {QStringLiteral("I"), item}});
    }
    int itens(int venda) { return contar(QStringLiteral("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO = :V"), {{"V", venda}}); }
    // Counts every stock movement of the product, entries and exits alike and whatever the
    // document. A test can thus tell "nothing moved" from "moved and moved back", which the
    // balance alone would hide.
    int movimentos(int produto)
    {
        return contar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE WHERE PRODUTO_CODIGO = :P"), {{"P", produto}});
    }
    // A product with stock 10, price 10 and a 10 % promotion. It carries both an ICMS CST (0) and
    // a CSOSN (102), so the item shows which one was chosen, and its in-state CFOP is 0, for which
    // the item is expected to get 5102.
    int produtoEmPromocao()
    {
        return produto(QStringLiteral("CAFE"), "10",
                       {{QStringLiteral("PRC_VENDA"), m("10")},
                        {QStringLiteral("PRC_CUSTO"), m("6,5")},
                        {QStringLiteral("PROMOCAO"), QStringLiteral("SIM")},
                        {QStringLiteral("PROMOCAODESCONTO"), m("10")},
                        {QStringLiteral("ID_NCM"), QStringLiteral("21069010")},
                        {QStringLiteral("ID_CST_ORIGEM"), 0},
                        {QStringLiteral("ID_CST_ICMS"), 0},
                        {QStringLiteral("ID_CSOSN_ICMS"), 102},
                        {QStringLiteral("CFOP_DENTRO_ESTADO"), 0},
                        {QStringLiteral("CODIGO_BARRA"), QStringLiteral("7891000100103")},
                        {QStringLiteral("ALIQ_ICMS"), m("18")}});
    }
};

TEST_F(VendaTest, ItemComPromocaoDescontoEIBPT)
{
    const int v = venda();
    const int p = produtoEmPromocao();
    auto ds = linhaProduto(p);
    // No price is given here (false and an empty amount), so the product's 10 applies: 3 x 10 = 30
    // gross. The 5 % given stands in for the promotion's 10 %, so the discount is 1.50 and the
    // total 28.50.
    ASSERT_TRUE(TUtilitarios::SQLInserirItemVenda(1, v, 1, m("3"), *ds, false, Money(), m("5")));

    // The kind of the expected value also decides how the column is compared in the loop below.
    struct Coluna {
        const char* nome;
        Value esperado;
    };
    // The tax amounts are worked out on the gross and not on the discounted total: 30 x 13.45 % =
    // 4.035, written as 4.04, and 30 x 18 % = 5.40, where 28.50 would have given 5.13.
    const Coluna colunas[] = {
        {"VLR_UNIT", m("10")},
        {"VLR_BRUTO", m("30")},
        {"DESCONTO", m("5")},
        {"VLR_DESCONTO", m("1,5")},
        {"VLR_TOTAL", m("28,5")},
        {"MODELO", "65"},
        {"SERIE", "7"},
        {"CFOP", 5102},
        {"IDCSTCSOSN", 102},
        {"CODIGOBARRA", "7891000100103"},
        {"VLR_CUSTO_PRODUTO", m("6,5")},
        {"ICMS", m("18")},
        {"IN_ALIQ_FEDERAL", m("13,45")},
        {"IN_ALIQ_ESTADUAL", m("18")},
        {"IN_ALIQ_MUNICIPAL", m("0,5")},
        {"IN_VL_FEDERAL", m("4,04")},
        {"IN_VL_ESTADUAL", m("5,4")},
        {"IN_VL_MUNICIPAL", m("0,15")},
        {"STATUS", ""},
        {"ID_PRODUTO", p},
        {"REFERENCIA_PRODUTO", "CAFE"},
    };
    for (const Coluna& c : colunas) {
        const Value got = item(v, 1, c.nome);
        // Texts are compared as texts, everything else as money, so an integer column and a
        // decimal one with another scale can share the table. The column name is added to the
        // message because all rows fail on the same two lines.
        if (c.esperado.kind() == Value::Kind::Text)
            EXPECT_EQ(got.toString(), c.esperado.toString()) << c.nome;
        else
            EXPECT_EQ(got.toMoney(), c.esperado.toMoney()) << c.nome;
    }
    EXPECT_TRUE(item(v, 1, "ID_CST_IBS_CBS").isNull()); // the tax reform is off
    EXPECT_TRUE(item(v, 1, "CST_IBS_CBS").isNull());

    // At the counter the percentage given is added to the promotion's (5 % on 10 %: 15 %), where
    // the insert above let it take the promotion's place; without it the promotion holds.
    ASSERT_TRUE(TUtilitarios::SQLUpdateDescontoItem(v, 1, QStringLiteral("CAFE"), m("5")));
    // DESCONTO keeps only the percentage given, while VLR_DESCONTO holds the amount of both
    // together. One column cannot be worked out from the other alone when a promotion is on.
    EXPECT_EQ(item(v, 1, "DESCONTO").toMoney(), m("5"));
    EXPECT_EQ(item(v, 1, "VLR_DESCONTO").toMoney(), m("4,5"));
    EXPECT_EQ(item(v, 1, "VLR_TOTAL").toMoney(), m("25,5"));
    // Each update starts again from the gross: 10 % of 30 is 3. Had it worked on the 25.50 left by
    // the previous update, the discount would be 2.55, so repeated calls do not pile up.
    ASSERT_TRUE(TUtilitarios::SQLUpdateDescontoItem(v, 1, QStringLiteral("CAFE"), Money()));
    EXPECT_EQ(item(v, 1, "VLR_DESCONTO").toMoney(), m("3"));
    EXPECT_EQ(item(v, 1, "VLR_TOTAL").toMoney(), m("27"));
    EXPECT_EQ(item(v, 1, "VLR_BRUTO").toMoney(), m("30"));
    // Two failures with two answers: an unknown product reference returns false, while an item
    // number the sale does not have raises TErroNaoEncontrado. A caller has to handle both.
    EXPECT_FALSE(TUtilitarios::SQLUpdateDescontoItem(v, 1, QStringLiteral("NAOEXISTE"), m("5")));
    EXPECT_TRUE(mostradas().isEmpty());
    EXPECT_EQ(recusa<TErroNaoEncontrado>([&] { TUtilitarios::SQLUpdateDescontoItem(v, 9, QStringLiteral("CAFE"), m("5")); }),
              QStringLiteral("Item não encontrado na venda"));
    EXPECT_TRUE(mostradas().isEmpty());

    // A price given by the caller (a weighed item) is the one the discount works on.
    ASSERT_TRUE(TUtilitarios::SQLInserirItemVenda(1, v, 2, m("0,75"), *ds, true, m("12,9"), m("10")));
    EXPECT_EQ(item(v, 2, "VLR_BRUTO").toMoney(), m("9,68")); // 9,675
    EXPECT_EQ(item(v, 2, "VLR_DESCONTO").toMoney(), m("0,97")); // 0,9675
    EXPECT_EQ(item(v, 2, "VLR_TOTAL").toMoney(), m("8,71")); // the gross and discount written
    ASSERT_TRUE(TUtilitarios::SQLUpdateDescontoItem(v, 2, QStringLiteral("CAFE"), m("10")));
    EXPECT_EQ(item(v, 2, "VLR_TOTAL").toMoney(), m("7,74")); // 0,97 of the promotion and 0,97 given
    // The same figures through both rules: the insert's takes 20 % of 30 = 6 and ignores the
    // promotion, the counter's adds 90 % and 20 % to 110 %, which would be 33 and is held at 30 so
    // that a total cannot go below zero.
    EXPECT_EQ(TUtilitarios::DescontoItem(m("30"), true, m("90"), m("20")), m("6")); // the insert: one or the other
    EXPECT_EQ(TItensVenda::DescontoItemAcumulado(m("30"), true, m("90"), m("20")), m("30")); // both, cut to the gross

    // A negative quantity is refused, not sold as one unit; zero is an item of nothing.
    EXPECT_THROW(TUtilitarios::SQLInserirItemVenda(1, v, 3, m("-2"), *ds, false, Money(), Money()), zorv::ArgumentError);
    EXPECT_EQ(itens(v), 2);
    // Number 3 can be used here because the refused call above left no row behind.
    ASSERT_TRUE(TUtilitarios::SQLInserirItemVenda(1, v, 3, Money(), *ds, false, Money(), Money()));
    EXPECT_EQ(item(v, 3, "VLR_TOTAL").toMoney(), Money());
}

TEST_F(VendaTest, DescontoDoItem)
{
    struct Caso {
        const char* bruto;
        bool promocao;
        const char* promocaoDesconto;
        const char* aliquota;
        const char* esperado;
    };
    // The cases cover each branch of the choice: the promotion counts only while its flag is on
    // and no percentage is given. 150 % of 30 would be 45, hence the cut to 30.
    const Caso casos[] = {
        {"30", true, "10", "0", "3"}, // the promotion alone
        {"30", true, "10", "5", "1,5"}, // the caller's percentage replaces it
        {"30", false, "10", "0", "0"}, // a percentage with no promotion on
        {"30", false, "0", "150", "30"}, // cut to the gross
        {"20,101", false, "0", "5", "1,01"}, // rounded once, on the exact 1,00505
    };
    for (const Caso& c : casos)
        EXPECT_EQ(TUtilitarios::DescontoItem(m(c.bruto), c.promocao, m(c.promocaoDesconto), m(c.aliquota)), m(c.esperado))
            << c.bruto << " " << c.aliquota;
}

TEST_F(VendaTest, ReformaTributariaExigeConfiguracaoDoProduto)
{
    conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET GERA_REFORMA_TRIBUTARIA = 'SIM', REGIME_TRIB = 3 WHERE EMPRESA = 1"));
    // The company is selected again after each change to its settings in these tests, so that the
    // routines under test work with the new values. A new test that changes CONFIG_EMPRESAS should
    // keep this order.
    selecionarEmpresa(1);
    const int v = venda();
    // This product has ICMS codes but no IBS/CBS setting, so the missing setting is the only thing
    // left to refuse.
    const int sem =
        produto(QStringLiteral("SEM"), "5", {{QStringLiteral("ID_CST_ICMS"), 0}, {QStringLiteral("ID_CSOSN_ICMS"), 102}});
    EXPECT_TRUE(recusa<TErroConfiguracaoObrigatoria>([&] {
                    TUtilitarios::SQLInserirItemVenda(1, v, 1, m("1"), *linhaProduto(sem), false, m("2"), Money());
                }).contains(QStringLiteral("Produto \"PRODUTO SEM\" sem configuração de IBS/CBS.")));
    EXPECT_TRUE(mostradas().isEmpty());
    // The refusal leaves no half-written item, which is also why the insert further down can use
    // number 1 again.
    EXPECT_EQ(itens(v), 0);

    // Takes whichever active row comes first, so the test does not depend on a particular code
    // being in the table.
    zorv::db::Query cst(conn, QStringLiteral("SELECT FIRST 1 ID, CST_CODIGO, CCLASSTRIB FROM CAD_CST_IBS_CBS WHERE ATIVO = 'SIM' "
                                             "ORDER BY ID"));
    cst.exec();
    // The test must stop here without a row, since its values feed both the product below and the
    // expectations.
    ASSERT_TRUE(cst.hasRow());
    // The product holds only the key of the tax row and its own CBS rate. The two codes checked on
    // the item are copied from the table row that the key points to.
    const int com = produto(QStringLiteral("COM"), "5",
                            {{QStringLiteral("CUSTOM_ID_CST_IBS_CBS"), cst.value(0)},
                             {QStringLiteral("CUSTOM_ALIQ_CBS"), m("0,9")},
                             {QStringLiteral("ID_CST_ICMS"), 0},
                             {QStringLiteral("ID_CSOSN_ICMS"), 102}});
    ASSERT_TRUE(TUtilitarios::SQLInserirItemVenda(1, v, 1, m("1"), *linhaProduto(com), false, m("2"), Money()));
    EXPECT_EQ(item(v, 1, "ID_CST_IBS_CBS").toInt(), cst.value(0).toInt());
    EXPECT_EQ(item(v, 1, "CST_IBS_CBS").toString(), cst.value(1).toString());
    EXPECT_EQ(item(v, 1, "CCLASS_TRIB").toString(), cst.value(2).toString());
    EXPECT_EQ(item(v, 1, "ALIQ_CBS").toMoney(), m("0,9"));
    EXPECT_EQ(item(v, 1, "IDCSTCSOSN").toInt(), 0); // a company outside the Simples: the ICMS CST
}

// The stock exit and the item are one posting: neither stays without the other.
TEST_F(VendaTest, ItemEBaixaDeEstoqueNumaSoPostagem)
{
    const int v = venda();
    const int p = produtoEmPromocao();
    auto ds = linhaProduto(p);
    // Unlike SQLInserirItemVenda, this call writes the item and its stock exit together: the
    // balance goes from 10 to 8.
    ASSERT_TRUE(TUtilitarios::RegistrarItemVenda(1, v, 1, m("2"), *ds, false, Money(), Money(), 1, QStringLiteral("PDV")));
    EXPECT_EQ(itens(v), 1);
    EXPECT_EQ(saldo(p), m("8"));
    // The origin passed in becomes part of the document name, and the sale's key is stored twice,
    // as document number and as reference. One arg(v) is enough because Qt replaces every
    // occurrence of the same marker.
    EXPECT_EQ(
        conn.scalar(QStringLiteral("SELECT DOCUMENTO || '|' || NUMERO_DOCUMENTO || '|' || REFERENCIA_ID || '|' || LOCAL_ESTOQUE "
                                   "FROM MOV_ESTOQUE WHERE PRODUTO_CODIGO = :P"),
                    {{QStringLiteral("P"), p}})
            .toString(),
        QStringLiteral("VENDA-PDV|%1|%1|LOJA").arg(v));

    // The item is refused (the tax reform wants the product's setting): no stock moves.
    conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET GERA_REFORMA_TRIBUTARIA = 'SIM' WHERE EMPRESA = 1"));
    selecionarEmpresa(1);
    EXPECT_THROW(TUtilitarios::RegistrarItemVenda(1, v, 2, m("2"), *ds, false, Money(), Money(), 1, QStringLiteral("PDV")),
                 TErroConfiguracaoObrigatoria);
    EXPECT_EQ(itens(v), 1);
    EXPECT_EQ(saldo(p), m("8"));
    // The balance alone would also read 8 after an exit followed by a return; the count of one
    // proves that the refused item left no movement at all.
    EXPECT_EQ(movimentos(p), 1);

    // The caller's own posting rolled back takes both with it.
    conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET GERA_REFORMA_TRIBUTARIA = 'NAO' WHERE EMPRESA = 1"));
    selecionarEmpresa(1);
    // The transaction is opened by the caller here, so the routine must work inside it and leave
    // the final word to the caller. If it committed on its own, the rollback below would no longer
    // remove the item and the movement.
    dm->DBConexao.startTransaction();
    ASSERT_TRUE(TUtilitarios::RegistrarItemVenda(1, v, 2, m("2"), *ds, false, Money(), Money(), 1, QStringLiteral("PDV")));
    dm->DBConexao.rollback();
    EXPECT_EQ(itens(v), 1);
    EXPECT_EQ(saldo(p), m("8"));
    EXPECT_EQ(movimentos(p), 1);

    // Not enough stock: the exit is refused with its message and the item is not written.
    const QString semEstoque = recusa<TErroEstoque>(
        [&] { TUtilitarios::RegistrarItemVenda(1, v, 2, m("9"), *ds, false, Money(), Money(), 1, QStringLiteral("PDV")); });
    EXPECT_TRUE(semEstoque.contains(QStringLiteral("Erro ao movimentar estoque: Estoque insuficiente. Disponível: 8,0000, "
                                                   "Solicitado: 9,0000")))
        << semEstoque.toStdString();
    EXPECT_EQ(itens(v), 1);

    // A mistyped quantity or an item worth more than a sale holds: refused in Portuguese before
    // anything is written.
    const struct {
        const char* quantidade;
        const char* unitario;
        const char* mostra;
    } foraDosLimites[] = {
        {"1000000000000", "0", "Quantidade inválida: 1.000.000.000.000,000. Informe uma quantidade de 0 a 999.999."},
        {"-1", "0", "Quantidade inválida: -1,000."},
        {"5", "50000000", "passa do máximo de R$ 99.999.999,00 por item"},
    };
    for (const auto& c : foraDosLimites) {
        SCOPED_TRACE(c.quantidade);
        // A negative quantity raises TErroValorInvalido through this routine, where
        // SQLInserirItemVenda raises zorv::ArgumentError for the same input.
        const QString texto = recusa<TErroValorInvalido>([&] {
            TUtilitarios::RegistrarItemVenda(1, v, 2, m(c.quantidade), *ds, false, m(c.unitario), Money(), 1,
                                             QStringLiteral("PDV"));
        });
        EXPECT_TRUE(texto.contains(QString::fromUtf8(c.mostra))) << texto.toStdString();
        EXPECT_EQ(itens(v), 1);
        EXPECT_EQ(saldo(p), m("8"));
    }
    EXPECT_TRUE(mostradas().isEmpty());
}

// A refused item reaches the caller once its posting is undone: while the window's box waits
// on the cashier no transaction is open and another terminal sells the product at once.
TEST_F(VendaTest, RecusaChegaDepoisDaPostagem)
{
    conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET GERA_REFORMA_TRIBUTARIA = 'SIM' WHERE EMPRESA = 1"));
    selecionarEmpresa(1);
    const int v = venda();
    // The product has no IBS/CBS setting and 5 in stock, so the same row can be refused for either
    // reason in the cases below.
    const int p = produto(QStringLiteral("SEMCFG"), "5", {{QStringLiteral("PRC_VENDA"), m("3")}});
    // Each case leaves one reason to refuse: 1 unit is in stock but the setting is missing, and
    // with the reform off only the 9 units against 5 are left to complain about.
    const struct {
        const char* quantidade;
        bool reforma;
        const char* diz;
    } casos[] = {
        {"1", true, "sem configuração de IBS/CBS"},
        {"9", false, "Estoque insuficiente"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.diz);
        conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET GERA_REFORMA_TRIBUTARIA = :R WHERE EMPRESA = 1"),
                     {{QStringLiteral("R"), c.reforma ? QStringLiteral("SIM") : QStringLiteral("NAO")}});
        selecionarEmpresa(1);
        // The starting values are the failing ones, so a flag that the handler never sets cannot
        // pass for a good result.
        bool recusado = false, emPostagem = true, livre = false;
        try {
            TUtilitarios::RegistrarItemVenda(1, v, 1, m(c.quantidade), *linhaProduto(p), false, Money(), Money(), 1,
                                             QStringLiteral("PDV"));
        } catch (const TErroDominio& e) {
            // Both refusals are caught through their common base type, as a window would do that
            // treats them alike.
            recusado = true;
            // The state is taken inside the handler because this is the moment a caller would show
            // its box. The temporary product dataset is already destroyed by then, since unwinding
            // ends before the handler starts, so it cannot be what holds the row.
            emPostagem = dm->DBConexao.inTransaction();
            livre = produtoLivre(p);
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.diz))) << e.message().toStdString();
        }
        // Without a refusal the three flags say nothing, so the test stops before reading them.
        ASSERT_TRUE(recusado);
        EXPECT_FALSE(emPostagem);
        EXPECT_TRUE(livre) << "the refusal came with the product's row held";
        EXPECT_EQ(saldo(p), m("5"));
        EXPECT_EQ(itens(v), 0);
    }
    EXPECT_TRUE(mostradas().isEmpty());
}

TEST_F(VendaTest, CancelarItemSemCodigoDeBarras)
{
    const int v = venda();
    // No barcode is given, so the item stores NULL there. A cancellation that looked the item up
    // by barcode would not match it.
    const int p = produto(QStringLiteral("GRANEL"), "5", {{QStringLiteral("PRC_VENDA"), m("4")}});
    auto ds = linhaProduto(p);
    ASSERT_TRUE(TUtilitarios::RegistrarItemVenda(1, v, 1, m("2"), *ds, false, Money(), Money(), 1, QStringLiteral("PDV")));
    // A second item of the same product: only the item number tells the two apart. The balance is
    // 5 - 2 - 1 = 2.
    ASSERT_TRUE(TUtilitarios::RegistrarItemVenda(1, v, 2, m("1"), *ds, false, Money(), Money(), 1, QStringLiteral("PDV")));
    EXPECT_TRUE(item(v, 1, "CODIGOBARRA").isNull());
    EXPECT_EQ(saldo(p), m("2"));

    // Cancelling removes the row and returns just that item's quantity, 2 + 2 = 4; the other
    // item's unit stays sold.
    ASSERT_TRUE(TUtilitarios::CancelarItemVenda(v, 1, 1));
    EXPECT_EQ(itens(v), 1);
    EXPECT_EQ(saldo(p), m("4"));
    // The highest ID is the newest movement, here the return. Its document number joins the sale
    // and the item, so it differs from the exit's, which has the sale's number alone.
    EXPECT_EQ(
        conn.scalar(QStringLiteral("SELECT FIRST 1 NUMERO_DOCUMENTO FROM MOV_ESTOQUE WHERE PRODUTO_CODIGO = :P ORDER BY ID DESC"),
                    {{QStringLiteral("P"), p}})
            .toString(),
        QStringLiteral("%1-ITEM-1").arg(v));
    // Cancelling it again finds nothing: nothing moves and the refusal says why.
    EXPECT_THROW(TUtilitarios::CancelarItemVenda(v, 1, 1), TErroDominio);
    EXPECT_EQ(saldo(p), m("4"));
    EXPECT_TRUE(mostradas().isEmpty());
    // The routine that works on the item alone also raises when the number is not in the sale, so
    // a caller cannot take a missing item for a cancelled one.
    EXPECT_THROW(TUtilitarios::SQLCancelarItemVenda(v, 7, QString(), QString()), zorv::Exception);

    // Closes the gap left by the cancelled item: the one with quantity 1 moves from number 2 to
    // number 1.
    TUtilitarios::SQLUpdateNumItem(v);
    EXPECT_EQ(item(v, 1, "QUANTIDADE").toMoney(), m("1"));
}

TEST_F(VendaTest, RenumeraItens)
{
    const int v = venda();
    // The numbers are out of order and have gaps, and each description keeps its starting number
    // so that a row can be followed after renumbering.
    for (int n : {9, 2, 5})
        conn.execute(
            QStringLiteral("INSERT INTO VENDAS_ITENS (CODIGO, ITEM, DESCRICAO) VALUES (:V, :I, :D)"),
            {{QStringLiteral("V"), v}, {QStringLiteral("I"), n}, {QStringLiteral("D"), QStringLiteral("ITEM %1").arg(n)}});
    TUtilitarios::SQLUpdateNumItem(v);
    zorv::db::Query q(conn, QStringLiteral("SELECT ITEM, DESCRICAO FROM VENDAS_ITENS WHERE CODIGO = :V ORDER BY ITEM"));
    q.bind(QStringLiteral("V"), v).open();
    QStringList linhas;
    while (q.next()) linhas << QStringLiteral("%1 %2").arg(q.value(0).toInt()).arg(q.value(1).toString());
    // The items keep their relative order by old number, not by insertion: 2, 5, 9 become 1, 2, 3.
    // Had the order of insertion been used, ITEM 9 would be first.
    EXPECT_EQ(linhas, (QStringList{"1 ITEM 2", "2 ITEM 5", "3 ITEM 9"}));
    // A sale number of 0 is accepted without an exception.
    EXPECT_NO_THROW(TUtilitarios::SQLUpdateNumItem(0));
}

TEST_F(VendaTest, CancelamentoDaVendaDevolveOEstoqueUmaVez)
{
    const int v = venda();
    const int p1 = produto(QStringLiteral("P1"), "10");
    const int p2 = produto(QStringLiteral("P2"), "0");
    const int apagado = produto(QStringLiteral("P3"), "0");
    int n = 0;
    // The items are written straight to the table, so no stock has left: P1 still has 10 and goes
    // to 12 on the return. The product deleted afterwards sits between the other two, so the
    // return has to get past it to reach P2.
    for (const auto& [p, q] : std::vector<std::pair<int, const char*>>{{p1, "2"}, {apagado, "1"}, {p2, "1"}})
        conn.execute(
            QStringLiteral(
                "INSERT INTO VENDAS_ITENS (CODIGO, ITEM, ID_PRODUTO, QUANTIDADE, VLR_UNIT) VALUES (:V, :I, :P, :Q, 3)"),
            {{QStringLiteral("V"), v}, {QStringLiteral("I"), ++n}, {QStringLiteral("P"), p}, {QStringLiteral("Q"), m(q)}});
    conn.execute(QStringLiteral("DELETE FROM CAD_PRODUTOS WHERE CODIGO = :P"), {{QStringLiteral("P"), apagado}});

    // The origin is passed in lower case on purpose: the document and the origin column come out
    // in upper case, while the remark keeps the text as given.
    ASSERT_TRUE(TUtilitarios::CancelarEstoqueVenda(v, QStringLiteral("nfce"), QStringLiteral("Venda cancelada")));
    EXPECT_EQ(saldo(p1), m("12"));
    EXPECT_EQ(saldo(p2), m("1"));
    zorv::db::Query q(conn, QStringLiteral("SELECT TIPO_MOVIMENTO, SUBTIPO_MOVIMENTO, DOCUMENTO, ORIGEM_MOVIMENTO, CANCELADO, "
                                           "SALDO_ANTERIOR, SALDO_ATUAL, VALOR_TOTAL, OBSERVACAO, USUARIO_ID, REFERENCIA_ID "
                                           "FROM MOV_ESTOQUE ORDER BY ID"));
    // Rows are read in the order they were written, so the first belongs to P1: 10 before, 12
    // after, and a value of 2 x 3 = 6.
    q.open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("E"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("DEVOLUCAO"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("CANCEL-NFCE-%1").arg(v));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("NFCE"));
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("SIM"));
    EXPECT_EQ(q.value(5).toMoney(), m("10"));
    EXPECT_EQ(q.value(6).toMoney(), m("12"));
    EXPECT_EQ(q.value(7).toMoney(), m("6"));
    // Only the start of the remark is compared, because the date that ends it changes with each
    // run.
    EXPECT_TRUE(q.value(8).toString().startsWith(
        QStringLiteral("Venda cancelada - nfce (ID: %1) - Terminal: CAIXA01 - Usuario: ADMINISTRADOR - Data: ").arg(v)));
    EXPECT_EQ(q.value(9).toInt(), 1);
    EXPECT_EQ(q.value(10).toInt(), v);
    // A second movement, for P2, and then the end: the deleted product gets none.
    ASSERT_TRUE(q.next());
    EXPECT_FALSE(q.next());

    // Cancelled again (another window, another terminal): nothing more returns.
    EXPECT_TRUE(TUtilitarios::CancelarEstoqueVenda(v, QStringLiteral("PDV"), QStringLiteral("Venda cancelada")));
    EXPECT_EQ(saldo(p1), m("12"));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE")), 2);
    // A sale without items returns nothing and says nothing.
    EXPECT_FALSE(TUtilitarios::CancelarEstoqueVenda(venda(), QStringLiteral("PDV"), QStringLiteral("Venda cancelada")));
    EXPECT_TRUE(mostradas().isEmpty());
}

TEST_F(VendaTest, StatusDaVendaEDoPedidoClienteEUltimaVenda)
{
    const int v = venda();
    // Cancelling writes both columns, but the later change back to ABERTO touches STATUS alone, so
    // OPERACAO still says CANCELADO afterwards.
    TUtilitarios::SQLUpdateVendaStatus(v, QStringLiteral("CANCELADO"));
    EXPECT_EQ(
        conn.scalar(QStringLiteral("SELECT STATUS || '/' || OPERACAO FROM VENDAS WHERE CODIGO = :V"), {{"V", v}}).toString(),
        QStringLiteral("CANCELADO/CANCELADO"));
    TUtilitarios::SQLUpdateVendaStatus(v, QStringLiteral("ABERTO"));
    EXPECT_EQ(
        conn.scalar(QStringLiteral("SELECT STATUS || '/' || OPERACAO FROM VENDAS WHERE CODIGO = :V"), {{"V", v}}).toString(),
        QStringLiteral("ABERTO/CANCELADO"));

    const int pedido = conn.scalar(QStringLiteral("INSERT INTO PEDIDOS (EMPRESA, CLIENTE, DATA) VALUES (1, 7, '2024-03-05') "
                                                  "RETURNING CODIGO"))
                           .toInt();
    // The apostrophe would end a literal if the status were pasted into the SQL; it must come back
    // unchanged.
    TUtilitarios::SQLUpdatePedidoStatus(pedido, QStringLiteral("O'K"));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT STATUS FROM PEDIDOS WHERE CODIGO = :P"), {{"P", pedido}}).toString(),
              QStringLiteral("O'K"));
    // With a key of 0 these three calls return without an exception, so callers need no check of
    // their own before them.
    EXPECT_NO_THROW(TUtilitarios::SQLUpdatePedidoStatus(0, QStringLiteral("X")));
    EXPECT_NO_THROW(TUtilitarios::SQLUpdateVendaStatus(0, QStringLiteral("X")));
    EXPECT_NO_THROW(TUtilitarios::SQLExcluirVenda(0));

    // Customer 0 means none and is stored as NULL, not as 0, while the document number is kept
    // exactly as typed, punctuation included.
    TUtilitarios::SQLUpdateVendaIDCliente(v, 0, QStringLiteral("123.456.789-09"));
    EXPECT_TRUE(conn.scalar(QStringLiteral("SELECT ID_CLIENTE FROM VENDAS WHERE CODIGO = :V"), {{"V", v}}).isNull());
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT CLIENTE_CPFCNPJ FROM VENDAS WHERE CODIGO = :V"), {{"V", v}}).toString(),
              QStringLiteral("123.456.789-09"));
    // With no document text the column goes back to NULL, so the number from the previous call
    // does not linger.
    TUtilitarios::SQLUpdateVendaIDCliente(v, 0, QString());
    EXPECT_TRUE(conn.scalar(QStringLiteral("SELECT CLIENTE_CPFCNPJ FROM VENDAS WHERE CODIGO = :V"), {{"V", v}}).isNull());

    const int cliente = conn.scalar(QStringLiteral("INSERT INTO CAD_CLIENTES (NOME) VALUES ('ANA') RETURNING CODIGO")).toInt();
    // The order was created for customer 7, so it has to be moved to the new customer before its
    // date can be found. There is no WHERE because the test means whatever orders exist.
    conn.execute(QStringLiteral("UPDATE PEDIDOS SET CLIENTE = :C"), {{"C", cliente}});
    // The date stored is the order's own, 5 March 2024, and not the day of the call.
    TUtilitarios::prcRegistrarUltimaVenda(cliente, QStringLiteral("PEDIDO"));
    EXPECT_EQ(
        conn.scalar(QStringLiteral("SELECT ULTIMAVENDA_DATA FROM CAD_CLIENTES WHERE CODIGO = :C"), {{"C", cliente}}).toDate(),
        QDate(2024, 3, 5));
    try {
        // An unknown origin raises, and the message is prefixed with the routine's name. The
        // failure on the next line is there for the case where nothing is raised.
        TUtilitarios::prcRegistrarUltimaVenda(cliente, QStringLiteral("nfe"));
        ADD_FAILURE();
    } catch (const zorv::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Erro em prcRegistrarUltimaVenda: Origem de venda inválida: nfe"));
    }

    TUtilitarios::SQLExcluirVenda(v);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE CODIGO = :V"), {{"V", v}}), 0);
}

TEST_F(VendaTest, FaturasDaNota)
{
    const int v = venda();
    // The instalments are inserted out of order, so the first row read below shows that the query
    // sorts them. A reason of 0 is turned into NULL further down, which stands for an instalment
    // not written off.
    for (const auto& [doc, venc, motivo] : std::vector<std::tuple<const char*, const char*, int>>{
             {"10/002", "2024-05-10", 0}, {"10/001", "2024-04-10", 0}, {"10/003", "2024-06-10", 999}})
        conn.execute(
            QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, IDVENDA, DOCUMENTO, DATA, VENCIMENTO, VALOR, MOTIVO_BAIXA) "
                           "VALUES (1, :V, :D, '2024-03-10', :VENC, 50, :M)"),
            {{QStringLiteral("V"), v},
             {QStringLiteral("D"), doc},
             {QStringLiteral("VENC"), venc},
             {QStringLiteral("M"), motivo ? Value(motivo) : Value()}});
    zorv::db::Dataset faturas(&dm->DBConexao);
    TUtilitarios::GetFaturaNFe(faturas, 1, v);
    // The count must hold before a value is read. The dataset is then on its first row, the April
    // instalment, although the May one was inserted before it.
    ASSERT_EQ(faturas.recordCount(), 2); // the instalment cancelled with the sale is not one
    EXPECT_EQ(faturas.value(QStringLiteral("DOCUMENTO")).toString(), QStringLiteral("10/001"));
    EXPECT_EQ(faturas.value(QStringLiteral("VALOR_ORIGINAL")).toMoney(), m("50"));
}

} // namespace
