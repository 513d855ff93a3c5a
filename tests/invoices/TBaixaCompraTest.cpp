// A purchase posted to stock, reversed and deleted on fresh databases: the stock rows and
// flags of each step as a table of items, one posting all or nothing (a movement refused half
// way, a program killed half way then retried, two terminals posting at once), refusals, and
// what a deletion takes with it.
#include "ComprasTeste.h"
#include <gtest/gtest.h>

#include "domain/TBaixaTitulos.h"
#include "domain/TConservacaoDinheiro.h"
#include "domain/TConversaoCFOP.h"
#include "domain/TErrosDominio.h"
#include "domain/TEstoqueController.h"
#include "domain/TInvariantesFinanceiros.h"
#include "domain/TSaldosFinanceiros.h"
#include "invoices/TBaixaCompra.h"
#include "invoices/TCancelamentoCompra.h"
#include "invoices/TItensCompra.h"
#include "platform/core/ExactDecimal.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>

#include <csignal>
#include <cstdio>
#include <future>
#include <map>
#include <set>
#include <thread>

using namespace zorv;
using namespace zorv::test;
using Motivo = ECompraRecusada::Motivo;

namespace {

// vUnCom x qCom as the import stores it: exact, to four decimals.
Money ExactDecimalTotal(Money quantidade, Money unitario)
{
    // The factors are multiplied as ExactDecimal and rounded a single time at the end, so a
    // product with more than four decimals is not rounded in between. The generated purchases
    // store this as VL_TOTAL, which is later compared for equality with the movement's
    // VALOR_TOTAL.
    return (zorv::ExactDecimal(quantidade) * zorv::ExactDecimal(unitario)).rounded(4);
}

// One line of a purchase, with its numbers as text so that m() parses the decimals exactly. The
// stock quantity is quantidade x fracao when the fraction is above zero (2 x 12 = 24), otherwise
// quantidade itself (3 with fraction 0 stays 3).
struct ItemFixture {
    const char* quantidade;
    const char* fracao;
    const char* unitario;
    // compraCom does not read this: it is the answer the first test compares with. A new row must
    // have it worked out by hand from the two fields above.
    const char* esperado; // QTD_SALDO and the quantity moved
    // False stores the line with a null IDPRODUTO and ASSOCIAR_AUTO set to compra::Nao. The
    // product is still created and listed in produtos, so a test can check that its balance did
    // not move.
    bool vinculado = true;
};

// Builds purchases straight in the tables, without the XML import, so that each test controls the
// quantities, links and flags the posting starts from. The readers below look at the database
// again on each call and keep no copy.
class BaixaCompraTest : public ComprasTest {
protected:
    // A purchase of company AEmpresa with one product (balance 10) per item; its order when
    // APedido.
    int compraCom(const std::vector<ItemFixture>& AItens, bool APedido = false, int AEmpresa = 1)
    {
        // The order belongs to company 1 whatever AEmpresa is, so a test that asks for one should
        // leave AEmpresa at 1. It starts as not fulfilled (EFETIVADO 'NAO'), which lets a test see
        // the posting turn it on and the reversal turn it off.
        const Value pedido = APedido ? Value(conn.scalar(QStringLiteral("INSERT INTO COMPRA_PEDIDOS (EMPRESA, EFETIVADO) "
                                                                        "VALUES (1, 'NAO') RETURNING CODIGO"))
                                                 .toInt())
                                     : Value();
        // Each purchase made here carries note 4321, series 1, which is why the expected messages
        // can name the note literally. ATUALIZADO 'NAO' means not posted yet, and TOTAL_NF starts
        // at 0 so that a total computed by Gravar is visible.
        const int c = conn.scalar(QStringLiteral("INSERT INTO COMPRAS (EMPRESA, NOTAFISCAL, SERIE, MODELO, ORIGEM, ATUALIZADO, "
                                                 "PEDIDOINTERNO, TOTAL_NF) VALUES (:E, '4321', '1', '55', 'XML', 'NAO', :P, 0) "
                                                 "RETURNING CODIGO"),
                                  {{QStringLiteral("E"), AEmpresa}, {QStringLiteral("P"), pedido}})
                          .toInt();
        // The list describes the latest purchase only. A test that builds a second one must check
        // the first one's products beforehand or keep its own copy of their codes.
        produtos.clear();
        int n = 0;
        for (const ItemFixture& i : AItens) {
            // The purchase code is part of the reference (R7-1, R7-2 for purchase 7), so several
            // purchases in one test do not reuse a product reference.
            const QString ref = QStringLiteral("R%1-%2").arg(c).arg(++n);
            const int p = produto(ref, 0, {}, AEmpresa);
            // The starting balance is written into the product row and not entered by a purchase.
            // Movement counts of the purchase therefore start at 0, and an expected balance is 10
            // plus what was posted.
            conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET ESTOQUESALDO = 10 WHERE CODIGO = :P"),
                         {{QStringLiteral("P"), p}});
            produtos.push_back(p);
            // QTD_SALDO is left out on purpose of the columns: Gravar or the posting has to
            // compute it. The lot (L1, L2...) follows the item's position and the expiry date is
            // fixed, so the movement can be checked for having copied both from its own item.
            conn.execute(QStringLiteral("INSERT INTO COMPRAS_ITENS (CODIGO, IDPRODUTO, ASSOCIAR_AUTO, PRODUTO, DESCRICAO, "
                                        "QUANTIDADE, QTDE_FRACIONADO, VL_UNITARIO, VL_TOTAL, LOTE, VALIDADE) VALUES (:C, :P, "
                                        ":A, :R, :D, :Q, :F, :U, :Q * :U, :L, '2027-06-30')"),
                         {{QStringLiteral("C"), c},
                          {QStringLiteral("P"), i.vinculado ? Value(p) : Value()},
                          {QStringLiteral("A"), i.vinculado ? compra::Sim : compra::Nao},
                          {QStringLiteral("R"), ref},
                          {QStringLiteral("D"), QStringLiteral("ITEM %1").arg(n)},
                          {QStringLiteral("Q"), m(i.quantidade)},
                          {QStringLiteral("F"), m(i.fracao)},
                          {QStringLiteral("U"), m(i.unitario)},
                          {QStringLiteral("L"), QStringLiteral("L%1").arg(n)}});
        }
        return c;
    }
    using Value = db::Value;

    Money saldo(int p)
    {
        return valor(QStringLiteral("SELECT ESTOQUESALDO FROM CAD_PRODUTOS WHERE CODIGO = :P"), {{QStringLiteral("P"), p}});
    }
    // Counts entries and exits together, because a reversal adds its own rows and leaves the
    // posted ones. Three items posted, reversed and posted again give 3, then 6, then 9.
    int movimentos(int c)
    {
        return conn
            .scalar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE WHERE REFERENCIA_ID = :C AND ORIGEM_MOVIMENTO = 'COMPRA'"),
                    {{QStringLiteral("C"), c}})
            .toInt();
    }
    QString atualizado(int c)
    {
        return texto(QStringLiteral("SELECT ATUALIZADO FROM COMPRAS WHERE CODIGO = :C"), {{QStringLiteral("C"), c}});
    }

    // Runs a step that must be refused and hands the refusal back, so the caller can compare both
    // its reason and its text. Only ECompraRecusada is caught: an exception of another type leaves
    // the helper and fails the test.
    template <typename F>
    static ECompraRecusada recusa(F&& f)
    {
        try {
            f();
        } catch (const ECompraRecusada& e) {
            return e;
        }
        // ADD_FAILURE marks the test failed without stopping it, so something has to be returned.
        // The placeholder's reason is Falha, but a caller expecting Falha still fails because of
        // this line.
        ADD_FAILURE() << "not refused";
        return ECompraRecusada(Motivo::Falha, {});
    }

    // Product codes in the order of the items passed to compraCom: produtos[i] belongs to item i
    // of the table.
    std::vector<int> produtos;
};

