// Settling and reversing receivable and payable titles on fresh databases: the dialog's
// arithmetic, full, partial, discounted and charged settlements into the register and the
// bank with their reversals, the balance instalment found by its title's key, the refusals,
// two terminals settling one title, and a failure inside the procedure leaving nothing.
#include "BancoDominio.h"
#include <gtest/gtest.h>

#include "domain/TBaixaTitulos.h"
#include "domain/TConservacaoDinheiro.h"
#include "domain/TErrosDominio.h"
#include "domain/TInvariantesFinanceiros.h"
#include "domain/TSaldosFinanceiros.h"
#include "domain/TTitulosFinanceiros.h"

#include <functional>
#include <future>

using zorv::Money;
using zorv::test::DominioTest;

namespace {

// Takes the comma as decimal separator, so m("1,50") is 1.50. The tables below can then hold
// amounts as plain C strings.
Money m(const char* s)
{
    return Money::parse(QString::fromUtf8(s));
}

// The tests share conn, contar and params from the base class, plus ctx, caixa and conta, which
// SetUp fills. The usual path is titulo to insert a title, baixa to build a request for it,
// TBaixaTitulos to act, then estado, caixaLinhas, saldoConta and semDesvio to read the result back
// from the database.
class BaixaTitulosTest : public DominioTest {
protected:
    void SetUp() override
    {
        // Runs before anything else here because the inserts below already go through conn.
        DominioTest::SetUp();
        // The terminal name matches NOME_TERMINAL of the register inserted next, and that row's
        // EMPRESA and ID_USUARIO are 1 as well. Change one and the other has to follow.
        ctx = {1, 1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("CAIXA01")};
        // Opened with cash enough for the payables paid from it.
        caixa = conn.scalar(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA, "
                                           "VLR_ABRE_CAIXA) VALUES (1, 1, 'CAIXA01', 'ABERTO', CURRENT_DATE, 1000) RETURNING ID"))
                    .toInt();
        // Only SALDOINICIAL is given, yet saldoConta reads SALDO. The last tests count on it
        // starting at 500: one receipt of 100.00 makes it 600.
        conta = conn.scalar(QStringLiteral("INSERT INTO CONTA_CORRENTE (EMPRESA, NOME_CORRENTISTA, AGENCIA, CTA_CORRENTE, "
                                           "SALDOINICIAL) VALUES (1, 'BANCO DA LOJA', '0001', '123', 500) RETURNING CODIGO"))
                    .toInt();
    }
    // An open title of 100.00 issued ten days ago; pessoa 0 leaves customer/supplier empty.
    int titulo(TLadoTitulo lado, const char* doc, int pessoa = 12, int vendedor = 3, int empresa = 1, const char* valor = "100")
    {
        // VALOR and VALOR_SALDO are bound to the same parameter, so the title starts wholly owed.
        // DATA lies ten days back, which is why the date tests use eleven days ago as the first
        // day before the document.
        if (lado == TLadoTitulo::Receber)
            return conn
                .scalar(
                    QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, CLIENTE, VENDEDOR, DOCUMENTO, NOTAFISCAL, DATA, "
                                   "VENCIMENTO, VALOR, VALOR_SALDO, QUITADO, ESPECIE, PLANO_CONTAS, FORMA_PAGTO) VALUES (:E, :P, "
                                   ":V, :D, '55', CURRENT_DATE - 10, CURRENT_DATE, :VALOR, :VALOR, 'NAO', 'CREDITOLOJA', "
                                   "'1.1', 2) RETURNING CODIGO"),
                    {{QStringLiteral("E"), empresa},
                     {QStringLiteral("P"), pessoa > 0 ? zorv::db::Value(pessoa) : zorv::db::Value()},
                     {QStringLiteral("V"), vendedor > 0 ? zorv::db::Value(vendedor) : zorv::db::Value()},
                     {QStringLiteral("D"), QString::fromUtf8(doc)},
                     {QStringLiteral("VALOR"), m(valor)}})
                .toInt();
        // Payables have no seller column, so vendedor is ignored on this side. pessoa is bound as
        // it comes: the change of 0 into NULL happens for receivables alone.
        return conn
            .scalar(
                QStringLiteral("INSERT INTO FIN_CTAPAGAR (EMPRESA, FORNECEDOR, DOCUMENTO, NOTAFISCAL, DATA, VENCIMENTO, VALOR, "
                               "VALOR_SALDO, QUITADO, PLANO_CONTAS, FORMA_PAGTO) VALUES (:E, :P, :D, '55', CURRENT_DATE - 10, "
                               "CURRENT_DATE, :VALOR, :VALOR, 'NAO', '2.1', 2) RETURNING CODIGO"),
                {{QStringLiteral("E"), empresa},
                 {QStringLiteral("P"), pessoa},
                 {QStringLiteral("D"), QString::fromUtf8(doc)},
                 {QStringLiteral("VALOR"), m(valor)}})
            .toInt();
    }
    // descontoPct and jurosPct are rates in percent, while multa and pago are amounts.
    // GerarParcela, AceitarValorZero and the other charges keep their defaults, and a test that
    // needs them sets them on the returned object.
    TDadosBaixa baixa(TLadoTitulo lado, int codigo, const char* descontoPct, const char* jurosPct, const char* multa,
                      const char* pago, TDestinoBaixa destino)
    {
        TDadosBaixa d;
        d.Lado = lado;
        d.Codigo = codigo;
        d.DataPagamento = QDate::currentDate();
        d.Valores.Desconto = m(descontoPct);
        d.Valores.Juros = m(jurosPct);
        d.Valores.Multa = m(multa);
        d.Valores.ValorPago = m(pago);
        d.Destino = destino;
        // The account is filled in for a bank settlement alone. The case of a bank settlement
        // without an account has to clear it by hand afterwards.
        d.ContaCredito = destino == TDestinoBaixa::Banco ? conta : 0;
        // Set whatever the destination is, so bank settlements carry an open register too.
        d.Caixa = caixa;
        d.NomePessoa = QStringLiteral("JOSE | 123");
        return d;
    }
    // The name is spliced into the SQL with arg(), because a table name cannot be a bound
    // parameter.
    QString tab(TLadoTitulo l) const { return l == TLadoTitulo::Receber ? "FIN_CTARECEBER" : "FIN_CTAPAGAR"; }
    QString texto(const QString& sql, const zorv::db::Params& p = {}) { return conn.scalar(sql, p).toString(); }
    QString estado(TLadoTitulo l, int codigo)
    {
        // Gives "QUITADO VALOR_SALDO VALOR_PAGO", so an untouched title of 100 reads "NAO 100.00
        // 0.00". COALESCE is needed because one NULL operand would turn the whole concatenation
        // into NULL. The casts fix two decimals, with a point rather than the comma that
        // Money::format writes.
        return texto(QStringLiteral("SELECT TRIM(QUITADO) || ' ' || CAST(VALOR_SALDO AS NUMERIC(18,2)) || ' ' || "
                                    "COALESCE(CAST(VALOR_PAGO AS NUMERIC(18,2)), 0) FROM %1 WHERE CODIGO = :C")
                         .arg(tab(l)),
                     {{QStringLiteral("C"), codigo}});
    }
    // The register's rows as "DC TIPO value" in order.
    QString caixaLinhas()
    {
        // LIST has no ordering of its own here; the order comes from the sorted derived table.
        // Credit and debit are added because a row carries its amount in one of them. With no rows
        // LIST yields NULL, which the cases expecting "" rely on reading back as an empty text.
        return texto(
            QStringLiteral("SELECT LIST(DC || ' ' || TIPO_MOVIMENTO || ' ' || CAST(VLR_CREDITO + VLR_DEBITO AS NUMERIC(18,2)), "
                           "'; ') FROM (SELECT * FROM CAIXA_MOVIMENTO ORDER BY CODIGO)"));
    }
    Money saldoConta()
    {
        return conn.scalar(QStringLiteral("SELECT SALDO FROM CONTA_CORRENTE WHERE CODIGO = :C"), {{QStringLiteral("C"), conta}})
            .toMoney();
    }
    int linhas(const char* sql) { return contar(QString::fromUtf8(sql)); }
    // Every balance equals its rows, and the holders moved for each title what it says was paid.
    void semDesvio()
    {
        // The three checks get the connection and no title, so they cover whatever rows the
        // database holds at that moment, including those left by earlier cases of the same test.
        // EXPECT is used rather than ASSERT so that one failing check does not hide the reports of
        // the others.
        const TVerificacaoSaldos v = TSaldosFinanceiros::Verificar(conn);
        EXPECT_TRUE(v.Conferem()) << v.Relatorio().toStdString();
        const TConservacao c = TConservacaoDinheiro::Verificar(conn);
        EXPECT_TRUE(c.Conserva()) << c.Relatorio().toStdString();
        const TInvariantes invariantes = TInvariantesFinanceiros::Verificar(conn);
        EXPECT_TRUE(invariantes.Valem()) << invariantes.Relatorio().toStdString();
    }
    // gtest builds a new fixture object for each test, so changes made to these three members do
    // not reach the next test.
    TContextoFinanceiro ctx;
    int caixa = 0;
    int conta = 0;
};

