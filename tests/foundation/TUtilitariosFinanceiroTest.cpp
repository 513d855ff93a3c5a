// The cash, safe, bank and finance routines of TUtilitarios: payment rows of a sale, bank and
// safe movements with their due dates, complementary instalments and their reversal, the
// cancellation of a sale's instalments and the sums the fiscal documents read.
#include "BancoVendas.h"
#include "foundation/ui/TUtilitarios.h"
#include "platform/core/Exceptions.h"
#include <gtest/gtest.h>

using zorv::Money;
using zorv::db::Value;
using zorv::test::VendasTest;

namespace {

// Runs the static money routines of TUtilitarios against a test database and reads the tables back
// with plain SQL to check the rows they leave. Tests prepare rows through conn or dm->DBConexao,
// call a routine, then compare columns by position, so the order in a SELECT and the index in
// value() belong together. Amounts given as text go through m(), which takes a decimal comma. The
// same rules return throughout: 0 for a missing reference is stored as null, another company's
// rows stay untouched, and money already received or confirmed is kept.
class FinanceiroTest : public VendasTest {
protected:
    // Table, column and condition are pasted into the SQL as text, so they must be constants of
    // the test; values go in through p. The condition has to single out one row, because scalar()
    // gives back one value. The three-argument arg() fills all markers in one pass, so a percent
    // sign inside the condition is not expanded again.
    Value coluna(const char* tabela, const char* colunaNome, const QString& onde, const zorv::db::Params& p = {})
    {
        return conn.scalar(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(QLatin1String(colunaNome), QLatin1String(tabela), onde), p);
    }
    // Keeps note 1201, customer 5, register 31 and payment form 2 fixed, so two calls differ just
    // in what the caller names. The texts go through fromUtf8 because the payment type may hold
    // accents, as in CARTÃO DÉBITO.
    void pagamento(int venda, const char* especie, const char* tipo, const char* valor, int bandeira = 0)
    {
        // The first amount is the debit and the second the credit; both are Money, so swapping
        // them would still compile. The date lies 30 days ahead on purpose: the test expects today
        // in DATA, and a routine that copied the given date there would fail.
        TUtilitarios::SQLInserirControleCaixa(venda, 1201, 5, QStringLiteral("CAIXA01"), 1, QDate::currentDate().addDays(30),
                                              Money(), m(valor), QStringLiteral("NFCE"), QString::fromUtf8(especie),
                                              QStringLiteral("SIM"), 0, QString::fromUtf8(tipo), QStringLiteral("CREDITO"),
                                              QStringLiteral("ORIGEM: NFCE | CÓDIGO DA VENDA: %1 | TIPO DE MOVIMENTAÇÃO: %2")
                                                  .arg(venda)
                                                  .arg(QString::fromUtf8(tipo)),
                                              bandeira, 31, 2);
    }
};

TEST_F(FinanceiroTest, PagamentosDaVendaNoCaixa)
{
    // The register the rows go into, open.
    dm->DBConexao.execute(QStringLiteral("INSERT INTO CAIXA (ID, EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA) "
                                         "VALUES (31, 1, 1, 'CAIXA01', 'ABERTO', CURRENT_DATE)"));
    // The sale says the cash it kept: a cash row of a sale that kept none would create money.
    dm->DBConexao.execute(QStringLiteral("INSERT INTO VENDAS (CODIGO, EMPRESA, STATUS, TIPO_NF, VALORDINHEIRO, TOTAL_NF, "
                                         "PGTO_REGISTRADO) VALUES (57, 1, 'FATURADO', 'PDV', 40, 57.5, CURRENT_TIMESTAMP)"));
    // The two payments make up the sale: 40 in cash, equal to its VALORDINHEIRO, plus 17.50 by
    // card gives its TOTAL_NF of 57.50.
    pagamento(57, "DINHEIRO", "A VISTA", "40");
    pagamento(57, "C-DEBITO", "CARTÃO DÉBITO", "17,5", 1);
    // Ordering by CODIGO is what makes the first row the cash payment and the second the card
    // payment.
    zorv::db::Query q(
        conn, QStringLiteral("SELECT EMPRESA, DATA, DOCUMENTO, CONTACAIXA, ID_CAIXA, PLN_CONTA, DC, EFETIVADO, ESPECIE, "
                             "TIPO_MOVIMENTO, HISTORICO, VLR_CREDITO, VLR_DEBITO, MES, ANO, ID_VENDA, NOTAFISCAL, "
                             "ID_CLIENTE, FORMA_PAGTO, ID_BANDCARTAO, NOME_TERMINAL FROM CAIXA_MOVIMENTO ORDER BY CODIGO"));
    q.open();
    // A fatal check, since the reads below need a current row; open() stands before the first row
    // until next() is called.
    ASSERT_TRUE(q.next());
    const QDate hoje = QDate::currentDate();
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toDate(), hoje);
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("57"));
    // The register number is passed once, as 31, and has to end up in both CONTACAIXA and
    // ID_CAIXA.
    EXPECT_EQ(q.value(3).toInt(), 31);
    EXPECT_EQ(q.value(4).toInt(), 31);
    // The chart account passed was 0 and is kept as the text 0, not as null, unlike the optional
    // references checked further down.
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("0"));
    EXPECT_EQ(q.value(6).toString(), QStringLiteral("CREDITO"));
    EXPECT_EQ(q.value(7).toString(), QStringLiteral("SIM"));
    EXPECT_EQ(q.value(8).toString(), QStringLiteral("DINHEIRO"));
    EXPECT_EQ(q.value(9).toString(), QStringLiteral("A VISTA"));
    EXPECT_EQ(q.value(10).toString(), QStringLiteral("ORIGEM: NFCE | CÓDIGO DA VENDA: 57 | TIPO DE MOVIMENTAÇÃO: A VISTA"));
    EXPECT_EQ(q.value(11).toMoney(), m("40"));
    EXPECT_EQ(q.value(12).toMoney(), Money());
    EXPECT_EQ(q.value(13).toInt(), hoje.month());
    EXPECT_EQ(q.value(14).toInt(), hoje.year());
    EXPECT_EQ(q.value(15).toInt(), 57);
    EXPECT_EQ(q.value(16).toString(), QStringLiteral("1201"));
    EXPECT_EQ(q.value(17).toInt(), 5);
    EXPECT_EQ(q.value(18).toInt(), 2);
    // Brand 0 means no card and becomes null; the card row below, given brand 1, keeps the 1.
    EXPECT_TRUE(q.value(19).isNull());
    EXPECT_EQ(q.value(20).toString(), QStringLiteral("CAIXA01"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(8).toString(), QStringLiteral("C-DEBITO"));
    EXPECT_EQ(q.value(9).toString(), QStringLiteral("CARTÃO DÉBITO"));
    EXPECT_EQ(q.value(11).toMoney(), m("17,5"));
    EXPECT_EQ(q.value(19).toInt(), 1);
    q.close();

    // Without sale, note, customer, card brand and payment form those columns stay empty;
    // the chart account given is the one stored.
    TUtilitarios::SQLInserirControleCaixa(0, 0, 0, QStringLiteral("CAIXA01"), 1, QDate(), Money(), m("5"), QStringLiteral("PDV"),
                                          QStringLiteral("PIX"), QStringLiteral("SIM"), 310, QStringLiteral("PIX"),
                                          QStringLiteral("CREDITO"), QStringLiteral("RECEBIMENTO PIX"), 0, 31, 0);
    // Filtering by ESPECIE leaves out the two earlier rows, which are still in the table. After
    // exec() the query already stands on its first row, so the values are read without next().
    zorv::db::Query z(conn, QStringLiteral("SELECT DOCUMENTO, PLN_CONTA, ID_VENDA, NOTAFISCAL, ID_CLIENTE, FORMA_PAGTO, "
                                           "ID_BANDCARTAO FROM CAIXA_MOVIMENTO WHERE ESPECIE = 'PIX'"));
    z.exec();
    // DOCUMENTO is the exception among the columns fed by the sale number: sale 0 is written there
    // as the text 0, while ID_VENDA stays null.
    EXPECT_EQ(z.value(0).toString(), QStringLiteral("0"));
    EXPECT_EQ(z.value(1).toString(), QStringLiteral("310"));
    // Indexes 2 to 6 are the five optional references, from ID_VENDA to ID_BANDCARTAO; the index
    // is printed so that a failure tells which column was filled.
    for (int i = 2; i <= 6; ++i) EXPECT_TRUE(z.value(i).isNull()) << i;
}