TEST_F(BaixaCompraTest, PostingEntersEachItemOnceAndReversalTakesItOutOnce)
{
    // Each row takes another path to the stock quantity. The last one multiplies 0 by 6, so it has
    // a row in the purchase but must not produce a movement, and the posting counts three items,
    // not four.
    const std::vector<ItemFixture> itens = {
        {"2", "12", "30", "24"}, // two boxes of 12 units
        {"3", "0", "10", "3"}, // no fraction: the quantity itself
        {"1.5", "0", "7.25", "1.5"}, // a fractional quantity
        {"0", "6", "5", "0"}, // nothing to stock: no movement
    };
    const int c = compraCom(itens, true);
    const int pedido =
        conn.scalar(QStringLiteral("SELECT PEDIDOINTERNO FROM COMPRAS WHERE CODIGO = :C"), {{QStringLiteral("C"), c}}).toInt();
    // The callback receives the items done so far and the number to move. The total is 3 because
    // the row with nothing to stock is left out before counting, and the calls come in order, one
    // after each movement.
    std::vector<std::pair<int, int>> progresso;
    const auto r = TBaixaCompra::ConfirmarCompra(conn, ctx(), c, [&](int a, int b) { progresso.push_back({a, b}); });
    EXPECT_EQ(r.Itens, 3);
    EXPECT_EQ(r.Documento, QStringLiteral("ENTRADA-FECHA-%1").arg(c));
    EXPECT_EQ(progresso, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(atualizado(c), compra::Sim);
    EXPECT_EQ(texto(QStringLiteral("SELECT EFETIVADO FROM COMPRA_PEDIDOS WHERE CODIGO = :P"), {{QStringLiteral("P"), pedido}}),
              compra::Sim);

    // Each product appears on one item here, so filtering by product is enough to find that item's
    // row and its movement.
    for (std::size_t i = 0; i < itens.size(); ++i) {
        SCOPED_TRACE(i);
        const Money q = m(itens[i].esperado);
        EXPECT_EQ(valor(QStringLiteral("SELECT QTD_SALDO FROM COMPRAS_ITENS WHERE IDPRODUTO = :P"),
                        {{QStringLiteral("P"), produtos[i]}}),
                  q);
        // The balance is the starting 10 plus the stock quantity: 34, 13, 11.5 and 10 for the four
        // rows.
        EXPECT_EQ(saldo(produtos[i]), Money(10) + q);
        db::Query mov(conn,
                      QStringLiteral("SELECT TIPO_MOVIMENTO, SUBTIPO_MOVIMENTO, QUANTIDADE, VALOR_UNITARIO, DOCUMENTO, "
                                     "NUMERO_DOCUMENTO, ORIGEM_MOVIMENTO, LOTE, DATA_VALIDADE, SALDO_ANTERIOR, SALDO_ATUAL, "
                                     "OBSERVACAO, CANCELADO, VALOR_TOTAL FROM MOV_ESTOQUE WHERE PRODUTO_CODIGO = :P AND "
                                     "REFERENCIA_ID = :C"));
        mov.bind(QStringLiteral("P"), produtos[i]).bind(QStringLiteral("C"), c).open();
        // For the row with nothing to stock, QTD_SALDO was checked above as 0 and the balance as
        // 10. What remains is that no movement row exists, so the other columns have nothing to be
        // compared with.
        if (q.isZero()) {
            EXPECT_FALSE(mov.next());
            continue;
        }
        ASSERT_TRUE(mov.next());
        EXPECT_EQ(mov.value(0).toString(), QStringLiteral("E"));
        EXPECT_EQ(mov.value(1).toString(), QStringLiteral("COMPRA"));
        EXPECT_EQ(mov.value(2).toMoney(), q);
        // The cost of one stock unit (two boxes of 12 at 30,00: 2,50 a unit), and the item's value
        // as the movement's total (60,00, not 24 x 30,00).
        const Money fracao = m(itens[i].fracao);
        // The divisor is tested first because a fraction of 0 means that the item has none, and
        // dividing by it would fail. Without a fraction, the item's own price is the cost of a
        // stock unit: 10 and 7.25 for the second and third rows.
        const Money unitario = fracao > Money() ? m(itens[i].unitario) / fracao : m(itens[i].unitario);
        EXPECT_EQ(mov.value(3).toMoney(), unitario);
        EXPECT_EQ(mov.value(13).toMoney(), m(itens[i].quantidade) * m(itens[i].unitario));
        EXPECT_EQ(mov.value(4).toString(), QStringLiteral("ENTRADA-FECHA-%1").arg(c));
        EXPECT_EQ(mov.value(5).toString(), QString::number(c));
        EXPECT_EQ(mov.value(6).toString(), QStringLiteral("COMPRA"));
        EXPECT_EQ(mov.value(7).toString(), QStringLiteral("L%1").arg(i + 1));
        EXPECT_EQ(mov.value(8).toDate(), QDate(2027, 6, 30));
        EXPECT_EQ(mov.value(9).toMoney(), Money(10));
        EXPECT_EQ(mov.value(10).toMoney(), Money(10) + q);
        // The note text shows the price on the purchase line (30 for the boxes), not the 2.50
        // stored as VALOR_UNITARIO, while its quantity is the stock one (24). The first arg()
        // fills both places of %1, the second fills %2, and the last call fills %3 and %4
        // together.
        EXPECT_EQ(mov.value(11).toString(),
                  QStringLiteral("Entrada NFe - Entrada de mercadoria - Produto: PRODUTO R%1-%2 (R%1-%2) - Qtd: %3 - Valor: %4 - "
                                 "Usuario: ADMINISTRADOR")
                      .arg(c)
                      .arg(i + 1)
                      .arg(q.format(4, false), m(itens[i].unitario).format(4, false)));
        EXPECT_EQ(mov.value(12).toString(), compra::Nao);
        // A second row for the same product and purchase would mean that the item entered twice.
        EXPECT_FALSE(mov.next());
    }

    // A second "Confirmar Comprar" is refused and enters nothing.
    const auto segunda = recusa([&] { TBaixaCompra::ConfirmarCompra(conn, ctx(), c); });
    // The refusal comes from the purchase's own posted state, and the count below stays at 3,
    // which shows that it is decided before stock moves or is undone entirely.
    EXPECT_EQ(segunda.motivo(), Motivo::CompraBaixada);
    EXPECT_EQ(segunda.message(), QStringLiteral("Nota Fiscal de Nº: 4321 já foi importada e baixada."));
    EXPECT_EQ(movimentos(c), 3);
    // The lookup is made by company as well as by number and series: the same note 4321 counts as
    // posted for company 1 and not for company 2.
    EXPECT_TRUE(TBaixaCompra::NotaJaBaixada(conn, 1, 0, QStringLiteral("4321"), QStringLiteral("1")));
    EXPECT_FALSE(TBaixaCompra::NotaJaBaixada(conn, 2, 0, QStringLiteral("4321"), QStringLiteral("1")));

    // Reversal: each item out once, the flags back.
    const auto e = TBaixaCompra::Estornar(conn, ctx(), c);
    // A reversal does not erase the entries. It writes one exit ('S', 'DEVOLUCAO') per entry under
    // its own document name, ENTRADA-ESTORNO-<purchase>, so the history keeps both sides while the
    // balances return to 10.
    EXPECT_EQ(e.Itens, 3);
    EXPECT_EQ(atualizado(c), compra::Nao);
    EXPECT_EQ(texto(QStringLiteral("SELECT EFETIVADO FROM COMPRA_PEDIDOS WHERE CODIGO = :P"), {{QStringLiteral("P"), pedido}}),
              compra::Nao);
    for (int p : produtos) EXPECT_EQ(saldo(p), Money(10));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE WHERE REFERENCIA_ID = :C AND TIPO_MOVIMENTO = 'S' AND "
                                         "SUBTIPO_MOVIMENTO = 'DEVOLUCAO' AND DOCUMENTO = :D"),
                          {{QStringLiteral("C"), c}, {QStringLiteral("D"), QStringLiteral("ENTRADA-ESTORNO-%1").arg(c)}})
                  .toInt(),
              3);
    // The flag put back to compra::Nao is what protects against taking the goods out twice: a
    // second reversal finds a purchase that is not posted, and the count stays at 6.
    const auto outra = recusa([&] { TBaixaCompra::Estornar(conn, ctx(), c); });
    EXPECT_EQ(outra.motivo(), Motivo::CompraNaoBaixada);
    EXPECT_EQ(outra.message(), QStringLiteral("Nota Fiscal 4321 não foi baixada.\r\nNão é possivel fazer estorno."));
    EXPECT_EQ(movimentos(c), 6);

    // Posted again after the reversal: once more.
    TBaixaCompra::ConfirmarCompra(conn, ctx(), c);
    // 10 + 24 = 34, the same balance as after the first posting, so the earlier entry and exit
    // cancelled each other out exactly.
    EXPECT_EQ(saldo(produtos[0]), m("34"));
    EXPECT_EQ(movimentos(c), 9);
    TEstoqueController estoque(conn, 1);
    EXPECT_TRUE(estoque.ValidarIntegridadeEstoque());
}

TEST_F(BaixaCompraTest, RefusalsLeaveTheStockAsItWas)
{
    // One refusal to provoke: the purchase to build, the company that owns it, and the reason and
    // text expected from ConfirmarCompra.
    struct Caso {
        const char* nome;
        std::vector<ItemFixture> itens;
        int empresa;
        Motivo motivo;
        QString mensagem; // "%1": the purchase
    };
    // In the first case a valid item comes before the unlinked one, so an implementation that
    // posted as it went would leave one movement behind. In the last case the items are fine, but
    // the purchase belongs to company 2 while ctx() works for another, and it is answered as if it
    // did not exist.
    const Caso casos[] = {
        {"an item not linked",
         {{"1", "0", "2", "1"}, {"2", "0", "3", "2", false}},
         1,
         Motivo::ItemNaoVinculado,
         QStringLiteral("Este Produto não esta Vinculado ao seu cadastro!\rCodigo: R%1-2\rProduto: ITEM 2")},
        {"nothing to stock", {{"0", "0", "2", "0"}}, 1, Motivo::SemItens, QStringLiteral("Nenhum item encontrado na entrada!")},
        {"another company's purchase",
         {{"1", "0", "2", "1"}},
         2,
         Motivo::CompraInexistente,
         QStringLiteral("Compra %1 não encontrada.")},
    };
    conn.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL) VALUES (2, 'FILIAL')"));
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        // The purchase is built inside the loop because its code is part of two of the expected
        // messages.
        const int c = compraCom(k.itens, false, k.empresa);
        const auto r = recusa([&] { TBaixaCompra::ConfirmarCompra(conn, ctx(), c); });
        EXPECT_EQ(r.motivo(), k.motivo);
        // The placeholder is looked for first because QString::arg on a text without one only
        // prints a warning. The text with no purchase code in it is compared as it stands.
        EXPECT_EQ(r.message(), k.mensagem.contains(QLatin1String("%1")) ? k.mensagem.arg(c) : k.mensagem);
        EXPECT_EQ(movimentos(c), 0);
        EXPECT_EQ(atualizado(c), compra::Nao);
        for (int p : produtos) EXPECT_EQ(saldo(p), Money(10));
        // Saving checks the link too, with the same text, so an unlinked item is reported whether
        // the user saves or posts. The other two cases say nothing about Gravar.
        if (k.motivo == Motivo::ItemNaoVinculado) {
            const auto g = recusa([&] { TBaixaCompra::Gravar(conn, ctx(), c); });
            EXPECT_EQ(g.message(), r.message());
        }
    }
}