TEST(CalcularValorPagoTest, RatesOfTheValueChargesAndTheAmountToPay)
{
    // The first four columns go in, the last four are expected back, on a title of 100. First row:
    // discount 10% = 10, interest 2% = 2, charges 2 + 5 + 1.50 = 8.50, to pay 100 - 10 + 8.50 =
    // 98.50.
    struct Caso {
        const char* desconto;
        const char* juros;
        const char* multa;
        const char* outras;
        const char* descontoValor;
        const char* jurosValor;
        const char* total;
        const char* pago;
    } casos[] = {
        {"10", "2", "5", "1,50", "10", "2", "8,50", "98,50"},
        {"150", "0", "0", "0", "100", "0", "0", "0"},
        {"-5", "-1", "-3", "0", "0", "0", "0", "100"},
        {"33,33", "7", "0", "0", "33,33", "7", "7", "73,67"},
    };
    // The middle rows hold the limits. A discount of 150% is cut to the value itself, leaving 0 to
    // pay, and negative rates or fines count as zero, leaving 100. The last row keeps the
    // centavos: 100 - 33.33 + 7 = 73.67.
    for (const Caso& c : casos) {
        TValoresBaixa v;
        v.Valor = m("100");
        v.Desconto = m(c.desconto);
        v.Juros = m(c.juros);
        v.Multa = m(c.multa);
        // One of the separate charge fields stands in for the others; its amount has to turn up in
        // DespesasTotal.
        v.Boleto = m(c.outras);
        const TValoresBaixa r = TBaixaTitulos::CalcularValorPago(v);
        // The discount text differs in each row, so it is enough to tell which one failed.
        SCOPED_TRACE(c.desconto);
        EXPECT_EQ(r.DescontoValor, m(c.descontoValor));
        EXPECT_EQ(r.JurosValor, m(c.jurosValor));
        EXPECT_EQ(r.DespesasTotal, m(c.total));
        EXPECT_EQ(r.ValorPago, m(c.pago));
    }
}

