// The order rules on a real database: the entry's postings (header defaults, lines, prices
// from the order's company and price table, item numbers, the totals procedure, a change lost
// to another user reported), finalising, the list's statement with every value a parameter,
// cancelling read again under the lock, the product search and the report's figures.
#include "PedidosTeste.h"
#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"

#include <atomic>
#include <mutex>
#include <thread>

using namespace zorv;
using namespace zorv::test;
using Motivo = EPedidoRecusado::Motivo;

namespace {

// Runs the call and gives back the motive of its refusal, so that a test compares motives in one
// line. Only EPedidoRecusado is caught: another exception passes on and fails the test by itself.
// When nothing is thrown, the returned motive is a mere filler, and the recorded failure still
// fails a test that happens to expect NaoEncontrado.
template <typename F>
Motivo recusa(F&& f)
{
    try {
        f();
    } catch (const EPedidoRecusado& e) {
        return e.motivo();
    }
    ADD_FAILURE() << "not refused";
    return Motivo::NaoEncontrado;
}

} // namespace

class PedidoVendaDadosTest : public PedidosTest {};

TEST_F(PedidoVendaDadosTest, NewOrderTakesItsDefaultsAndItsFirstLinePricedFromTheProduct)
{
    const int prod = produto(QStringLiteral("ABC"), m("12.50"));
    const int p = pedido();
    db::Query h(conn, QStringLiteral("SELECT EMPRESA, STATUS, APROVADO, SITUACAO, TIPO, DATA, USUARIO_CRIACAO, FINALIZADO, "
                                     "DATA_CRIACAO FROM PEDIDOS WHERE CODIGO = :P"));
    h.bind(QStringLiteral("P"), p).open();
    // Stops the test when the order has no row, since the checks below read the current row.
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.value(QStringLiteral("EMPRESA")).toInt(), 1);
    EXPECT_EQ(h.value(QStringLiteral("STATUS")).toString(), QStringLiteral("ABERTO"));
    EXPECT_EQ(h.value(QStringLiteral("APROVADO")).toString(), QStringLiteral("NAO"));
    EXPECT_EQ(h.value(QStringLiteral("SITUACAO")).toString(), QStringLiteral("NORMAL"));
    EXPECT_EQ(h.value(QStringLiteral("TIPO")).toString(), QStringLiteral("VENDA"));
    EXPECT_EQ(h.value(QStringLiteral("DATA")).toDate(), QDate::currentDate());
    EXPECT_EQ(h.value(QStringLiteral("USUARIO_CRIACAO")).toString(), QStringLiteral("ADMINISTRADOR"));
    EXPECT_EQ(h.value(QStringLiteral("FINALIZADO")).toString(), QStringLiteral("NAO"));
    // Only its presence is checked, as the exact moment of creation cannot be known here.
    EXPECT_FALSE(h.value(QStringLiteral("DATA_CRIACAO")).isNull());

    const auto r = TPedidoVendaDados::AdicionarProduto(conn, ctx(), p, prod);
    EXPECT_TRUE(r.Novo);
    EXPECT_EQ(r.Item.Item, 1);
    EXPECT_EQ(r.Item.Referencia, QStringLiteral("ABC"));
    EXPECT_EQ(r.Item.Descricao, QStringLiteral("PRODUTO ABC"));
    EXPECT_EQ(r.Item.NCM, QStringLiteral("09012100"));
    EXPECT_EQ(r.Item.CFOP, 5102);
    EXPECT_EQ(r.Item.Qtde, Money(1));
    EXPECT_EQ(r.Item.VlrUnit, m("12.50"));
    EXPECT_EQ(r.Item.VlrTotal, m("12.50"));
    // The totals are gross, discount, net and quantity, in that order: 12.50 less 0 leaves 12.50,
    // for 1 unit.
    EXPECT_EQ(r.Totais, (TTotaisPedido{m("12.50"), Money(), m("12.50"), Money(1)}));

    // A customer of another state: the CFOP outside the state.
    const int q = pedido(clienteRJ);
    EXPECT_EQ(TPedidoVendaDados::AdicionarProduto(conn, ctx(), q, prod).Item.CFOP, 6102);
}

TEST_F(PedidoVendaDadosTest, TheSameProductAddedAgainIsOneLinePricedAgain)
{
    const int prod = produto(QStringLiteral("ABC"), Money(10));
    const int p = pedido();
    TPedidoVendaDados::AdicionarProduto(conn, ctx(), p, prod);
    TPedidoVendaDados::AdicionarProduto(conn, ctx(), p, prod);
    // The price changes between the second and the third addition to show that the whole line
    // takes the new price: 3 x 11 = 33, where keeping the old price for the first two units would
    // give 10 + 10 + 11 = 31.
    conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET PRC_VENDA = 11 WHERE CODIGO = :P"), {{QStringLiteral("P"), prod}});
    const auto r = TPedidoVendaDados::AdicionarProduto(conn, ctx(), p, prod);
    EXPECT_FALSE(r.Novo);
    EXPECT_EQ(r.Item.Item, 1);
    EXPECT_EQ(r.Item.Qtde, Money(3));
    EXPECT_EQ(r.Item.VlrUnit, Money(11));
    EXPECT_EQ(r.Totais.Liquido, Money(33));
    EXPECT_EQ(TPedidoVendaDados::LerItens(conn, p).size(), 1u);
}