TEST_F(BaixaCompraTest, AFailureHalfWayLeavesNothingAndTheRetryPostsOnce)
{
    // Three different quantities (1, 2 and 3), so that a wrong balance afterwards points to the
    // item that caused it.
    const int c = compraCom({{"1", "0", "2", "1"}, {"2", "0", "3", "2"}, {"3", "0", "4", "3"}});
    // A failure after the second movement (the user's progress handler raising, as any
    // failure in the middle would).
    const auto r = recusa([&] {
        // The handler runs inside the posting, after a movement has been written. Raising on the
        // second call leaves two movements done and one to do, the state in which a missing
        // rollback would show. The posting turns the exception into a refusal with reason Falha
        // and keeps its text after a prefix.
        TBaixaCompra::ConfirmarCompra(conn, ctx(), c, [](int feitos, int) {
            if (feitos == 2) throw zorv::Exception(QStringLiteral("falha simulada"));
        });
    });
    EXPECT_EQ(r.motivo(), Motivo::Falha);
    EXPECT_EQ(r.message(), QStringLiteral("Erro ao atualizar estoque de entrada: falha simulada"));
    EXPECT_EQ(movimentos(c), 0);
    EXPECT_EQ(atualizado(c), compra::Nao);
    // The retry uses the same connection, so the failed attempt must also have closed its
    // transaction and left no flag behind. The third product ends at 10 + 3 = 13, not 16.
    TBaixaCompra::ConfirmarCompra(conn, ctx(), c);
    EXPECT_EQ(movimentos(c), 3);
    EXPECT_EQ(saldo(produtos[2]), Money(13));

    // A reversal the stock no longer covers (the company does not allow negatives) is refused
    // whole: the first item is not taken out alone.
    conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET CONF_ESTOQUENEGATIVO = 'NAO' WHERE EMPRESA = 1"));
    // The second product stood at 10 + 2 = 12. With its balance brought down to 1, the 2 units the
    // reversal must take out are no longer there, while the first product still covers its own
    // unit. The refusal thus comes after an item that could have been reversed.
    TEstoqueController(conn, 1).AjustarEstoque(produtos[1], Money(1), QStringLiteral("vendido"), 1);
    const auto e = recusa([&] { TBaixaCompra::Estornar(conn, ctx(), c); });
    EXPECT_EQ(e.motivo(), Motivo::Falha);
    EXPECT_TRUE(e.message().startsWith(QLatin1String("Erro ao atualizar estoque de entrada: Estoque insuficiente.")))
        << e.message().toStdString();
    // 10 + 1 = 11 means that the first item's exit was undone with the rest. The purchase also
    // stays marked as posted, so it can be reversed later once the stock covers it.
    EXPECT_EQ(saldo(produtos[0]), Money(11));
    EXPECT_EQ(atualizado(c), compra::Sim);
}

TEST_F(BaixaCompraTest, TwoTerminalsPostingAtOnceEnterTheStockOnce)
{
    const int c = compraCom({{"5", "0", "2", "5"}, {"1", "0", "3", "1"}});
    // Each call opens its own connection, as a second terminal would, since one connection must
    // not be shared by the two threads. A refusal becomes its text; an exception of another type
    // travels through the future and fails the test at get().
    const auto postar = [this, c] {
        db::Connection outra;
        outra.open(params);
        try {
            TBaixaCompra::ConfirmarCompra(outra, ctx(), c);
            return QStringLiteral("ok");
        } catch (const ECompraRecusada& e) {
            return e.message();
        }
    };
    // std::launch::async forces a real thread for each call. With the default policy the second
    // could be deferred until get(), and the two postings would run one after the other.
    auto a = std::async(std::launch::async, postar);
    auto b = std::async(std::launch::async, postar);
    const QStringList respostas = {a.get(), b.get()};
    // Which of the two wins depends on timing, so the answers are counted and not compared by
    // position. The loser must receive the ordinary "already posted" text, not a lock or deadlock
    // error from the database.
    EXPECT_EQ(respostas.count(QStringLiteral("ok")), 1) << respostas.join(u'|').toStdString();
    EXPECT_EQ(respostas.count(QStringLiteral("Nota Fiscal de Nº: 4321 já foi importada e baixada.")), 1);
    EXPECT_EQ(movimentos(c), 2);
    // 10 + 5 = 15. A posting that only checked the flag without holding the purchase could let
    // both in and reach 20.
    EXPECT_EQ(saldo(produtos[0]), Money(15));
}

TEST_F(BaixaCompraTest, GravarComputesTheStockQuantitiesAndTheTotalOfAManualPurchase)
{
    // The numbers to expect are 2 x 30 + 3 x 10 = 90 for the note's total and 24 + 3 = 27 for the
    // quantities in stock units.
    const int c = compraCom({{"2", "12", "30", "24"}, {"3", "0", "10", "3"}});
    // compraCom writes every purchase as coming from XML. The origin is changed because the total
    // is expected to be computed from the items when the purchase was typed by hand.
    conn.execute(QStringLiteral("UPDATE COMPRAS SET ORIGEM = 'MANUAL' WHERE CODIGO = :C"), {{QStringLiteral("C"), c}});
    TBaixaCompra::Gravar(conn, ctx(), c);
    EXPECT_EQ(valor(QStringLiteral("SELECT TOTAL_NF FROM COMPRAS WHERE CODIGO = :C"), {{QStringLiteral("C"), c}}), Money(90));
    EXPECT_EQ(valor(QStringLiteral("SELECT SUM(QTD_SALDO) FROM COMPRAS_ITENS WHERE CODIGO = :C"), {{QStringLiteral("C"), c}}),
              Money(27));
    // Saving fills in quantities and totals but moves no stock: that is left to ConfirmarCompra.
    // Once the purchase is posted, saving is refused, as it would change quantities that were
    // already entered.
    EXPECT_EQ(movimentos(c), 0);
    TBaixaCompra::ConfirmarCompra(conn, ctx(), c);
    EXPECT_EQ(recusa([&] { TBaixaCompra::Gravar(conn, ctx(), c); }).motivo(), Motivo::CompraBaixada);
}

TEST_F(BaixaCompraTest, DeletingTakesTheItemsAndPayablesButNeverAPostedOrPaidPurchase)
{
    // Writes one payable of 10 linked to the purchase. The paid amount is what the deletion looks
    // at in this test, and the origin separates the goods' payables from the freight's.
    const auto pagar = [this](int c, const char* origem, const char* pago) {
        conn.execute(
            QStringLiteral("INSERT INTO FIN_CTAPAGAR (EMPRESA, IDCOMPRA, ORIGEM, VALOR, VALOR_SALDO, VALOR_PAGO) "
                           "VALUES (1, :C, :O, 10, 10, :P)"),
            {{QStringLiteral("C"), c}, {QStringLiteral("O"), QString::fromLatin1(origem)}, {QStringLiteral("P"), m(pago)}});
    };
    const auto contas = [this](int c) {
        return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTAPAGAR WHERE IDCOMPRA = :C"), {{QStringLiteral("C"), c}})
            .toInt();
    };
    // An unposted purchase with nothing paid, and payables of two origins. Both must go with it: a
    // deletion that filtered on 'COMPRA' would leave the freight owed for a purchase that is gone.
    const int livre = compraCom({{"1", "0", "2", "1"}});
    pagar(livre, "COMPRA", "0");
    pagar(livre, "FRETE", "0");
    TBaixaCompra::Excluir(conn, ctx(), livre);
    EXPECT_EQ(contas(livre), 0);
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS_ITENS WHERE CODIGO = :C"), {{QStringLiteral("C"), livre}})
                  .toInt(),
              0);
    EXPECT_EQ(
        conn.scalar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS WHERE CODIGO = :C"), {{QStringLiteral("C"), livre}}).toInt(), 0);

    // One payable untouched and one paid in part (4.50 of 10). A single paid one blocks the
    // deletion, and the count of 2 shows that the unpaid one was not removed before the refusal.
    const int paga = compraCom({{"1", "0", "2", "1"}});
    pagar(paga, "COMPRA", "0");
    pagar(paga, "COMPRA", "4.5");
    const auto r = recusa([&] { TBaixaCompra::Excluir(conn, ctx(), paga); });
    EXPECT_EQ(r.motivo(), Motivo::ContaPaga);
    EXPECT_EQ(contas(paga), 2);

    // Here nothing is paid, so the posting alone is the reason for the refusal. The stock movement
    // and the payable both stay.
    const int postada = compraCom({{"1", "0", "2", "1"}});
    pagar(postada, "COMPRA", "0");
    TBaixaCompra::ConfirmarCompra(conn, ctx(), postada);
    const auto p = recusa([&] { TBaixaCompra::Excluir(conn, ctx(), postada); });
    EXPECT_EQ(p.motivo(), Motivo::CompraBaixada);
    EXPECT_EQ(p.message(),
              QStringLiteral("Nota Fiscal de Nº: 4321 já foi importada e baixada.\rNão e possível Excluir este Registro."));
    EXPECT_EQ(contas(postada), 1);
    EXPECT_EQ(movimentos(postada), 1);
}

