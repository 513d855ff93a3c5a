// The items of an imported purchase: the one price rule as a table of cases, linking to a
// product of the company, undoing links, the product search's filters, the register's row
// made from an item, refusals on a posted or hand-entered purchase, and the prices written
// back to the products at posting.
#include "ComprasTeste.h"
#include <gtest/gtest.h>

#include "invoices/TBaixaCompra.h"
#include "platform/db/Query.h"

using namespace zorv;
using namespace zorv::test;
using Motivo = ECompraRecusada::Motivo;

namespace {

Money m(const char* t)
{
    return Money::parse(QString::fromLatin1(t), true);
}

} // namespace

TEST(CompraPrecosTest, OneRuleForPriceMarginAndFraction)
{
    struct Caso {
        const char* nome;
        const char* unitario;
        const char* quantidade;
        const char* desconto;
        const char* fracao;
        const char* margem;
        const char* preco;
        TCampoPrecoItem campo;
        const char* digitado;
        // expected
        const char* vlrFracao;
        const char* margemFinal;
        const char* precoFinal;
    };
    const Caso casos[] = {
        {"a fraction of 12 at 50 %", "12", "1", "0", "0", "50", "0", TCampoPrecoItem::Fracao, "12", "1", "50", "1.5"},
        // The item's discount per unit: 10.00 - 1.00 / 1 = 9.00; however the cell is left.
        {"a margin on a discounted unit", "10", "1", "1", "0", "0", "0", TCampoPrecoItem::Margem, "20", "0", "20", "10.8"},
        {"the discount per purchased unit", "10", "4", "4", "0", "0", "0", TCampoPrecoItem::Margem, "10", "0", "10", "9.9"},
        {"a price sets the margin", "10", "1", "0", "0", "0", "0", TCampoPrecoItem::Preco, "15", "0", "50", "15"},
        {"a price below cost", "10", "1", "0", "0", "20", "12", TCampoPrecoItem::Preco, "8", "0", "-20", "8"},
        // 12.00 - 2.00 / 2 = 11.00 a box; / 12 = 0.9167; x 1.5 = 1.37505 -> 1.38
        {"a fraction of a discounted box", "12", "2", "2", "0", "50", "0", TCampoPrecoItem::Fracao, "12", "0.9167", "50", "1.38"},
        {"the fraction removed", "12", "1", "0", "12", "50", "1.5", TCampoPrecoItem::Fracao, "0", "0", "50", "18"},
        {"a price to four decimals of margin", "3", "1", "0", "0", "0", "0", TCampoPrecoItem::Preco, "4", "0", "33.3333", "4"},
        // A cost of zero divides nothing: the margin and the price stay as they are.
        {"a typed margin on a zero cost", "0", "1", "0", "0", "10", "2", TCampoPrecoItem::Margem, "20", "0", "20", "2"},
        {"a typed price on a zero cost", "0", "1", "0", "0", "10", "2", TCampoPrecoItem::Preco, "5", "0", "10", "5"},
        {"a zero quantity", "10", "0", "1", "0", "0", "0", TCampoPrecoItem::Margem, "10", "0", "10", "11"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TPrecosItem p;
        p.VlUnitario = m(c.unitario);
        p.Quantidade = m(c.quantidade);
        p.DescontoVlr = m(c.desconto);
        p.QtdeFracionado = m(c.fracao);
        p.MgLucro = m(c.margem);
        p.PrcVenda = m(c.preco);
        p.VlrFracionado = TItensCompra::CustoFracao(p);
        const TPrecosItem r = TItensCompra::Recalcular(p, c.campo, m(c.digitado));
        EXPECT_EQ(r.VlrFracionado, m(c.vlrFracao)) << r.VlrFracionado.toPlainString(4).toStdString();
        EXPECT_EQ(r.MgLucro, m(c.margemFinal)) << r.MgLucro.toPlainString(4).toStdString();
        EXPECT_EQ(r.PrcVenda, m(c.precoFinal)) << r.PrcVenda.toPlainString(4).toStdString();
        // Typing again what the rule stored changes nothing: one rule, one value.
        EXPECT_EQ(TItensCompra::Recalcular(r, c.campo,
                                           c.campo == TCampoPrecoItem::Fracao   ? r.QtdeFracionado
                                           : c.campo == TCampoPrecoItem::Margem ? r.MgLucro
                                                                                : r.PrcVenda),
                  r);
    }
    TPrecosItem p;
    p.VlUnitario = m("10");
    EXPECT_THROW(TItensCompra::Recalcular(p, TCampoPrecoItem::Margem, m("-1")), ECompraRecusada);
}

// Which items' products a posting leaves without a sale price: the posting prices a product from
// its last item that enters stock with a quantity and a cost, when that item has a price, and
// otherwise keeps the product's own.
TEST(CompraPrecosTest, TheProductsThePostingLeavesWithoutASalePrice)
{
    struct Caso {
        int id;
        int produto; // 0: not linked
        const char* precoItem;
        const char* precoProduto;
        bool entra = true;
        const char* custo = "10";
    };
    const Caso itens[] = {
        {1, 11, "0", "0"}, // a new product with no margin typed
        {2, 12, "15", "0"}, // its price typed in the grid
        {3, 13, "0", "9"}, // the product keeps its own
        {4, 0, "0", "0"}, // not linked yet: no product
        {5, 15, "15", "0", false}, // does not enter stock: its price is not posted
        {6, 16, "15", "0"}, // two items of one product: the last one prices it
        {7, 16, "0", "0"},         {8, 18, "0", "0"},
        {9, 18, "15", "0"},        {10, 20, "15", "0", true, "0"}, // no cost: the posting leaves the product's prices
    };
    std::vector<TItemCompra> compra;
    for (const Caso& c : itens) {
        TItemCompra i;
        i.ID = c.id;
        i.IDProduto = c.produto;
        i.Vinculado = c.produto > 0;
        i.Quantidade = Money(1);
        i.VlUnitario = m(c.custo);
        i.PrcVenda = m(c.precoItem);
        i.PrecoProduto = m(c.precoProduto);
        i.MovimentaEstoque = c.entra;
        i.Descricao = QStringLiteral("ITEM %1").arg(c.id);
        i.Produto = QStringLiteral("P%1").arg(c.produto);
        compra.push_back(i);
    }
    EXPECT_EQ(TItensCompra::ItensSemPreco(compra), (std::vector<int>{1, 5, 6, 7, 10}));
    EXPECT_EQ(TItensCompra::AvisoSemPreco(compra),
              QStringLiteral("Sem preço de venda: o PDV não vende estes produtos enquanto não tiverem um preço. Informe o "
                             "\"Lucro %\" ou o \"Pre. Venda\" do item, ou o preço no cadastro do produto.\n"
                             "Item 1 - ITEM 1 (P11)\nItem 5 - ITEM 5 (P15)\nItem 6 - ITEM 6 (P16)\nItem 7 - ITEM 7 (P16)\n"
                             "Item 10 - ITEM 10 (P20)"));
    compra[0].PrcVenda = m("12");
    compra[4].PrecoProduto = m("1");
    compra[6].PrcVenda = m("1");
    compra[9].PrecoProduto = m("1");
    EXPECT_TRUE(TItensCompra::ItensSemPreco(compra).empty());
    EXPECT_TRUE(TItensCompra::AvisoSemPreco(compra).isEmpty());
}

class ItensCompraTest : public ComprasTest {
protected:
    void SetUp() override
    {
        ComprasTest::SetUp();
        forn = fornecedor();
        compra = importar(arquivoNota()).Compra;
        const auto itens = TItensCompra::LerItens(conn, compra);
        item1 = itens.at(0).ID;
        item2 = itens.at(1).ID;
    }
    int forn = 0;
    int compra = 0;
    int item1 = 0;
    int item2 = 0;
};

TEST_F(ItensCompraTest, LinkingCopiesTheProductsPricesAndUnlinkingKeepsTheCode)
{
    const int a55 = produto(QStringLiteral("A55"));
    const TItemCompra i = TItensCompra::Vincular(conn, ctx(), item1, a55);
    EXPECT_TRUE(i.Vinculado);
    EXPECT_EQ(i.IDProduto, a55);
    EXPECT_EQ(i.Produto, QStringLiteral("A55"));
    EXPECT_EQ(i.MgLucro, m("30"));
    EXPECT_EQ(i.PrcVenda, m("13"));
    EXPECT_EQ(i.QtdeFracionado, m("6"));
    EXPECT_EQ(i.VlrFracionado, m("1.6111")); // (10.00 - 1.00 / 3) / 6
    Motivo motivo{};
    try {
        TItensCompra::Vincular(conn, ctx(), item1, a55);
    } catch (const ECompraRecusada& e) {
        motivo = e.motivo();
        EXPECT_EQ(e.message(), QStringLiteral("Produto já vinculado!"));
    }
    EXPECT_EQ(motivo, Motivo::ItemJaVinculado);

    // A product without a fraction leaves the item's fraction as it was.
    const int semFracao = produto(QStringLiteral("B10"), 0, {}, 1, Money(10), Money(20), Money());
    const TItemCompra j = TItensCompra::Vincular(conn, ctx(), item2, semFracao);
    EXPECT_EQ(j.QtdeFracionado, Money());

    const TItemCompra d = TItensCompra::Desvincular(conn, ctx(), item1);
    EXPECT_FALSE(d.Vinculado);
    EXPECT_EQ(d.IDProduto, 0);
    EXPECT_EQ(d.Produto, QStringLiteral("A55"));
    EXPECT_EQ(d.CodProdFor, QStringLiteral("FOR-001"));
    TItensCompra::Vincular(conn, ctx(), item1, a55);
    EXPECT_EQ(TItensCompra::DesvincularTodos(conn, ctx(), compra), 2);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS_ITENS WHERE ASSOCIAR_AUTO = 'SIM' OR IDPRODUTO IS NOT NULL")),
              0);

    // Only a product of the company.
    conn.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL) VALUES (2, 'FILIAL')"));
    const int outraEmpresa = produto(QStringLiteral("Z99"), 0, {}, 2);
    EXPECT_THROW(TItensCompra::Vincular(conn, ctx(), item1, outraEmpresa), ECompraRecusada);
}

