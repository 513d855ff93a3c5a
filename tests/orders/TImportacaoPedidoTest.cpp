// The order side of importing an order into a sale: which orders can be imported and why the
// others cannot, the order written into the sale, the order marked invoiced, the importers'
// search condition, and two terminals importing one order at once on the Firebird server.
#include "PedidosTeste.h"
#include <gtest/gtest.h>

#include "orders/TImportacaoPedido.h"
#include "platform/db/Query.h"

#include <chrono>
#include <future>

using namespace zorv;
using namespace zorv::test;
using Motivo = EPedidoRecusado::Motivo;

namespace {

template <typename F>
std::optional<Motivo> recusa(F&& f)
{
    try {
        f();
    } catch (const EPedidoRecusado& e) {
        return e.motivo();
    }
    return std::nullopt;
}

int novaVenda(db::Connection& c, int empresa = 1)
{
    return c
        .scalar(QStringLiteral("INSERT INTO VENDAS (EMPRESA, NOME_TERMINAL, ID_USUARIO, STATUS, EMISSAO) "
                               "VALUES (:E, 'CAIXA01', 1, 'ABERTO', CURRENT_DATE) RETURNING CODIGO"),
                {{QStringLiteral("E"), empresa}})
        .toInt();
}

} // namespace

class ImportacaoPedidoTest : public PedidosTest {};

TEST_F(ImportacaoPedidoTest, OnlyAFinalisedOpenOrderNoSaleCarriesCanBeImported)
{
    const int importavel = pedidoFinalizado({{QStringLiteral("A"), Money(10), 2}, {QStringLiteral("B"), Money(5), 1}});
    const int emDigitacao = pedido();
    TPedidoVendaDados::AdicionarProduto(conn, ctx(), emDigitacao, produto(QStringLiteral("C"), Money(1)));
    const int semItens = pedido();
    conn.execute(QStringLiteral("UPDATE PEDIDOS SET FINALIZADO = 'SIM' WHERE CODIGO = :P"), {{QStringLiteral("P"), semItens}});
    const int faturado = pedidoFinalizado({{QStringLiteral("D"), Money(1), 1}});
    TImportacaoPedido::MarcarFaturado(conn, 1, faturado);
    const int cancelado = pedidoFinalizado({{QStringLiteral("E"), Money(1), 1}});
    TPedidoVendaDados::Cancelar(conn, ctx(), cancelado);
    const int emVenda = pedidoFinalizado({{QStringLiteral("F"), Money(1), 1}});
    const int venda = novaVenda(conn);
    TImportacaoPedido::Importar(conn, 1, emVenda, venda);

    struct Caso {
        int pedido;
        int empresa;
        std::optional<Motivo> motivo;
    } casos[] = {{importavel, 1, std::nullopt},          {emDigitacao, 1, Motivo::NaoFinalizado}, {semItens, 1, Motivo::SemItens},
                 {faturado, 1, Motivo::NaoAberto},       {cancelado, 1, Motivo::NaoAberto},       {emVenda, 1, Motivo::Importado},
                 {importavel, 2, Motivo::NaoEncontrado}, {999999, 1, Motivo::NaoEncontrado}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pedido);
        EXPECT_EQ(recusa([&] { TImportacaoPedido::Ler(conn, c.empresa, c.pedido); }), c.motivo);
    }

    // What the importers read: the header's codes and the lines at their prices.
    const TPedidoImportavel p = TImportacaoPedido::Ler(conn, 1, importavel);
    EXPECT_EQ(p.Cliente, clienteSP);
    EXPECT_EQ(p.ClienteNome, QStringLiteral("JOAO DA SILVA"));
    EXPECT_EQ(p.FormaPagto, forma);
    EXPECT_FALSE(p.ClienteBloqueado);
    ASSERT_EQ(p.Itens.size(), 2u);
    EXPECT_EQ(p.Itens[0].Referencia, QStringLiteral("A"));
    EXPECT_EQ(p.Itens[0].Qtde, Money(2));
    EXPECT_EQ(p.Itens[0].VlrUnit, Money(10));
    EXPECT_EQ(p.Totais.Liquido, Money(25));

    // The importers' searches list the importable one only.
    db::Query q(conn, QStringLiteral("SELECT CODIGO FROM VIEW_PEDIDOSVENDAS PM WHERE ")
                          + TImportacaoPedido::CondicaoImportavel(QStringLiteral("PM")) + QStringLiteral(" ORDER BY CODIGO"));
    q.open();
    QList<int> listados;
    while (q.next()) listados << q.value(0).toInt();
    EXPECT_EQ(listados, (QList<int>{importavel, semItens}));
    // The one not listed because it is still being entered is named for the user.
    EXPECT_EQ(TImportacaoPedido::AvisoNaoFinalizados(conn, 1),
              QStringLiteral("Pedidos em aberto que não são oferecidos para importação por ainda não terem sido finalizados no "
                             "cadastro de pedidos (F3 | Finalizar): %1.")
                  .arg(emDigitacao));
    EXPECT_TRUE(TImportacaoPedido::AvisoNaoFinalizados(conn, 2).isEmpty());

    // The view the importers read shows the line's discount percentage.
    conn.execute(QStringLiteral("UPDATE PEDIDOS_ITENS SET DESCONTO = 10 WHERE CODIGO = :P AND ITEM = 2"),
                 {{QStringLiteral("P"), importavel}});
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT VALOR_DESCONTO FROM VIEW_PEDIDOSITENS WHERE CODIGO_PEDIDO = :P AND "
                                         "PRODUTO_REFERENCIA = 'B'"),
                          {{QStringLiteral("P"), importavel}})
                  .toMoney(),
              Money(10));
}