TEST_F(PedidoVendaDadosTest, PriceTableListsSomeProductsAndTheOthersKeepTheirOwnPrice)
{
    const int tabela = conn.scalar(QStringLiteral("INSERT INTO TPRECO (NOME) VALUES ('ATACADO') RETURNING CODIGO")).toInt();
    // The table is matched by reference and lists ABC alone. XYZ has no row in it, so its price
    // must come from the product itself.
    conn.execute(QStringLiteral("INSERT INTO TPRECO_REFERENCIAS (CODIGO, REFERENCIA, PRC_VENDA) VALUES (:T, 'ABC', 8)"),
                 {{QStringLiteral("T"), tabela}});
    const int abc = produto(QStringLiteral("ABC"), Money(10));
    const int xyz = produto(QStringLiteral("XYZ"), Money(20));
    const int p = pedido(0, tabela);
    EXPECT_EQ(TPedidoVendaDados::AdicionarProduto(conn, ctx(), p, abc).Item.VlrUnit, Money(8));
    EXPECT_EQ(TPedidoVendaDados::AdicionarProduto(conn, ctx(), p, xyz).Item.VlrUnit, Money(20));

    // Both sources of price change after the lines were stored, so the recalculation has to read
    // each again: 7 from the table for ABC and 21 from the product for XYZ, 28 in all.
    conn.execute(QStringLiteral("UPDATE TPRECO_REFERENCIAS SET PRC_VENDA = 7 WHERE CODIGO = :T"),
                 {{QStringLiteral("T"), tabela}});
    conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET PRC_VENDA = 21 WHERE CODIGO = :P"), {{QStringLiteral("P"), xyz}});
    const TTotaisPedido t = TPedidoVendaDados::RecalcularPorTabela(conn, ctx(), p);
    const auto itens = TPedidoVendaDados::LerItens(conn, p);
    // The lines are indexed below, so a wrong count must end the test here.
    ASSERT_EQ(itens.size(), 2u);
    EXPECT_EQ(itens[0].VlrUnit, Money(7));
    EXPECT_EQ(itens[1].VlrUnit, Money(21));
    EXPECT_EQ(t.Liquido, Money(28));

    // Without a table the recalculation is refused.
    EXPECT_EQ(recusa([&] { TPedidoVendaDados::RecalcularPorTabela(conn, ctx(), pedido()); }), Motivo::ValorInvalido);
}

TEST_F(PedidoVendaDadosTest, ItemNumbersFollowTheHighestStored)
{
    struct Caso {
        int excluido;
        int proximo;
    } casos[] = {{3, 3}, {2, 4}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.excluido);
        // The order's code goes into the product references, which keeps those of the two cases
        // apart.
        const int p = pedido();
        for (int i = 1; i <= 3; ++i)
            TPedidoVendaDados::AdicionarProduto(conn, ctx(), p, produto(QStringLiteral("N%1-%2").arg(p).arg(i), Money(i)));
        const auto itens = TPedidoVendaDados::LerItens(conn, p);
        // The number less one is used as the index, which relies on LerItens giving the lines in
        // the order of their numbers.
        TPedidoVendaDados::ExcluirItem(conn, ctx(), p, itens[std::size_t(c.excluido - 1)]);
        const auto r = TPedidoVendaDados::AdicionarProduto(conn, ctx(), p, produto(QStringLiteral("N%1-4").arg(p), Money(4)));
        EXPECT_EQ(r.Item.Item, c.proximo);
    }
}