// The deletion of a purchase and the payment of its payable at two terminals at once: each
// holds the purchase, so the second waits for the first (the engine shows it waiting). Paid
// first: the deletion then sees the payable paid and is refused, the purchase and its paid
// payable kept. Before, it counted the paid payables without a lock and deleted the one just
// paid: the bank's payment row was left without its title. Deleted first: the payment then
// finds no title and moves no money.
TEST_F(BaixaCompraTest, APurchaseIsNeverDeletedWhileItsPayableIsBeingPaid)
{
    // The opening and the current balance are both 500, as no movement exists yet. The money
    // checks at the end of each pass need this starting point to agree with the movements that
    // follow.
    const int conta =
        conn.scalar(QStringLiteral("INSERT INTO CONTA_CORRENTE (EMPRESA, NOME_CORRENTISTA, AGENCIA, CTA_CORRENTE, SALDOINICIAL, "
                                   "SALDO) VALUES (1, 'BANCO DA LOJA', '0001', '123', 500, 500) RETURNING CODIGO"))
            .toInt();
    const int fornecedor = conn.scalar(QStringLiteral("INSERT INTO CAD_FORNECEDOR (NOME, ATIVO) VALUES ('FORNECEDOR', 'SIM') "
                                                      "RETURNING CODIGO"))
                               .toInt();
    const TContextoFinanceiro fin{1, 1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("CAIXA01")};
    struct Caso {
        const char* nome;
        bool pagarPrimeiro;
    };
    // The two passes share the bank account and the supplier but each has its own purchase and
    // title, so the counts below concern one pass only. The checks on the money cover the whole
    // database and would also show damage left by the first pass.
    for (const Caso& k : {Caso{"paid first, deletion waits", true}, Caso{"deleted first, payment waits", false}}) {
        SCOPED_TRACE(k.nome);
        const int c = compraCom({{"1", "0", "40", "1"}});
        const int titulo = conn.scalar(QStringLiteral("INSERT INTO FIN_CTAPAGAR (EMPRESA, IDCOMPRA, ORIGEM, FORNECEDOR, "
                                                      "DOCUMENTO, DATA, VENCIMENTO, VALOR, VALOR_SALDO, QUITADO) VALUES (1, :C, "
                                                      "'COMPRA', :F, '4321/001', CURRENT_DATE, CURRENT_DATE, 40, 40, 'NAO') "
                                                      "RETURNING CODIGO"),
                                       {{QStringLiteral("C"), c}, {QStringLiteral("F"), fornecedor}})
                               .toInt();
        // A full payment: 40 paid of a title of 40, taken from the bank account. The same data
        // serves whichever terminal pays.
        TDadosBaixa d;
        d.Lado = TLadoTitulo::Pagar;
        d.Codigo = titulo;
        d.DataPagamento = QDate::currentDate();
        d.Valores.Valor = Money(40);
        d.Valores.ValorPago = Money(40);
        d.Destino = TDestinoBaixa::Banco;
        d.ContaCredito = conta;
        // Three connections with separate roles: outra runs the competing step, monitor asks the
        // engine who is waiting, and conn holds the first step open. The attachment of outra is
        // read before its thread starts, because from then on that connection is in use by the
        // thread.
        db::Connection outra, monitor;
        outra.open(params);
        monitor.open(params);
        const qint64 anexo = anexoDe(outra);
        // This terminal's step, left open until the other terminal is seen waiting.
        conn.startTransaction();
        // Both calls run inside the transaction opened just above and must not end it. If either
        // committed by itself, its locks would be released and the other terminal would have
        // nothing to wait for.
        if (k.pagarPrimeiro)
            TBaixaTitulos::Baixar(conn, fin, d);
        else
            TBaixaCompra::Excluir(conn, ctx(), c);
        // The outcome is turned into text in both directions, so success and refusal can be
        // compared in the same way. The lambda uses this pass's locals by reference, which is
        // sound because the future is read, and so the thread finished, before the pass ends.
        auto segundo = std::async(std::launch::async, [&]() -> QString {
            try {
                if (k.pagarPrimeiro)
                    TBaixaCompra::Excluir(outra, ctx(), c);
                else
                    TBaixaTitulos::Baixar(outra, fin, d);
                return QStringLiteral("feito");
            } catch (const std::exception& e) {
                return zorv::messageOf(e);
            }
        });
        // The second condition ends the wait early if the other terminal has already finished,
        // which means it did not block. The result is kept and not asserted yet, because the
        // commit that frees the other terminal has to come first.
        const bool esperou = esperarBloqueio(
            monitor, anexo, [&] { return segundo.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        // Only now can the second terminal go on. Calling get() before this commit would deadlock
        // the test: the thread waits for this transaction and this thread would wait for the
        // thread.
        conn.commit();
        EXPECT_TRUE(esperou) << "the other terminal never waited for this one";
        const QString resposta = segundo.get();
        const int titulos =
            conn.scalar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTAPAGAR WHERE CODIGO = :T"), {{QStringLiteral("T"), titulo}})
                .toInt();
        const int compras =
            conn.scalar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS WHERE CODIGO = :C"), {{QStringLiteral("C"), c}}).toInt();
        // A payment is recognised by its bank movement, linked to the title through ORIGEM and
        // ID_ORIGEM and not by a foreign row. It can therefore be counted even when the title no
        // longer exists, which is precisely the orphan this test looks for.
        const int pagamentos = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM CONTA_CORRENTE_MOVIMENTO WHERE ORIGEM = "
                                                          "'TITULO_PAGAR' AND ID_ORIGEM = :T"),
                                           {{QStringLiteral("T"), titulo}})
                                   .toInt();
        // The payment was first: purchase, title and bank movement must all exist, and the
        // deletion must have read the title after the commit to know that it was paid.
        if (k.pagarPrimeiro) {
            EXPECT_EQ(resposta.toStdString(), "A Nota Fiscal de Nº: 4321 tem contas a pagar já pagas.\rNão e possível Excluir "
                                              "este Registro.");
            EXPECT_EQ(compras, 1);
            EXPECT_EQ(titulos, 1);
            EXPECT_EQ(pagamentos, 1);
        } else {
            // The deletion was first: all three counts are 0. The payment names the purchase in
            // its refusal, although the purchase was deleted while it waited.
            EXPECT_EQ(resposta.toStdString(),
                      QStringLiteral("A compra Nº %1 deste título foi excluída: o título não existe mais.").arg(c).toStdString());
            EXPECT_EQ(compras, 0);
            EXPECT_EQ(titulos, 0);
            EXPECT_EQ(pagamentos, 0);
        }
        // The counts above cover this title only. These three checks go over the financial tables
        // as a whole, so a balance or movement wrong elsewhere also fails the pass, with the
        // report as the message.
        const TVerificacaoSaldos v = TSaldosFinanceiros::Verificar(conn);
        EXPECT_TRUE(v.Conferem()) << v.Relatorio().toStdString();
        const TConservacao dinheiro = TConservacaoDinheiro::Verificar(conn);
        EXPECT_TRUE(dinheiro.Conserva()) << dinheiro.Relatorio().toStdString();
        const TInvariantes invariantes = TInvariantesFinanceiros::Verificar(conn);
        EXPECT_TRUE(invariantes.Valem()) << invariantes.Relatorio().toStdString();
    }
}