TEST_F(ItensCompraTest, CadastrarFindsTheSuppliersProductOrFillsTheRegisterFromTheItem)
{
    EXPECT_EQ(TItensCompra::ProdutoDoFornecedor(conn, 1, forn, QStringLiteral("FOR-002")), 0);
    const int existente = produto(QStringLiteral("X1"), forn, QStringLiteral("FOR-002"));
    EXPECT_EQ(TItensCompra::ProdutoDoFornecedor(conn, 1, forn, QStringLiteral("FOR-002")), existente);
    EXPECT_EQ(TItensCompra::ProdutoDoFornecedor(conn, 1, forn + 100, QStringLiteral("FOR-002")), 0);

    const TCompra c = TItensCompra::LerCompra(conn, 1, compra);
    const auto valores = [&](int item) {
        QMap<QString, db::Value> r;
        for (const auto& [campo, valor] : TItensCompra::ProdutoDaNota(TItensCompra::LerItem(conn, item), c, 1, 1))
            r.insert(campo, valor);
        return r;
    };
    // Item 1: 3 x 10.00 with 1.00 off, CFOP 5405.
    TItensCompra::AlterarPreco(conn, ctx(), item1, TCampoPrecoItem::Margem, m("50"));
    const auto v1 = valores(item1);
    EXPECT_EQ(v1.value(QStringLiteral("EMPRESA")).toInt(), 1);
    EXPECT_EQ(v1.value(QStringLiteral("REFERENCIA")).toString(), QStringLiteral("FOR-001"));
    EXPECT_EQ(v1.value(QStringLiteral("CODIGO_FABRICANTE")).toString(), QStringLiteral("FOR-001"));
    EXPECT_EQ(v1.value(QStringLiteral("DESCRICAO")).toString(), QStringLiteral("CAFE TORRADO 500G"));
    EXPECT_EQ(v1.value(QStringLiteral("UNIDADE")).toString(), QStringLiteral("UN"));
    EXPECT_EQ(v1.value(QStringLiteral("ATIVO")).toString(), QStringLiteral("SIM"));
    EXPECT_EQ(v1.value(QStringLiteral("BALANCA")).toString(), QStringLiteral("NAO"));
    EXPECT_EQ(v1.value(QStringLiteral("FORNECEDOR")).toInt(), forn);
    EXPECT_EQ(v1.value(QStringLiteral("CFOP_DENTRO_ESTADO")).toInt(), 5405);
    EXPECT_EQ(v1.value(QStringLiteral("CFOP_FORA_ESTADO")).toInt(), 6403);
    EXPECT_EQ(v1.value(QStringLiteral("ID_CSOSN_ICMS")).toInt(), 500);
    EXPECT_EQ(v1.value(QStringLiteral("ID_CST_ICMS")).toInt(), 60);
    EXPECT_TRUE(v1.value(QStringLiteral("ID_CST_IPI")).isNull());
    EXPECT_EQ(v1.value(QStringLiteral("PRC_CUSTO")).toMoney(), m("9.6667"));
    EXPECT_EQ(v1.value(QStringLiteral("PRC_COMPRAS")).toMoney(), m("9.6667"));
    EXPECT_EQ(v1.value(QStringLiteral("MG_CUSTO")).toMoney(), Money());
    EXPECT_EQ(v1.value(QStringLiteral("MG_LUCRO")).toMoney(), m("50"));
    EXPECT_EQ(v1.value(QStringLiteral("PRC_VENDA")).toMoney(), m("14.5"));
    EXPECT_EQ(v1.value(QStringLiteral("CODIGO_BARRA")).toString(), QStringLiteral("7891000100103"));
    EXPECT_FALSE(v1.contains(QStringLiteral("QTD_FRACAO")));
    // Item 2: an NCM of chapter 01 keeps its zero; a fraction goes to the product and its cost.
    TItensCompra::AlterarPreco(conn, ctx(), item2, TCampoPrecoItem::Fracao, m("5"));
    const auto v2 = valores(item2);
    EXPECT_EQ(v2.value(QStringLiteral("ID_NCM")).toString(), QStringLiteral("01012100"));
    EXPECT_EQ(v2.value(QStringLiteral("CFOP_FORA_ESTADO")).toInt(), 6102);
    EXPECT_EQ(v2.value(QStringLiteral("QTD_FRACAO")).toMoney(), m("5"));
    EXPECT_EQ(v2.value(QStringLiteral("PRC_CUSTO")).toMoney(), m("1"));
    EXPECT_EQ(v2.value(QStringLiteral("ID_CST_IPI")).toInt(), 50);

    // The register's answer links the item with its price.
    TProdutoInfo info{existente, QStringLiteral("X1"), m("16"), m("40"), true};
    const TItemCompra i = TItensCompra::VincularCadastrado(conn, ctx(), item2, info);
    EXPECT_TRUE(i.Vinculado);
    EXPECT_EQ(i.IDProduto, existente);
    EXPECT_EQ(i.Produto, QStringLiteral("X1"));
    EXPECT_EQ(i.PrcVenda, m("16"));
    EXPECT_EQ(i.MgLucro, m("40"));
    EXPECT_THROW(TItensCompra::VincularCadastrado(conn, ctx(), item1, TProdutoInfo{}), ECompraRecusada);
}