// Terminals adding lines to one order at once queue on the order's row: the first holds its
// line in an open posting until the engine shows each of the others waiting on the order, then
// commits; each line gets its own number, none is lost.
TEST_F(PedidoVendaDadosTest, LinesAddedAtOnceGetTheirOwnNumbers)
{
    const int p = pedido();
    constexpr int kTerminais = 4;
    std::vector<int> produtos;
    for (int i = 0; i < kTerminais; ++i) produtos.push_back(produto(QStringLiteral("T%1").arg(i), Money(1)));
    // The first terminal needs a connection of its own to keep its transaction open, and the
    // monitor another one, to look at the locks while the others are blocked.
    db::Connection primeiro, monitor;
    primeiro.open(params);
    monitor.open(params);
    // Filled completely before the first thread starts, so the threads can index it without a
    // lock. Each connection is then used by one thread only.
    std::vector<std::unique_ptr<db::Connection>> conexoes;
    std::vector<qint64> anexos;
    for (int i = 1; i < kTerminais; ++i) {
        conexoes.push_back(std::make_unique<db::Connection>());
        conexoes.back()->open(params);
        // The attachment's id is taken now, while the connection is idle; later it is busy in its
        // thread and the monitor must know which attachment to look for.
        anexos.push_back(anexoDe(*conexoes.back()));
    }
    // Guards falhas, which the threads and the main thread both append to.
    std::mutex guarda;
    QStringList falhas;
    primeiro.startTransaction();
    TPedidoVendaDados::AdicionarProduto(primeiro, ctx(), p, produtos[0]); // the order's row held
    // Sized once at construction, because atomics can be neither copied nor moved and the vector
    // could not grow. Slot i - 1 belongs to terminal i, as in conexoes and anexos.
    std::vector<std::atomic<bool>> terminaram(kTerminais - 1);
    std::vector<std::thread> terminais;
    for (int i = 1; i < kTerminais; ++i)
        terminais.emplace_back([&, i] {
            // Nothing may escape a thread (that ends the whole test program): a failure is
            // counted and told.
            try {
                // Three additions of one product give one line of quantity 3. The first terminal
                // reaches the same figure with one addition before the commit and two after it.
                for (int n = 0; n < 3; ++n)
                    TPedidoVendaDados::AdicionarProduto(*conexoes[std::size_t(i - 1)], ctx(), p, produtos[std::size_t(i)]);
            } catch (const std::exception& e) {
                std::lock_guard lock(guarda);
                falhas << zorv::messageOf(e);
            }
            // Set after the catch, so a terminal that failed is also marked as ended and the wait
            // below can learn that it will never block.
            terminaram[std::size_t(i - 1)] = true;
        });
    int esperaram = 0;
    // Looks at the terminals one after the other while the row is still held. A terminal that ends
    // without being seen waiting is not counted, and the check after the joins then fails: the
    // lines would have been added one by one, without proving anything about the queue.
    for (int i = 1; i < kTerminais; ++i)
        if (esperarBloqueio(monitor, anexos[std::size_t(i - 1)], [&] { return terminaram[std::size_t(i - 1)].load(); }))
            ++esperaram;
    // Ends the hold on the order's row. It must come after the waits, or there would be nothing
    // left to wait for, and before the joins, or the threads would never finish.
    primeiro.commit();
    // An exception must not leave the test from here: the threads are still joinable, and
    // destroying a joinable std::thread ends the program.
    try {
        for (int n = 1; n < 3; ++n) TPedidoVendaDados::AdicionarProduto(primeiro, ctx(), p, produtos[0]);
    } catch (const std::exception& e) {
        std::lock_guard lock(guarda);
        falhas << zorv::messageOf(e);
    }
    // After the joins no thread writes any more, so falhas can be read without the mutex and the
    // lines stored are final.
    for (auto& t : terminais) t.join();
    EXPECT_EQ(esperaram, kTerminais - 1) << "terminals that never waited on the order's row";
    EXPECT_TRUE(falhas.isEmpty()) << falhas.join(u'\n').toStdString();
    const auto itens = TPedidoVendaDados::LerItens(conn, p);
    ASSERT_EQ(itens.size(), std::size_t(kTerminais));
    for (int i = 0; i < kTerminais; ++i) {
        EXPECT_EQ(itens[std::size_t(i)].Item, i + 1);
        EXPECT_EQ(itens[std::size_t(i)].Qtde, Money(3));
    }
    EXPECT_EQ(itens[0].Referencia, QStringLiteral("T0")) << "the first line is the one the first terminal held";
    // Four terminals with 3 units each: 12. A lost addition would show here as a smaller quantity.
    EXPECT_EQ(TPedidoVendaDados::LerTotais(conn, p).Quantidade, Money(3 * kTerminais));
}

TEST_F(PedidoVendaDadosTest, AProductWithoutAKnownNCMIsNotAdded)
{
    // One code is filled in but not known, the other is blank; both must be refused with the same
    // motive.
    for (const char* ncm : {"99999999", ""}) {
        SCOPED_TRACE(ncm);
        const int prod = produto(QStringLiteral("SEMNCM%1").arg(QString::fromLatin1(ncm)), Money(5), 1, QString::fromLatin1(ncm));
        const int p = pedido();
        // Caught by hand instead of through recusa, because the message and the title shown to the
        // user are checked as well as the motive.
        try {
            TPedidoVendaDados::AdicionarProduto(conn, ctx(), p, prod);
            ADD_FAILURE() << "added";
        } catch (const EPedidoRecusado& e) {
            EXPECT_EQ(e.motivo(), Motivo::NCMInvalido);
            EXPECT_EQ(
                e.message(),
                QStringLiteral("Produto: \"PRODUTO SEMNCM%1\"\rCorrija no cadastro do produto.").arg(QString::fromLatin1(ncm)));
            EXPECT_EQ(e.titulo(), QStringLiteral("Código NCM do produto Inválido!"));
        }
        // The refusal must leave nothing behind: the order still has no line.
        EXPECT_TRUE(TPedidoVendaDados::LerItens(conn, p).empty());
    }
}