TEST_F(FinanceiroTest, BancoECofreGuardamOVencimento)
{
    // Account 3 and safe 4 must exist beforehand, because the end of the test reads the balances
    // that the movements leave on them.
    conn.execute(QStringLiteral("INSERT INTO CONTA_CORRENTE (CODIGO, EMPRESA, NOME_CORRENTISTA) VALUES (3, 1, 'CONTA PIX')"));
    conn.execute(QStringLiteral("INSERT INTO COFRE (CODIGO, ID_EMPRESA, STATUS) VALUES (4, 1, 'ABERTO')"));
    // A due date different from today lets the checks tell the posting date from the due date. Qt
    // shortens the day where the next month lacks it, so 31 January gives the last day of
    // February.
    const QDate proximoMes = QDate::currentDate().addMonths(1);
    TUtilitarios::SQLInserirValorBanco(proximoMes, Money(), m("99,9"), QStringLiteral("SIM"), 1105, QStringLiteral("CREDITO"),
                                       QStringLiteral("RECEBIMENTO PIX ORIGEM: NFCE | NOTA FISCAL: 12"),
                                       QStringLiteral("NFCE: 57"), QStringLiteral("CAIXA01"), 3, 1);
    // DATA_CRIACAO is cut down to its date, so the comparison with today does not depend on the
    // time of day.
    zorv::db::Query b(conn, QStringLiteral("SELECT DATA, DATA_VENCIMENTO, PLN_CONTA, CTA_CORRENTE, VLR_CREDITO, EMPRESA, "
                                           "CAST(DATA_CRIACAO AS DATE) FROM CONTA_CORRENTE_MOVIMENTO"));
    b.exec();
    EXPECT_EQ(b.value(0).toDate(), QDate::currentDate());
    EXPECT_EQ(b.value(1).toDate(), proximoMes);
    EXPECT_EQ(b.value(2).toString(), QStringLiteral("1105"));
    EXPECT_EQ(b.value(3).toInt(), 3);
    EXPECT_EQ(b.value(4).toMoney(), m("99,9"));
    EXPECT_EQ(b.value(5).toInt(), 1);
    EXPECT_EQ(b.value(6).toDate(), QDate::currentDate());

    // The safe routine takes the register as text: "0" here comes back as register 0, and "31" in
    // the next call as 31.
    TUtilitarios::SQLInserirValorCofre(proximoMes, Money(), m("500"), QStringLiteral("SIM"), QStringLiteral("0"),
                                       QStringLiteral("CREDITO"), QStringLiteral("Saldo Inicial Cofre"),
                                       QStringLiteral("DINHEIRO"), QStringLiteral("CAIXA01"), 4, 1);
    // A null due date falls back to today. The row is entered with NAO, so it waits for
    // confirmation and its 80 must stay out of the safe's balance.
    TUtilitarios::SQLInserirValorCofre(QDate(), Money(), m("80"), QStringLiteral("NAO"), QStringLiteral("31"),
                                       QStringLiteral("CREDITO"), QStringLiteral("CONFERENCIA"), QStringLiteral("CHEQUE"),
                                       QStringLiteral("CAIXA01"), 4, 1);
    zorv::db::Query c(conn, QStringLiteral("SELECT DATA_LANCAMENTO, DATA_VENCIMENTO, ESPECIE, ID_COFRE, ID_CAIXA, CONFERIDO, "
                                           "ID_EMPRESA FROM COFRE_MOVIMENTO ORDER BY CODIGO"));
    c.open();
    ASSERT_TRUE(c.next());
    EXPECT_EQ(c.value(0).toDate(), QDate::currentDate());
    EXPECT_EQ(c.value(1).toDate(), proximoMes);
    EXPECT_EQ(c.value(2).toString(), QStringLiteral("DINHEIRO"));
    EXPECT_EQ(c.value(3).toInt(), 4);
    EXPECT_EQ(c.value(4).toInt(), 0);
    ASSERT_TRUE(c.next());
    EXPECT_EQ(c.value(1).toDate(), QDate::currentDate());
    EXPECT_EQ(c.value(4).toInt(), 31);
    EXPECT_EQ(c.value(5).toString(), QStringLiteral("NAO"));
    c.close();
    // A register text that is no number has to raise an exception and leave no row behind; the
    // counts of 2 further down would show a third one.
    EXPECT_THROW(TUtilitarios::SQLInserirValorCofre(QDate(), Money(), m("1"), QStringLiteral("SIM"), QStringLiteral("X"),
                                                    QStringLiteral("CREDITO"), QString(), QStringLiteral("DINHEIRO"), QString(),
                                                    4, 1),
                 zorv::Exception);

    // The effective bank row and the confirmed cash row moved their balances.
    EXPECT_EQ(coluna("CONTA_CORRENTE", "SALDO", QStringLiteral("CODIGO = 3")).toMoney(), m("99,9"));
    // Two credits were posted to safe 4, 500 confirmed and 80 not. The balance must be 500; 580
    // would mean that unconfirmed money was counted.
    EXPECT_EQ(coluna("COFRE", "SALDO_FINAL", QStringLiteral("CODIGO = 4")).toMoney(), m("500"));

    // Removing the conference of register 31 takes only what waits in it (another company's
    // removal takes nothing); a confirmed row stays.
    TUtilitarios::SQLExcluirCaixaCofre(31, 2);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COFRE_MOVIMENTO")), 2);
    // Once confirmed, the row of register 31 is out of reach for the removal with the right
    // company that follows, so the count is still 2 at the end. Register 0 is tried too, because
    // the opening row carries it.
    TUtilitarios::SQLUpdateCofreConferido(31, QStringLiteral("SIM"));
    EXPECT_EQ(coluna("COFRE_MOVIMENTO", "CONFERIDO", QStringLiteral("ID_CAIXA = 31")).toString(), QStringLiteral("SIM"));
    TUtilitarios::SQLExcluirCaixaCofre(31, 1);
    TUtilitarios::SQLExcluirCaixaCofre(0, 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COFRE_MOVIMENTO")), 2);
}

// The complementary instalment of a partial settlement, and its reversal: also without a
// seller or customer, and never another company's.
TEST_F(FinanceiroTest, ParcelaComplementarEEstorno)
{
    // A customer or seller of 0 stands for none.
    struct Caso {
        const char* nome;
        int cliente;
        int vendedor;
    };
    // A missing customer or seller is stored as null, and in SQL a comparison with = never matches
    // null. A reversal that compared these columns plainly would pass the first case and leave the
    // row behind in the other two.
    const Caso casos[] = {{"cliente e vendedor", 5, 2}, {"sem vendedor", 5, 0}, {"sem cliente nem vendedor", 0, 0}};
    const QDate data(2024, 3, 10);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each round starts from an empty table; otherwise the copy left for company 2 would add
        // up and the final count of 1 would fail.
        conn.execute(QStringLiteral("DELETE FROM FIN_CTARECEBER"));
        // An empty last argument creates the instalment, while "D" in the later call removes it.
        // The due date here is 30 days after 10 March 2024, that is 9 April.
        TUtilitarios::pContasReceberBaixaParcial(c.cliente, c.vendedor, data, data.addDays(30), QStringLiteral("123"),
                                                 QStringLiteral("NF123/1"), m("40"), QStringLiteral("1.1.01"), 3, QString());
        // The same complement in the other company, which the reversal must not touch.
        conn.execute(
            QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, CLIENTE, VENDEDOR, DATA, DOCUMENTO, VALOR, COMPLEMENTAR) "
                           "SELECT 2, CLIENTE, VENDEDOR, DATA, DOCUMENTO, VALOR, 'SIM' FROM FIN_CTARECEBER"));
        // The company filter is needed because the copy made for company 2 has the same document,
        // customer and date.
        zorv::db::Query q(conn, QStringLiteral("SELECT DOCUMENTO, HISTORICO, VALOR, COMPLEMENTAR, CLIENTE, VENDEDOR, VENCIMENTO "
                                               "FROM FIN_CTARECEBER WHERE EMPRESA = 1"));
        q.exec();
        ASSERT_TRUE(q.hasRow());
        // The routine adds the suffix itself: NF123/1 goes in, NF123/1-(P) is stored, and the
        // history carries the plain number.
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("NF123/1-(P)"));
        EXPECT_EQ(q.value(1).toString(), QStringLiteral("(PARCELA COMPLEMENTAR) NF123/1"));
        EXPECT_EQ(q.value(2).toMoney(), m("40"));
        EXPECT_EQ(q.value(3).toString(), QStringLiteral("SIM"));
        EXPECT_EQ(q.value(4).isNull(), c.cliente == 0);
        EXPECT_EQ(q.value(5).isNull(), c.vendedor == 0);
        EXPECT_EQ(q.value(6).toDate(), data.addDays(30));

        // The reversal gets the plain document, so it must find the row stored under the suffixed
        // one. Amount, account and payment form are blank and the due date is not the stored one,
        // so none of these can be part of the search.
        TUtilitarios::pContasReceberBaixaParcial(c.cliente, c.vendedor, data, data, QString(), QStringLiteral("NF123/1"), Money(),
                                                 QString(), 0, QStringLiteral("D"));
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE EMPRESA = 1")), 0);
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE EMPRESA = 2")), 1);
    }

    // On the payable side the caller supplies the finished document, suffix -[P] included, and the
    // history; both are stored as given, and the reversal must be called with that same document.
    TUtilitarios::pContasPagarBaixaParcial(8, data, data.addDays(30), QStringLiteral("55"), QStringLiteral("D-9-[P]"), m("12,5"),
                                           QStringLiteral("2.1"), 1, QStringLiteral("Proveniente de um pagamento parcial: D-9"),
                                           QString());
    EXPECT_EQ(coluna("FIN_CTAPAGAR", "HISTORICO", QStringLiteral("DOCUMENTO = 'D-9-[P]'")).toString(),
              QStringLiteral("Proveniente de um pagamento parcial: D-9"));
    TUtilitarios::pContasPagarBaixaParcial(8, data, data, QString(), QStringLiteral("D-9-[P]"), Money(), QString(), 0, QString(),
                                           QStringLiteral("D"));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTAPAGAR")), 0);
}