TEST_F(ItensCompraTest, ThePurchaseMustBeOpenToChanges)
{
    const int a55 = produto(QStringLiteral("A55"));
    struct Caso {
        const char* nome;
        const char* sql;
        Motivo motivo;
    };
    const Caso casos[] = {
        {"posted to stock", "UPDATE COMPRAS SET ATUALIZADO = 'SIM'", Motivo::CompraBaixada},
        {"entered by hand", "UPDATE COMPRAS SET ATUALIZADO = 'NAO', ORIGEM = 'MANUAL'", Motivo::CompraManual},
        {"of another company", "UPDATE COMPRAS SET ORIGEM = 'XML', EMPRESA = 2", Motivo::CompraInexistente},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        conn.execute(QString::fromLatin1(c.sql));
        const std::vector<std::function<void()>> acoes = {
            [&] { TItensCompra::Vincular(conn, ctx(), item1, a55); },
            [&] { TItensCompra::Desvincular(conn, ctx(), item1); },
            [&] { TItensCompra::DesvincularTodos(conn, ctx(), compra); },
            [&] { TItensCompra::AlterarPreco(conn, ctx(), item1, TCampoPrecoItem::Margem, m("10")); },
        };
        for (const auto& acao : acoes) {
            Motivo motivo{};
            try {
                acao();
            } catch (const ECompraRecusada& e) {
                motivo = e.motivo();
            }
            EXPECT_EQ(motivo, c.motivo);
        }
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS_ITENS WHERE ASSOCIAR_AUTO = 'SIM' OR MG_LUCRO <> 0")), 0);
    }
}