// Names and prices come from the order's company: another company's product is not sold, and
// a reference both companies have is priced from the order's.
TEST_F(PedidoVendaDadosTest, PricesAndNamesAreReadInTheOrdersCompany)
{
    // The same reference exists in both companies, at 99 in company 2 and at 5 in company 1. A
    // price looked up by reference alone could come out as 99.
    const int outra = produto(QStringLiteral("DUP"), Money(99), 2);
    const int nossa = produto(QStringLiteral("DUP"), Money(5), 1);
    const int p = pedido();
    EXPECT_EQ(recusa([&] { TPedidoVendaDados::AdicionarProduto(conn, ctx(), p, outra); }), Motivo::ProdutoInexistente);
    const auto r = TPedidoVendaDados::AdicionarProduto(conn, ctx(), p, nossa);
    EXPECT_EQ(r.Item.VlrUnit, Money(5));
    // A line without price is priced again from the order's company's product.
    conn.execute(QStringLiteral("UPDATE PEDIDOS_ITENS SET VLR_UNIT = 0 WHERE CODIGO = :P"), {{QStringLiteral("P"), p}});
    // Read after the UPDATE, so that the line handed over matches the stored one; a copy read
    // earlier would be refused as changed by someone else.
    TItemPedido lido = TPedidoVendaDados::LerItens(conn, p).front();
    // The price of 0 is replaced by the product's 5, so quantity 2 without discount gives 10.
    const auto alterado = TPedidoVendaDados::AlterarItem(conn, ctx(), p, lido, Money(2), Money());
    EXPECT_EQ(alterado.Item.VlrUnit, Money(5));
    EXPECT_EQ(alterado.Totais.Liquido, Money(10));
    // An order of another company is not found by this one.
    EXPECT_EQ(recusa([&] { TPedidoVendaDados::AdicionarProduto(conn, ctx(2), p, nossa); }), Motivo::NaoEncontrado);
}

// A line is changed by its key; a change made meanwhile by another user is reported and kept,
// never overwritten in silence.
TEST_F(PedidoVendaDadosTest, AChangeLostToAnotherUserIsReported)
{
    const int p = pedido();
    TPedidoVendaDados::AdicionarProduto(conn, ctx(), p, produto(QStringLiteral("A"), Money(10)));
    TPedidoVendaDados::AdicionarProduto(conn, ctx(), p, produto(QStringLiteral("B"), Money(20)));
    // Kept as read here and used again on purpose after the lines change, in the place of another
    // user's outdated screen.
    const auto lidos = TPedidoVendaDados::LerItens(conn, p);

    // Quantity 3 at 10 with 10 % off: gross 30, discount 3, total 27. This succeeds because
    // lidos[0] still equals the stored line.
    const auto r = TPedidoVendaDados::AlterarItem(conn, ctx(), p, lidos[0], Money(3), Money(10));
    EXPECT_EQ(r.Item.Qtde, Money(3));
    EXPECT_EQ(r.Item.VlrDesconto, Money(3));
    EXPECT_EQ(r.Item.VlrTotal, Money(27));
    EXPECT_EQ(TPedidoVendaDados::LerItens(conn, p)[1].Qtde, Money(1)) << "only the line of the key changes";

    // The same line as read before that change: refused, the other change stays.
    EXPECT_EQ(recusa([&] { TPedidoVendaDados::AlterarItem(conn, ctx(), p, lidos[0], Money(5), Money()); }), Motivo::ItemAlterado);
    EXPECT_EQ(TPedidoVendaDados::LerItens(conn, p)[0].Qtde, Money(3));
    // Deleting makes the same comparison as changing: a line that is no longer as it was read is
    // not deleted.
    EXPECT_EQ(recusa([&] { TPedidoVendaDados::ExcluirItem(conn, ctx(), p, lidos[0]); }), Motivo::ItemAlterado);
    // A line deleted meanwhile.
    TPedidoVendaDados::ExcluirItem(conn, ctx(), p, lidos[1]);
    // A line that is gone has a motive of its own, apart from one that is still there with other
    // values.
    EXPECT_EQ(recusa([&] { TPedidoVendaDados::AlterarItem(conn, ctx(), p, lidos[1], Money(2), Money()); }), Motivo::ItemExcluido);
    // Values out of range.
    const TItemPedido atual = TPedidoVendaDados::LerItens(conn, p)[0];
    // The line was read again just before, so only the values can cause these refusals: here a
    // quantity of zero, next a discount above 100 %.
    EXPECT_EQ(recusa([&] { TPedidoVendaDados::AlterarItem(conn, ctx(), p, atual, Money(), Money()); }), Motivo::ValorInvalido);
    EXPECT_EQ(recusa([&] { TPedidoVendaDados::AlterarItem(conn, ctx(), p, atual, Money(1), Money(101)); }),
              Motivo::ValorInvalido);
}

