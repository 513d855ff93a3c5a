// An order entered, finalised, imported into a counter sale through the import routine and
// concluded against the tax authority's stand-in: the sale's items carry the order's prices
// and discounts, and the order ends invoiced.
#include "../pos/VendaNFCeTeste.h"
#include <gtest/gtest.h>

#include "foundation/ui/TUtilitarios.h"
#include "orders/TImportacaoPedido.h"
#include "orders/TPedidoVendaDados.h"
#include "pos/TConclusaoVendaPDV.h"
#include "pos/TVendaPDV.h"

#include <thread>

using namespace zorv;
using namespace zorv::test;

// Adds to the sale fixture what an order needs before it can be sold and invoiced: an open cash
// register and products with complete tax data.
class ImportacaoVendaTest : public VendaNFCeTest {
protected:
    void SetUp() override
    {
        VendaNFCeTest::SetUp();
        // The register is opened on the terminal name the sale is later concluded with, and its ID
        // is kept for the sale to refer to.
        caixa = conn.scalar(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA) "
                                           "VALUES (1, 1, 'CAIXA01', 'ABERTO', CURRENT_DATE) RETURNING ID"))
                    .toInt();
        // Inserts the code or updates it where it exists, so this works whatever the base has
        // already stored. The products below refer to it.
        conn.execute(
            QStringLiteral("UPDATE OR INSERT INTO CAD_NCM (CODIGO, DESCRICAO) VALUES ('09012100', 'CAFE') MATCHING (CODIGO)"));
    }
    int produtoTributado(const char* referencia, Money preco)
    {
        // The second argument of Money::parse makes the point the decimal separator: "1.65" is one
        // and sixty-five hundredths.
        const int codigo =
            produto(QString::fromLatin1(referencia), {{QStringLiteral("ID_CST_ICMS"), 0},
                                                      {QStringLiteral("ALIQ_ICMS"), Money(18)},
                                                      {QStringLiteral("ID_CST_PIS"), 1},
                                                      {QStringLiteral("ID_CST_COFINS"), 1},
                                                      {QStringLiteral("ALIQ_PIS"), Money::parse(QStringLiteral("1.65"), true)},
                                                      {QStringLiteral("ALIQ_COFINS"), Money::parse(QStringLiteral("7.6"), true)},
                                                      {QStringLiteral("ID_NCM"), QStringLiteral("09012100")},
                                                      {QStringLiteral("UNIDADE"), QStringLiteral("UN")},
                                                      {QStringLiteral("CFOP_DENTRO_ESTADO"), 5102}});
        // The price is set in a second statement, after the product has been created with its tax
        // columns.
        conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET PRC_VENDA = :P WHERE CODIGO = :C"),
                     {{QStringLiteral("P"), preco}, {QStringLiteral("C"), codigo}});
        return codigo;
    }
    // Zero until SetUp has inserted the register.
    int caixa = 0;
};