// Cancelling a sale's instalments: the one still owed is cancelled with nothing paid (VALOR_PAGO
// 0, today); the one settled keeps its settlement (before, it became "CENCELADO" with its
// VALOR_PAGO kept: a report of settled titles lost the money the register still held, one of
// VALOR_PAGO counted a cancelled title). Money in the register is counted once, as received.
TEST_F(FinanceiroTest, CancelamentoDasParcelasCancelaODevidoEGuardaOPago)
{
    // One title is fully paid and the other fully open, both of 30, so any mix-up between them
    // shows in the sums at the end.
    conn.execute(
        QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, IDVENDA, DOCUMENTO, VALOR, VALOR_PAGO, VALOR_SALDO, QUITADO, "
                       "DATA_PAGTO, OBSERVACAO) VALUES (1, 88, '88/001', 30, 30, 0, 'SIM', '2024-02-01', 'PAGO EM DINHEIRO')"));
    conn.execute(QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, IDVENDA, DOCUMENTO, VALOR, VALOR_SALDO, QUITADO) "
                                "VALUES (1, 88, '88/002', 30, 30, 'NAO')"));
    TUtilitarios::CencelaParcela(88);
    // The document order puts the paid title 88/001 first and the open 88/002 second.
    zorv::db::Query q(conn, QStringLiteral("SELECT QUITADO, MOTIVO_BAIXA, VALOR_PAGO, VALOR_SALDO, DATA_PAGTO, OBSERVACAO "
                                           "FROM FIN_CTARECEBER ORDER BY DOCUMENTO"));
    q.open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("SIM"));
    EXPECT_TRUE(q.value(1).isNull());
    EXPECT_EQ(q.value(2).toMoney(), m("30")); // what was received stays received
    EXPECT_EQ(q.value(4).toDate(), QDate(2024, 2, 1));
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("PAGO EM DINHEIRO"));
    ASSERT_TRUE(q.next());
    // The status is compared letter for letter in the spelling the table holds; a query or routine
    // using another spelling would not find these rows.
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("CENCELADO"));
    EXPECT_EQ(q.value(1).toInt(), 999);
    EXPECT_EQ(q.value(2).toMoney(), Money());
    EXPECT_EQ(q.value(3).toMoney(), Money());
    EXPECT_EQ(q.value(4).toDate(), QDate::currentDate());
    // Just the start of the note is compared, and the whole text is kept for the second run below.
    // The leading dash shows that the note is appended to the existing remark, which was empty
    // here.
    const QString nota = q.value(5).toString();
    EXPECT_TRUE(nota.startsWith(QStringLiteral(" - CANCELADO VENDA ID:88 EM "))) << nota.toStdString();
    q.close();
    // Settled and cancelled add up to the sale's money once: 30 received, nothing else owed.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT SUM(VALOR_PAGO) FROM FIN_CTARECEBER WHERE IDVENDA = 88")).toMoney(), m("30"));
    // A cancelled title owes nothing: its 30 of balance goes to 0, so with the paid title the sum
    // is 0 + 0.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT SUM(VALOR_SALDO) FROM FIN_CTARECEBER WHERE IDVENDA = 88")).toMoney(), Money());

    // Cancelling twice must change nothing: a second pass that took the cancelled title again
    // would append its note once more.
    TUtilitarios::CencelaParcela(88);
    EXPECT_EQ(coluna("FIN_CTARECEBER", "OBSERVACAO", QStringLiteral("DOCUMENTO = '88/002'")).toString(), nota);
    EXPECT_EQ(coluna("FIN_CTARECEBER", "QUITADO", QStringLiteral("DOCUMENTO = '88/001'")).toString(), QStringLiteral("SIM"));
}