// A purchase's payable of 15,00 paid 10,00 from the bank, the rest left as a balance "<doc>-[P]":
// the balance is the purchase's payable as the others are. Its note cancelled by the supplier,
// the balance is cancelled with the instalment still owed and the paid one is kept; its payment
// is then not reversed (it would be owed again for a cancelled note). The purchase itself is
// not deleted while a payable was paid; once the payment is reversed (which deletes the balance)
// it is, and no payable of it is left. Before, the balance was written without the purchase:
// the supplier's cancellation left 5,00 owed for a cancelled note.
TEST_F(BaixaCompraTest, ABalanceOfAPartlyPaidPayableGoesWithItsPurchase)
{
    const int conta =
        conn.scalar(QStringLiteral("INSERT INTO CONTA_CORRENTE (EMPRESA, NOME_CORRENTISTA, AGENCIA, CTA_CORRENTE, SALDOINICIAL, "
                                   "SALDO) VALUES (1, 'BANCO DA LOJA', '0001', '123', 500, 500) RETURNING CODIGO"))
            .toInt();
    const int fornecedor = conn.scalar(QStringLiteral("INSERT INTO CAD_FORNECEDOR (NOME, ATIVO) VALUES ('FORNECEDOR', 'SIM') "
                                                      "RETURNING CODIGO"))
                               .toInt();
    const TContextoFinanceiro fin{1, 1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("CAIXA01")};
    // The two ways a partly paid purchase can end. Each pass starts from the same payables and
    // differs only in the final step.
    enum class Fim { CanceladaPeloEmitente, Excluida };
    int n = 0;
    for (const Fim fim : {Fim::CanceladaPeloEmitente, Fim::Excluida}) {
        SCOPED_TRACE(fim == Fim::Excluida ? "purchase deleted" : "note cancelled by the supplier");
        const int c = compraCom({{"1", "0", "20", "1"}});
        // The counter is padded to four digits (0001, 0002), which completes the 44 digits of an
        // NF-e access key and keeps the keys of the two passes apart. The cancellation is
        // registered by this key, so the purchase must carry it.
        const QString chave = QStringLiteral("3526129988877700016655001000004321100000%1").arg(++n, 4, 10, QLatin1Char('0'));
        conn.execute(QStringLiteral("UPDATE COMPRAS SET FORNECEDOR = :F, CHAVE_NFE = :K WHERE CODIGO = :C"),
                     {{QStringLiteral("F"), fornecedor}, {QStringLiteral("K"), chave}, {QStringLiteral("C"), c}});
        // Writes an unpaid instalment and returns its code. The full value is also its open
        // balance.
        const auto pagar = [&](const char* doc, const char* valor) {
            return conn
                .scalar(QStringLiteral("INSERT INTO FIN_CTAPAGAR (EMPRESA, IDCOMPRA, ORIGEM, FORNECEDOR, DOCUMENTO, DATA, "
                                       "VENCIMENTO, VALOR, VALOR_SALDO, QUITADO) VALUES (1, :C, 'COMPRA', :F, :D, CURRENT_DATE, "
                                       "CURRENT_DATE, :V, :V, 'NAO') RETURNING CODIGO"),
                        {{QStringLiteral("C"), c},
                         {QStringLiteral("F"), fornecedor},
                         {QStringLiteral("D"), QString::fromLatin1(doc)},
                         {QStringLiteral("V"), m(valor)}})
                .toInt();
        };
        // 15 + 5 = 20, the value of the purchase's single item. Only the first instalment is paid
        // below; the second shows what happens to a title nobody touched.
        const int primeira = pagar("4321/001", "15");
        pagar("4321/002", "5");
        TDadosBaixa d;
        d.Lado = TLadoTitulo::Pagar;
        d.Codigo = primeira;
        d.DataPagamento = QDate::currentDate();
        // 10 is paid of the 15, and GerarParcela asks for the remaining 5 as a title of its own.
        // The paid title is then closed at what was paid, and the new one's code comes back in
        // Parcela.
        d.Valores.Valor = Money(15);
        d.Valores.ValorPago = Money(10);
        d.Destino = TDestinoBaixa::Banco;
        d.ContaCredito = conta;
        d.GerarParcela = true;
        const TResultadoBaixa b = TBaixaTitulos::Baixar(conn, fin, d);
        // Fatal, because the rest of the pass looks up the balance by this code.
        ASSERT_GT(b.Parcela, 0);
        // The three columns are joined into one text, so link, origin and value are compared at
        // once: 15 - 10 = 5, with the purchase's code and origin. A missing link would read as 0
        // and a missing origin as "-".
        EXPECT_EQ(texto(QStringLiteral("SELECT COALESCE(IDCOMPRA, 0) || ' ' || COALESCE(TRIM(ORIGEM), '-') || ' ' || "
                                       "CAST(VALOR AS NUMERIC(18,2)) FROM FIN_CTAPAGAR WHERE CODIGO = :P"),
                        {{QStringLiteral("P"), b.Parcela}}),
                  QStringLiteral("%1 COMPRA 5.00").arg(c));
        // The purchase window lists the note's own instalments.
        EXPECT_EQ(TItensCompra::LerContasPagar(conn, c, QStringLiteral("COMPRA")).size(), 2u);
        // Counts what is still owed, a null QUITADO included. The balance is also searched by its
        // own code, so it would be counted even if it had lost its link to the purchase. Looking
        // by purchase alone would miss that case and report 0.
        const auto devido = [&] {
            return conn
                .scalar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTAPAGAR WHERE (IDCOMPRA = :C OR CODIGO = :P) AND "
                                       "COALESCE(QUITADO, 'NAO') = 'NAO'"),
                        {{QStringLiteral("C"), c}, {QStringLiteral("P"), b.Parcela}})
                .toInt();
        };
        // Prepared once for both ends: the first pass expects this reversal to be refused, the
        // second expects it to succeed.
        TDadosEstorno e;
        e.Lado = TLadoTitulo::Pagar;
        e.Codigo = primeira;

        if (fim == Fim::CanceladaPeloEmitente) {
            TCancelamentoNFe k;
            k.Chave = chave;
            k.Protocolo = QStringLiteral("135260000099999");
            k.Data = QDateTime::currentDateTime();
            k.Motivo = QStringLiteral("Nota emitida com valor errado");
            const TResultadoCancelamento r = TCancelamentoCompra::Registrar(conn, 1, k);
            // The two cancelled are the second instalment and the balance, 5 each. The paid one is
            // the first instalment, which keeps its 'SIM' because its money has left the bank.
            EXPECT_EQ(r.ContasCanceladas, 2);
            EXPECT_EQ(r.ContasPagas, 1);
            EXPECT_EQ(devido(), 0) << "something is still owed for the cancelled note";
            EXPECT_EQ(
                texto(QStringLiteral("SELECT QUITADO FROM FIN_CTAPAGAR WHERE CODIGO = :P"), {{QStringLiteral("P"), b.Parcela}}),
                QStringLiteral("CENCELADO"));
            EXPECT_EQ(
                texto(QStringLiteral("SELECT QUITADO FROM FIN_CTAPAGAR WHERE CODIGO = :P"), {{QStringLiteral("P"), primeira}}),
                QStringLiteral("SIM"));
            // The failure sits inside the try, after the call, so it is reached only when the
            // reversal is accepted. Only TErroValorInvalido is the expected refusal; another
            // exception type escapes and fails the test.
            try {
                TBaixaTitulos::Estornar(conn, fin, e);
                ADD_FAILURE() << "the payment of a cancelled note's payable was reversed";
            } catch (const TErroValorInvalido& x) {
                EXPECT_EQ(x.message(), QStringLiteral("O documento 4321/001 é da compra %1, cuja NF-e foi cancelada pelo "
                                                      "emitente: o seu pagamento não pode ser estornado, pois o documento "
                                                      "voltaria a ser devido.")
                                           .arg(c));
            }
            // Checked again after the refused reversal, to show that the attempt did not reopen
            // the title.
            EXPECT_EQ(devido(), 0);
        } else {
            // The order of these steps matters. The deletion is refused while the first instalment
            // is paid, and the two titles still owed (the second instalment and the balance) are
            // left in place. The reversal then removes the balance and makes the first instalment
            // owed again, and the second deletion takes both instalments.
            EXPECT_EQ(recusa([&] { TBaixaCompra::Excluir(conn, ctx(), c); }).motivo(), Motivo::ContaPaga);
            EXPECT_EQ(devido(), 2);
            TBaixaTitulos::Estornar(conn, fin, e);
            EXPECT_EQ(
                contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTAPAGAR WHERE CODIGO = :P"), {{QStringLiteral("P"), b.Parcela}}),
                0);
            TBaixaCompra::Excluir(conn, ctx(), c);
            EXPECT_EQ(devido(), 0);
            // Nothing of the supplier's is owed any more: no balance was left without its purchase.
            EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTAPAGAR WHERE FORNECEDOR = :F AND "
                                            "COALESCE(QUITADO, 'NAO') = 'NAO'"),
                             {{QStringLiteral("F"), fornecedor}}),
                      0);
        }
        // Run at the end of both passes, since one keeps a payment for a cancelled note and the
        // other undoes it: the bank balance must agree with its movements either way.
        const TVerificacaoSaldos v = TSaldosFinanceiros::Verificar(conn);
        EXPECT_TRUE(v.Conferem()) << v.Relatorio().toStdString();
        const TConservacao dinheiro = TConservacaoDinheiro::Verificar(conn);
        EXPECT_TRUE(dinheiro.Conserva()) << dinheiro.Relatorio().toStdString();
        const TInvariantes invariantes = TInvariantesFinanceiros::Verificar(conn);
        EXPECT_TRUE(invariantes.Valem()) << invariantes.Relatorio().toStdString();
    }
}

TEST_F(BaixaCompraTest, ASimplesFaturamentoAndItsDeliveryEnterTheGoodsOnce)
{
    // The supplier bills the goods first ("simples faturamento", 5922, with the instalments) and
    // delivers them later with the delivery note of the future-delivery sale (5117).
    const int forn = fornecedor();
    // The products are registered with the supplier's own references, so the imported items can be
    // linked to them without a user choosing.
    const int cafe = produto(QStringLiteral("CAFE"), forn, QStringLiteral("FOR-001"));
    const int acucar = produto(QStringLiteral("ACUCAR"), forn, QStringLiteral("FOR-002"));
    fiscal::NFe faturamento = notaFornecedor(QStringLiteral("500"));
    // All the items of the billing note get the code, so this purchase has nothing at all to enter
    // in stock.
    for (auto& det : faturamento.infNFe.det) det.prod.CFOP = QStringLiteral("5922");
    fiscal::NFe entrega = notaFornecedor(QStringLiteral("501"));
    // Delivery is tested with the in-state code and with its out-of-state twin (6117), so both
    // must be treated as an entry of goods.
    entrega.infNFe.det[0].prod.CFOP = QStringLiteral("5117");
    entrega.infNFe.det[1].prod.CFOP = QStringLiteral("6117");
    // Without the billing group the delivery brings no instalments: the debt comes from the first
    // note alone and is not doubled.
    entrega.infNFe.cobr.reset();
    // Signing comes after the codes and the billing group were changed, because the signature
    // covers the content of the note.
    const QByteArray xmlFaturamento = assinar(faturamento);
    const QByteArray xmlEntrega = assinar(entrega);
    const TResultadoImportacao f =
        importar(gravar(comProtocolo(xmlFaturamento, faturamento.accessKey()), QStringLiteral("faturamento.xml")), false);
    const TResultadoImportacao e =
        importar(gravar(comProtocolo(xmlEntrega, entrega.accessKey()), QStringLiteral("entrega.xml")), false);
    EXPECT_EQ(f.Parcelas, 2);
    EXPECT_EQ(e.Parcelas, 0);

    // A purchase whose items are all kept out of stock by their operation is posted with 0 items
    // and is not refused, unlike one whose quantities are zero. The reason is given per item, and
    // the purchase is marked as posted like any other.
    const auto b1 = TBaixaCompra::ConfirmarCompra(conn, ctx(), f.Compra);
    EXPECT_EQ(b1.Itens, 0);
    ASSERT_EQ(b1.NaoMovimentados.size(), 2);
    EXPECT_TRUE(b1.NaoMovimentados[0].startsWith(
        QStringLiteral("Item 1 - Produto: PRODUTO CAFE: Simples faturamento: a mercadoria entra com a nota de entrega")))
        << b1.NaoMovimentados[0].toStdString();
    EXPECT_EQ(atualizado(f.Compra), compra::Sim);
    const auto b2 = TBaixaCompra::ConfirmarCompra(conn, ctx(), e.Compra);
    EXPECT_EQ(b2.Itens, 2);
    EXPECT_TRUE(b2.NaoMovimentados.isEmpty());
    // 3 units of 6 (the product's fraction) and 1 of 6: once.
    EXPECT_EQ(saldo(cafe), Money(18));
    // One unit of 6. The coffee's 18 and this 6 come from the delivery alone; had the billing
    // moved stock too, they would be 36 and 12.
    EXPECT_EQ(saldo(acucar), Money(6));
    EXPECT_EQ(movimentos(f.Compra), 0);
    EXPECT_EQ(movimentos(e.Compra), 2);
    // The billing's payables are the purchase's; the billing posted moved no prices either.
    EXPECT_EQ(valor(QStringLiteral("SELECT SUM(VALOR) FROM FIN_CTAPAGAR WHERE IDCOMPRA = :C"), {{QStringLiteral("C"), f.Compra}}),
              m("41.86"));
    // LIST joins the flags of all the purchase's items in one text, and no 'SIM' in it means that
    // no item of the billing changed a product's price.
    EXPECT_EQ(texto(QStringLiteral("SELECT LIST(PRECO_BAIXADO) FROM COMPRAS_ITENS WHERE CODIGO = :C"),
                    {{QStringLiteral("C"), f.Compra}})
                  .count(QStringLiteral("SIM")),
              0);

    // Reversing both takes out only what entered.
    TBaixaCompra::Estornar(conn, ctx(), e.Compra);
    // The billing has no movement to reverse, yet its reversal must still be accepted and change
    // nothing in stock. Both products go back to 0, the balance they had before the import.
    TBaixaCompra::Estornar(conn, ctx(), f.Compra);
    EXPECT_EQ(saldo(cafe), Money());
    EXPECT_EQ(saldo(acucar), Money());
    EXPECT_TRUE(TEstoqueController(conn, 1).ValidarIntegridadeEstoque());
}