// Each scenario settles, is checked, then reversed and checked again; the register nets to
// nothing, the account returns to its balance and every balance equals its rows. The amount
// covered is what was paid plus the discount on both sides: a discounted full payment leaves
// nothing owed (a payable's discount too: an instalment for it would have the shop owe the
// discount it was given), and charges are what the payment brings on top, never a debt.
TEST_F(BaixaTitulosTest, SettlementsAndTheirReversalsOnBothSides)
{
    // desconto and juros are percentages, multa and pago amounts. coberto and saldo are compared
    // with Money::format and so use a comma, while caixaDepois comes from an SQL cast and uses a
    // point. bancoDelta is signed: money paid out of the account is negative.
    struct Caso {
        const char* nome;
        TLadoTitulo lado;
        const char* desconto;
        const char* juros;
        const char* multa;
        const char* pago;
        TDestinoBaixa destino;
        bool parcela;
        const char* coberto;
        const char* saldo;
        const char* status; // STATUS_RECEBIMENTO (receivables)
        const char* caixaDepois;
        const char* bancoDelta;
    } casos[] = {
        {"integral com desconto", TLadoTitulo::Receber, "10", "0", "0", "90", TDestinoBaixa::Caixa, true, "100,00", "0,00",
         "RECEBIDO", "CREDITO RECEBIMENTO 90.00", "0"},
        {"parcial com parcela", TLadoTitulo::Receber, "10", "0", "0", "60", TDestinoBaixa::Caixa, true, "70,00", "30,00", "",
         "CREDITO RECEBIMENTO 60.00", "0"},
        {"juros e multa", TLadoTitulo::Receber, "0", "2", "5", "107", TDestinoBaixa::Banco, true, "107,00", "0,00", "RECEBIDO",
         "", "107"},
        {"encargos acima do valor", TLadoTitulo::Receber, "0", "0", "5", "110", TDestinoBaixa::Caixa, true, "110,00", "0,00",
         "RECEBIDO", "CREDITO RECEBIMENTO 110.00", "0"},
        // Paid at face value, the fine is forgiven: no instalment is left open for it.
        {"valor de face com multa", TLadoTitulo::Receber, "0", "0", "5", "100", TDestinoBaixa::Caixa, true, "100,00", "0,00",
         "RECEBIDO", "CREDITO RECEBIMENTO 100.00", "0"},
        {"parcial com juros", TLadoTitulo::Receber, "0", "2", "0", "50", TDestinoBaixa::Caixa, true, "50,00", "50,00", "",
         "CREDITO RECEBIMENTO 50.00", "0"},
        {"parcial sem parcela", TLadoTitulo::Receber, "0", "0", "0", "40", TDestinoBaixa::Nenhum, false, "40,00", "60,00", "", "",
         "0"},
        {"pagar com desconto", TLadoTitulo::Pagar, "10", "0", "0", "90", TDestinoBaixa::Banco, true, "100,00", "0,00", "", "",
         "-90"},
        {"pagar parcial", TLadoTitulo::Pagar, "0", "0", "0", "40", TDestinoBaixa::Caixa, true, "40,00", "60,00", "",
         "DEBITO PAGAMENTO 40.00", "0"},
        {"pagar valor de face com multa", TLadoTitulo::Pagar, "0", "0", "5", "100", TDestinoBaixa::Caixa, true, "100,00", "0,00",
         "", "DEBITO PAGAMENTO 100.00", "0"},
        {"pagar parcial com juros", TLadoTitulo::Pagar, "0", "2", "0", "50", TDestinoBaixa::Banco, true, "50,00", "50,00", "", "",
         "-50"},
    };
    // In "parcial com parcela" 60 paid plus 10% of 100 covers 70 and leaves 30. In "juros e multa"
    // 107 covers more than the 100 owed, and the balance stops at 0 instead of going to -7. In
    // "parcial com juros" 50 paid leaves 50, not 52: the interest is not added to what remains.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The previous case leaves its register rows behind, and caixaLinhas would list them along
        // with this case's row.
        conn.execute(QStringLiteral("DELETE FROM CAIXA_MOVIMENTO"));
        // Account movements are not cleared between cases, so the bank is checked as a difference
        // from this value.
        const Money saldoAntes = saldoConta();
        const int codigo = titulo(c.lado, "NF55/1");
        TDadosBaixa d = baixa(c.lado, codigo, c.desconto, c.juros, c.multa, c.pago, c.destino);
        d.GerarParcela = c.parcela;
        // The preview must give the same balance as the settlement and must not settle anything
        // itself: Baixar runs on the same title right after and would refuse one already settled.
        const TApuracaoBaixa previa = TBaixaTitulos::Conferir(conn, ctx, d);
        EXPECT_EQ(previa.Saldo.format(2), QString::fromUtf8(c.saldo));

        const TResultadoBaixa r = TBaixaTitulos::Baixar(conn, ctx, d);
        // True for partial payments too. The title is closed in any case, and what remains moves
        // to an instalment or, when GerarParcela is false, is merely reported in Apuracao.Saldo:
        // "parcial sem parcela" reports 60,00 while the title itself reads SIM 0.00.
        EXPECT_TRUE(r.Quitado);
        EXPECT_EQ(r.Apuracao.Coberto.format(2), QString::fromUtf8(c.coberto));
        EXPECT_EQ(r.Apuracao.Saldo.format(2), QString::fromUtf8(c.saldo));
        // Nine characters cover the flag and the balance with its blank. The amount paid that
        // follows differs from case to case and is left out.
        EXPECT_EQ(estado(c.lado, codigo).left(9), QStringLiteral("SIM 0.00 "));
        // This status column is read for receivables alone. It is RECEBIDO when nothing is left
        // owing and empty after a partial payment; COALESCE makes NULL and an empty text count as
        // the same.
        if (c.lado == TLadoTitulo::Receber) {
            EXPECT_EQ(texto(QStringLiteral("SELECT COALESCE(STATUS_RECEBIMENTO, '') FROM FIN_CTARECEBER WHERE CODIGO = :C"),
                            {{QStringLiteral("C"), codigo}}),
                      QString::fromUtf8(c.status));
        }
        EXPECT_EQ(caixaLinhas(), QString::fromUtf8(c.caixaDepois));
        EXPECT_EQ(saldoConta(), saldoAntes + m(c.bancoDelta));
        // An instalment needs both the request for it and a balance above zero, so a fully covered
        // title gets none even with GerarParcela set.
        const bool comParcela = c.parcela && r.Apuracao.Saldo > Money();
        EXPECT_EQ(r.Parcela > 0, comParcela);
        if (comParcela) {
            const QString sufixo = c.lado == TLadoTitulo::Receber ? "-(P)" : "-[P]";
            // For 30 left over on title 7 the text is "NF55/1-(P) 30.00 30.00 NAO SIM 30 7": an
            // open complementary title whose value and balance are the remainder, due 30 days from
            // today and pointing back at its origin. toPlainString is used because it has to match
            // the point written by the SQL cast.
            EXPECT_EQ(
                texto(QStringLiteral("SELECT TRIM(DOCUMENTO) || ' ' || CAST(VALOR AS NUMERIC(18,2)) || ' ' || "
                                     "CAST(VALOR_SALDO AS NUMERIC(18,2)) || ' ' || QUITADO || ' ' || COMPLEMENTAR || ' ' || "
                                     "(VENCIMENTO - CURRENT_DATE) || ' ' || ID_TITULO_ORIGEM FROM %1 WHERE CODIGO = :C")
                          .arg(tab(c.lado)),
                      {{QStringLiteral("C"), r.Parcela}}),
                QStringLiteral("NF55/1%1 %2 %2 NAO SIM 30 %3").arg(sufixo, r.Apuracao.Saldo.toPlainString(2)).arg(codigo));
        }
        // Checked here as well as after the reversal, since a wrong settlement undone by an
        // equally wrong reversal would look correct at the end.
        semDesvio();

        TDadosEstorno e;
        e.Lado = c.lado;
        e.Codigo = codigo;
        // The register is passed for bank settlements too; the account's balance below shows that
        // the money still goes back to where it came from.
        e.Caixa = caixa;
        const TResultadoEstorno er = TBaixaTitulos::Estornar(conn, ctx, e);
        EXPECT_TRUE(er.Aberto);
        // Holds without an instalment as well: the two results then have to agree that there was
        // none.
        EXPECT_EQ(er.ParcelaExcluida, r.Parcela);
        // Compared in full this time, because the amount paid has to return to zero along with the
        // flag and the balance.
        EXPECT_EQ(estado(c.lado, codigo), QStringLiteral("NAO 100.00 0.00"));
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID_TITULO_ORIGEM IS NOT NULL").arg(tab(c.lado))), 0);
        EXPECT_EQ(saldoConta(), saldoAntes);
        // The net is checked rather than the number of rows. COALESCE covers the cases that went
        // to the bank or nowhere, where the register has no rows and SUM is NULL.
        EXPECT_EQ(texto(QStringLiteral(
                      "SELECT CAST(COALESCE(SUM(VLR_CREDITO - VLR_DEBITO), 0) AS NUMERIC(18,2)) FROM CAIXA_MOVIMENTO")),
                  QStringLiteral("0.00"));
        semDesvio();
        // Each case reuses the document "NF55/1" and counts instalments over the whole table, so
        // its titles must not stay for the next one.
        conn.execute(QStringLiteral("DELETE FROM %1").arg(tab(c.lado)));
    }
}