TEST_F(FinanceiroTest, SomaDasParcelasEExclusoesPorEmpresa)
{
    // Company 1 holds 25.50 and 24.50 of store credit plus a cheque of 10. The 99 of company 2 has
    // the same sale number and would turn the expected 50 into 149 if the company were not part of
    // the sum.
    for (const auto& [empresa, especie, valor] : std::vector<std::tuple<int, const char*, const char*>>{
             {1, "CREDITOLOJA", "25,5"}, {1, "CREDITOLOJA", "24,5"}, {1, "CHEQUE", "10"}, {2, "CREDITOLOJA", "99"}})
        conn.execute(QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, IDVENDA, ESPECIE, VALOR) VALUES (:E, 70, :S, :V)"),
                     {{QStringLiteral("E"), empresa}, {QStringLiteral("S"), especie}, {QStringLiteral("V"), m(valor)}});
    EXPECT_EQ(TUtilitarios::SQLGetValorParcelas(70, QStringLiteral("CREDITOLOJA")), m("50"));
    EXPECT_EQ(TUtilitarios::SQLGetValorParcelas(70, QStringLiteral("CHEQUE")), m("10"));
    // SUM over no rows gives null in SQL; for an unknown sale, as for sale 0, the routine has to
    // turn that into an amount of zero.
    EXPECT_EQ(TUtilitarios::SQLGetValorParcelas(71, QStringLiteral("CHEQUE")), Money());
    EXPECT_EQ(TUtilitarios::SQLGetValorParcelas(0, QStringLiteral("CHEQUE")), Money());

    conn.execute(QStringLiteral("INSERT INTO FIN_CARTAO (EMPRESA, IDVENDA, VALOR) VALUES (1, 70, 10)"));
    conn.execute(QStringLiteral("INSERT INTO FIN_CARTAO (EMPRESA, IDVENDA, VALOR) VALUES (2, 70, 10)"));
    // A card row the card company already paid into the bank is that credit's source: it stays.
    conn.execute(QStringLiteral("INSERT INTO FIN_CARTAO (EMPRESA, IDVENDA, VALOR, QUITADO) VALUES (1, 70, 10, 'SIM')"));
    TUtilitarios::SQLExcluirCtaReceber(70);
    TUtilitarios::SQLExcluirCtaCartao(70);
    // Four receivables went in, three of them from company 1; the one left is company 2's.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER")), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CARTAO WHERE EMPRESA = 2")), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CARTAO WHERE EMPRESA = 1")), 1);
    // Together with the count before it, this proves that the surviving row of company 1 is the
    // settled one and not the open one.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CARTAO WHERE EMPRESA = 1 AND QUITADO = 'SIM'")), 1);

    conn.execute(QStringLiteral("INSERT INTO CAD_FORMAPAGTO (CODIGO, NOME) VALUES (41, 'CARTAO ELO')"));
    EXPECT_EQ(TUtilitarios::GetFormaPagamento(41), QStringLiteral("CARTAO ELO"));
    // An unknown payment form gives an empty name and no exception.
    EXPECT_EQ(TUtilitarios::GetFormaPagamento(42), QString());

    // A failure to read is never an amount of 0.
    dm->DBConexao.close();
    // With the connection closed, the routine must throw instead of returning zero, which a caller
    // could not tell from a sale without instalments. The block stands last because the routines
    // have no open connection after it.
    try {
        TUtilitarios::SQLGetValorParcelas(70, QStringLiteral("CHEQUE"));
        ADD_FAILURE() << "a failed read gave an amount";
    } catch (const zorv::Exception& e) {
        // The prefix names the routine that failed; the rest of the message is left out of the
        // comparison.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Erro em SQLGetValorParcelas: "))) << e.message().toStdString();
    }
}

} // namespace