// SPPEDIDOS_CALCULA: each line's gross and discount to the centavo (half to even), its total,
// and the order's sums.
TEST_F(PedidoVendaDadosTest, TheTotalsProcedureStoresLinesAndOrder)
{
    // The figures are kept as text and turned into Money by m, so that a value such as 3.335 never
    // passes through a binary floating-point number, which could tip a half to the wrong side.
    struct Caso {
        const char* qtde;
        const char* unit;
        const char* desconto;
        const char* vlrDesconto;
        const char* total;
    } casos[] = {
        {"2", "10", "0", "0", "20"},      {"3", "3.335", "10", "1", "9"}, // 10.005 -> 10.00, 10 % -> 1.00
        {"1", "0.125", "0", "0", "0.12"}, // half to even
        {"1", "0.135", "0", "0", "0.14"}, {"1.5", "9.99", "5", "0.75", "14.23"}, // 14.985 -> 14.98; 0.749 -> 0.75
        {"1", "100", "100", "100", "0"},
    };
    const int p = pedido();
    int item = 0;
    Money bruto, desconto, qtde;
    for (const Caso& c : casos) {
        ++item;
        // Written straight to the table without the discount value or the total, so that whatever
        // is read back in those columns was put there by the procedure.
        conn.execute(
            QStringLiteral("INSERT INTO PEDIDOS_ITENS (EMPRESA, CODIGO, ITEM, QTDE, VLR_UNIT, DESCONTO) VALUES (1, :P, :I, "
                           ":Q, :U, :D)"),
            {{QStringLiteral("P"), p},
             {QStringLiteral("I"), item},
             {QStringLiteral("Q"), m(c.qtde)},
             {QStringLiteral("U"), m(c.unit)},
             {QStringLiteral("D"), m(c.desconto)}});
        // The gross of a line is rebuilt from its rounded parts, as in 9 + 1 = 10 for the second
        // case. The order's sums must add up the rounded lines: gross 145.24, discount 101.75, net
        // 43.49, quantity 9.5.
        bruto += m(c.total) + m(c.vlrDesconto);
        desconto += m(c.vlrDesconto);
        qtde += m(c.qtde);
    }
    const TTotaisPedido t = TPedidoVendaDados::Calcular(conn, ctx(), p);
    const auto itens = TPedidoVendaDados::LerItens(conn, p);
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(itens[i].VlrDesconto, m(casos[i].vlrDesconto));
        EXPECT_EQ(itens[i].VlrTotal, m(casos[i].total));
    }
    EXPECT_EQ(t, (TTotaisPedido{bruto, desconto, bruto - desconto, qtde}));
    // The procedure of another company leaves the order alone.
    conn.execute(QStringLiteral("UPDATE PEDIDOS SET VLR_TOTAL = 1 WHERE CODIGO = :P"), {{QStringLiteral("P"), p}});
    // The total of 1 set above serves as a mark: had this call calculated the order, the net would
    // be back at 43.49.
    TPedidoVendaDados::Calcular(conn, ctx(2), p);
    EXPECT_EQ(TPedidoVendaDados::LerTotais(conn, p).Liquido, Money(1));
}

TEST_F(PedidoVendaDadosTest, FinalisingChecksTheOrderAndMakesItImportableUntilItChanges)
{
    // A new order without lines: refused, nothing stored.
    TPedidoVendaDados::TCabecalho h;
    // The header carries no order code, so finalising it would have to create the order.
    h.Cliente = clienteSP;
    h.FormaPagto = forma;
    EXPECT_EQ(recusa([&] { TPedidoVendaDados::Finalizar(conn, ctx(), h); }), Motivo::SemItens);
    // Counts the whole table, so this check must stay ahead of the first order the test creates.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM PEDIDOS")).toInt(), 0);
    // An empty header lacks both the customer and the form of payment, and the answer names the
    // customer: that check comes first.
    EXPECT_EQ(TPedidoVendaDados::ValidarPedido({}, 1), TPedidoVendaDados::TFalhaValidacao::SemCliente);
    TPedidoVendaDados::TCabecalho semForma;
    semForma.Cliente = clienteSP;
    EXPECT_EQ(TPedidoVendaDados::ValidarPedido(semForma, 1), TPedidoVendaDados::TFalhaValidacao::SemFormaPagto);

    const int p = pedido();
    TPedidoVendaDados::AdicionarProduto(conn, ctx(), p, produto(QStringLiteral("A"), Money(10)));
    EXPECT_FALSE(TPedidoVendaDados::Finalizado(conn, p)) << "an order left after its first line is not importable";
    TPedidoVendaDados::Finalizar(conn, ctx(), cabecalho(p));
    EXPECT_TRUE(TPedidoVendaDados::Finalizado(conn, p));
    TPedidoVendaDados::AdicionarProduto(conn, ctx(), p, produto(QStringLiteral("B"), Money(10)));
    EXPECT_FALSE(TPedidoVendaDados::Finalizado(conn, p)) << "a changed order is finalised again";
}