TEST_F(ItensCompraTest, TheSearchListsTheCompanysActiveProductsByParameters)
{
    produto(QStringLiteral("00123"));
    produto(QStringLiteral("001234"));
    produto(QStringLiteral("O'BRIEN"));
    produto(QStringLiteral("INATIVO1"), 0, {}, 1, Money(30), Money(13), Money(6), QStringLiteral("NAO"));
    conn.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL) VALUES (2, 'FILIAL')"));
    produto(QStringLiteral("00123B"), 0, {}, 2);
    const int extra = produto(QStringLiteral("EXTRA"));
    conn.execute(QStringLiteral("INSERT INTO CAD_PRODUTOS_CODBARRAS (ID_PRODUTO, COD_BARRAS) VALUES (:P, '5550001112223')"),
                 {{QStringLiteral("P"), extra}});
    const auto referencias = [&](int idx, const QString& texto) {
        const auto c = TItensCompra::PesquisaProdutos(1, idx, texto);
        db::Query q(conn, c.Sql);
        q.bind(c.Parametros).open();
        QStringList r;
        while (q.next()) r << q.value(QStringLiteral("REFERENCIA")).toString().trimmed();
        return r;
    };
    EXPECT_EQ(referencias(0, QStringLiteral("00123")), QStringList{QStringLiteral("00123")});
    EXPECT_EQ(referencias(0, QStringLiteral("o'brien")), QStringList{QStringLiteral("O'BRIEN")});
    EXPECT_EQ(referencias(2, QStringLiteral("'; DELETE FROM CAD_PRODUTOS; --")), QStringList{});
    EXPECT_EQ(referencias(2, QStringLiteral("brien")), QStringList{QStringLiteral("O'BRIEN")});
    // Accents and case ignored, as in every search.
    conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET DESCRICAO = 'Feijão Carioca' WHERE REFERENCIA = '001234'"));
    EXPECT_EQ(referencias(2, QStringLiteral("feijao")), QStringList{QStringLiteral("001234")});
    EXPECT_EQ(referencias(1, QStringLiteral("789001")), (QStringList{QStringLiteral("00123"), QStringLiteral("001234")}));
    EXPECT_EQ(referencias(1, QStringLiteral("5550001")), QStringList{QStringLiteral("EXTRA")});
    EXPECT_EQ(referencias(2, QString()).size(), 4); // the company's active products
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAD_PRODUTOS")), 6);
}