TEST_F(ImportacaoPedidoTest, ImportingWritesTheOrderIntoTheSaleAndADeletedSaleFreesIt)
{
    const int p = pedidoFinalizado({{QStringLiteral("A"), Money(10), 1}});
    const int venda = novaVenda(conn);
    const TPedidoImportavel lido = TImportacaoPedido::Importar(conn, 1, p, venda);
    EXPECT_EQ(lido.Codigo, p);
    EXPECT_EQ(
        conn.scalar(QStringLiteral("SELECT ID_PEDIDO FROM VENDAS WHERE CODIGO = :V"), {{QStringLiteral("V"), venda}}).toInt(), p);
    // Again into the same sale: allowed; into another: refused.
    EXPECT_NO_THROW(TImportacaoPedido::Importar(conn, 1, p, venda));
    const int outra = novaVenda(conn);
    EXPECT_EQ(recusa([&] { TImportacaoPedido::Importar(conn, 1, p, outra); }), Motivo::Importado);
    // A sale of another company, or one that carries another order.
    EXPECT_EQ(recusa([&] { TImportacaoPedido::Importar(conn, 1, p, novaVenda(conn, 2)); }), Motivo::VendaInvalida);
    const int segundo = pedidoFinalizado({{QStringLiteral("B"), Money(1), 1}});
    EXPECT_EQ(recusa([&] { TImportacaoPedido::Importar(conn, 1, segundo, venda); }), Motivo::VendaInvalida);

    // The sale cancelled before its conclusion (deleted): the order can be imported again.
    conn.execute(QStringLiteral("DELETE FROM VENDAS WHERE CODIGO = :V"), {{QStringLiteral("V"), venda}});
    EXPECT_NO_THROW(TImportacaoPedido::Importar(conn, 1, p, outra));
    // A refusal inside the caller's transaction leaves the caller's work to the caller.
    {
        db::TransactionGuard posting(conn);
        const int terceira = novaVenda(conn);
        EXPECT_EQ(recusa([&] { TImportacaoPedido::Importar(conn, 1, p, terceira); }), Motivo::Importado);
        posting.commit();
    }
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE ID_PEDIDO = :P"), {{QStringLiteral("P"), p}}).toInt(),
              1);
}