TEST_F(BaixaCompraTest, PostingSetsCostPriceAndMarginAndReversingRestoresThem)
{
    // Three products: one priced by the purchase, one the purchase leaves without a price, one
    // on two items of the purchase; each with a purchase price, a cost mark-up and its margin.
    const auto cadastrar = [this](const char* ref, const char* compras, const char* mgCusto, const char* custo,
                                  const char* mgLucro, const char* venda) {
        const int p = produto(QString::fromLatin1(ref));
        // QTD_FRACAO is set to 0 in the product so that only the fraction written on the purchase
        // item takes part in the cost.
        conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET PRC_COMPRAS = :A, MG_CUSTO = :B, PRC_CUSTO = :C, MG_LUCRO = :D, "
                                    "PRC_VENDA = :E, QTD_FRACAO = 0 WHERE CODIGO = :P"),
                     {{QStringLiteral("A"), m(compras)},
                      {QStringLiteral("B"), m(mgCusto)},
                      {QStringLiteral("C"), m(custo)},
                      {QStringLiteral("D"), m(mgLucro)},
                      {QStringLiteral("E"), m(venda)},
                      {QStringLiteral("P"), p}});
        return p;
    };
    // The starting prices agree with each other. For PA, 8 plus 10% is a cost of 8.80, and 8.80
    // plus 50% is a price of 13.20. PB goes from 4 to 5 with 25%, and PC from 2 to 4 with 100%.
    const int a = cadastrar("PA", "8", "10", "8.8", "50", "13.2");
    const int b = cadastrar("PB", "4", "0", "4", "25", "5");
    const int c = cadastrar("PC", "2", "0", "2", "100", "4");
    // The five price columns as one text with four decimals each, so a single comparison shows any
    // of them changing and a failure prints the whole set.
    const auto precos = [this](int p) {
        db::Query q(conn, QStringLiteral("SELECT PRC_COMPRAS, MG_CUSTO, PRC_CUSTO, MG_LUCRO, PRC_VENDA FROM CAD_PRODUTOS "
                                         "WHERE CODIGO = :P"));
        q.bind(QStringLiteral("P"), p).open();
        q.next();
        QStringList v;
        for (int k = 0; k < 5; ++k) v << q.value(k).toMoney().toPlainString(4);
        return v.join(u' ');
    };
    // Taken before the purchase exists: these are the values the reversals must give back.
    const QString antesA = precos(a), antesB = precos(b), antesC = precos(c);
    const int compraCodigo =
        conn.scalar(QStringLiteral("INSERT INTO COMPRAS (EMPRESA, NOTAFISCAL, SERIE, ORIGEM, ATUALIZADO) VALUES (1, '77', '1', "
                                   "'XML', 'NAO') RETURNING CODIGO"))
            .toInt();
    // VL_TOTAL is quantity x price without the discount. The discount is stored for the whole
    // line, so the cost of one unit takes only its share of it.
    const auto item = [&](int produtoCodigo, const char* qtde, const char* unitario, const char* desconto, const char* fracao,
                          const char* margem, const char* preco) {
        conn.execute(QStringLiteral("INSERT INTO COMPRAS_ITENS (CODIGO, IDPRODUTO, ASSOCIAR_AUTO, PRODUTO, DESCRICAO, "
                                    "QUANTIDADE, VL_UNITARIO, DESCONTO_VLR, QTDE_FRACIONADO, MG_LUCRO, PRC_VENDA, VL_TOTAL) "
                                    "VALUES (:C, :P, 'SIM', 'X', 'ITEM', :Q, :U, :D, :F, :M, :V, :Q * :U)"),
                     {{QStringLiteral("C"), compraCodigo},
                      {QStringLiteral("P"), produtoCodigo},
                      {QStringLiteral("Q"), m(qtde)},
                      {QStringLiteral("U"), m(unitario)},
                      {QStringLiteral("D"), m(desconto)},
                      {QStringLiteral("F"), m(fracao)},
                      {QStringLiteral("M"), m(margem)},
                      {QStringLiteral("V"), m(preco)}});
    };
    // The price agrees with the margin: 11 x 1.40 = 15.40.
    item(a, "2", "12", "2", "0", "40", "15.4"); // cost 12 - 2 / 2 = 11
    item(b, "1", "6", "0", "0", "0", "0"); // no price: the product's stays
    item(c, "1", "30", "0", "12", "50", "3.75"); // a box of 12: cost 2.50 a unit
    // 36 / 12 = 3 a unit, and 3 x 1.60 = 4.80. The item before it would have left 2.50 and 3.75,
    // so the result tells which of the two was applied last.
    item(c, "2", "36", "0", "12", "60", "4.8"); // the same product again: the last item prices it

    const auto r = TBaixaCompra::ConfirmarCompra(conn, ctx(), compraCodigo);
    // Products are counted and not items: four items, but PC appears on two of them.
    EXPECT_EQ(r.PrecosAlterados, 3);
    // The purchase replaces the cost outright: purchase price and cost both become 11 and the cost
    // mark-up of 10% drops to 0. Margin and sale price are the item's.
    EXPECT_EQ(precos(a), QStringLiteral("11.0000 0.0000 11.0000 40.0000 15.4000"));
    // The sale price of 5 stays while the cost rises to 6, so the margin is worked out again: (5 -
    // 6) / 6 = -16.6667%. A negative margin is accepted, not cut at zero.
    EXPECT_EQ(precos(b), QStringLiteral("6.0000 0.0000 6.0000 -16.6667 5.0000"));
    EXPECT_EQ(precos(c), QStringLiteral("3.0000 0.0000 3.0000 60.0000 4.8000"));

    // Reversed untouched: everything as it was.
    const auto e = TBaixaCompra::Estornar(conn, ctx(), compraCodigo);
    // An empty list means that the reversal found each product as the posting had left it and
    // could restore all of them.
    EXPECT_TRUE(e.PrecosMantidos.isEmpty()) << e.PrecosMantidos.join(u'|').toStdString();
    EXPECT_EQ(precos(a), antesA);
    EXPECT_EQ(precos(b), antesB);
    EXPECT_EQ(precos(c), antesC);

    // Posted again, then a product's price changed by hand: the reversal keeps it and says so.
    TBaixaCompra::ConfirmarCompra(conn, ctx(), compraCodigo);
    // 16 over a cost of 11 is a margin of 45.4545%, so the row remains consistent, as if the user
    // had changed it in the register.
    conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET PRC_VENDA = 16, MG_LUCRO = 45.4545 WHERE CODIGO = :P"),
                 {{QStringLiteral("P"), a}});
    const auto e2 = TBaixaCompra::Estornar(conn, ctx(), compraCodigo);
    // Only the product changed by hand is reported. Its five values stay as they are, the
    // purchase's cost of 11 included, while the other two are restored: the choice is made per
    // product and not for the whole purchase.
    EXPECT_EQ(e2.PrecosMantidos, QStringList{QStringLiteral("PA - PRODUTO PA")});
    EXPECT_EQ(precos(a), QStringLiteral("11.0000 0.0000 11.0000 45.4545 16.0000"));
    EXPECT_EQ(precos(b), antesB);
    EXPECT_EQ(precos(c), antesC);
}