TEST_F(PedidoVendaDadosTest, CancellingReadsTheOrderAgainUnderItsLock)
{
    using C = TPedidoVendaDados::TCancelamento;
    const int comItens = pedidoFinalizado({{QStringLiteral("A"), Money(10), 1}});
    const int semItens = pedido();
    const int faturado = pedidoFinalizado({{QStringLiteral("B"), Money(10), 1}});
    const int cancelado = pedido();
    const int importado = pedidoFinalizado({{QStringLiteral("C"), Money(10), 1}});
    // What the list read was "ABERTO"; the rows say otherwise now.
    conn.execute(QStringLiteral("UPDATE PEDIDOS SET STATUS = 'FATURADO' WHERE CODIGO = :P"), {{QStringLiteral("P"), faturado}});
    conn.execute(QStringLiteral("UPDATE PEDIDOS SET STATUS = 'CANCELADO' WHERE CODIGO = :P"), {{QStringLiteral("P"), cancelado}});
    // The sale points to the order through ID_PEDIDO while the order's own status stays ABERTO.
    // The import must therefore be found in VENDAS; looking at the order's status alone would let
    // it be cancelled.
    const int venda = conn.scalar(QStringLiteral("INSERT INTO VENDAS (EMPRESA, STATUS, ID_PEDIDO) VALUES (1, 'ABERTO', :P) "
                                                 "RETURNING CODIGO"),
                                  {{QStringLiteral("P"), importado}})
                          .toInt();
    // Only the first two cases change a row. The others must keep the status they had, and the
    // code 999999 has no row, hence the empty status expected.
    struct Caso {
        int pedido;
        C resultado;
        const char* status;
    } casos[] = {{comItens, C::Cancelado, "CANCELADO"}, {semItens, C::Cancelado, "CANCELADO"},
                 {faturado, C::JaFaturado, "FATURADO"}, {cancelado, C::JaCancelado, "CANCELADO"},
                 {importado, C::Importado, "ABERTO"},   {999999, C::NaoEncontrado, ""}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pedido);
        const auto r = TPedidoVendaDados::Cancelar(conn, ctx(), c.pedido);
        EXPECT_EQ(r.Resultado, c.resultado);
        // The sale's code is checked only here, where the answer has a sale to name.
        if (c.resultado == C::Importado) {
            EXPECT_EQ(r.Venda, venda);
        }
        EXPECT_EQ(texto(QStringLiteral("SELECT STATUS FROM PEDIDOS WHERE CODIGO = :P"), {{QStringLiteral("P"), c.pedido}}),
                  QString::fromLatin1(c.status));
    }
    // An order carried by a sale takes no change either.
    EXPECT_EQ(
        recusa([&] { TPedidoVendaDados::AdicionarProduto(conn, ctx(), importado, produto(QStringLiteral("D"), Money(1))); }),
        Motivo::Importado);
    // The order's status alone is enough for this refusal: no sale was inserted for this one.
    EXPECT_EQ(recusa([&] { TPedidoVendaDados::AdicionarProduto(conn, ctx(), faturado, produto(QStringLiteral("E"), Money(1))); }),
              Motivo::NaoAberto);
}