TEST_F(ItensCompraTest, PostingWritesTheEditedPricesBackToTheLinkedProducts)
{
    const int a55 = produto(QStringLiteral("A55"), 0, {}, 1, Money(30), Money(13), Money());
    const int b10 = produto(QStringLiteral("B10"), 0, {}, 1, Money(10), Money(20), Money());
    TItensCompra::Vincular(conn, ctx(), item1, a55);
    TItensCompra::Vincular(conn, ctx(), item2, b10);
    TItensCompra::AlterarPreco(conn, ctx(), item1, TCampoPrecoItem::Preco, m("14.50"));
    EXPECT_EQ(TBaixaCompra::ConfirmarCompra(conn, ctx(), compra).PrecosAlterados, 2);
    const auto coluna = [this](const char* c, int p) {
        return valor(QStringLiteral("SELECT %1 FROM CAD_PRODUTOS WHERE CODIGO = :P").arg(QLatin1String(c)),
                     {{QStringLiteral("P"), p}});
    };
    // The price typed, over the item's cost (10.00 less 1.00 / 3 a unit), with its margin.
    EXPECT_EQ(coluna("PRC_VENDA", a55), m("14.5"));
    EXPECT_EQ(coluna("PRC_CUSTO", a55), m("9.6667"));
    EXPECT_EQ(coluna("MG_LUCRO", a55), m("49.9995"));
    // B10 keeps its price; its margin now refers to the cost it holds.
    EXPECT_EQ(coluna("PRC_VENDA", b10), m("20"));
    EXPECT_EQ(coluna("PRC_CUSTO", b10), m("5"));
    EXPECT_EQ(coluna("MG_LUCRO", b10), m("300"));
}