TEST_F(BaixaCompraTest, PostingNeverSkipsALineItShouldEnter)
{
    // A negative line (a purchase written before the import refused them) refuses the whole
    // posting, naming it, instead of posting the others.
    const int negativa = compraCom({{"1", "0", "2", "1"}, {"-3", "0", "8", "-3"}});
    // The first item is valid and comes before the negative one, so the checks on movements and
    // balances below prove that it was not entered alone.
    const auto r = recusa([&] { TBaixaCompra::ConfirmarCompra(conn, ctx(), negativa); });
    EXPECT_EQ(r.motivo(), Motivo::ValorInvalido);
    EXPECT_EQ(r.message(),
              QStringLiteral("Item 2 - Produto: ITEM 2\r\nQuantidade negativa (-3,0000).\r\nNenhum item da compra foi "
                             "lançado no estoque."));
    EXPECT_EQ(movimentos(negativa), 0);
    EXPECT_EQ(atualizado(negativa), compra::Nao);
    for (int p : produtos) EXPECT_EQ(saldo(p), Money(10));

    // A quantity in sale units beyond what the stock holds: refused the same way, not an
    // engine overflow.
    const int enorme = compraCom({{"10000000000", "100000", "1", "0"}});
    // 10,000,000,000 boxes of 100,000 are 10^15 sale units. The product has to be checked before
    // it is written, and the refusal names the item, so the user knows which line to correct.
    const auto o = recusa([&] { TBaixaCompra::ConfirmarCompra(conn, ctx(), enorme); });
    EXPECT_EQ(o.motivo(), Motivo::ValorInvalido);
    EXPECT_TRUE(o.message().startsWith(QStringLiteral("Item 1 - Produto: ITEM 1\r\nQuantidade em unidades de venda")))
        << o.message().toStdString();
    EXPECT_EQ(movimentos(enorme), 0);
}

TEST_F(BaixaCompraTest, AStockUnitCostThatDoesNotDivideExactlyKeepsTheItemsValue)
{
    // A box of 3 at 10: the unit cost is 3.3333 at four decimals, and 3 x 3.3333 = 9.9999. The
    // movement's total must come from the item, 10, and not from multiplying the rounded cost
    // back.
    const int c = compraCom({{"1", "3", "10", "3"}});
    TBaixaCompra::ConfirmarCompra(conn, ctx(), c);
    db::Query q(conn, QStringLiteral("SELECT QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL FROM MOV_ESTOQUE WHERE REFERENCIA_ID = :C"));
    q.bind(QStringLiteral("C"), c).open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toMoney(), Money(3));
    EXPECT_EQ(q.value(1).toMoney(), m("3.3333"));
    EXPECT_EQ(q.value(2).toMoney(), m("10"));
}

// Many purchases of random items (quantities with decimals, boxes, prices, operations that do
// and do not enter stock) posted, reversed and posted again in a random order, with prices
// changed by hand in between: after every step each product's balance is the sum of its
// movements and of the purchases posted, each movement is worth its item, and at the end, all
// reversed, every price is what it was or what the user typed.
TEST_F(BaixaCompraTest, GeneratedPurchasesKeepStockMovementsAndPrices)
{
    // A given ZORV_SEED repeats a run; without it each run draws a new seed. It is printed and
    // flushed first, so that it is known even if the process dies in the middle.
    const quint32 semente = qEnvironmentVariableIsSet("ZORV_SEED") ? quint32(qEnvironmentVariableIntValue("ZORV_SEED"))
                                                                   : QRandomGenerator::global()->generate();
    std::printf("GeneratedPurchasesKeepStockMovementsAndPrices seed %u (ZORV_SEED=%u replays it)\n", semente, semente);
    std::fflush(stdout);
    SCOPED_TRACE(semente);
    QRandomGenerator rng(semente);
    // Few products for up to 32 items, so that several purchases, and often items of one purchase,
    // price and stock the same product. That overlap is what tests the restoring of prices.
    constexpr int kProdutos = 6, kCompras = 8;
    std::vector<int> prods;
    std::map<int, QString> precosEsperados; // product -> "PRC_COMPRAS MG_CUSTO PRC_CUSTO MG_LUCRO PRC_VENDA"
    const auto precos = [this](int p) {
        db::Query q(conn, QStringLiteral("SELECT PRC_COMPRAS, MG_CUSTO, PRC_CUSTO, MG_LUCRO, PRC_VENDA FROM CAD_PRODUTOS "
                                         "WHERE CODIGO = :P"));
        q.bind(QStringLiteral("P"), p).open();
        q.next();
        QStringList v;
        for (int k = 0; k < 5; ++k) v << q.value(k).toMoney().toPlainString(4);
        return v.join(u' ');
    };
    for (int k = 0; k < kProdutos; ++k) {
        // Prices are read back from the row instead of being assumed, so the expected text has the
        // form the database gives.
        const int p = produto(QStringLiteral("G%1").arg(k), 0, {}, 1, Money(30), Money::fromCents(500 + k), Money());
        prods.push_back(p);
        precosEsperados[p] = precos(p);
    }
    // Codes that enter stock are mixed with codes that do not. The test keeps no list of which is
    // which: it asks TTabelaCFOP for each one below.
    const int cfops[] = {5102, 6102, 5405, 5117, 5922, 5915, 5202, 5910};
    // The test's own record of an item, used to predict balances. estoque is the quantity already
    // in stock units, and entra tells whether the operation moves stock at all.
    struct ItemGerado {
        int produto;
        Money quantidade, estoque, total;
        bool entra;
    };
    std::map<int, std::vector<ItemGerado>> itensDaCompra;
    std::vector<int> compras;
    // Each purchase gets its own note number (900, 901...), so posting one is not taken for
    // posting another.
    for (int k = 0; k < kCompras; ++k) {
        const int c = conn.scalar(QStringLiteral("INSERT INTO COMPRAS (EMPRESA, NOTAFISCAL, SERIE, ORIGEM, ATUALIZADO) VALUES "
                                                 "(1, :N, '1', 'XML', 'NAO') RETURNING CODIGO"),
                                  {{QStringLiteral("N"), QString::number(900 + k)}})
                          .toInt();
        compras.push_back(c);
        // One to four items, drawn with repetition, so a product can be on several items of one
        // purchase.
        const int n = 1 + int(rng.bounded(4));
        for (int i = 0; i < n; ++i) {
            const int p = prods[rng.bounded(kProdutos)];
            const Money q = Money::fromScaled(qint64(1 + rng.bounded(5000)) * 10); // up to 5,000 units in thousandths
            // 0 stands for no fraction; the other two are boxes of 6 and 12.
            const int fracoes[] = {0, 6, 12};
            const Money fracao = Money(fracoes[rng.bounded(3)]);
            const Money unitario = Money::fromCents(1 + rng.bounded(100000));
            const Money desconto = rng.bounded(3) == 0 ? Money::fromCents(rng.bounded(100)) : Money();
            const int cfop = cfops[rng.bounded(8)];
            const TConversaoCFOP conv = TTabelaCFOP::Converter(cfop);
            const Money margem = Money(int(rng.bounded(80)));
            // The fractioned value, margin and sale price come from the same Recalcular the
            // program offers for purchase items, so the row agrees with its own numbers instead of
            // holding unrelated random prices.
            TPrecosItem pi;
            pi.VlUnitario = unitario;
            pi.Quantidade = q;
            pi.DescontoVlr = desconto;
            pi.QtdeFracionado = fracao;
            pi = TItensCompra::Recalcular(pi, TCampoPrecoItem::Margem, margem);
            const Money total = ExactDecimalTotal(q, unitario);
            conn.execute(QStringLiteral("INSERT INTO COMPRAS_ITENS (CODIGO, IDPRODUTO, ASSOCIAR_AUTO, PRODUTO, DESCRICAO, "
                                        "QUANTIDADE, VL_UNITARIO, DESCONTO_VLR, QTDE_FRACIONADO, VLR_FRACIONADO, MG_LUCRO, "
                                        "PRC_VENDA, VL_TOTAL, CFOP_NOTA, MOVIMENTA_ESTOQUE) VALUES (:C, :P, 'SIM', 'G', "
                                        "'ITEM G', :Q, :U, :D, :F, :VF, :M, :V, :T, :CF, :E)"),
                         {{QStringLiteral("C"), c},
                          {QStringLiteral("P"), p},
                          {QStringLiteral("Q"), q},
                          {QStringLiteral("U"), unitario},
                          {QStringLiteral("D"), desconto},
                          {QStringLiteral("F"), fracao},
                          {QStringLiteral("VF"), pi.VlrFracionado},
                          {QStringLiteral("M"), pi.MgLucro},
                          {QStringLiteral("V"), pi.PrcVenda},
                          {QStringLiteral("T"), total},
                          {QStringLiteral("CF"), cfop},
                          {QStringLiteral("E"), conv.MovimentaEstoque ? compra::Sim : compra::Nao}});
            // The fraction multiplies the quantity only when it is above zero: with 0 the product
            // would be 0 and the model would expect no stock from an item that does enter.
            itensDaCompra[c].push_back({p, q, fracao > Money() ? q * fracao : q, total, conv.MovimentaEstoque});
        }
    }
    // Two views of the same purchases: the set answers whether one is posted, the stack remembers
    // in which order. Both must be changed together at each step.
    std::set<int> postadas;
    std::vector<int> pilha; // posted purchases, the last posted on top: reversed from the top
    // Rebuilds the expected balances from all posted purchases each time instead of adjusting a
    // running total, so a mistake in one step cannot hide in the next. It also looks for a
    // purchase movement with no item of the same purchase, product and total.
    const auto conferir = [&](const QString& passo) {
        SCOPED_TRACE(passo.toStdString());
        std::map<int, Money> esperado;
        for (int p : prods) esperado[p] = Money();
        for (int c : postadas)
            for (const ItemGerado& i : itensDaCompra[c])
                if (i.entra) esperado[i.produto] += i.estoque;
        for (int p : prods) EXPECT_EQ(saldo(p), esperado[p]) << "product " << p;
        EXPECT_TRUE(TEstoqueController(conn, 1).ValidarIntegridadeEstoque());
        // Every movement of a purchase is worth its item, to the centavo of the note.
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE M WHERE M.ORIGEM_MOVIMENTO = 'COMPRA' AND "
                                        "NOT EXISTS (SELECT 1 FROM COMPRAS_ITENS I WHERE I.CODIGO = M.REFERENCIA_ID AND "
                                        "I.IDPRODUTO = M.PRODUTO_CODIGO AND I.VL_TOTAL = M.VALOR_TOTAL)")),
                  0);
    };
    for (int passo = 0; passo < 40; ++passo) {
        // Out of 0 to 4: 4 changes a price by hand, 0 and 1 reverse when something is posted, and
        // the rest post. With nothing posted, 0 and 1 post as well.
        const int acao = int(rng.bounded(5));
        if (acao == 4) {
            // The user changes a product's price by hand: from now on that is its price to keep.
            const int p = prods[rng.bounded(kProdutos)];
            conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET PRC_VENDA = PRC_VENDA + 1 WHERE CODIGO = :P"),
                         {{QStringLiteral("P"), p}});
            // The whole row is taken as the new expectation, including costs that a purchase
            // posted at the moment has set, because a reversal leaves such a product entirely as
            // it is.
            precosEsperados[p] = precos(p);
            continue;
        }
        // With all the purchases posted there is none left to post, so the step must reverse. This
        // also guarantees that the list of free purchases below is not empty when one is drawn
        // from it.
        const bool estornar = !pilha.empty() && (acao < 2 || int(pilha.size()) == kCompras);
        if (estornar) {
            // The top of the stack is taken because a reversal gives back the prices its own
            // posting found. Reversed in another order, two purchases of one product would not
            // unwind to the starting prices.
            const int c = pilha.back();
            pilha.pop_back();
            TBaixaCompra::Estornar(conn, ctx(), c);
            postadas.erase(c);
            conferir(QStringLiteral("passo %1, estorno da compra %2").arg(passo).arg(c));
        } else {
            std::vector<int> livres;
            for (int c : compras)
                if (!postadas.count(c)) livres.push_back(c);
            const int c = livres[rng.bounded(quint32(livres.size()))];
            TBaixaCompra::ConfirmarCompra(conn, ctx(), c);
            postadas.insert(c);
            pilha.push_back(c);
            conferir(QStringLiteral("passo %1, baixa da compra %2").arg(passo).arg(c));
        }
    }
    // Everything reversed, the last posted first: each product has the prices it had before
    // any posting, or the ones the user typed last.
    while (!pilha.empty()) {
        // The code is read from the top twice, for the reversal and for the set, so it is removed
        // from the stack last.
        TBaixaCompra::Estornar(conn, ctx(), pilha.back());
        postadas.erase(pilha.back());
        pilha.pop_back();
    }
    conferir(QStringLiteral("tudo estornado"));
    // Prices are compared only here. While purchases are posted, a product rightly shows the
    // purchase's prices.
    for (int p : prods) EXPECT_EQ(precos(p), precosEsperados[p]) << "product " << p;
}