// Cash leaves a register only as far as its drawer holds it: a payable paid in cash, or a
// receipt in cash given back, above the drawer's cash is refused with nothing written; up to it,
// it goes, and cash coming back in (a payment reversed) makes room again.
TEST_F(BaixaTitulosTest, CashLeavesARegisterOnlyAsFarAsItsDrawerHoldsIt)
{
    // Lowers the opening 1000 to 30 so that both refusals can happen. The drawer then goes 30, +
    // 50 received = 80, - 40 paid = 40, + 40 from the reversed payment = 80, - 50 given back = 30.
    conn.execute(QStringLiteral("UPDATE CAIXA SET VLR_ABRE_CAIXA = 30 WHERE ID = :C"), {{QStringLiteral("C"), caixa}});
    const int pagar = titulo(TLadoTitulo::Pagar, "P1", 12, 3, 1, "40");
    const int receber = titulo(TLadoTitulo::Receber, "R1", 12, 3, 1, "50");
    // Runs a step that must throw TErroValorInvalido, compares the number of register rows and
    // both titles before and after it, and returns the message for the caller to check. Another
    // exception type escapes and fails the test; with no exception the text stays empty, so the
    // caller's comparison fails as well.
    const auto recusa = [&](const std::function<void()>& f) {
        const int linhasAntes = contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO"));
        const QString antes = estado(TLadoTitulo::Pagar, pagar) + estado(TLadoTitulo::Receber, receber);
        QString texto;
        try {
            f();
            ADD_FAILURE() << "cash left a drawer that did not hold it";
        } catch (const TErroValorInvalido& e) {
            texto = e.message();
        }
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO")), linhasAntes);
        EXPECT_EQ(estado(TLadoTitulo::Pagar, pagar) + estado(TLadoTitulo::Receber, receber), antes);
        return texto;
    };
    // Both refusals end with this same hint, including its line break of \r\n.
    const QString dica = QStringLiteral(".\r\nFaça um suprimento no caixa e tente novamente.");
    EXPECT_EQ(recusa([&] {
                  TBaixaTitulos::Baixar(conn, ctx, baixa(TLadoTitulo::Pagar, pagar, "0", "0", "0", "40", TDestinoBaixa::Caixa));
              }),
              QStringLiteral("O caixa %1 tem R$ 30,00 em dinheiro: não pode pagar R$ 40,00").arg(caixa) + dica);
    // From the bank it goes; so does the payment in cash once the receipt brought the cash in.
    TBaixaTitulos::Baixar(conn, ctx, baixa(TLadoTitulo::Receber, receber, "0", "0", "0", "50", TDestinoBaixa::Caixa));
    // The same request that was refused above, now accepted because the drawer holds 80.
    TBaixaTitulos::Baixar(conn, ctx, baixa(TLadoTitulo::Pagar, pagar, "0", "0", "0", "40", TDestinoBaixa::Caixa));
    EXPECT_EQ(TSaldosFinanceiros::DinheiroCaixa(conn, caixa).format(2), QStringLiteral("40,00"));
    TDadosEstorno e;
    e.Lado = TLadoTitulo::Receber;
    e.Codigo = receber;
    e.Caixa = caixa;
    EXPECT_EQ(recusa([&] { TBaixaTitulos::Estornar(conn, ctx, e); }),
              QStringLiteral("O caixa %1 tem R$ 40,00 em dinheiro: não pode devolver R$ 50,00 ao cliente").arg(caixa) + dica);
    // The copy keeps the register; just the side and the key change.
    TDadosEstorno ep = e;
    ep.Lado = TLadoTitulo::Pagar;
    ep.Codigo = pagar;
    // The order matters: this puts 40 back, and without it the drawer's 40 could not return the
    // customer's 50.
    TBaixaTitulos::Estornar(conn, ctx, ep);
    EXPECT_TRUE(TBaixaTitulos::Estornar(conn, ctx, e).Aberto);
    EXPECT_EQ(TSaldosFinanceiros::DinheiroCaixa(conn, caixa).format(2), QStringLiteral("30,00"));
    semDesvio();
}