// The product "Cadastrar" registers from a supplier's item is the shop's: the origin of a good
// its supplier imported is, in the shop's hands, that of an imported good bought in the country
// (1 becomes 2, 6 becomes 7; the others stay), and the PIS and COFINS CSTs are the shop's own
// exit codes for its regime: 49 in the Simples Nacional, over its sub-limit and in its MEI (paid
// in the single payment, as the shop's NF-e writes them), whatever the supplier stated; in the
// normal regime what the supplier's sale left the reseller: a monophasic good, tax substitution,
// zero rate, exempt, no incidence or suspended (04 to 09) stay so, a manufacturer's monophasic
// sale (02 at its own rates, 03 per unit) leaves the resale at rate zero (04), anything else is
// 01 (the register asks the rates); none for a regime the company does not state (the register
// asks the codes). The ICMS goes by the regime as before: the CSOSN of the item's operation, the
// supplier's CST.
TEST_F(ComprasTest, TheProductOfASuppliersItemCarriesTheShopsOwnCodes)
{
    fornecedor();
    fiscal::NFe nota = notaOrigens();
    const TResultadoImportacao r = importar(gravar(autorizada(nota), QStringLiteral("origens.xml")));
    const TCompra c = TItensCompra::LerCompra(conn, 1, r.Compra);
    const std::vector<TItemCompra> itens = TItensCompra::LerItens(conn, r.Compra);
    ASSERT_EQ(itens.size(), 4u);
    // As the supplier stated them.
    const int origemNota[] = {0, 1, 6, 2};
    const int cstNota[] = {1, 3, 4, 6};
    for (std::size_t k = 0; k < itens.size(); ++k) {
        EXPECT_EQ(itens[k].IDCSTOrigem, origemNota[k]) << k;
        EXPECT_EQ(itens[k].IDCSTPIS, cstNota[k]) << k;
        EXPECT_EQ(itens[k].IDCSTCOFINS, cstNota[k]) << k;
    }
    const int origem[] = {0, 2, 7, 2};
    const int csosn[] = {102, 102, 500, 102};
    const int cstIcms[] = {0, 0, 60, 0};
    // The supplier's PIS and COFINS (-1: not stated) and the normal regime's; the imported
    // items first, then each code on the first item.
    const struct {
        int pis, cofins, pisNormal, cofinsNormal;
    } codigos[] = {{1, 1, 1, 1},   {3, 3, 4, 4},   {4, 4, 4, 4},   {6, 6, 6, 6}, {2, 2, 4, 4},
                   {5, 5, 5, 5},   {7, 7, 7, 7},   {8, 8, 8, 8},   {9, 9, 9, 9}, {49, 49, 1, 1},
                   {99, 99, 1, 1}, {50, 50, 1, 1}, {-1, -1, 1, 1}, {2, 6, 4, 6}, {1, 4, 1, 4}};
    for (const int regime : {1, 2, 3, 4, 0}) {
        for (std::size_t k = 0; k < std::size(codigos); ++k) {
            const auto& cod = codigos[k];
            const std::size_t i = k < itens.size() ? k : 0;
            TItemCompra item = itens[i];
            item.IDCSTPIS = cod.pis;
            item.IDCSTCOFINS = cod.cofins;
            SCOPED_TRACE(QStringLiteral("regime %1, item %2, PIS %3, COFINS %4")
                             .arg(regime)
                             .arg(i + 1)
                             .arg(cod.pis)
                             .arg(cod.cofins)
                             .toStdString());
            QMap<QString, db::Value> v;
            for (const auto& [campo, valor] : TItensCompra::ProdutoDaNota(item, c, 1, regime)) v.insert(campo, valor);
            EXPECT_EQ(v.value(QStringLiteral("ID_CST_ORIGEM")).toInt(), origem[i]);
            EXPECT_EQ(v.value(QStringLiteral("ID_CSOSN_ICMS")).toInt(), csosn[i]);
            EXPECT_EQ(v.value(QStringLiteral("ID_CST_ICMS")).toInt(), cstIcms[i]);
            const db::Value pis = v.value(QStringLiteral("ID_CST_PIS")), cofins = v.value(QStringLiteral("ID_CST_COFINS"));
            if (regime == 0) {
                EXPECT_TRUE(pis.isNull());
                EXPECT_TRUE(cofins.isNull());
            } else {
                EXPECT_EQ(pis.toInt(), regime == 3 ? cod.pisNormal : 49);
                EXPECT_EQ(cofins.toInt(), regime == 3 ? cod.cofinsNormal : 49);
            }
            // The supplier's rates are not the shop's: none is carried.
            EXPECT_FALSE(v.contains(QStringLiteral("ALIQ_PIS")));
            EXPECT_FALSE(v.contains(QStringLiteral("ALIQ_COFINS")));
        }
    }
}