// The list: orders of the company in the period and tab; every search a parameter, a number or
// an amount that cannot be read finding nothing.
TEST_F(PedidoVendaDadosTest, TheListQueryFiltersSearchesAndOrders)
{
    const int outroCliente = cliente(QStringLiteral("ANA PAULA"), QStringLiteral("SP"));
    const QDate hoje = QDate::currentDate();
    // Inserts the row directly with a chosen code, so that the lists expected below can be written
    // as constants. The order of company 2 must never appear in them.
    auto inserir = [&](int codigo, const char* status, int valor, int cli, int empresa = 1) {
        conn.execute(QStringLiteral("INSERT INTO PEDIDOS (CODIGO, EMPRESA, CLIENTE, DATA, TIPO, STATUS, VLR_TOTAL) "
                                    "VALUES (:C, :E, :CL, :D, 'VENDA', :S, :V)"),
                     {{QStringLiteral("C"), codigo},
                      {QStringLiteral("E"), empresa},
                      {QStringLiteral("CL"), cli},
                      {QStringLiteral("D"), hoje},
                      {QStringLiteral("S"), QString::fromLatin1(status)},
                      {QStringLiteral("V"), Money(valor)}});
    };
    inserir(10, "ABERTO", 150, clienteSP);
    inserir(11, "ABERTO", 50, outroCliente);
    inserir(12, "FATURADO", 70, clienteSP);
    inserir(13, "ABERTO", 500, clienteSP, 2);

    // The period runs from the first of the month to today, so it holds the orders inserted with
    // today's date whatever day the test runs.
    const QString inicio = QDate(hoje.year(), hoje.month(), 1).toString(QStringLiteral("dd/MM/yyyy"));
    const QString fim = hoje.toString(QStringLiteral("dd/MM/yyyy"));
    // Runs the statement built for the filter and joins the codes in the order the rows come, so
    // that one comparison checks both the filtering and the sorting.
    auto listar = [&](TPedidoVendaDados::TFiltroLista f) {
        const auto c = TPedidoVendaDados::ConsultaLista(f);
        EXPECT_EQ(c.Falha, TPedidoVendaDados::TFalhaFiltro::Nenhuma) << c.Mensagem.toStdString();
        db::Query q(conn, c.Sql);
        q.bind(c.Parametros).open();
        QStringList codigos;
        while (q.next()) codigos << QString::number(q.value(QStringLiteral("CODIGO")).toInt());
        return codigos.join(u',');
    };
    // In the cases below the index chooses the field for both search and sort: 0 the code, 1 the
    // date, 2 the customer's name, 3 the amount. Tab 0 lists the open orders and tab 1 the
    // invoiced ones.
    auto filtro = [&](int indice, const char* busca, int aba = 0, bool desc = false) {
        TPedidoVendaDados::TFiltroLista f;
        f.Empresa = 1;
        f.Inicio = inicio;
        f.Fim = fim;
        f.Indice = indice;
        // Copies the text, so a caller may pass the buffer of a temporary, as the case that
        // searches by date does.
        f.Busca = QString::fromUtf8(busca);
        f.Aba = aba;
        f.Descendente = desc;
        return f;
    };
    // The sorts are told apart by the data: by name ANA PAULA (11) comes before JOAO (10), and by
    // amount descending 150 (10) comes before 50 (11). The quoted text, the number too large for
    // 32 bits and the amount with two commas find nothing instead of failing. A lone % is an
    // ordinary character; taken as a wildcard it would list both orders.
    struct Caso {
        TPedidoVendaDados::TFiltroLista f;
        const char* esperado;
    } casos[] = {
        {filtro(0, ""), "10,11"},
        {filtro(0, "", 1), "12"},
        {filtro(0, "", 2), ""},
        {filtro(0, "11"), "11"},
        {filtro(0, "1' OR '1'='1"), ""},
        {filtro(0, "99999999999"), ""},
        {filtro(3, "150,5"), ""},
        {filtro(3, "150"), "10"},
        {filtro(3, "1,2,3"), ""},
        {filtro(3, "", 0, true), "10,11"},
        {filtro(2, "JO"), "10"},
        {filtro(2, "", 0, false), "11,10"},
        {filtro(2, "", 0, true), "10,11"},
        {filtro(2, "%"), ""},
        {filtro(1, fim.toUtf8().constData(), 1), "12"},
        {filtro(0, "", 0, true), "11,10"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.f.Indice);
        SCOPED_TRACE(c.f.Busca.toStdString());
        EXPECT_EQ(listar(c.f), QString::fromLatin1(c.esperado));
    }

    // A start after the end lists nothing.
    TPedidoVendaDados::TFiltroLista invertido = filtro(0, "");
    // Starts tomorrow and ends today. This counts as a valid filter: listar also expects no
    // failure from it.
    invertido.Inicio = hoje.addDays(1).toString(QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(listar(invertido), QString());
    // Dates that cannot be read.
    struct Falha {
        // Null keeps the valid start set by filtro, so that the last case gets past the period and
        // fails on the search date. A mask left blank counts as an empty period, while 31/02/2025
        // is complete but is no day of the calendar, and each has its own failure.
        const char* inicio;
        int indice;
        const char* busca;
        TPedidoVendaDados::TFalhaFiltro falha;
        const char* mensagem;
    } falhas[] = {
        {"  /  /    ", 0, "", TPedidoVendaDados::TFalhaFiltro::PeriodoVazio, "Informe o período de consulta"},
        {"31/02/2025", 0, "", TPedidoVendaDados::TFalhaFiltro::DataPeriodo,
         "Erro na conversão de data: '31/02/2025' não é uma data válida"},
        {nullptr, 1, "32/01/2025", TPedidoVendaDados::TFalhaFiltro::DataBusca, "Data inválida. Use o formato DD/MM/AAAA"},
    };
    for (const Falha& f : falhas) {
        TPedidoVendaDados::TFiltroLista x = filtro(f.indice, f.busca);
        if (f.inicio) x.Inicio = QString::fromLatin1(f.inicio);
        // Works without a connection, and tells of a bad date in its result instead of throwing.
        const auto c = TPedidoVendaDados::ConsultaLista(x);
        EXPECT_EQ(c.Falha, f.falha);
        // The messages carry accents, so they are read as UTF-8; the Latin-1 reading used for the
        // codes and dates is enough for plain ASCII.
        EXPECT_EQ(c.Mensagem, QString::fromUtf8(f.mensagem));
    }
}

TEST_F(PedidoVendaDadosTest, ProductSearchListsEachProductOnce)
{
    // Gets two barcodes that share the prefix 78910001, so a plain join with the barcodes would
    // list the product twice.
    const int cafe = produto(QStringLiteral("7891"), Money(10));
    conn.execute(QStringLiteral("INSERT INTO CAD_PRODUTOS_CODBARRAS (ID_PRODUTO, COD_BARRAS) VALUES (:P, '7891000100103')"),
                 {{QStringLiteral("P"), cafe}});
    conn.execute(QStringLiteral("INSERT INTO CAD_PRODUTOS_CODBARRAS (ID_PRODUTO, COD_BARRAS) VALUES (:P, '7891000100110')"),
                 {{QStringLiteral("P"), cafe}});
    conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET DESCRICAO = 'Café torrado', ESTOQUESALDO = 0 WHERE CODIGO = :P"),
                 {{QStringLiteral("P"), cafe}});
    const int outro = produto(QStringLiteral("A100"), Money(3));
    conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET ESTOQUESALDO = 5 WHERE CODIGO = :P"), {{QStringLiteral("P"), outro}});
    // Its reference also begins with 789 but it belongs to company 2, so a search that forgot the
    // company would list it.
    produto(QStringLiteral("78900"), Money(3), 2);

    auto achar = [&](const char* texto, bool comEstoque = false) {
        const auto c = TPedidoVendaDados::PesquisaProdutos(QString::fromUtf8(texto), 1, comEstoque);
        db::Query q(conn, c.Sql);
        q.bind(c.Parametros).open();
        QStringList refs;
        while (q.next()) refs << q.value(QStringLiteral("REFERENCIA")).toString().trimmed();
        return refs.join(u',');
    };
    // The text searched is longer than the reference 7891, so only the barcodes can match it.
    EXPECT_EQ(achar("78910001"), QStringLiteral("7891")) << "two barcodes, one row";
    // What stands before the asterisk takes no part in the search: this finds the same product as
    // 7891 alone.
    EXPECT_EQ(achar("3*7891"), QStringLiteral("7891"));
    EXPECT_EQ(achar("789"), QStringLiteral("7891")) << "another company's product is not listed";
    EXPECT_EQ(achar("CAF"), QStringLiteral("7891"));
    EXPECT_EQ(achar("cafe torr"), QStringLiteral("7891")) << "accents and case ignored";
    EXPECT_EQ(achar("a1"), QStringLiteral("A100"));
    // The % is searched as a character, and no description holds it; as a wildcard it would have
    // found the coffee.
    EXPECT_EQ(achar("CAF%"), QString());
    EXPECT_EQ(achar("7891", true), QString()) << "no stock, not offered when the company sells within stock only";
    EXPECT_EQ(achar("A1", true), QStringLiteral("A100"));
    EXPECT_TRUE(TPedidoVendaDados::SomenteComEstoque(conn, 2) == false);
    // The setting belongs to one company: NAO for negative stock in company 1 limits its search to
    // products in stock.
    conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET CONF_ESTOQUENEGATIVO = 'NAO' WHERE EMPRESA = 1"));
    EXPECT_TRUE(TPedidoVendaDados::SomenteComEstoque(conn, 1));
}