// The reversal finds its instalment by key also without customer or seller, in its company
// only, and refuses while that instalment is settled; reversing the instalment first lets it.
TEST_F(BaixaTitulosTest, ReversalRemovesExactlyItsOwnInstalmentAndRefusesWhenItWasSettled)
{
    // The zeros store customer and seller as NULL. A search comparing those columns with "=" would
    // not find the instalment, since NULL equals nothing in SQL.
    const int semPessoa = titulo(TLadoTitulo::Receber, "777", 0, 0);
    // A decoy: another company's title with the very document text and amount that the instalment
    // of 777 is about to get. The reversal must leave it alone.
    const int outraEmpresa = titulo(TLadoTitulo::Receber, "777-(P)", 0, 0, 2, "30");
    // titulo does not fill COMPLEMENTAR, so the decoy is marked here to look like a real
    // instalment.
    conn.execute(QStringLiteral("UPDATE FIN_CTARECEBER SET COMPLEMENTAR = 'SIM' WHERE CODIGO = :C"),
                 {{QStringLiteral("C"), outraEmpresa}});
    TDadosBaixa d = baixa(TLadoTitulo::Receber, semPessoa, "0", "0", "0", "70", TDestinoBaixa::Caixa);
    d.GerarParcela = true;
    const TResultadoBaixa r = TBaixaTitulos::Baixar(conn, ctx, d);
    // An ASSERT, because the rest of the test uses this key and would mean nothing without an
    // instalment.
    ASSERT_GT(r.Parcela, 0);

    // The instalment settled in full: the title cannot be reopened.
    TBaixaTitulos::Baixar(conn, ctx, baixa(TLadoTitulo::Receber, r.Parcela, "0", "0", "0", "30", TDestinoBaixa::Caixa));
    TDadosEstorno e;
    // Lado is not assigned here, so the reversal runs with its default side; the expected message
    // about document 777 holds for the receivable.
    e.Codigo = semPessoa;
    e.Caixa = caixa;
    try {
        TBaixaTitulos::Estornar(conn, ctx, e);
        ADD_FAILURE() << "reversed with a settled instalment";
    } catch (const TErroValorInvalido& erro) {
        EXPECT_EQ(erro.message(), QStringLiteral("A parcela complementar 777-(P) deste documento já foi baixada: estorne-a antes "
                                                 "de reabrir o documento 777."));
    }
    // The refused reversal changed nothing: still closed, with the 70.00 that was paid.
    EXPECT_EQ(estado(TLadoTitulo::Receber, semPessoa), QStringLiteral("SIM 0.00 70.00"));

    // Undone in the opposite order of the settlements: the instalment is reopened first, and then
    // reversing the title may delete it.
    TDadosEstorno ep = e;
    ep.Codigo = r.Parcela;
    TBaixaTitulos::Estornar(conn, ctx, ep);
    EXPECT_EQ(TBaixaTitulos::Estornar(conn, ctx, e).ParcelaExcluida, r.Parcela);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE CODIGO = :C"), {{QStringLiteral("C"), r.Parcela}}),
              0);
    EXPECT_EQ(
        contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE CODIGO = :C"), {{QStringLiteral("C"), outraEmpresa}}),
        1);
    // 70 and 30 came in and both went back. There is no COALESCE here, so the register rows have
    // to be still there: a SUM over no rows would be NULL and not "0.00".
    EXPECT_EQ(texto(QStringLiteral("SELECT CAST(SUM(VLR_CREDITO - VLR_DEBITO) AS NUMERIC(18,2)) FROM CAIXA_MOVIMENTO")),
              QStringLiteral("0.00"));
}

// Amounts typed with fractions of a centavo are stored in centavos: the charges, the amount
// paid and the money row. A second settlement row forged for the same title is caught by the
// money check.
TEST_F(BaixaTitulosTest, FractionsOfACentavoAreRoundedAndADoubleSettlementIsCaught)
{
    const int codigo = titulo(TLadoTitulo::Receber, "F1");
    // Interest is 0.333% of 100 = 0.333, stored as 0.33. The fine 1,005 lies exactly halfway and
    // becomes 1.00, the payment 101,3349 becomes 101.33, and the registry charge 0,0151 below
    // becomes 0.02. The total adds the rounded parts: 1.00 + 0.02 + 0.33 = 1.35.
    TDadosBaixa d = baixa(TLadoTitulo::Receber, codigo, "0", "0,333", "1,005", "101,3349", TDestinoBaixa::Caixa);
    d.Valores.Cartorio = m("0,0151");
    const TResultadoBaixa r = TBaixaTitulos::Baixar(conn, ctx, d);
    EXPECT_TRUE(r.Quitado);
    // Read without casts on purpose: the columns show four decimals, so a fraction that slipped
    // through would be visible, where a cast to two decimals would hide it.
    EXPECT_EQ(texto(QStringLiteral("SELECT VALOR_PAGO || ' ' || DESPESAS_MULTA || ' ' || DESPESAS_CARTORIO || ' ' || "
                                   "DESPESAS_JUROSVALOR || ' ' || DESPESAS_TOTAL FROM FIN_CTARECEBER WHERE CODIGO = :C"),
                    {{QStringLiteral("C"), codigo}}),
              QStringLiteral("101.3300 1.0000 0.0200 0.3300 1.3500"));
    EXPECT_EQ(caixaLinhas(), QStringLiteral("CREDITO RECEBIMENTO 101.33"));
    semDesvio();

    // The register holds one row at this point, so copying the table onto itself doubles it.
    // ORIGEM and ID_ORIGEM are copied too, which makes both rows claim the same title.
    conn.execute(
        QStringLiteral("INSERT INTO CAIXA_MOVIMENTO (ID_CAIXA, EMPRESA, DATA, TIPO_MOVIMENTO, DC, VLR_CREDITO, "
                       "VLR_DEBITO, ESPECIE, EFETIVADO, ORIGEM, ID_ORIGEM) SELECT ID_CAIXA, EMPRESA, DATA, TIPO_MOVIMENTO, "
                       "DC, VLR_CREDITO, VLR_DEBITO, ESPECIE, EFETIVADO, ORIGEM, ID_ORIGEM FROM CAIXA_MOVIMENTO"));
    // The balance check still passes, because it compares balances with rows and the extra row is
    // consistent with itself. The duplicate shows just when rows are compared with the title: 2 x
    // 101.33 = 202.66 against 101.33.
    EXPECT_TRUE(TSaldosFinanceiros::Verificar(conn).Conferem());
    const TConservacao c = TConservacaoDinheiro::Verificar(conn);
    EXPECT_TRUE(c.Relatorio().contains(
        QStringLiteral("título a receber %1: o caixa e o banco movimentaram 202,66, o título diz 101,33").arg(codigo)))
        << c.Relatorio().toStdString();
}