TEST_F(ImportacaoVendaTest, AnImportedOrderIsSoldAtItsPricesAndEndsInvoiced)
{
    // The order: its price table sells the coffee at 15,00 (the product's own price is 20,00);
    // the sugar at its own 5,49, two of them with 10 % off.
    const int cafe = produtoTributado("CAFE", Money(20));
    const int acucar = produtoTributado("ACUCAR", Money::parse(QStringLiteral("5.49"), true));
    const int tabela = conn.scalar(QStringLiteral("INSERT INTO TPRECO (NOME) VALUES ('BALCAO') RETURNING CODIGO")).toInt();
    // The table holds a price for the reference CAFE only, so the sugar has to fall back on its
    // own price.
    conn.execute(QStringLiteral("INSERT INTO TPRECO_REFERENCIAS (CODIGO, REFERENCIA, PRC_VENDA) VALUES (:T, 'CAFE', 15)"),
                 {{QStringLiteral("T"), tabela}});
    const int cliente =
        conn.scalar(QStringLiteral("INSERT INTO CAD_CLIENTES (NOME, END_UF) VALUES ('JOAO', 'SP') RETURNING CODIGO")).toInt();
    const TContextoPedido ctx{1, QStringLiteral("ADMINISTRADOR")};
    TPedidoVendaDados::TCabecalho h;
    h.Cliente = cliente;
    // Any payment form will do, so the lowest code is taken; the table must have at least one row.
    h.FormaPagto = conn.scalar(QStringLiteral("SELECT MIN(CODIGO) FROM CAD_FORMAPAGTO")).toInt();
    h.Tabela = tabela;
    // The new code is put back into h, because Finalizar is later given the same header and must
    // find this order by it.
    h.Codigo = TPedidoVendaDados::GravarCabecalho(conn, ctx, h);
    const int pedido = h.Codigo;
    TPedidoVendaDados::AdicionarProduto(conn, ctx, pedido, cafe);
    // The returned line carries the item number that the change of quantity and discount has to
    // name.
    const auto linha = TPedidoVendaDados::AdicionarProduto(conn, ctx, pedido, acucar);
    // Quantity 2 and a discount of 10 percent, not of 10,00.
    TPedidoVendaDados::AlterarItem(conn, ctx, pedido, linha.Item, Money(2), Money(10));
    const TTotaisPedido totais = TPedidoVendaDados::Finalizar(conn, ctx, h);
    // Two at 5,49 are 10,98; ten percent is 1,098, rounded to 1,10, which leaves 9,88. With the
    // coffee's 15,00 that makes 24,88.
    EXPECT_EQ(totais.Liquido, Money::parse(QStringLiteral("24.88"), true)); // 15,00 + 10,98 - 1,10

    // The counter imports it into its open sale, as the sale window does on its own connection.
    const int v = venda();
    // Ties the sale to the register opened in SetUp.
    conn.execute(QStringLiteral("UPDATE VENDAS SET ID_CAIXA = :C WHERE CODIGO = :V"),
                 {{QStringLiteral("C"), caixa}, {QStringLiteral("V"), v}});
    db::Connection& balcao = dm->DBConexao;
    // Returns the order with its items; entering those items into the sale is left to the caller,
    // as the loop below does.
    const TPedidoImportavel p = TImportacaoPedido::Importar(balcao, 1, pedido, v);
    int n = 0;
    for (const TItemPedido& item : p.Itens) {
        db::Dataset& produto = modulo->QryFBProduto;
        // The query is one shared dataset, closed before each new pair of values is bound and
        // opened again for the next item. The reference goes in through the parameter CBARRA.
        produto.close();
        produto.bind(QStringLiteral("CBARRA"), item.Referencia).bind(QStringLiteral("EMP"), 1).open();
        // RegistrarItemVenda is handed this dataset, so it must stand on a product row.
        ASSERT_FALSE(produto.isEmpty());
        // Items are numbered from 1, and the tax calculation finds the item by the same number.
        ++n;
        // Price and discount come from the order's item, not from the product row: otherwise the
        // coffee would be sold at 20,00 instead of 15,00.
        ASSERT_TRUE(TUtilitarios::RegistrarItemVenda(1, v, n, item.Qtde, produto, false, item.VlrUnit, item.Desconto, 1,
                                                     QStringLiteral("PDV")));
        // Runs after the item is registered, since it is given only the sale and the item number.
        modulo->CalcularImpostoItem(v, n);
    }
    // Totals come last, once both items and their taxes are in place.
    TVendaPDV(balcao).CalcularTotais(v);
    // Read through conn, although the totals were written through balcao, so that work must be
    // visible to other connections by now.
    const Money total =
        conn.scalar(QStringLiteral("SELECT TOTAL_NF FROM VENDAS WHERE CODIGO = :V"), {{QStringLiteral("V"), v}}).toMoney();
    // Importing must not shift a cent: the sale's total equals the order's net total.
    EXPECT_EQ(total, totais.Liquido);
    // Paid exactly, in cash and without change, before the sale is concluded.
    conn.execute(QStringLiteral("UPDATE VENDAS SET VALORRECEBIDO = :T, VALORDINHEIRO = :T, TROCO = 0 WHERE CODIGO = :V"),
                 {{QStringLiteral("T"), total}, {QStringLiteral("V"), v}});

    // Concluded on a thread of its own, as the sale window runs it.
    TConfigConclusao config;
    config.NFCe = configuracao();
    config.Contexto = {1, QStringLiteral("CAIXA01"), 1, QStringLiteral("ADMINISTRADOR")};
    config.TipoVendaFiscal = true;
    config.NaturezaFiscal = QStringLiteral("NFCE");
    config.Operador = QStringLiteral("ADMINISTRADOR");
    // Both r and falha are written by the thread through references and read here only after
    // join(), so they need no lock.
    TResultadoConclusao r;
    QString falha; // nothing may escape the thread: that would end the whole test program
    std::thread t([&] {
        try {
            // The thread opens a connection of its own with the same parameters instead of sharing
            // conn with the main thread.
            db::Connection propria;
            propria.open(params);
            r = TConclusaoVendaPDV(propria, config).Concluir(v);
        } catch (const std::exception& e) {
            falha = messageOf(e);
        }
    });
    // Must come before the assertions: a failing ASSERT returns from the test, and destroying a
    // thread that is still joinable ends the program.
    t.join();
    // Checked first, because after an exception r still holds its default value and its message
    // would explain nothing.
    ASSERT_TRUE(falha.isEmpty()) << falha.toStdString();
    ASSERT_TRUE(r.Concluida()) << r.Mensagem.toStdString();
    EXPECT_EQ(coluna(v, "STATUS"), QStringLiteral("TRANSMITIDO"));
    // The link to the order is compared as text, which is how coluna returns a column.
    EXPECT_EQ(coluna(v, "ID_PEDIDO"), QString::number(pedido));
    EXPECT_EQ(
        conn.scalar(QStringLiteral("SELECT STATUS FROM PEDIDOS WHERE CODIGO = :P"), {{QStringLiteral("P"), pedido}}).toString(),
        QStringLiteral("FATURADO"));

    db::Query itens(conn,
                    QStringLiteral("SELECT REFERENCIA_PRODUTO, QUANTIDADE, VLR_UNIT, VLR_DESCONTO, VLR_TOTAL FROM VENDAS_ITENS "
                                   "WHERE CODIGO = :V ORDER BY ITEM"));
    itens.bind(QStringLiteral("V"), v).open();
    // The discount is stored as an amount, not as the 10 percent typed in: 2 x 5.49 - 1.10 = 9.88.
    // The coffee shows the table price and no discount.
    struct Esperado {
        const char* ref;
        const char* qtde;
        const char* unit;
        const char* desconto;
        const char* total;
    } esperados[] = {{"CAFE", "1", "15", "0", "15"}, {"ACUCAR", "2", "5.49", "1.10", "9.88"}};
    for (const Esperado& e : esperados) {
        SCOPED_TRACE(e.ref);
        // Fatal, as the values below need a current row; the order by ITEM matches the order of
        // the expected list.
        ASSERT_TRUE(itens.next());
        EXPECT_EQ(itens.value(0).toString().trimmed(), QString::fromLatin1(e.ref));
        EXPECT_EQ(itens.value(1).toMoney(), Money::parse(QString::fromLatin1(e.qtde), true));
        EXPECT_EQ(itens.value(2).toMoney(), Money::parse(QString::fromLatin1(e.unit), true));
        EXPECT_EQ(itens.value(3).toMoney(), Money::parse(QString::fromLatin1(e.desconto), true));
        EXPECT_EQ(itens.value(4).toMoney(), Money::parse(QString::fromLatin1(e.total), true));
    }
    // Exactly two items: importing neither repeats nor adds a line.
    EXPECT_FALSE(itens.next());
    // Invoiced, the order is no longer importable.
    EXPECT_THROW(TImportacaoPedido::Ler(conn, 1, pedido), EPedidoRecusado);
}