// The report's figures: the gross value is quantity times price, not the sum of unit prices.
TEST_F(PedidoVendaDadosTest, TheReportSumsQuantityTimesPrice)
{
    // Two units at 10 and one at 30 make a gross of 50, while adding up the unit prices would give
    // 40. The different quantities are what tells the two sums apart.
    const int p = pedidoFinalizado({{QStringLiteral("A"), Money(10), 2}, {QStringLiteral("B"), Money(30), 1}});
    TItemPedido b = TPedidoVendaDados::LerItens(conn, p)[1];
    // Takes 10 % off the second line, 3 of its 30, so the total becomes 50 - 3 = 47 and the
    // quantity stays 3.
    TPedidoVendaDados::AlterarItem(conn, ctx(), p, b, Money(1), Money(10));
    const auto r = TPedidoVendaDados::CarregarRelatorio(conn, 1, p);
    EXPECT_EQ(r.Bruto, Money(50));
    EXPECT_EQ(r.Desconto, Money(3));
    EXPECT_EQ(r.Quantidade, Money(3));
    EXPECT_EQ(r.Total, Money(47));
    EXPECT_EQ(r.ClienteNome, QStringLiteral("JOAO DA SILVA"));
    EXPECT_EQ(r.FormaPagtoNome, QStringLiteral("DINHEIRO PEDIDO"));
    EXPECT_EQ(r.EmpresaNome, QStringLiteral("LOJA DO TESTE LTDA"));
    EXPECT_EQ(r.EmpresaFone, QStringLiteral("(11) 3333-4444"));
    EXPECT_EQ(r.EmpresaSite, QStringLiteral("www.loja.com.br"));
    // The order exists, but asked for by another company it is reported as not found.
    EXPECT_EQ(recusa([&] { TPedidoVendaDados::CarregarRelatorio(conn, 2, p); }), Motivo::NaoEncontrado);
}