// The refused requests share the titles R1 and P1, and their state is checked once after the loop,
// so a write by one of the cases shows up there.
TEST_F(BaixaTitulosTest, RefusalsLeaveTheTitleAsItWas)
{
    const int r = titulo(TLadoTitulo::Receber, "R1");
    const int p = titulo(TLadoTitulo::Pagar, "P1");
    const int cancelado = titulo(TLadoTitulo::Receber, "R2");
    // The refusal for R2 depends on this stored text, so its spelling has to be kept as it is.
    conn.execute(QStringLiteral("UPDATE FIN_CTARECEBER SET QUITADO = 'CENCELADO' WHERE CODIGO = :C"),
                 {{QStringLiteral("C"), cancelado}});
    struct Caso {
        const char* nome;
        TDadosBaixa dados;
        const char* mensagem;
        TCampoBaixa campo = TCampoBaixa::Nenhum; // the dialog's field the refusal points at
    };
    // The requests start out acceptable and are spoiled in one respect each, so the message can be
    // traced to a single cause. Here the payment falls one day before the document's date.
    TDadosBaixa antes = baixa(TLadoTitulo::Receber, r, "0", "0", "0", "100", TDestinoBaixa::Caixa);
    antes.DataPagamento = QDate::currentDate().addDays(-11);
    TDadosBaixa zero = baixa(TLadoTitulo::Receber, r, "0", "0", "0", "0", TDestinoBaixa::Caixa);
    TDadosBaixa zeroPagar = baixa(TLadoTitulo::Pagar, p, "0", "0", "0", "0", TDestinoBaixa::Caixa);
    TDadosBaixa semConta = baixa(TLadoTitulo::Receber, r, "0", "0", "0", "100", TDestinoBaixa::Banco);
    semConta.ContaCredito = 0;
    TDadosBaixa semContaPagar = baixa(TLadoTitulo::Pagar, p, "0", "0", "0", "100", TDestinoBaixa::Banco);
    semContaPagar.ContaCredito = 0;
    TDadosBaixa semCaixa = baixa(TLadoTitulo::Receber, r, "0", "0", "0", "100", TDestinoBaixa::Caixa);
    semCaixa.Caixa = 0;
    // The title exists but belongs to company 2, while ctx works in company 1; it is answered as
    // if no document had been located.
    TDadosBaixa outra =
        baixa(TLadoTitulo::Receber, titulo(TLadoTitulo::Receber, "R3", 12, 3, 2), "0", "0", "0", "100", TDestinoBaixa::Caixa);
    // The texts are compared letter for letter, including the different wording for a missing
    // account on each side. The last three cases leave campo at Nenhum because their refusal
    // points at no field.
    const Caso casos[] = {
        {"data antes do documento", antes, "Data de pagamento não pode ser menor que a data do documento",
         TCampoBaixa::DataPagamento},
        {"valor zero", zero, "Informe o valor pago", TCampoBaixa::ValorPago},
        {"pagar zero sem confirmar", zeroPagar, "Informe o valor pago", TCampoBaixa::ValorPago},
        {"banco sem conta", semConta, "Informe um conta BANCO", TCampoBaixa::ContaCredito},
        {"pagar banco sem conta", semContaPagar, "Selecione um conta BANCo", TCampoBaixa::ContaCredito},
        {"sem caixa aberto", semCaixa, "Usuário não esta com caixa aberto"},
        {"cancelado", baixa(TLadoTitulo::Receber, cancelado, "0", "0", "0", "100", TDestinoBaixa::Caixa),
         "Documento R2 foi cancelado com a sua venda e não pode ser baixado."},
        {"de outra empresa", outra, "Primeiro você deve localize um documento"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        try {
            TBaixaTitulos::Baixar(conn, ctx, c.dados);
            ADD_FAILURE() << "settled";
        } catch (const TErroDominio& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.mensagem));
            // The catch takes the base class, so both kinds of refusal arrive here. The cast gives
            // nullptr for an error that carries no field, which then counts as Nenhum.
            const auto* campo = dynamic_cast<const TErroCampoBaixa*>(&e);
            EXPECT_EQ(campo ? campo->Campo() : TCampoBaixa::Nenhum, c.campo);
        }
    }
    EXPECT_EQ(estado(TLadoTitulo::Receber, r), QStringLiteral("NAO 100.00 0.00"));
    EXPECT_EQ(estado(TLadoTitulo::Pagar, p), QStringLiteral("NAO 100.00 0.00"));
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM CAIXA_MOVIMENTO"), 0);

    // A payable settled with nothing paid once the user said yes: no money moves.
    zeroPagar.AceitarValorZero = true;
    // With nothing paid the whole 100 remains as the balance. casos holds copies, so changing the
    // request here does not touch the cases above.
    zeroPagar.GerarParcela = true;
    const TResultadoBaixa z = TBaixaTitulos::Baixar(conn, ctx, zeroPagar);
    EXPECT_TRUE(z.Quitado);
    EXPECT_EQ(z.Apuracao.Saldo, m("100"));
    // The destination is still the register, but an amount of zero writes no row there.
    EXPECT_EQ(z.MovimentoCaixa, 0);
    // Settling it again is refused.
    try {
        // The request is the one just accepted, confirmation of zero included, so the refusal can
        // come from nothing but the state of the title.
        TBaixaTitulos::Baixar(conn, ctx, zeroPagar);
        ADD_FAILURE() << "settled twice";
    } catch (const TErroValorInvalido& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Documento já foi baixado"));
    }
}