// ---- a posting killed (SIGKILL) half way ------------------------------------------------------

TEST(BaixaCompraMortaFilho, Posta)
{
    // This is the body of the child process and not a test by itself. In an ordinary run the
    // variable is not set and it is skipped.
    const QString banco = qEnvironmentVariable("ZORV_BAIXA_FILHO_DB");
    if (banco.isEmpty()) GTEST_SKIP() << "run by BaixaCompraMorta only";
    db::ConnectionParams p;
    p.database = banco;
    db::Connection c;
    c.open(p);
    TContextoCompra ctx;
    ctx.Empresa = 1;
    ctx.UsuarioID = 1;
    TBaixaCompra::ConfirmarCompra(c, ctx, qEnvironmentVariableIntValue("ZORV_BAIXA_FILHO_COMPRA"), [](int feitos, int) {
        // Stops after the second movement, with the posting still unfinished. The mark must be
        // flushed, since output to a pipe is buffered and the parent would not see it. The pause
        // outlasts the 60 seconds the parent waits, so the child cannot finish on its own first.
        if (feitos == 2) {
            std::printf("METADE\n");
            std::fflush(stdout);
            std::this_thread::sleep_for(std::chrono::seconds(120));
        }
    });
    // Reached only if the posting completes. The parent requires this word to be absent, which
    // proves that the kill came in time.
    std::printf("POSTOU\n");
}

TEST(BaixaCompraMorta, APostingKilledHalfWayIsRetriedAndMovesTheStockOnce)
{
    // Its own database, with no attachment of this process open while the child posts.
    const db::ConnectionParams p = bancoAtualizado();
    int compraCodigo = 0;
    std::vector<int> produtos;
    {
        // The block limits the life of this connection: it is closed before the child starts.
        db::Connection c;
        c.open(p);
        c.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL) VALUES (1, 'LOJA')"));
        compraCodigo = c.scalar(QStringLiteral("INSERT INTO COMPRAS (EMPRESA, NOTAFISCAL, SERIE, ORIGEM, ATUALIZADO) VALUES "
                                               "(1, '9', '1', 'XML', 'NAO') RETURNING CODIGO"))
                           .toInt();
        // i is also the quantity bought, so the three products should end at 11, 12 and 13.
        for (int i = 1; i <= 3; ++i) {
            const int produto = c.scalar(QStringLiteral("INSERT INTO CAD_PRODUTOS (EMPRESA, REFERENCIA, DESCRICAO, ATIVO, "
                                                        "ESTOQUESALDO) VALUES (1, :R, :R, 'SIM', 10) RETURNING CODIGO"),
                                         {{QStringLiteral("R"), QStringLiteral("K%1").arg(i)}})
                                    .toInt();
            produtos.push_back(produto);
            c.execute(QStringLiteral("INSERT INTO COMPRAS_ITENS (CODIGO, IDPRODUTO, ASSOCIAR_AUTO, PRODUTO, QUANTIDADE, "
                                     "VL_UNITARIO) VALUES (:C, :P, 'SIM', 'K', :Q, 1)"),
                      {{QStringLiteral("C"), compraCodigo}, {QStringLiteral("P"), produto}, {QStringLiteral("Q"), i}});
        }
        c.close();
    }
    QProcess filho;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZORV_BAIXA_FILHO_DB"), p.database);
    env.insert(QStringLiteral("ZORV_BAIXA_FILHO_COMPRA"), QString::number(compraCodigo));
    filho.setProcessEnvironment(env);
    filho.setProcessChannelMode(QProcess::MergedChannels);
    // The child is this same test program, limited by the filter to the one test that posts.
    // Database and purchase reach it through the environment set above.
    filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=BaixaCompraMortaFilho.Posta")});
    ASSERT_TRUE(filho.waitForStarted(30000));
    QString saida;
    QElapsedTimer relogio;
    relogio.start();
    // Ends on the mark, on the child's exit or after 60 seconds. The assertion below tells them
    // apart and prints what the child wrote, its error output included because the channels are
    // merged.
    while (!saida.contains(QLatin1String("METADE")) && filho.state() == QProcess::Running && relogio.elapsed() < 60000) {
        filho.waitForReadyRead(50);
        saida += QString::fromUtf8(filho.readAll());
    }
    ASSERT_TRUE(saida.contains(QLatin1String("METADE"))) << saida.toStdString();
    ::kill(pid_t(filho.processId()), SIGKILL);
    // SIGKILL cannot be caught, so no handler or destructor of the child runs and nothing rolls
    // back in an orderly way. Undoing the half posting is left to the database, and the wait makes
    // sure that the process is gone before it is looked at.
    ASSERT_TRUE(filho.waitForFinished(30000));
    EXPECT_FALSE(QString::fromUtf8(filho.readAll()).contains(QLatin1String("POSTOU")));

    // A new connection, opened after the child's death, sees what was really committed.
    db::Connection c;
    c.open(p);
    const auto movimentos = [&] {
        return c
            .scalar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE WHERE REFERENCIA_ID = :C"),
                    {{QStringLiteral("C"), compraCodigo}})
            .toInt();
    };
    const auto saldo = [&](int produto) {
        return c
            .scalar(QStringLiteral("SELECT ESTOQUESALDO FROM CAD_PRODUTOS WHERE CODIGO = :P"), {{QStringLiteral("P"), produto}})
            .toMoney();
    };
    // The two movements the child had written must have vanished together with their effect on the
    // balances.
    EXPECT_EQ(movimentos(), 0);
    for (int produto : produtos) EXPECT_EQ(saldo(produto), Money(10));
    TContextoCompra ctx;
    ctx.Empresa = 1;
    // The retry must not be held up by anything the dead process left, neither a lock nor a flag.
    // Each product then receives its quantity once.
    TBaixaCompra::ConfirmarCompra(c, ctx, compraCodigo);
    EXPECT_EQ(movimentos(), 3);
    EXPECT_EQ(saldo(produtos[0]), Money(11));
    EXPECT_EQ(saldo(produtos[1]), Money(12));
    EXPECT_EQ(saldo(produtos[2]), Money(13));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT ATUALIZADO FROM COMPRAS WHERE CODIGO = :C"), {{QStringLiteral("C"), compraCodigo}})
                  .toString()
                  .trimmed(),
              compra::Sim);
}

} // namespace