TEST_F(ImportacaoPedidoTest, AnOrderIsMarkedInvoicedOnceOpen)
{
    const int p = pedidoFinalizado({{QStringLiteral("A"), Money(10), 1}});
    EXPECT_FALSE(TImportacaoPedido::MarcarFaturado(conn, 2, p)) << "another company's";
    EXPECT_TRUE(TImportacaoPedido::MarcarFaturado(conn, 1, p));
    EXPECT_EQ(texto(QStringLiteral("SELECT STATUS FROM PEDIDOS WHERE CODIGO = :P"), {{QStringLiteral("P"), p}}),
              QStringLiteral("FATURADO"));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT DATA_FATURAMENTO FROM PEDIDOS WHERE CODIGO = :P"), {{QStringLiteral("P"), p}})
                  .toDate(),
              QDate::currentDate());
    EXPECT_FALSE(TImportacaoPedido::MarcarFaturado(conn, 1, p));
    const int cancelado = pedido();
    TPedidoVendaDados::Cancelar(conn, ctx(), cancelado);
    EXPECT_FALSE(TImportacaoPedido::MarcarFaturado(conn, 1, cancelado));
    EXPECT_EQ(texto(QStringLiteral("SELECT STATUS FROM PEDIDOS WHERE CODIGO = :P"), {{QStringLiteral("P"), cancelado}}),
              QStringLiteral("CANCELADO"));
}

// Two terminals import the same order into their sales at the same moment, through the
// Firebird server: one gets it, the other is told it was imported, and only one sale carries it.
TEST(ImportacaoPedidoServidorTest, TheSameOrderImportedByTwoTerminalsAtOnceIsImportedOnce)
{
    auto servidor = bancoAtualizadoServidor();
    if (!servidor) {
        if (inCI()) FAIL() << serverUnavailableReason().toStdString();
        GTEST_SKIP() << serverUnavailableReason().toStdString();
    }
    const db::ConnectionParams params = *servidor;
    int pedido = 0;
    {
        db::Connection c;
        c.open(params);
        c.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, END_UF) VALUES (1, 'LOJA', 'SP')"));
        c.execute(QStringLiteral("UPDATE OR INSERT INTO CAD_NCM (CODIGO) VALUES ('09012100') MATCHING (CODIGO)"));
        const int cliente =
            c.scalar(QStringLiteral("INSERT INTO CAD_CLIENTES (NOME, END_UF) VALUES ('JOAO', 'SP') RETURNING CODIGO")).toInt();
        const int forma = c.scalar(QStringLiteral("SELECT MIN(CODIGO) FROM CAD_FORMAPAGTO")).toInt();
        const int produto =
            c.scalar(QStringLiteral("INSERT INTO CAD_PRODUTOS (EMPRESA, REFERENCIA, DESCRICAO, PRC_VENDA, ID_NCM, ATIVO) "
                                    "VALUES (1, 'A', 'CAFE', 10, '09012100', 'SIM') RETURNING CODIGO"))
                .toInt();
        const TContextoPedido ctx{1, QStringLiteral("ADMINISTRADOR")};
        TPedidoVendaDados::TCabecalho h;
        h.Cliente = cliente;
        h.FormaPagto = forma;
        pedido = TPedidoVendaDados::GravarCabecalho(c, ctx, h);
        TPedidoVendaDados::AdicionarProduto(c, ctx, pedido, produto);
        h.Codigo = pedido;
        TPedidoVendaDados::Finalizar(c, ctx, h);
    }

    // Terminal A imports the order into its sale and holds the posting open (the sale's items
    // would be written here) until the engine shows terminal B, importing the same order,
    // waiting on it; then A commits and B is told the order was imported.
    db::Connection ca, cb, monitor;
    ca.open(params);
    cb.open(params);
    monitor.open(params);
    const qint64 idB = anexoDe(cb);
    const int vendaA = novaVenda(ca), vendaB = novaVenda(cb);
    {
        db::TransactionGuard posting(ca);
        TImportacaoPedido::Importar(ca, 1, pedido, vendaA);
        auto b = std::async(std::launch::async, [&] {
            try {
                db::TransactionGuard postingB(cb);
                TImportacaoPedido::Importar(cb, 1, pedido, vendaB);
                postingB.commit();
                return QStringLiteral("importado");
            } catch (const EPedidoRecusado& e) {
                return e.motivo() == Motivo::Importado ? QStringLiteral("recusado: importado") : e.message();
            } catch (const std::exception& e) {
                return messageOf(e);
            }
        });
        const bool bEsperou =
            esperarBloqueio(monitor, idB, [&] { return b.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        posting.commit();
        EXPECT_TRUE(bEsperou) << "terminal B never waited on terminal A's import";
        EXPECT_EQ(b.get(), QStringLiteral("recusado: importado"));
    }
    db::Connection c;
    c.open(params);
    EXPECT_EQ(
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE ID_PEDIDO = :P"), {{QStringLiteral("P"), pedido}}).toInt(), 1);
}