// Dates out of their usual order. A title typed in today may be overdue already, on both
// sides. A payable may be paid before its document's date (paid in advance, or typed in after
// the payment); a receivable is not received before it was issued.
TEST_F(BaixaTitulosTest, DatesOutOfTheirUsualOrder)
{
    const QDate hoje = QDate::currentDate();
    for (TLadoTitulo lado : {TLadoTitulo::Receber, TLadoTitulo::Pagar}) {
        SCOPED_TRACE(tab(lado).toStdString());
        TTituloDigitado t = TTitulosFinanceiros::Novo(lado, 12);
        t.Documento = QStringLiteral("ATRASADO");
        t.Valor = m("80");
        t.Vencimento = hoje.addDays(-40);
        QString mensagem;
        EXPECT_EQ(TTitulosFinanceiros::Conferir(t, &mensagem), TCampoTitulo::Nenhum) << mensagem.toStdString();
        // Gravar returns the new key, which Carregar uses to read the title back from the
        // database, so the dates checked are the stored ones.
        const TTitulo gravado = TTitulosFinanceiros::Carregar(conn, lado, 1, TTitulosFinanceiros::Gravar(conn, 1, t));
        EXPECT_EQ(gravado.Data, hoje);
        EXPECT_EQ(gravado.Vencimento, hoje.addDays(-40));
        // An overdue date is accepted but a missing one is not; a default QDate is null.
        t.Vencimento = QDate();
        EXPECT_EQ(TTitulosFinanceiros::Conferir(t, &mensagem), TCampoTitulo::Vencimento);
        EXPECT_EQ(mensagem, QStringLiteral("Informe a data de vencimento."));
    }

    // Issued ten days ago, paid eleven days ago.
    struct Caso {
        TLadoTitulo lado;
        const char* recusa; // nullptr: settled
    } casos[] = {
        {TLadoTitulo::Receber, "Data de pagamento não pode ser menor que a data do documento"},
        {TLadoTitulo::Pagar, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(tab(c.lado).toStdString());
        const int codigo = titulo(c.lado, "ADIANTADO");
        TDadosBaixa d = baixa(c.lado, codigo, "0", "0", "0", "100", TDestinoBaixa::Caixa);
        // One day before the title's DATA, which titulo sets ten days back.
        d.DataPagamento = hoje.addDays(-11);
        if (c.recusa) {
            try {
                TBaixaTitulos::Baixar(conn, ctx, d);
                ADD_FAILURE() << "settled";
            } catch (const TErroCampoBaixa& e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(c.recusa));
                EXPECT_EQ(e.Campo(), TCampoBaixa::DataPagamento);
            }
            EXPECT_EQ(estado(c.lado, codigo), QStringLiteral("NAO 100.00 0.00"));
            continue;
        }
        const TResultadoBaixa r = TBaixaTitulos::Baixar(conn, ctx, d);
        EXPECT_TRUE(r.Quitado);
        EXPECT_GT(r.MovimentoCaixa, 0);
        // The difference of -1 day shows that the payment date is stored as given, and not moved
        // up to the document's date or to today.
        EXPECT_EQ(texto(QStringLiteral("SELECT TRIM(QUITADO) || ' ' || CAST(VALOR_PAGO AS NUMERIC(18,2)) || ' ' || "
                                       "(DATA_PAGTO - DATA) FROM %1 WHERE CODIGO = :C")
                            .arg(tab(c.lado)),
                        {{QStringLiteral("C"), codigo}}),
                  QStringLiteral("SIM 100.00 -1"));
    }
    semDesvio();
}

// A receivable of a counter sale still open (store credit or a cheque the payment window wrote,
// the sale not concluded) is not received: the counter may still take the payment back (F11,
// clearing the payments, discarding the sale), which before left the money received with no
// title and let the customer owe it again. It is received once the sale is concluded; an
// NF-e's instalment is received while its note waits, as before.
TEST_F(BaixaTitulosTest, ATitleOfAnOpenCounterSaleIsReceivedOnlyOnceTheSaleIsConcluded)
{
    // The sale's type and status decide together: ABERTO blocks an NFCE, a PDV receipt and a sale
    // without type, but not an NFE.
    struct Caso {
        const char* nome;
        const char* tipoNF; // nullptr: none
        const char* status;
        bool recebe;
    } casos[] = {
        {"NFC-e aberta", "NFCE", "ABERTO", false},
        {"recibo do PDV aberto", "PDV", "ABERTO", false},
        {"venda sem tipo aberta", nullptr, "ABERTO", false},
        {"NFC-e transmitida", "NFCE", "TRANSMITIDO", true},
        {"NFC-e em contingência", "NFCE", "CONTIGENCIA", true},
        {"recibo faturado", "PDV", "FATURADO", true},
        {"NF-e aberta", "NFE", "ABERTO", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const int venda =
            conn.scalar(QStringLiteral("INSERT INTO VENDAS (EMPRESA, NOME_TERMINAL, ID_USUARIO, STATUS, EMISSAO, TIPO_NF) "
                                       "VALUES (1, 'CAIXA01', 1, :S, CURRENT_DATE - 10, :T) RETURNING CODIGO"),
                        {{QStringLiteral("S"), QString::fromUtf8(c.status)},
                         {QStringLiteral("T"), c.tipoNF ? zorv::db::Value(QString::fromUtf8(c.tipoNF)) : zorv::db::Value()}})
                .toInt();
        const QString documento = QStringLiteral("%1/001").arg(venda);
        // The temporary byte array lives until the end of this statement, which is long enough
        // because titulo copies the text into a QString.
        const int codigo = titulo(TLadoTitulo::Receber, documento.toUtf8().constData());
        // This link is what ties the title to its sale; titulo leaves it empty.
        conn.execute(QStringLiteral("UPDATE FIN_CTARECEBER SET IDVENDA = :V WHERE CODIGO = :C"),
                     {{QStringLiteral("V"), venda}, {QStringLiteral("C"), codigo}});
        const TDadosBaixa d = baixa(TLadoTitulo::Receber, codigo, "0", "0", "0", "100", TDestinoBaixa::Caixa);
        // Rows from earlier cases stay in the register, so the check is on the growth from this
        // count.
        const int linhasCaixa = linhas("SELECT COUNT(*) FROM CAIXA_MOVIMENTO");
        if (c.recebe) {
            EXPECT_TRUE(TBaixaTitulos::Baixar(conn, ctx, d).Quitado);
            EXPECT_EQ(linhas("SELECT COUNT(*) FROM CAIXA_MOVIMENTO"), linhasCaixa + 1);
            continue;
        }
        const QString recusa = QStringLiteral("O documento %1 é de uma venda ainda em aberto no PDV (venda %2): ele só pode ser "
                                              "recebido depois de concluída a venda.")
                                   .arg(documento)
                                   .arg(venda);
        // Both entry points must refuse with the same text: the preview, so the user learns of it
        // early, and the settlement itself, which can be called without a preview.
        const std::pair<const char*, std::function<void()>> passos[] = {
            {"Conferir", [&] { TBaixaTitulos::Conferir(conn, ctx, d); }},
            {"Baixar", [&] { TBaixaTitulos::Baixar(conn, ctx, d); }},
        };
        for (const auto& [nome, passo] : passos) {
            try {
                passo();
                ADD_FAILURE() << nome << ": the title of an open sale was taken";
            } catch (const TErroValorInvalido& e) {
                EXPECT_EQ(e.message(), recusa) << nome;
            }
        }
        EXPECT_EQ(estado(TLadoTitulo::Receber, codigo), QStringLiteral("NAO 100.00 0.00"));
        EXPECT_EQ(linhas("SELECT COUNT(*) FROM CAIXA_MOVIMENTO"), linhasCaixa);
        // Concluded, the same title is received.
        conn.execute(QStringLiteral("UPDATE VENDAS SET STATUS = 'TRANSMITIDO' WHERE CODIGO = :V"),
                     {{QStringLiteral("V"), venda}});
        // The request is the same object that was refused; the sale's status is all that changed,
        // so it is read at each call and not remembered.
        EXPECT_TRUE(TBaixaTitulos::Baixar(conn, ctx, d).Quitado);
    }
    semDesvio();
}

// Two terminals settle the same title at once: the second waits for the first's lock, then
// reads the title settled and is refused; one money row.
TEST_F(BaixaTitulosTest, TwoTerminalsSettleOnce)
{
    const int codigo = titulo(TLadoTitulo::Receber, "DUPLA");
    const TDadosBaixa d = baixa(TLadoTitulo::Receber, codigo, "0", "0", "0", "100", TDestinoBaixa::Banco);
    // conn holds the lock, c2 waits for it, and monitor watches the wait from outside, since c2 is
    // busy in its own thread by then.
    zorv::db::Connection c2, monitor;
    c2.open(params);
    monitor.open(params);
    // Taken before the thread starts, because from then on c2 is in use there.
    const qint64 id2 = zorv::test::anexoDe(c2);
    // With a transaction already open, the settlement and its lock last until the commit below,
    // which keeps the second terminal waiting.
    conn.startTransaction();
    TBaixaTitulos::Baixar(conn, ctx, d);
    // launch::async forces a real thread. A deferred call would not start before get(), and no
    // wait on the lock could be seen. The result is the refusal's text, or "baixou" if the title
    // was settled twice.
    auto outro = std::async(std::launch::async, [&] {
        try {
            TBaixaTitulos::Baixar(c2, ctx, d);
            return QStringLiteral("baixou");
        } catch (const TErroDominio& e) {
            return e.message();
        }
    });
    // The callback polls without blocking whether the second terminal has already finished, in
    // which case there is no lock wait left to look for.
    const bool esperou = zorv::test::esperarBloqueio(
        monitor, id2, [&] { return outro.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    // Must come before outro.get(): the second terminal cannot finish until this transaction ends,
    // and waiting for it first would hang the test.
    conn.commit();
    EXPECT_TRUE(esperou) << "the second terminal never waited on the first's lock";
    EXPECT_EQ(outro.get(), QStringLiteral("Documento já foi baixado"));
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM CONTA_CORRENTE_MOVIMENTO"), 1);
    EXPECT_EQ(saldoConta(), m("600"));
    semDesvio();
}

// A failure inside the procedure (its money row refused by the database) leaves the title
// open with none of the settlement's columns, no money row, the account's balance and no
// instalment.
TEST_F(BaixaTitulosTest, FailureInsideTheProcedureLeavesTheTitleOpenAndNoMoneyMoved)
{
    struct Caso {
        const char* tabela;
        TDestinoBaixa destino;
    } casos[] = {{"CAIXA_MOVIMENTO", TDestinoBaixa::Caixa}, {"CONTA_CORRENTE_MOVIMENTO", TDestinoBaixa::Banco}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tabela);
        // The division by zero makes the insert of the money row fail, so the error strikes in the
        // middle of the settlement, after the request has passed its checks.
        conn.execute(QStringLiteral("CREATE TRIGGER TRG_FALHA FOR %1 ACTIVE BEFORE INSERT POSITION 0 AS "
                                    "DECLARE VARIABLE X INTEGER; BEGIN X = 1 / 0; END")
                         .arg(QString::fromUtf8(c.tabela)));
        const int codigo = titulo(TLadoTitulo::Receber, "FALHA");
        // Chosen so that there is plenty to undo: a discount of 10, a payment of 50 and an
        // instalment for the remaining 100 - 60 = 40.
        TDadosBaixa d = baixa(TLadoTitulo::Receber, codigo, "10", "0", "0", "50", c.destino);
        d.GerarParcela = true;
        EXPECT_THROW(TBaixaTitulos::Baixar(conn, ctx, d), zorv::Exception);
        // A transaction left open would let the reads below see its own unfinished work instead of
        // what the database keeps.
        EXPECT_FALSE(conn.inTransaction());
        EXPECT_EQ(estado(TLadoTitulo::Receber, codigo), QStringLiteral("NAO 100.00 0.00"));
        // The discount has to read 0.00 although 10% was asked for, and the payment date must be
        // NULL, shown as "-".
        EXPECT_EQ(texto(QStringLiteral("SELECT COALESCE(CAST(DATA_PAGTO AS VARCHAR(10)), '-') || ' ' || "
                                       "CAST(DESCONTOVALOR AS NUMERIC(18,2)) FROM FIN_CTARECEBER WHERE CODIGO = :C"),
                        {{QStringLiteral("C"), codigo}}),
                  QStringLiteral("- 0.00"));
        EXPECT_EQ(linhas("SELECT COUNT(*) FROM CAIXA_MOVIMENTO"), 0);
        EXPECT_EQ(linhas("SELECT COUNT(*) FROM CONTA_CORRENTE_MOVIMENTO"), 0);
        EXPECT_EQ(linhas("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE COMPLEMENTAR = 'SIM'"), 0);
        EXPECT_EQ(saldoConta(), m("500"));
        // The next case creates a trigger of the same name on the other table, so this one has to
        // go first.
        conn.execute(QStringLiteral("DROP TRIGGER TRG_FALHA"));
        conn.execute(QStringLiteral("DELETE FROM FIN_CTARECEBER"));
    }
}

} // namespace
