// Money at rest on fresh databases: bank entries (effective and pending) and transfers, the safe's
// opening, conference, confirmation and closing, each posting with its balance moved in the same
// transaction, a failure of the balance's update leaving no row behind, and the check that
// recomputes every balance from its rows after each scenario.
#include "BancoDominio.h"
#include <gtest/gtest.h>

#include "domain/TBaixaTitulos.h"
#include "domain/TCofre.h"
#include "domain/TConservacaoDinheiro.h"
#include "domain/TControleCartao.h"
#include "domain/TErrosDominio.h"
#include "domain/TMovimentacaoBancaria.h"
#include "domain/TMovimentosFinanceiros.h"
#include "domain/TSaldosFinanceiros.h"
#include "domain/TTitulosFinanceiros.h"

#include <QRegularExpression>

#include <functional>
#include <future>

using zorv::Money;
using zorv::test::DominioTest;

namespace {

// Fixture for the balance tests. SetUp seeds two accounts of company 1, A at 500 and B at 100, and
// the arithmetic in the tests starts from those figures. Its readers query the stored columns
// directly, so an expectation compares what was persisted and not what a domain class reports. Its
// builders return requests that are valid as they stand, and a test then spoils the field it is
// about.
class SaldosTest : public DominioTest {
protected:
    void SetUp() override
    {
        // The base fixture has to run first, because conta() inserts through conn right after it.
        DominioTest::SetUp();
        contaA = conta("BANCO A", "500");
        contaB = conta("BANCO B", "100");
        // The texts of this context come back in stored rows: ADMINISTRADOR ends the history of a
        // conference line and CAIXA01 is the terminal of the safe's opening movement. Changing
        // them here breaks those expectations.
        ctx = {1, 1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("CAIXA01")};
    }
    // Inserts an account with its opening balance alone and returns the generated CODIGO. SALDO is
    // not set here, yet tests read it as equal to SALDOINICIAL straight afterwards, so they depend
    // on the database filling it at the insert. Passing 2 as empresa gives an account that company
    // 1 must not be able to use.
    int conta(const char* nome, const char* saldoInicial, int empresa = 1)
    {
        return conn
            .scalar(QStringLiteral("INSERT INTO CONTA_CORRENTE (EMPRESA, NOME_CORRENTISTA, AGENCIA, CTA_CORRENTE, "
                                   "SALDOINICIAL) VALUES (:E, :N, '0001', '123', :S) RETURNING CODIGO"),
                    {{QStringLiteral("E"), empresa},
                     {QStringLiteral("N"), QString::fromUtf8(nome)},
                     {QStringLiteral("S"), m(saldoInicial)}})
            .toInt();
    }
    // Reads the stored balance and does not sum the movements. A test that also wants the two
    // compared calls semDesvio() after it.
    Money saldo(int conta)
    {
        return conn.scalar(QStringLiteral("SELECT SALDO FROM CONTA_CORRENTE WHERE CODIGO = :C"), {{QStringLiteral("C"), conta}})
            .toMoney();
    }
    // Reads the safe's stored SALDO_FINAL, while TCofre::Valores().Saldo() gives the balance as
    // the domain class presents it. The safe tests check both, so a disagreement between the two
    // shows up.
    Money saldoCofre(int cofre)
    {
        return conn.scalar(QStringLiteral("SELECT SALDO_FINAL FROM COFRE WHERE CODIGO = :C"), {{QStringLiteral("C"), cofre}})
            .toMoney();
    }
    // Returns a single value as text. Some callers pass a query without a WHERE, which works
    // because their table holds one row at that point; adding a second register or movement before
    // such a call makes the result ambiguous.
    QString texto(const QString& sql, const zorv::db::Params& p = {}) { return conn.scalar(sql, p).toString(); }
    // Counts rows of the whole table, whatever the account or company, so a row posted to the
    // wrong account is noticed too. linhasCofre() does the same for the safe.
    int linhasBanco() { return contar(QStringLiteral("SELECT COUNT(*) FROM CONTA_CORRENTE_MOVIMENTO")); }
    int linhasCofre() { return contar(QStringLiteral("SELECT COUNT(*) FROM COFRE_MOVIMENTO")); }
    // Recomputes the balances from their rows and expects no difference. The report is printed on
    // failure because it names the table and column that disagree. Desvio adds the sizes of the
    // differences, so it must be zero as well.
    void semDesvio()
    {
        const TVerificacaoSaldos v = TSaldosFinanceiros::Verificar(conn);
        EXPECT_TRUE(v.Conferem()) << v.Relatorio().toStdString();
        EXPECT_EQ(v.Desvio, Money());
    }
    // Builds a valid entry dated today. Valor stays as typed text, since parsing it is part of
    // what Lancar is tested for; that is what lets a test pass "1,2,3" or blanks. With efetivar
    // false the entry is written as pending and moves no balance.
    TDadosLancamento lancamento(int conta, bool credito, const char* valor, bool efetivar = true)
    {
        TDadosLancamento d;
        d.Data = QDate::currentDate();
        d.Conta = conta;
        d.Credito = credito;
        d.Valor = QString::fromUtf8(valor);
        d.Documento = QStringLiteral("DOC1");
        d.Historico = QStringLiteral("TARIFA");
        d.Efetivar = efetivar;
        return d;
    }
    // Builds a transfer dated today, origin before destination. The two are plain ints, so
    // swapping them compiles and reverses the direction of the money. The amount is typed text, as
    // in lancamento().
    TDadosTransferencia transferencia(int origem, int destino, const char* valor)
    {
        TDadosTransferencia d;
        d.Data = QDate::currentDate();
        d.Origem = origem;
        d.Destino = destino;
        d.Valor = QString::fromUtf8(valor);
        d.Historico = QStringLiteral("Transferência entre contas");
        return d;
    }
    // A closed register of company 1 with its closing totals.
    int caixaFechado(const char* dinheiro, const char* debito = "0", const char* cheque = "0", const char* pix = "0")
    {
        // Writes the register already closed, with no movement behind its totals, because a
        // conference starts from these closing totals. The date is fixed since the conference
        // history prints it as 02/03/2026. A total left at "0" produces no conference line, so the
        // arguments also decide how many lines Conferir stages. CONFERIDO_COFRE is left to the
        // table and reads NAO until a confirmation.
        return conn
            .scalar(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA, "
                                   "VLR_CAIXA_DINHEIRO, VLR_CAIXA_DEBITO, VLR_CAIXA_CHEQUE, VLR_CAIXA_PIX) VALUES (1, 1, "
                                   "'CAIXA01', 'FECHADO', '2026-03-02', :D, :CD, :CH, :P) RETURNING ID"),
                    {{QStringLiteral("D"), m(dinheiro)},
                     {QStringLiteral("CD"), m(debito)},
                     {QStringLiteral("CH"), m(cheque)},
                     {QStringLiteral("P"), m(pix)}})
            .toInt();
    }
    // A trigger that fails every update of the table: the balance's move after the row.
    void falharAtualizacao(const char* tabela)
    {
        // CREATE OR ALTER lets the helper run twice in one test, as the exception is already there
        // the second time.
        conn.execute(QStringLiteral("CREATE OR ALTER EXCEPTION E_FALHA_TESTE 'falha injetada'"));
        // The trigger fires on updates alone, so the movement's INSERT succeeds and the failure
        // comes when the balance is moved. The table name is spliced into the text because DDL
        // takes no bound parameters. The trigger's name is fixed and created with a plain CREATE,
        // so it must be dropped before the helper is called for another table.
        conn.execute(QStringLiteral("CREATE TRIGGER TRG_FALHA_TESTE FOR %1 BEFORE UPDATE AS BEGIN EXCEPTION E_FALHA_TESTE; END")
                         .arg(QLatin1String(tabela)));
    }

    int contaA = 0, contaB = 0;
    TContextoFinanceiro ctx;
};

// Posts credits and debits, effective and pending, and checks the balance, the stored row and the
// recomputation after each. A pending entry is then made effective to show that the balance moves
// at that moment and not a second time.
TEST_F(SaldosTest, LancamentosMovemOSaldoSoQuandoEfetivos)
{
    struct Caso {
        const char* nome;
        bool credito;
        const char* valor;
        bool efetivar;
        const char* saldo; // of account A after the entry (it starts at 500)
    };
    // The expected balances follow from the opening 500: 500 + 1.250,35 = 1750,35 and 500 - 50 =
    // 450. The two pending cases keep 500 because their rows are written without touching the
    // balance.
    const Caso casos[] = {
        {"crédito efetivo", true, "1.250,35", true, "1750,35"},
        {"débito efetivo", false, "50", true, "450"},
        {"débito pendente", false, "50", false, "500"},
        {"crédito pendente", true, "10,01", false, "500"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Rows and balance are both put back by hand, so each case starts at 500. Resetting one
        // without the other would carry the previous case's amount along, and semDesvio() would
        // report it.
        conn.execute(QStringLiteral("DELETE FROM CONTA_CORRENTE_MOVIMENTO"));
        conn.execute(QStringLiteral("UPDATE CONTA_CORRENTE SET SALDO = SALDOINICIAL"));
        const int id = TMovimentacaoBancaria::Lancar(conn, ctx, lancamento(contaA, c.credito, c.valor, c.efetivar));
        EXPECT_EQ(saldo(contaA), m(c.saldo));
        zorv::db::Query q(conn, QStringLiteral("SELECT DC, VLR_CREDITO, VLR_DEBITO, EFETIVADO, MES, ANO, EMPRESA "
                                               "FROM CONTA_CORRENTE_MOVIMENTO WHERE CODIGO = :C"));
        q.bind(QStringLiteral("C"), id).open();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), c.credito ? QStringLiteral("CREDITO") : QStringLiteral("DEBITO"));
        // Column 1 is the credit and column 2 the debit, so the index picks the side this case
        // must fill and the next check expects zero on the opposite side. LerValor returns an
        // optional that is dereferenced directly, so a case added to the table needs an amount
        // that parses.
        EXPECT_EQ(q.value(c.credito ? 1 : 2).toMoney(), *TMovimentacaoBancaria::LerValor(QString::fromUtf8(c.valor)));
        EXPECT_EQ(q.value(c.credito ? 2 : 1).toMoney(), Money());
        EXPECT_EQ(q.value(3).toString(), c.efetivar ? QStringLiteral("SIM") : QStringLiteral("NAO"));
        EXPECT_EQ(q.value(4).toInt(), QDate::currentDate().month());
        EXPECT_EQ(q.value(6).toInt(), 1);
        q.close();
        semDesvio();
        if (!c.efetivar) {
            // Made effective later, it moves the balance then, once.
            TMovimentacaoBancaria::Efetivar(conn, 1, id);
            // Starting from 500, the pending debit gives 450 and the pending credit 510,01.
            // Checking for a change covers both cases, and semDesvio() then ties the new balance
            // to the rows.
            EXPECT_NE(saldo(contaA), m("500"));
            semDesvio();
            // A second call for the same entry is refused instead of moving the balance again. The
            // call for company 2 is refused as not found, so an entry's code alone is not enough
            // to reach another company's row.
            EXPECT_THROW(TMovimentacaoBancaria::Efetivar(conn, 1, id), TErroValorInvalido);
            EXPECT_THROW(TMovimentacaoBancaria::Efetivar(conn, 2, id), TErroNaoEncontrado);
            semDesvio();
        }
    }
}

// Runs refused entries and transfers one after another and checks the tables once at the end.
// Since nothing is reset between cases, a single row or balance change left by one of them fails
// the final checks.
TEST_F(SaldosTest, LancamentoETransferenciaRecusadosNaoGravamNada)
{
    const QDate amanha = QDate::currentDate().addDays(1);
    struct Caso {
        const char* nome;
        TDadosLancamento dados;
        const char* mensagem;
    };
    // Copies a valid entry and changes one field, so the refusal can be put down to that field. A
    // case that spoiled two fields would depend on the order in which Lancar validates.
    auto com = [&](auto mudar) {
        TDadosLancamento d = lancamento(contaA, true, "10");
        mudar(d);
        return d;
    };
    // The blank amount counts as missing, "1,2,3" as unreadable, and "0,00" is read but fails the
    // greater-than-zero rule, hence three different messages. The last case inserts an account for
    // company 2 while the array is being built, so that account exists before the first case runs.
    const Caso entradas[] = {
        {"data futura", com([&](auto& d) { d.Data = amanha; }), "A data não pode ser superior à data atual."},
        {"sem conta", com([](auto& d) { d.Conta = 0; }), "Selecione uma conta bancária."},
        {"sem valor", com([](auto& d) { d.Valor = QStringLiteral("  "); }), "Informe o valor da movimentação."},
        {"valor inválido", com([](auto& d) { d.Valor = QStringLiteral("1,2,3"); }), "Valor inválido."},
        {"valor zero", com([](auto& d) { d.Valor = QStringLiteral("0,00"); }), "O valor deve ser maior que zero."},
        {"sem histórico", com([](auto& d) { d.Historico = QStringLiteral(" "); }), "Informe o histórico da movimentação."},
        {"conta de outra empresa", com([&](auto& d) { d.Conta = conta("FILIAL", "0", 2); }), "Conta bancária"},
    };
    for (const Caso& c : entradas) {
        SCOPED_TRACE(c.nome);
        try {
            TMovimentacaoBancaria::Lancar(conn, ctx, c.dados);
            ADD_FAILURE() << "posted";
        } catch (const zorv::Exception& e) {
            // A prefix is compared because the case with another company's account lists just the
            // start of its message. The remaining cases give whole sentences.
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.mensagem))) << e.message().toStdString();
        }
    }
    struct CasoT {
        const char* nome;
        TDadosTransferencia dados;
        const char* mensagem;
    };
    auto t = [&](int o, int d, const char* v) { return transferencia(o, d, v); };
    // The last case asks for 500,01 from an account holding 500, one centavo beyond it. The
    // matching limit, a transfer of exactly the balance, is accepted in the next test, so together
    // they fix the comparison at "more than the balance".
    const CasoT transferencias[] = {
        {"sem origem", t(0, contaB, "1"), "Selecione a conta de origem."},
        {"sem destino", t(contaA, 0, "1"), "Selecione a conta de destino."},
        {"mesma conta", t(contaA, contaA, "1"), "A conta de origem e destino devem ser diferentes."},
        {"sem valor", t(contaA, contaB, ""), "Informe o valor da transferência."},
        {"um centavo além do saldo", t(contaA, contaB, "500,01"), "Saldo insuficiente na conta de origem."},
    };
    for (const CasoT& c : transferencias) {
        SCOPED_TRACE(c.nome);
        try {
            TMovimentacaoBancaria::Transferir(conn, ctx, c.dados);
            ADD_FAILURE() << "posted";
        } catch (const zorv::Exception& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.mensagem));
        }
    }
    // Checked after both loops, so these figures cover the refused entries and the refused
    // transfers. Account B is included because a transfer that failed halfway could have credited
    // it.
    EXPECT_EQ(linhasBanco(), 0);
    EXPECT_EQ(saldo(contaA), m("500"));
    EXPECT_EQ(saldo(contaB), m("100"));
    semDesvio();
}

// Follows transfers from the stored rows to the ledger listing, its totals and its filters. The
// rows accumulate through the test, so the counts further down depend on the postings above them.
TEST_F(SaldosTest, TransferenciaDebitaACreditaBNoMesmoDocumento)
{
    TMovimentacaoBancaria::Transferir(conn, ctx, transferencia(contaA, contaB, "200,00"));
    EXPECT_EQ(saldo(contaA), m("300"));
    EXPECT_EQ(saldo(contaB), m("300"));
    // Ordering by CODIGO relies on the origin's debit being inserted before the destination's
    // credit. The two fetches below read the rows in that order.
    zorv::db::Query q(conn, QStringLiteral("SELECT CTA_CORRENTE, DC, VLR_CREDITO, VLR_DEBITO, DOCUMENTO, HISTORICO, EFETIVADO "
                                           "FROM CONTA_CORRENTE_MOVIMENTO ORDER BY CODIGO"));
    q.open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), contaA);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("DEBITO"));
    EXPECT_EQ(q.value(3).toMoney(), m("200"));
    const QString documento = q.value(4).toString();
    // The document is TRANSF followed by exactly 14 digits. It is kept in a variable because the
    // credit row must carry the same text, which is what ties the two sides together for a reader
    // of the ledger.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^TRANSF\\d{14}$")).match(documento).hasMatch()) << documento.toStdString();
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("TRANSFERÊNCIA PARA: BANCO B - Transferência entre contas"));
    EXPECT_EQ(q.value(6).toString(), QStringLiteral("SIM"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), contaB);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("CREDITO"));
    EXPECT_EQ(q.value(2).toMoney(), m("200"));
    EXPECT_EQ(q.value(4).toString(), documento);
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("TRANSFERÊNCIA DE: BANCO A - Transferência entre contas"));
    q.close();
    // Exactly the balance passes.
    TMovimentacaoBancaria::Transferir(conn, ctx, transferencia(contaA, contaB, "300,00"));
    // The first transfer left A at 300, so sending 300,00 empties it. A transfer equal to the
    // balance is accepted, and B now holds 600.
    EXPECT_EQ(saldo(contaA), Money());
    semDesvio();

    // The ledger lists the transfer's rows as a debit and a credit.
    TMovimentacaoBancaria::Lancar(conn, ctx, lancamento(contaB, false, "50", false));
    TFiltroMovimentacoes f;
    f.Inicial = QDate::currentDate().addDays(-30);
    f.Final = QDate::currentDate();
    auto linhas = TMovimentacaoBancaria::Carregar(conn, 1, f);
    // Two transfers of two rows plus the pending debit make five. The pending row is listed
    // although it has moved no balance.
    ASSERT_EQ(linhas.size(), 5);
    EXPECT_EQ(linhas.first().TipoOperacao, QStringLiteral("SAÍDA")); // newest first: the pending debit
    EXPECT_EQ(linhas.first().Conciliado, QStringLiteral("NAO"));
    // Totals are taken from the listed rows, pending ones included: entries are 200 + 300 = 500
    // and exits 200 + 300 + 50 = 550. The period's balance is therefore -50, which differs from
    // what the accounts' stored balances moved by.
    const TTotaisMovimentacao tot = TMovimentacaoBancaria::Totais(linhas);
    EXPECT_EQ(tot.Entradas, m("500"));
    EXPECT_EQ(tot.Saidas, m("550"));
    EXPECT_TRUE(tot.SaldoPeriodo().isNegative());
    // The "Tipo Operação" filter and the "Operação" column agree: each item finds the rows the
    // column names so ("TRANSFERÊNCIA" only a row without either amount; a transfer's rows are
    // an exit and an entry).
    conn.execute(QStringLiteral("INSERT INTO CONTA_CORRENTE_MOVIMENTO (EMPRESA, CTA_CORRENTE, DATA, DC, VLR_CREDITO, "
                                "VLR_DEBITO, HISTORICO, EFETIVADO) VALUES (1, :C, CURRENT_DATE, 'CREDITO', 0, 0, "
                                "'SEM VALOR', 'SIM')"),
                 {{QStringLiteral("C"), contaA}});
    // Entry k-1 of both arrays belongs to filter item k. The expected counts are the transfers'
    // two credits, their two debits plus the pending one, and the row just inserted with both
    // amounts at zero. That row says CREDITO in DC and is still not an entry, so the
    // classification follows the amounts.
    const QString operacoes[] = {QStringLiteral("ENTRADA"), QStringLiteral("SAÍDA"), QStringLiteral("TRANSFERÊNCIA")};
    const int achadas[] = {2, 3, 1};
    for (int k = 1; k <= 3; ++k) {
        f.TipoOperacao = k;
        const auto l = TMovimentacaoBancaria::Carregar(conn, 1, f);
        EXPECT_EQ(l.size(), achadas[k - 1]) << operacoes[k - 1].toStdString();
        for (const TLinhaMovimentacao& r : l)
            EXPECT_EQ(r.TipoOperacao, operacoes[k - 1]) << operacoes[k - 1].toStdString() << " " << r.Historico.toStdString();
    }
    // Zero switches the operation filter off. Account B has three rows: credits of 200 and 300 and
    // the pending debit of 50. Movement type 1 keeps the two credits; with that filter cleared,
    // asking for reconciled rows drops the pending one and again leaves two.
    f.TipoOperacao = 0;
    f.Conta = contaB;
    f.TipoMovimentacao = 1;
    EXPECT_EQ(TMovimentacaoBancaria::Carregar(conn, 1, f).size(), 2);
    f.TipoMovimentacao = 0;
    f.ApenasConciliados = true;
    EXPECT_EQ(TMovimentacaoBancaria::Carregar(conn, 1, f).size(), 2);
    // The filter still names account B, which belongs to company 1. Asking as company 2 gives an
    // empty list, so the company argument applies on top of the account filter.
    EXPECT_TRUE(TMovimentacaoBancaria::Carregar(conn, 2, f).isEmpty());
    // The next document number is the highest movement code plus one, so it follows the table's
    // codes and not the number of rows.
    EXPECT_EQ(TMovimentacaoBancaria::ProximoDocumento(conn),
              QStringLiteral("DOC%1").arg(contar(QStringLiteral("SELECT MAX(CODIGO) FROM CONTA_CORRENTE_MOVIMENTO")) + 1));
}

TEST_F(SaldosTest, ContasComPartesVaziasEDocumentoInicial)
{
    // With no movement in the table the highest code is missing, and the numbering starts at DOC1.
    EXPECT_EQ(TMovimentacaoBancaria::ProximoDocumento(conn), QStringLiteral("DOC1"));
    conn.execute(QStringLiteral("INSERT INTO CONTA_CORRENTE (EMPRESA, NOME_CORRENTISTA) VALUES (1, 'CAIXA ECONOMICA')"));
    conn.execute(QStringLiteral("INSERT INTO CONTA_CORRENTE (EMPRESA, NOME_CORRENTISTA, ATIVO) VALUES (1, 'INATIVA', 'NAO')"));
    const auto contas = TMovimentacaoBancaria::Contas(conn, 1);
    // The two seeded accounts and the new active one are listed; the account with ATIVO set to NAO
    // is left out. The new one comes third, which is why it is read at index 2.
    ASSERT_EQ(contas.size(), 3);
    // The account was inserted without branch or number. The label keeps its fixed parts and
    // leaves the gaps empty, and the missing values do not wipe out the whole text.
    EXPECT_EQ(contas.at(2).Descricao, QStringLiteral("CAIXA ECONOMICA - Ag:  Cc: "));
    TFiltroMovimentacoes f;
    f.Inicial = QDate(2026, 3, 2);
    f.Final = QDate(2026, 3, 1);
    // A bad period is reported through the returned text and not by an exception, so a caller has
    // to look at the result before loading.
    EXPECT_EQ(TMovimentacaoBancaria::ValidarPeriodo(f), QStringLiteral("Data inicial não pode ser maior que a data final."));
    // A new account starts at its opening balance; changing it moves the balance by the
    // difference, whatever the movements did meanwhile.
    EXPECT_EQ(saldo(contaA), m("500"));
    TMovimentacaoBancaria::Lancar(conn, ctx, lancamento(contaA, false, "20"));
    // The opening balance is changed by plain SQL, so the adjustment has to come from the
    // database. After the debit of 20 the balance is 480; raising the opening from 500 to 600 adds
    // the difference of 100 and gives 580. Copying the new opening value into SALDO would lose the
    // debit.
    conn.execute(QStringLiteral("UPDATE CONTA_CORRENTE SET SALDOINICIAL = 600 WHERE CODIGO = :C"),
                 {{QStringLiteral("C"), contaA}});
    EXPECT_EQ(saldo(contaA), m("580"));
    semDesvio();
}

// Makes the balance update fail after the movement row was inserted and checks that the row goes
// with it, for a single entry, a transfer, an entry inside a caller's transaction and a safe
// movement.
TEST_F(SaldosTest, FalhaDepoisDaLinhaNaoDeixaLinhaNemSaldo)
{
    falharAtualizacao("CONTA_CORRENTE");
    EXPECT_THROW(TMovimentacaoBancaria::Lancar(conn, ctx, lancamento(contaA, true, "10")), zorv::db::Error);
    EXPECT_THROW(TMovimentacaoBancaria::Transferir(conn, ctx, transferencia(contaA, contaB, "10")), zorv::db::Error);
    // Inside a caller's transaction the failed posting leaves the caller's own work alone.
    conn.startTransaction();
    // The caller's own change touches a table the trigger does not guard. After the failed posting
    // the caller still commits, and the new name must be there: the posting undoes its own writes
    // without ending the transaction it was called in.
    conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET RAZAO_SOCIAL = 'X' WHERE EMPRESA = 2"));
    EXPECT_THROW(TMovimentacaoBancaria::Lancar(conn, ctx, lancamento(contaA, false, "10")), zorv::db::Error);
    conn.commit();
    EXPECT_EQ(texto(QStringLiteral("SELECT RAZAO_SOCIAL FROM CONFIG_EMPRESAS WHERE EMPRESA = 2")), QStringLiteral("X"));
    EXPECT_EQ(linhasBanco(), 0);
    EXPECT_EQ(saldo(contaA), m("500"));
    // A pending entry moves no balance, so it is written.
    TMovimentacaoBancaria::Lancar(conn, ctx, lancamento(contaA, false, "10", false));
    // The failing trigger is still in place here. The pending entry gets through because it
    // updates no balance, which also shows that the trigger blocks updates and not inserts.
    EXPECT_EQ(linhasBanco(), 1);
    // Dropped before the helper runs again for COFRE, since both triggers share one name. A
    // failure above this line that ended the test early would leave the trigger in this test's
    // database.
    conn.execute(QStringLiteral("DROP TRIGGER TRG_FALHA_TESTE"));
    semDesvio();

    TCofre cofre(conn, ctx);
    // The safe is opened before the trigger on COFRE exists, so the opening succeeds and leaves
    // its movement of 100. That is the one row expected after the failed posting.
    const int c = cofre.Abrir(1, QStringLiteral("100"));
    falharAtualizacao("COFRE");
    TLancamentoCofre l;
    l.Empresa = 1;
    l.Cofre = c;
    l.Valor = m("5");
    l.Historico = QStringLiteral("SANGRIA");
    EXPECT_THROW(TSaldosFinanceiros::LancarCofre(conn, l), zorv::db::Error);
    EXPECT_EQ(linhasCofre(), 1);
    EXPECT_EQ(saldoCofre(c), m("100"));
    semDesvio();
}

// Walks a safe through its life: refused conference while closed, opening, a bleed, staging,
// undoing, confirming, closing with the balance carried over, and finally closing at zero. The
// steps share one database, so each balance builds on the previous one.
TEST_F(SaldosTest, CofreAbreConfereConfirmaEFechaComTransporte)
{
    TCofre cofre(conn, ctx);
    EXPECT_FALSE(cofre.CofreAberto());
    // Closes with 500 in cash and 100 in cheques. Both will be conferred, but the cash alone
    // reaches the safe's balance.
    const int caixa = caixaFechado("500", "0", "100");
    try {
        cofre.Conferir(caixa);
        ADD_FAILURE() << "conferred without a safe";
    } catch (const TErroDominio& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cofre está fechado: Abra o Cofre"));
        EXPECT_EQ(e.Titulo(), QStringLiteral("Status do Cofre"));
    }

    const int c1 = cofre.Abrir(1, QStringLiteral("1.000,00"));
    // A company with an open safe cannot open another. The refused call must leave the first safe
    // at 1000, which the next check reads.
    EXPECT_THROW(cofre.Abrir(1, QStringLiteral("5")), TErroValorInvalido);
    EXPECT_EQ(cofre.Valores().Saldo(), m("1000"));
    // The opening amount is itself a movement: cash, already conferred, with 0 as its register
    // because it came from none. The parts are joined into one text so that a single comparison
    // covers the five columns.
    EXPECT_EQ(texto(QStringLiteral("SELECT HISTORICO || '|' || ESPECIE || '|' || CONFERIDO || '|' || ID_CAIXA || '|' || "
                                   "NOME_TERMINAL FROM COFRE_MOVIMENTO")),
              QStringLiteral("Saldo Inicial Cofre|DINHEIRO|SIM|0|CAIXA01"));

    // A bleed of the register into the safe, before its conference: it stays through it.
    TLancamentoCofre sangria;
    // Neither the direction nor the conferred flag is set, so this posting uses the defaults: a
    // credit that counts at once. The balance checked after the staging, 1000 + 30 = 1030, depends
    // on both.
    sangria.Empresa = 1;
    sangria.Cofre = c1;
    sangria.Caixa = caixa;
    sangria.Valor = m("30");
    sangria.Historico = QStringLiteral("SANGRIA");
    sangria.TipoMovimento = QStringLiteral("SANGRIA");
    TSaldosFinanceiros::LancarCofre(conn, sangria);

    // Conferir returns how many lines it staged, one for cash and one for cheque. The debit and
    // PIX totals are zero and get no line.
    EXPECT_EQ(cofre.Conferir(caixa), 2);
    EXPECT_EQ(cofre.Conferir(caixa), 2); // a second staging replaces the first
    auto linhas = cofre.LinhasConferencia(caixa);
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_EQ(linhas.at(0).Especie, QStringLiteral("DINHEIRO"));
    EXPECT_EQ(linhas.at(0).ValorCaixa, m("500"));
    EXPECT_EQ(linhas.at(0).Historico, QStringLiteral("CONFERENCIA DE CAIXA Nº: %1 | 02/03/2026 | ADMINISTRADOR").arg(caixa));
    EXPECT_EQ(linhas.at(1).Especie, QStringLiteral("CHEQUE"));
    EXPECT_EQ(cofre.Valores().Saldo(), m("1030")); // staged rows move nothing yet
    semDesvio();

    // Voltar removes the staged lines of this register. The bleed carries the same register number
    // but is already conferred, so it stays.
    cofre.Voltar(caixa);
    EXPECT_TRUE(cofre.LinhasConferencia(caixa).isEmpty());
    EXPECT_EQ(linhasCofre(), 2); // the opening and the bleed stay
    cofre.Conferir(caixa);
    // The lines are read again because the earlier ones were removed by Voltar. Codes kept from
    // the first staging would no longer name a row.
    linhas = cofre.LinhasConferencia(caixa);
    // Counting 480 against the register's 500 is allowed: the shortfall is stored as a difference
    // of 480 - 500 = -20 on the line, and the safe later receives the counted amount, not the
    // register's total.
    cofre.InformarConferido(linhas.at(0).Codigo, m("480"));
    cofre.InformarConferido(linhas.at(1).Codigo, m("100"));
    cofre.Confirmar(caixa);
    // Confirmation happens once. A repeat is refused, and a confirmed line no longer accepts a
    // counted amount; otherwise its value could change after it had been added to the balance.
    EXPECT_THROW(cofre.Confirmar(caixa), TErroValorInvalido);
    EXPECT_THROW(cofre.InformarConferido(linhas.at(0).Codigo, m("1")), TErroNaoEncontrado);
    EXPECT_TRUE(cofre.CaixasFechados().isEmpty());
    EXPECT_EQ(texto(QStringLiteral("SELECT CONFERIDO_COFRE FROM CAIXA")), QStringLiteral("SIM"));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT DIFERENCA FROM COFRE_MOVIMENTO WHERE CODIGO = :C"),
                          {{QStringLiteral("C"), linhas.at(0).Codigo}})
                  .toMoney(),
              m("-20"));
    EXPECT_EQ(cofre.Valores().Saldo(), m("1510")); // 1000 + 30 bleed + 480 cash; the cheque never counts
    EXPECT_EQ(saldoCofre(c1), m("1510"));
    semDesvio();

    // Closing returns the closed safe, its balance and the successor opened in the same step. The
    // successor starts from 1510 as its opening balance, so the money is not left behind in the
    // closed one.
    const TFechamentoCofre f = cofre.Fechar();
    EXPECT_EQ(f.Fechado, c1);
    EXPECT_EQ(f.Saldo, m("1510"));
    ASSERT_GT(f.Novo, c1);
    EXPECT_EQ(texto(QStringLiteral("SELECT STATUS FROM COFRE WHERE CODIGO = :C"), {{QStringLiteral("C"), c1}}),
              QStringLiteral("FECHADO"));
    // The closed safe keeps its final balance as a record. Adding up the balances of closed and
    // open safes together would count the carried money twice.
    EXPECT_EQ(saldoCofre(c1), m("1510"));
    EXPECT_EQ(cofre.CofreAberto()->Codigo, f.Novo);
    EXPECT_EQ(cofre.CofreAberto()->SaldoInicial, m("1510"));
    // The successor begins with the carried balance as its single movement. The older movements
    // stay with the closed safe, whose number the history mentions.
    EXPECT_EQ(cofre.Valores().Linhas.size(), 1);
    EXPECT_EQ(cofre.Valores().Linhas.first().Historico, QStringLiteral("SANDO COFRE ANTERIOR DE Nº %1").arg(c1));
    semDesvio();

    // A safe at 0 closes without a successor; a closed safe takes no movement.
    TLancamentoCofre saida;
    saida.Empresa = 1;
    saida.Cofre = f.Novo;
    saida.Sentido = TSentido::Debito;
    saida.Valor = m("1510");
    saida.Historico = QStringLiteral("DEPÓSITO");
    TSaldosFinanceiros::LancarCofre(conn, saida);
    // The debit of 1510 brought the safe to zero. With nothing to carry, Fechar opens no successor
    // and reports that as Novo equal to 0, so a caller must test for it before using the number.
    const TFechamentoCofre g = cofre.Fechar();
    EXPECT_EQ(g.Novo, 0);
    EXPECT_FALSE(cofre.CofreAberto());
    // The same posting that was accepted while the safe was open is refused now, so the refusal
    // comes from the safe's state and not from the data. Closing again finds no open safe and
    // fails as not found.
    EXPECT_THROW(TSaldosFinanceiros::LancarCofre(conn, saida), TErroValorInvalido);
    EXPECT_THROW(cofre.Fechar(), TErroNaoEncontrado);
    // An empty or non-numeric opening value opens at 0 without a movement.
    const int linhas0 = linhasCofre();
    // Text that is not a number is treated as an opening of zero and not as an error. No movement
    // is written for it, so the row count stays and the balance is zero.
    cofre.Abrir(1, QStringLiteral("abc"));
    EXPECT_EQ(linhasCofre(), linhas0);
    EXPECT_EQ(cofre.Valores().Saldo(), Money());
    semDesvio();
}

// Checks that a conference touches the rows of its own company and that kinds other than cash
// leave the safe's balance alone.
TEST_F(SaldosTest, ConferenciaSoDaEmpresaESoDoQueEspera)
{
    TCofre cofre(conn, ctx);
    const int c = cofre.Abrir(1, QStringLiteral("10"));
    const int caixa = caixaFechado("0", "80", "0", "25");
    // Company 2 stages a register with the same id in its own safe.
    conn.execute(QStringLiteral("INSERT INTO COFRE (CODIGO, ID_EMPRESA, STATUS) VALUES (900, 2, 'ABERTO')"));
    // This row imitates a conference line of company 2 for the same register number. It is
    // unconferred, so a staging or confirmation that searched by register number without the
    // company would replace or confirm it. Its amount is left unset.
    TLancamentoCofre outra;
    outra.Empresa = 2;
    outra.Cofre = 900;
    outra.Caixa = caixa;
    outra.Conferido = false;
    outra.Historico = QStringLiteral("OUTRA EMPRESA");
    TSaldosFinanceiros::LancarCofre(conn, outra);

    EXPECT_EQ(cofre.Conferir(caixa), 2); // card and PIX, no cash
    const auto linhas = cofre.LinhasConferencia(caixa);
    ASSERT_EQ(linhas.size(), 2);
    // The register's debit total of 80 appears under the kind CARTAO and the 25 as PIX. The cash
    // total is zero and has no line.
    EXPECT_EQ(linhas.at(0).Especie, QStringLiteral("CARTAO"));
    EXPECT_EQ(linhas.at(1).Especie, QStringLiteral("PIX"));
    cofre.Confirmar(caixa);
    // Card and PIX amounts are confirmed but are not cash, so the safe stays at its opening 10.
    // The next check shows that company 2's line is still waiting.
    EXPECT_EQ(saldoCofre(c), m("10"));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COFRE_MOVIMENTO WHERE ID_EMPRESA = 2 AND CONFERIDO = 'NAO'")), 1);
    // A register whose totals are all 0 stages nothing and is still confirmed.
    const int vazio = caixaFechado("0");
    // Zero staged lines is a valid result here, and the confirmation must accept it so that an
    // empty register leaves the waiting list. A register that does hold money is refused when it
    // has no lines, as a later test shows.
    EXPECT_EQ(cofre.Conferir(vazio), 0);
    cofre.Confirmar(vazio);
    EXPECT_TRUE(cofre.CaixasFechados().isEmpty());
    semDesvio();
}

TEST_F(SaldosTest, EscritoresAntigosPassamPelaRegra)
{
    // The finance routines of the sale and invoice side write through the same rule.
    TMovimentoBanco b;
    b.Empresa = 1;
    b.Conta = contaA;
    // 500 + 99,9 = 599,9. This writer takes the credit as its own Money field and the state as the
    // text SIM, unlike TLancamentoBanco with its single amount and direction.
    b.Credito = m("99,9");
    b.Efetivado = QStringLiteral("SIM");
    b.DC = QStringLiteral("CREDITO");
    b.Historico = QStringLiteral("RECEBIMENTO PIX");
    TMovimentosFinanceiros::SQLInserirValorBanco(conn, b);
    EXPECT_EQ(saldo(contaA), m("599,9"));
    TCofre cofre(conn, ctx);
    // An empty opening value gives a safe at zero without a movement, so the row count checked
    // further down covers the posting below alone.
    const int c = cofre.Abrir(1, QString());
    TMovimentoCofre mc;
    mc.Empresa = 1;
    mc.Cofre = c;
    mc.Caixa = 77;
    mc.Credito = m("40");
    // Written as unconferred, the 40 does not count yet and the safe stays at zero. Switching the
    // register's rows to SIM is what moves the balance, and switching them back to NAO is refused,
    // so counted cash cannot be taken out by changing a flag.
    mc.Conferido = QStringLiteral("NAO");
    mc.Especie = QStringLiteral("DINHEIRO");
    TMovimentosFinanceiros::SQLInserirValorCofre(conn, mc);
    EXPECT_EQ(saldoCofre(c), Money());
    TMovimentosFinanceiros::SQLUpdateCofreConferido(conn, 77, QStringLiteral("SIM"));
    EXPECT_EQ(saldoCofre(c), m("40"));
    EXPECT_THROW(TMovimentosFinanceiros::SQLUpdateCofreConferido(conn, 77, QStringLiteral("NAO")), zorv::Exception);
    TMovimentosFinanceiros::SQLExcluirCaixaCofre(conn, 77, 1); // confirmed: stays
    EXPECT_EQ(linhasCofre(), 1);
    semDesvio();
    // A stored balance moved behind the rule's back is reported with its difference.
    conn.execute(QStringLiteral("UPDATE CONTA_CORRENTE SET SALDO = SALDO + 1 WHERE CODIGO = :C"),
                 {{QStringLiteral("C"), contaB}});
    conn.execute(QStringLiteral("UPDATE COFRE SET TOTAL_SAIDAS = 2 WHERE CODIGO = :C"), {{QStringLiteral("C"), c}});
    const TVerificacaoSaldos v = TSaldosFinanceiros::Verificar(conn);
    // Each column that disagrees gives its own entry, the bank account first and the safe second.
    // Calculado is the value recomputed from the rows, 100 for account B, while the stored value
    // is 101.
    ASSERT_EQ(v.Diferencas.size(), 2);
    EXPECT_EQ(v.Diferencas.at(0).Tabela, QStringLiteral("CONTA_CORRENTE"));
    EXPECT_EQ(v.Diferencas.at(0).Calculado, m("100"));
    EXPECT_EQ(v.Diferencas.at(1).Coluna, QStringLiteral("TOTAL_SAIDAS"));
    // The deviation adds the sizes of both differences: 1 on the account and 2 on the safe's
    // exits. Checking company 2 alone reports nothing, since both altered rows belong to company
    // 1.
    EXPECT_EQ(v.Desvio, m("3"));
    EXPECT_TRUE(TSaldosFinanceiros::Verificar(conn, 2).Conferem());
}

// The register's rows have one writer: the columns every path's row carries, a fraction of a
// centavo refused, and a posting between holders that would not add up refused, nothing kept.
TEST_F(SaldosTest, LinhaDoCaixaPassaPelaRegra)
{
    const int caixa =
        conn.scalar(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA) "
                                   "VALUES (1, 1, 'CAIXA01', 'ABERTO', CURRENT_DATE) RETURNING ID"))
            .toInt();
    // Counts again at each call, so the test can compare the table before and after a refusal.
    const auto linhas = [&] { return contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO")); };
    TLancamentoCaixa l;
    l.Empresa = 1;
    l.Caixa = caixa;
    // A fixed date, so the stored month and year must come out as 3 and 2026. That shows they are
    // taken from the movement's date and not from the day the test runs.
    l.Data = QDate(2026, 3, 2);
    l.TipoMovimento = QStringLiteral("SUPRIMENTO");
    l.DC = QStringLiteral("CREDITO");
    l.Credito = m("10,5");
    l.Especie = QStringLiteral("DINHEIRO");
    l.Historico = QStringLiteral("REFORÇO");
    l.Usuario = 1;
    l.Origem = TOrigemLancamento::Lancamento;
    const int codigo = TSaldosFinanceiros::LancarCaixa(conn, l);
    // Joining with || yields null as soon as one part is null, so the two columns that may be
    // empty are wrapped in COALESCE. The amounts show four decimals, which is how the column
    // stores them: 10,5 reads as 10.5000.
    EXPECT_EQ(texto(QStringLiteral("SELECT STATUS_MOVIMENTO || '|' || EFETIVADO || '|' || MES || '|' || ANO || '|' || "
                                   "VLR_CREDITO || '|' || VLR_DEBITO || '|' || ORIGEM || '|' || COALESCE(HORA_MOVIMENTO, "
                                   "'-') || '|' || COALESCE(ID_VENDA, 0) FROM CAIXA_MOVIMENTO WHERE CODIGO = :C"),
                    {{QStringLiteral("C"), codigo}}),
              QStringLiteral("ATIVO|SIM|3|2026|10.5000|0.0000|LANCAMENTO|-|0"));

    // Half a centavo is refused here and not rounded. Rounding belongs to the code that reads
    // typed text; the rule that writes the rows expects whole centavos.
    l.Credito = m("0,005");
    EXPECT_THROW(TSaldosFinanceiros::LancarCaixa(conn, l), TErroValorInvalido);
    EXPECT_EQ(linhas(), 1);

    // Cash out of the register with no side that takes it: refused at the posting's end.
    l.Credito = Money();
    l.DC = QStringLiteral("DEBITO");
    l.Debito = m("4");
    l.Origem = TOrigemLancamento::Transferencia;
    // A posting number ties together the rows that belong to one movement of money. With the
    // origin Transferencia the rows sharing it must add up, so the 4 leaving the register has no
    // counterpart yet.
    l.IdOrigem = TSaldosFinanceiros::NovaPostagem(conn);
    EXPECT_THROW(TSaldosFinanceiros::LancarCaixa(conn, l), TErroLancamentoDesequilibrado);
    EXPECT_EQ(linhas(), 1);

    // With the bank's side in the same posting it adds up and both stay.
    {
        // Both rows are written inside one transaction, so the balance between the sides is judged
        // when it ends and the register's row may come first. Committing between the two calls
        // would bring back the refusal seen above.
        zorv::db::TransactionGuard posting(conn);
        TSaldosFinanceiros::LancarCaixa(conn, l);
        TLancamentoBanco b;
        b.Empresa = 1;
        b.Conta = contaA;
        b.Valor = m("4");
        b.Historico = QStringLiteral("DEPÓSITO DO CAIXA");
        // The bank row has to repeat the register row's origin and posting number; with another
        // number the two sides would not be matched. Their sum is -4 from the register and +4 to
        // the bank, which is zero, and account A rises from 500 to 504.
        b.Origem = l.Origem;
        b.IdOrigem = l.IdOrigem;
        TSaldosFinanceiros::LancarBanco(conn, b);
        posting.commit();
    }
    EXPECT_EQ(linhas(), 2);
    EXPECT_EQ(saldo(contaA), m("504"));
    EXPECT_TRUE(TConservacaoDinheiro::Verificar(conn).Conserva())
        << TConservacaoDinheiro::Verificar(conn).Relatorio().toStdString();

    // A register that is closed, is another company's or does not exist takes no row: the rule
    // refuses it, and the database refuses the same row written past the rule, in the same words.
    const int fechado =
        conn.scalar(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA) "
                                   "VALUES (1, 1, 'CAIXA02', 'FECHADO', CURRENT_DATE) RETURNING ID"))
            .toInt();
    struct Recusa {
        const char* nome;
        int empresa, caixa;
        QString mensagem;
    };
    // The second case uses a register that exists and is open but asks as company 2, and it gets
    // the same text as one that does not exist. The third adds 100 to the last register's number
    // to get one this test has not created.
    const Recusa recusas[] = {
        {"closed", 1, fechado, TSaldosFinanceiros::MensagemCaixaFechado(fechado)},
        {"another company's", 2, caixa, QStringLiteral("O caixa %1 não foi encontrado nesta empresa.").arg(caixa)},
        {"not found", 1, fechado + 100, QStringLiteral("O caixa %1 não foi encontrado nesta empresa.").arg(fechado + 100)},
    };
    EXPECT_EQ(
        TSaldosFinanceiros::MensagemCaixaFechado(fechado),
        QStringLiteral("O caixa %1 foi fechado: nenhum valor entra ou sai de um caixa fechado. Nada foi gravado.").arg(fechado));
    // The row goes back to a plain supply without a posting number, so the balance between sides
    // plays no part and the refusals below can come from the register alone.
    l.DC = QStringLiteral("CREDITO");
    l.Credito = m("1");
    l.Debito = Money();
    l.Origem = TOrigemLancamento::Lancamento;
    l.IdOrigem = 0;
    for (const Recusa& r : recusas) {
        SCOPED_TRACE(r.nome);
        l.Empresa = r.empresa;
        l.Caixa = r.caixa;
        try {
            TSaldosFinanceiros::LancarCaixa(conn, l);
            ADD_FAILURE() << "written";
        } catch (const TErroCaixa& e) {
            // Texts are compared as std::string so that a failure prints them readably. TErroCaixa
            // is caught specifically: another exception type would escape and fail the test.
            EXPECT_EQ(e.message().toStdString(), r.mensagem.toStdString());
        }
        try {
            conn.execute(QStringLiteral("INSERT INTO CAIXA_MOVIMENTO (ID_CAIXA, EMPRESA, DATA, TIPO_MOVIMENTO, DC, VLR_CREDITO, "
                                        "VLR_DEBITO, ESPECIE) VALUES (:C, :E, CURRENT_DATE, 'SUPRIMENTO', 'CREDITO', 1, 0, "
                                        "'DINHEIRO')"),
                         {{QStringLiteral("C"), r.caixa}, {QStringLiteral("E"), r.empresa}});
            ADD_FAILURE() << "written past the rule";
        } catch (const zorv::db::Error& e) {
            // RecusaDoCaixa turns the database's error into the refusal the rule itself would
            // give, or returns nothing if the error has another cause. The ASSERT protects the
            // dereference that follows.
            const auto recusa = TSaldosFinanceiros::RecusaDoCaixa(e);
            ASSERT_TRUE(recusa.has_value()) << e.message().toStdString();
            EXPECT_EQ(recusa->message().toStdString(), r.mensagem.toStdString());
        }
        EXPECT_EQ(linhas(), 2);
    }
    // Any other failure is not the register's.
    EXPECT_FALSE(TSaldosFinanceiros::RecusaDoCaixa(TErroValorInvalido(QStringLiteral("x"))).has_value());
}

} // namespace

// A safe is not closed while a register's conference waits in it: its counted cash counts only
// once confirmed, so a closing then would carry a balance without it and the confirmation
// would find the rows in a closed safe (the register marked, the cash in no safe). Confirmed
// first, the cash reaches the successor.
TEST_F(SaldosTest, CofreComConferenciaEmAndamentoNaoFechaEODinheiroContadoChegaAoSeguinte)
{
    TCofre cofre(conn, ctx);
    const int c1 = cofre.Abrir(1, QStringLiteral("100,00"));
    const int caixa = caixaFechado("300");
    // The register closed with cash alone, so one line is staged. The ASSERT matters because the
    // next statement reads the line at index 0.
    ASSERT_EQ(cofre.Conferir(caixa), 1);
    cofre.InformarConferido(cofre.LinhasConferencia(caixa).at(0).Codigo, m("300"));
    try {
        cofre.Fechar();
        ADD_FAILURE() << "closed with a conference waiting";
    } catch (const TErroValorInvalido& e) {
        EXPECT_TRUE(
            e.message().startsWith(QStringLiteral("A conferência do caixa Nº %1 está em andamento neste cofre").arg(caixa)))
            << e.message().toStdString();
    }
    // The refused closing changes nothing: the same safe is still open and no successor was
    // created.
    EXPECT_EQ(cofre.CofreAberto()->Codigo, c1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COFRE")), 1);

    cofre.Confirmar(caixa);
    const TFechamentoCofre f = cofre.Fechar();
    // Once confirmed, the counted cash is part of the balance, 100 + 300 = 400, and the successor
    // starts with the same amount.
    EXPECT_EQ(f.Saldo, m("400"));
    EXPECT_EQ(saldoCofre(f.Novo), m("400"));
    EXPECT_EQ(texto(QStringLiteral("SELECT CONFERIDO_COFRE FROM CAIXA WHERE ID = :C"), {{QStringLiteral("C"), caixa}}),
              QStringLiteral("SIM"));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COFRE_MOVIMENTO WHERE CONFERIDO = 'NAO'")), 0);
    semDesvio();
    const TConservacao c = TConservacaoDinheiro::Verificar(conn);
    EXPECT_TRUE(c.Conserva()) << c.Relatorio().toStdString();
}

// A staging left in a safe that is closed since (as a database written before the closing
// refused it holds) is not confirmed from the new safe: the register stays to be conferred,
// the money check names the closed safe, and "Voltar" then a new conference in the open safe
// bring the cash in. A register holding money is not confirmed without a staging either.
TEST_F(SaldosTest, ConferenciaDeixadaNumCofreFechadoNaoEConfirmadaDoSeguinte)
{
    TCofre cofre(conn, ctx);
    const int c1 = cofre.Abrir(1, QStringLiteral("100"));
    const int caixa = caixaFechado("300");
    cofre.Conferir(caixa);
    cofre.InformarConferido(cofre.LinhasConferencia(caixa).at(0).Codigo, m("300"));
    // The status is changed by SQL because Fechar refuses while lines are waiting. This is how the
    // test reaches a closed safe that still holds a staging.
    conn.execute(QStringLiteral("UPDATE COFRE SET STATUS = 'FECHADO' WHERE CODIGO = :C"), {{QStringLiteral("C"), c1}});
    const int c2 = cofre.Abrir(1, QStringLiteral("100"));
    TConservacao v = TConservacaoDinheiro::Verificar(conn);
    EXPECT_TRUE(v.Relatorio().contains(QStringLiteral("cofre %1 fechado com 1 linhas de conferência à espera").arg(c1)))
        << v.Relatorio().toStdString();
    try {
        cofre.Confirmar(caixa);
        ADD_FAILURE() << "confirmed from another safe";
    } catch (const TErroValorInvalido& e) {
        EXPECT_EQ(e.message(), QStringLiteral("A conferência do caixa Nº %1 foi preparada no cofre Nº %2, que não está mais "
                                              "aberto: volte e confira o caixa de novo no cofre aberto.")
                                   .arg(caixa)
                                   .arg(c1));
    }
    EXPECT_EQ(texto(QStringLiteral("SELECT CONFERIDO_COFRE FROM CAIXA WHERE ID = :C"), {{QStringLiteral("C"), caixa}}),
              QStringLiteral("NAO"));
    // Voltar removes the lines although they sit in the closed safe. Confirming right after it is
    // refused for a different reason, that the register has money and no lines, so both messages
    // are covered on one register.
    cofre.Voltar(caixa);
    try {
        cofre.Confirmar(caixa);
        ADD_FAILURE() << "confirmed a register with money and no staging";
    } catch (const TErroValorInvalido& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Os valores do caixa Nº %1 não estão na conferência: confira o caixa antes de "
                                              "confirmar.")
                                   .arg(caixa));
    }
    cofre.Conferir(caixa);
    cofre.InformarConferido(cofre.LinhasConferencia(caixa).at(0).Codigo, m("300"));
    cofre.Confirmar(caixa);
    // The new safe opened with 100 and received the counted 300. The amount counted in the first
    // staging went away with its lines, so it had to be entered again.
    EXPECT_EQ(saldoCofre(c2), m("400"));
    semDesvio();
}

// Amounts typed with fractions of a centavo are rounded to centavos (ABNT NBR 5891, on the
// value as typed) before they are written; a writer handing a fraction to the balance rule is
// refused, and the money check finds a fraction stored by hand.
TEST_F(SaldosTest, ValoresDigitadosComFracaoDeCentavoSaoArredondadosAntesDeGravar)
{
    struct Leitura {
        const char* digitado;
        const char* lido;
    } leituras[] = {
        {"10,0049", "10,00"},     {"10,005", "10,00"},        {"10,015", "10,02"}, {"10,00501", "10,01"},
        {"10,00499999", "10,00"}, {"1.234,5650", "1.234,56"}, {"0,004", "0,00"},   {"abc", ""},
    };
    for (const Leitura& l : leituras) {
        SCOPED_TRACE(l.digitado);
        const auto v = TMovimentacaoBancaria::LerValor(QString::fromUtf8(l.digitado));
        // Unreadable text gives an empty optional, shown here as an empty string. That is distinct
        // from "0,004", which is read and rounds to zero.
        EXPECT_EQ(v ? v->format(2) : QString(), QString::fromUtf8(l.lido));
    }

    TMovimentacaoBancaria::Lancar(conn, ctx, lancamento(contaA, true, "10,0049"));
    EXPECT_EQ(saldo(contaA), m("510"));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT MAX(VLR_CREDITO) FROM CONTA_CORRENTE_MOVIMENTO")).toMoney(), m("10"));
    // 0,0151 is just above a half and becomes 0,02. The rounding happens before the amount is
    // split into two sides, so A loses and B gains the same: 510 - 0,02 = 509,98 and 100 + 0,02 =
    // 100,02.
    TMovimentacaoBancaria::Transferir(conn, ctx, transferencia(contaA, contaB, "0,0151"));
    EXPECT_EQ(saldo(contaA), m("509,98"));
    EXPECT_EQ(saldo(contaB), m("100,02"));
    TCofre cofre(conn, ctx);
    const int c = cofre.Abrir(1, QStringLiteral("100,005"));
    EXPECT_EQ(saldoCofre(c), m("100"));

    TLancamentoBanco b;
    b.Empresa = 1;
    b.Conta = contaA;
    // This amount goes to the rule directly, without passing through LerValor. The rule refuses it
    // instead of rounding, and neither the row count nor the balance changes.
    b.Valor = m("0,0049");
    b.Origem = TOrigemLancamento::Lancamento;
    const int antes = linhasBanco();
    EXPECT_THROW(TSaldosFinanceiros::LancarBanco(conn, b), TErroValorInvalido);
    EXPECT_EQ(linhasBanco(), antes);
    EXPECT_EQ(saldo(contaA), m("509,98"));
    semDesvio();
    EXPECT_TRUE(TConservacaoDinheiro::Verificar(conn).Conserva());
    // The stored column accepts four decimals, so a fraction can still be put there by SQL. The
    // conservation check reports it by table and row count.
    conn.execute(QStringLiteral("UPDATE CONTA_CORRENTE SET SALDO = SALDO + 0.0049 WHERE CODIGO = :C"),
                 {{QStringLiteral("C"), contaA}});
    EXPECT_TRUE(TConservacaoDinheiro::Verificar(conn).Relatorio().contains(
        QStringLiteral("1 linhas de CONTA_CORRENTE com fração de centavo")));
}

// Two terminals on one conference: a counted amount typed at the other terminal while this one
// confirms waits for the confirmation (and then fails: the row is confirmed) instead of changing
// a row after its cash was summed. Before, the safe moved by the old amount while the row kept
// the new one, and its balance no longer equalled its rows.
TEST_F(SaldosTest, ValorConferidoDigitadoEmOutroTerminalNaoMudaUmaLinhaJaSomada)
{
    TCofre cofre(conn, ctx);
    const int c = cofre.Abrir(1, QStringLiteral("100"));
    const int caixa = caixaFechado("300");
    cofre.Conferir(caixa);
    const int linha = cofre.LinhasConferencia(caixa).at(0).Codigo;
    cofre.InformarConferido(linha, m("300"));
    bool tentou = false;
    QString falha;
    // The hook is shared by the whole program and runs inside Confirmar, on the same thread, just
    // before the lines are confirmed. It captures this test's locals by reference, so it has to be
    // cleared after the call, or a later confirmation would use variables that no longer exist.
    TSaldosFinanceiros::AntesDeConfirmarLinhas = [&] {
        tentou = true;
        zorv::db::ConnectionParams p = params;
        // The confirmation cannot go on until the hook returns, so the other connection must not
        // wait for it indefinitely. A timeout of one second turns that wait into an error, which
        // the hook keeps for the checks below.
        p.lockTimeoutSeconds = 1;
        zorv::db::Connection outro;
        outro.open(p);
        try {
            TCofre(outro, ctx).InformarConferido(linha, m("563,49"));
        } catch (const std::exception& e) {
            falha = zorv::messageOf(e);
        }
    };
    cofre.Confirmar(caixa);
    TSaldosFinanceiros::AntesDeConfirmarLinhas = {};
    // Without this check the test would also pass if the hook were not called, since the balance
    // comes out as 100 + 300 = 400 in that case too.
    EXPECT_TRUE(tentou);
    EXPECT_FALSE(falha.isEmpty()) << "the other terminal changed a row the confirmation had summed";
    EXPECT_EQ(saldoCofre(c), m("400"));
    EXPECT_EQ(
        conn.scalar(QStringLiteral("SELECT VL_CREDITO FROM COFRE_MOVIMENTO WHERE CODIGO = :C"), {{QStringLiteral("C"), linha}})
            .toMoney(),
        m("300"));
    semDesvio();
}

// "Voltar" and "Confirmar" pressed at two terminals on one register's conference: each takes
// the register first, so the second waits for the first (the engine shows it waiting). Voltar
// first: the confirmation then finds the staged rows gone and is refused with its reason;
// before, it marked the register conferred and confirmed nothing, its cash in no safe.
// Confirmar first: "Voltar" then finds nothing left to remove and the cash is in the safe.
TEST_F(SaldosTest, VoltarEConfirmarEmDoisTerminaisNuncaConfirmamUmaConferenciaVazia)
{
    struct Caso {
        const char* nome;
        bool voltarPrimeiro;
    };
    // Both orders run on the same database. The first case ends with the register unconferred and
    // the safe at 100, so the second finds the safe open and starts from 100 too.
    for (const Caso& k : {Caso{"Voltar held open, Confirmar waits", true}, Caso{"Confirmar held open, Voltar waits", false}}) {
        SCOPED_TRACE(k.nome);
        TCofre cofre(conn, ctx);
        const int c = cofre.CofreAberto() ? cofre.CofreAberto()->Codigo : cofre.Abrir(1, QStringLiteral("100"));
        const Money antes = saldoCofre(c);
        const int caixa = caixaFechado("300");
        cofre.Conferir(caixa);
        cofre.InformarConferido(cofre.LinhasConferencia(caixa).at(0).Codigo, m("300"));
        // Three connections play three parts: conn holds the first step open, outro makes the
        // competing call and waits, and monitor asks the engine whether outro is waiting. The
        // blocked connection could not answer that itself.
        zorv::db::Connection outro, monitor;
        outro.open(params);
        monitor.open(params);
        const qint64 anexo = zorv::test::anexoDe(outro);
        TCofre cofreOutro(outro, ctx);
        // This terminal's step, left open until the other terminal is seen waiting.
        conn.startTransaction();
        if (k.voltarPrimeiro)
            cofre.Voltar(caixa);
        else
            cofre.Confirmar(caixa);
        // The second step runs on its own thread because it blocks until this one commits. It
        // returns its outcome as text, either "feito" or the error's message, so the checks stay
        // on the test's thread.
        auto segundo = std::async(std::launch::async, [&]() -> QString {
            try {
                if (k.voltarPrimeiro)
                    cofreOutro.Confirmar(caixa);
                else
                    cofreOutro.Voltar(caixa);
                return QStringLiteral("feito");
            } catch (const std::exception& e) {
                return zorv::messageOf(e);
            }
        });
        // The predicate looks at the future without waiting and tells the helper when the second
        // step has already finished. In that case it did not block, and the expectation after the
        // commit reports it.
        const bool esperou = zorv::test::esperarBloqueio(
            monitor, anexo, [&] { return segundo.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        // The commit has to come before segundo.get(): the other thread is waiting for this
        // transaction, and asking for its result first would leave both waiting.
        conn.commit();
        EXPECT_TRUE(esperou) << "the other terminal never waited for this one";
        const QString resposta = segundo.get();
        const QString conferido =
            texto(QStringLiteral("SELECT CONFERIDO_COFRE FROM CAIXA WHERE ID = :C"), {{QStringLiteral("C"), caixa}});
        if (k.voltarPrimeiro) {
            EXPECT_EQ(resposta.toStdString(),
                      QStringLiteral("Os valores do caixa Nº %1 não estão na conferência: confira o caixa antes de "
                                     "confirmar.")
                          .arg(caixa)
                          .toStdString());
            EXPECT_EQ(conferido, QStringLiteral("NAO"));
            EXPECT_EQ(saldoCofre(c), antes);
        } else {
            EXPECT_EQ(resposta.toStdString(), "feito");
            EXPECT_EQ(conferido, QStringLiteral("SIM"));
            // antes is read before the conference in each pass, so the expectation holds whether
            // the safe was just opened or was left by the previous case.
            EXPECT_EQ(saldoCofre(c), antes + m("300"));
        }
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COFRE_MOVIMENTO WHERE CONFERIDO = 'NAO'")), 0);
        semDesvio();
        const TConservacao v = TConservacaoDinheiro::Verificar(conn);
        EXPECT_TRUE(v.Conserva()) << v.Relatorio().toStdString();
    }
}

// A counted amount typed at one terminal while another removes the row ("Voltar", or the
// register conferred again): it waits for the other terminal, then is refused in Portuguese with
// nothing written. Before, the engine's own words ("cannot update erased record") reached the
// operator (bench_money's conference errors).
TEST_F(SaldosTest, ValorConferidoNumaLinhaRemovidaEmOutroTerminalERecusadoSemGravarNada)
{
    struct Caso {
        const char* nome;
        // Each case removes the staged line in its own way. Conferring again also removes it,
        // because a new staging replaces the old lines with new ones.
        std::function<void(TCofre&, int)> remover;
    };
    const Caso casos[] = {{"Voltar", [](TCofre& c, int caixa) { c.Voltar(caixa); }},
                          {"Conferir again", [](TCofre& c, int caixa) { c.Conferir(caixa); }}};
    TCofre cofre(conn, ctx);
    const int c = cofre.Abrir(1, QStringLiteral("100"));
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        const int caixa = caixaFechado("300");
        cofre.Conferir(caixa);
        // The code of the line is taken before the removal and used afterwards by the other
        // terminal, as a window still showing the old list would do.
        const int linha = cofre.LinhasConferencia(caixa).at(0).Codigo;
        zorv::db::Connection outro, monitor;
        outro.open(params);
        monitor.open(params);
        const qint64 anexo = zorv::test::anexoDe(outro);
        conn.startTransaction();
        k.remover(cofre, caixa);
        auto digitado = std::async(std::launch::async, [&]() -> QString {
            try {
                TCofre(outro, ctx).InformarConferido(linha, m("299,50"));
                return QStringLiteral("gravado");
            } catch (const std::exception& e) {
                return zorv::messageOf(e);
            }
        });
        // Seeing the other terminal wait proves that the two steps overlapped. Otherwise the
        // removal might simply have ended first, and the message alone would not tell the two
        // situations apart.
        const bool esperou = zorv::test::esperarBloqueio(
            monitor, anexo, [&] { return digitado.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        conn.commit();
        EXPECT_TRUE(esperou) << "the counted amount never waited for the other terminal";
        EXPECT_EQ(digitado.get().toStdString(), "Esta linha da conferência já foi confirmada ou removida.");
        // After a new conference an unconfirmed line exists, but with no counted amount. A waiting
        // line with a nonzero credit would mean that the 299,50 had landed on the replacement.
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COFRE_MOVIMENTO WHERE VL_CREDITO <> 0 AND CONFERIDO = 'NAO'")), 0);
        // Removes the staging left by the case that confers again, so the next steps find no
        // waiting lines. After the first case there is nothing to remove, and the call accepts
        // that.
        cofre.Voltar(caixa);
    }
    EXPECT_EQ(saldoCofre(c), m("100"));
    semDesvio();
}

// Every amount typed in a money window has an upper bound, R$ 999.999.999,99: each rule that
// takes one refuses an amount beyond it, saying so, before anything is written (a supply of
// 99.999.999.999.999,99 and a title of 100,00 settled with 99.999.999.999.999 paid went in
// before). The bound itself is accepted.
TEST_F(SaldosTest, ValoresDigitadosAcimaDoLimiteSaoRecusadosSemGravarNada)
{
    TCofre cofre(conn, ctx);
    cofre.Abrir(1, QStringLiteral("100"));
    const int caixaConferido = caixaFechado("300");
    cofre.Conferir(caixaConferido);
    // A staged line is prepared so that the counted-amount case is refused for its size and not
    // because the line is missing.
    const int linhaConferencia = cofre.LinhasConferencia(caixaConferido).at(0).Codigo;
    const int caixaAberto =
        conn.scalar(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA) "
                                   "VALUES (1, 1, 'CAIXA01', 'ABERTO', CURRENT_DATE) RETURNING ID"))
            .toInt();
    const int titulo =
        conn.scalar(QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, CLIENTE, DOCUMENTO, DATA, VENCIMENTO, VALOR, "
                                   "VALOR_SALDO, QUITADO, ESPECIE) VALUES (1, 7, 'T1', CURRENT_DATE, CURRENT_DATE, 100, 100, "
                                   "'NAO', 'CREDITOLOJA') RETURNING CODIGO"))
            .toInt();
    // Settles the same open title of 100 into the open register, varying the amount paid and the
    // fine. One of the two is beyond the limit in each case and the other is ordinary, so the
    // message shows which one was checked.
    const auto baixa = [&](const char* pago, const char* multa) {
        TDadosBaixa d;
        d.Lado = TLadoTitulo::Receber;
        d.Codigo = titulo;
        d.DataPagamento = QDate::currentDate();
        d.Valores.Valor = m("100");
        d.Valores.ValorPago = m(pago);
        d.Valores.Multa = m(multa);
        d.Destino = TDestinoBaixa::Caixa;
        d.Caixa = caixaAberto;
        TBaixaTitulos::Baixar(conn, ctx, d);
    };
    // The refusal quotes the amount with two decimals, so the expected text is formatted from the
    // parsed value. A case may therefore type 99.999.999.999.999 and still expect it with ",00".
    const auto acima = [](const char* valor) {
        return QStringLiteral("O valor R$ %1 passa do limite de R$ 999.999.999,99 que o sistema aceita.").arg(m(valor).format(2));
    };
    struct Caso {
        const char* nome;
        const char* valor; // the amount typed
        std::function<void()> digitar;
    };
    const Caso casos[] = {
        {"bank entry", "1.000.000.000,00",
         [&] { TMovimentacaoBancaria::Lancar(conn, ctx, lancamento(contaA, true, "1.000.000.000,00")); }},
        {"bank transfer", "99.999.999.999.999,99",
         [&] { TMovimentacaoBancaria::Transferir(conn, ctx, transferencia(contaA, contaB, "99.999.999.999.999,99")); }},
        {"safe opening", "1.000.000.000,00", [&] { cofre.Abrir(1, QStringLiteral("1.000.000.000,00")); }},
        {"counted amount", "99.999.999.999.999,99",
         [&] { cofre.InformarConferido(linhaConferencia, m("99.999.999.999.999,99")); }},
        {"title typed in", "1.000.000.000,00",
         [&] {
             TTituloDigitado t = TTitulosFinanceiros::Novo(TLadoTitulo::Receber, 7);
             t.Documento = QStringLiteral("GRANDE");
             t.Valor = m("1.000.000.000,00");
             TTitulosFinanceiros::Gravar(conn, 1, t);
         }},
        {"title paid", "99.999.999.999.999,00", [&] { baixa("99.999.999.999.999", "0"); }},
        {"fine of a settlement", "1.000.000.000,00", [&] { baixa("100", "1.000.000.000"); }},
        {"card batch", "1.000.000.000,00",
         [&] {
             TDadosLoteCartao d;
             // No card row is created in this test. The expected message is still the one about
             // the limit, so the amount has to be checked before the cards are looked up.
             d.Codigos = {1};
             d.DataPagamento = QDate::currentDate();
             d.Conta = contaA;
             d.ValorBanco = m("1.000.000.000,00");
             TControleCartao::BaixarLote(conn, ctx, d);
         }},
    };
    // Takes a snapshot as one line of text: the row counts of the tables involved, the sum of
    // counted credits and whether the title is settled. The last two are needed because a counted
    // amount or a settlement can change an existing row without adding one.
    const auto retrato = [&] {
        return QStringLiteral("%1|%2|%3|%4|%5|%6")
            .arg(linhasBanco())
            .arg(linhasCofre())
            .arg(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER")))
            .arg(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO")))
            .arg(contar(QStringLiteral("SELECT COUNT(*) FROM COFRE")))
            .arg(texto(QStringLiteral("SELECT COALESCE(SUM(VL_CREDITO), 0) || '/' || (SELECT QUITADO FROM FIN_CTARECEBER "
                                      "WHERE CODIGO = :T) FROM COFRE_MOVIMENTO"),
                       {{QStringLiteral("T"), titulo}}));
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        const QString antes = retrato();
        try {
            k.digitar();
            ADD_FAILURE() << "accepted";
        } catch (const TErroDominio& e) {
            EXPECT_EQ(e.message().toStdString(), acima(k.valor).toStdString());
        }
        // The snapshot is compared after each case, so a write is reported under the name of the
        // case that made it.
        EXPECT_EQ(retrato().toStdString(), antes.toStdString());
    }
    // The bound itself goes in.
    TMovimentacaoBancaria::Lancar(conn, ctx, lancamento(contaA, true, "999.999.999,99"));
    EXPECT_EQ(saldo(contaA), m("1.000.000.499,99"));
    semDesvio();
}

// The checks add up any rows the tables can hold: amounts of the largest size the columns store,
// written by hand (a database of an earlier version, or changed outside the program), are summed
// exactly and named, never an "Integer overflow" of the engine that leaves nothing checked.
TEST_F(SaldosTest, AsVerificacoesSomamQualquerLinhaGravadaSemEstourar)
{
    const char* const enorme = "900.000.000.000.000,00"; // beyond what any 64-bit sum of two of them holds
    // Writes a bank row directly, putting the amount on the side named by dc and zero on the
    // other. The account's balance is not moved, so these rows also show up as differences. An id
    // of 0 is stored as null, meaning that the row belongs to no numbered posting.
    const auto linhaBanco = [&](int conta, const char* origem, int id, const char* dc, const char* valor) {
        conn.execute(QStringLiteral("INSERT INTO CONTA_CORRENTE_MOVIMENTO (EMPRESA, CTA_CORRENTE, DATA, DC, VLR_CREDITO, "
                                    "VLR_DEBITO, EFETIVADO, HISTORICO, ORIGEM, ID_ORIGEM) VALUES (1, :C, CURRENT_DATE, :DC, "
                                    ":CR, :DB, 'SIM', 'A MAO', :O, :I)"),
                     {{QStringLiteral("C"), conta},
                      {QStringLiteral("DC"), QString::fromLatin1(dc)},
                      {QStringLiteral("CR"), QByteArray(dc) == "CREDITO" ? m(valor) : Money()},
                      {QStringLiteral("DB"), QByteArray(dc) == "DEBITO" ? m(valor) : Money()},
                      {QStringLiteral("O"), QString::fromLatin1(origem)},
                      {QStringLiteral("I"), id > 0 ? zorv::db::Value(id) : zorv::db::Value()}});
    };
    // Three huge credits typed in the ledger on account A, its stored balance left as it was.
    for (int i = 0; i < 3; ++i) linhaBanco(contaA, "LANCAMENTO", 0, "CREDITO", enorme);
    // A transfer of two huge sides that add up to nothing, and a bleed whose two sides both credit.
    linhaBanco(contaA, "TRANSFERENCIA", 9001, "DEBITO", enorme);
    linhaBanco(contaB, "TRANSFERENCIA", 9001, "CREDITO", enorme);
    // Both sides of this bleed are credits, so they add up to 1.800.000.000.000.000,00 where zero
    // is expected. The transfer above has one side of each kind and cancels out.
    linhaBanco(contaA, "SANGRIA", 9002, "CREDITO", enorme);
    linhaBanco(contaB, "SANGRIA", 9002, "CREDITO", enorme);
    // The largest amount a column holds, with a fraction of a centavo.
    conn.execute(QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, CLIENTE, DOCUMENTO, VALOR, VALOR_SALDO, QUITADO, ESPECIE) "
                                "VALUES (1, 7, 'MAXIMO', 922337203685477.5807, 922337203685477.5807, 'NAO', 'CREDITOLOJA')"));

    const TVerificacaoSaldos v = TSaldosFinanceiros::Verificar(conn);
    const QString relatorio = v.Relatorio();
    // Account A has five rows: four credits and one debit of 900 trillion, a net of three credits.
    // That gives 2.700 trillion plus the opening 500. Account B has two credits, giving 1.800
    // trillion plus 100.
    EXPECT_TRUE(relatorio.contains(
        QStringLiteral("CONTA_CORRENTE %1 SALDO: gravado 500,00, calculado 2.700.000.000.000.500,00").arg(contaA)))
        << relatorio.toStdString();
    EXPECT_TRUE(relatorio.contains(
        QStringLiteral("CONTA_CORRENTE %1 SALDO: gravado 100,00, calculado 1.800.000.000.000.100,00").arg(contaB)))
        << relatorio.toStdString();
    // The differences are 2.700 trillion on A and 1.800 trillion on B, 4.500 trillion together.
    // The opening balances drop out because they are in both the stored and the calculated value.
    EXPECT_EQ(v.Desvio.format(2), QStringLiteral("4.500.000.000.000.000,00"));

    const TConservacao k = TConservacaoDinheiro::Verificar(conn);
    const QString conservacao = k.Relatorio();
    // The balanced transfer must not be named, however large its sides are. The bleed, the ledger
    // entries and the fraction of a centavo are expected in the same report, so one finding does
    // not hide the others.
    EXPECT_FALSE(conservacao.contains(QStringLiteral("TRANSFERENCIA 9001"))) << conservacao.toStdString();
    EXPECT_TRUE(conservacao.contains(
        QStringLiteral("SANGRIA 9002: os lados somam 1.800.000.000.000.000,00 em vez de 0,00 (dinheiro criado)")))
        << conservacao.toStdString();
    EXPECT_TRUE(conservacao.contains(QStringLiteral("LANCAMENTO: 3 lançamentos, movimentado 2.700.000.000.000.000,00")))
        << conservacao.toStdString();
    EXPECT_TRUE(conservacao.contains(QStringLiteral("1 linhas de FIN_CTARECEBER com fração de centavo")))
        << conservacao.toStdString();
}

// The money check finds a posting that creates or destroys money while every stored balance
// still equals its rows: each case adds one such posting, by hand, and the check names it.
TEST_F(SaldosTest, VerificarConservacaoEncontraDinheiroCriadoOuPerdido)
{
    TCofre cofre(conn, ctx);
    cofre.Abrir(1, QStringLiteral("100"));
    const int caixa =
        conn.scalar(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA) "
                                   "VALUES (1, 1, 'CAIXA01', 'ABERTO', CURRENT_DATE) RETURNING ID"))
            .toInt();
    // Inserts a sale that says it received the given cash, with the total equal to it and nothing
    // by PIX. No register row is written here, so a case decides separately what the register got.
    const auto venda = [&](const char* status, const char* dinheiro) {
        return conn
            .scalar(QStringLiteral("INSERT INTO VENDAS (EMPRESA, TIPO_NF, STATUS, ID_CAIXA, VALORDINHEIRO, VLR_PIX, TOTAL_NF, "
                                   "PGTO_REGISTRADO) VALUES (1, 'PDV', :S, :C, :D, 0, :D, CURRENT_TIMESTAMP) RETURNING CODIGO"),
                    {{QStringLiteral("S"), QString::fromLatin1(status)},
                     {QStringLiteral("C"), caixa},
                     {QStringLiteral("D"), m(dinheiro)}})
            .toInt();
    };
    // Writes the register's side of a sale by SQL, with an amount that may differ from what the
    // sale says. The sale's number goes in both as the sale and as the origin's number, which
    // links the row to it.
    const auto dinheiroDaVenda = [&](int v, const char* valor) {
        conn.execute(QStringLiteral("INSERT INTO CAIXA_MOVIMENTO (EMPRESA, ID_CAIXA, ID_VENDA, DATA, DC, VLR_CREDITO, ESPECIE, "
                                    "EFETIVADO, ORIGEM, ID_ORIGEM) VALUES (1, :C, :V, CURRENT_DATE, 'CREDITO', :X, 'DINHEIRO', "
                                    "'SIM', 'VENDA', :V)"),
                     {{QStringLiteral("C"), caixa}, {QStringLiteral("V"), v}, {QStringLiteral("X"), m(valor)}});
    };
    // Posts through the balance rule, so the account's balance moves with the row. It suits a case
    // whose row the rule accepts and the conservation check still names.
    const auto credito = [&](const QString& origem, const char* valor) {
        TLancamentoBanco b;
        b.Empresa = 1;
        b.Conta = contaA;
        b.Valor = m(valor);
        b.Historico = QStringLiteral("CRÉDITO");
        b.Origem = origem;
        return TSaldosFinanceiros::LancarBanco(conn, b).Codigo;
    };
    // A bank row the balance rule refuses (its posting would not add up), written as a faulty
    // writer would: straight into the table, with the account's balance moved by it.
    const auto semARegra = [&](TLancamentoBanco b) {
        EXPECT_THROW(TSaldosFinanceiros::LancarBanco(conn, b), TErroLancamentoDesequilibrado);
        const bool c = b.Sentido == TSentido::Credito;
        const int codigo =
            conn.scalar(QStringLiteral("INSERT INTO CONTA_CORRENTE_MOVIMENTO (EMPRESA, CTA_CORRENTE, DATA, DC, VLR_CREDITO, "
                                       "VLR_DEBITO, HISTORICO, EFETIVADO, ORIGEM, ID_ORIGEM) VALUES (1, :CONTA, CURRENT_DATE, "
                                       ":DC, :C, :D, :H, 'SIM', :O, :I) RETURNING CODIGO"),
                        {{QStringLiteral("CONTA"), b.Conta},
                         {QStringLiteral("DC"), c ? QStringLiteral("C") : QStringLiteral("D")},
                         {QStringLiteral("C"), c ? b.Valor : Money()},
                         {QStringLiteral("D"), c ? Money() : b.Valor},
                         {QStringLiteral("H"), b.Historico},
                         {QStringLiteral("O"), b.Origem},
                         {QStringLiteral("I"), b.IdOrigem > 0 ? zorv::db::Value(b.IdOrigem) : zorv::db::Value()}})
                .toInt();
        // The balance moves by the same amount as the row, negative for a debit. This keeps the
        // stored balance equal to its rows, so semDesvio() passes and the finding has to come from
        // the conservation check.
        conn.execute(QStringLiteral("UPDATE CONTA_CORRENTE SET SALDO = SALDO + :X WHERE CODIGO = :CONTA"),
                     {{QStringLiteral("X"), c ? b.Valor : Money() - b.Valor}, {QStringLiteral("CONTA"), b.Conta}});
        return codigo;
    };
    // Establishes that the seeded accounts, the opened safe and the open register give no finding
    // of their own before the cases add theirs.
    EXPECT_TRUE(TConservacaoDinheiro::Verificar(conn).Conserva())
        << TConservacaoDinheiro::Verificar(conn).Relatorio().toStdString();

    struct Caso {
        const char* nome;
        std::function<QString()> falha; // adds the posting, returns what the check must say
    };
    // The cases run on one database and nothing is removed between them, so the report grows.
    // Messages with a count depend on this: a new case that adds a row of a kind already counted
    // changes the number expected elsewhere.
    const Caso casos[] = {
        {"a sale's cash row above what it kept",
         [&] {
             const int v = venda("FATURADO", "50");
             dinheiroDaVenda(v, "60");
             return QStringLiteral("venda %1 (FATURADO): o caixa e o banco receberam 60,00, a venda diz 50,00").arg(v);
         }},
        {"a cancelled sale's cash kept",
         [&] {
             // The sale still states 20, but its status is CANCELADO, so the amount it justifies
             // is zero and the 20 left in the register is reported.
             const int v = venda("CANCELADO", "20");
             dinheiroDaVenda(v, "20");
             return QStringLiteral("venda %1 (CANCELADO): o caixa e o banco receberam 20,00, a venda diz 0,00").arg(v);
         }},
        {"a card credit without its card rows",
         [&] {
             TLancamentoBanco b;
             b.Empresa = 1;
             b.Conta = contaA;
             b.Valor = m("30");
             b.Historico = QStringLiteral("CRÉDITO");
             b.Origem = TOrigemLancamento::Cartao;
             const int mov = semARegra(b);
             return QStringLiteral("crédito de cartão %1 (30,00) sem os cartões que o originaram").arg(mov);
         }},
        {"a settled card row whose credit is gone",
         [&] {
             // The card row says it was paid by bank movement 999999, which does not exist in this
             // database. The row itself is settled, so no balance disagrees with its movements.
             conn.execute(QStringLiteral("INSERT INTO FIN_CARTAO (EMPRESA, VALOR, VALOR_LIQUIDO, QUITADO, ID_MOVIMENTO_BANCO) "
                                         "VALUES (1, 10, 9.5, 'SIM', 999999)"));
             return QStringLiteral("1 cartões baixados sem o crédito do banco que os pagou");
         }},
        {"a register conferred with its cash in no safe",
         [&] {
             const int fechado = caixaFechado("300");
             // The flag is set by SQL without a conference, so the register counts as conferred
             // while none of its 300 entered a safe. The check compares the safe's movements for
             // that register with its closing cash.
             conn.execute(QStringLiteral("UPDATE CAIXA SET CONFERIDO_COFRE = 'SIM' WHERE ID = :C"),
                          {{QStringLiteral("C"), fechado}});
             return QStringLiteral("caixa %1 conferido: entraram no cofre 0,00 dos 300,00 em dinheiro que fechou").arg(fechado);
         }},
        {"a movement whose one side is missing",
         [&] {
             const int postagem = TSaldosFinanceiros::NovaPostagem(conn);
             TLancamentoBanco b;
             b.Empresa = 1;
             b.Conta = contaB;
             b.Sentido = TSentido::Debito;
             b.Valor = m("45");
             b.Historico = QStringLiteral("SANGRIA");
             b.Origem = TOrigemLancamento::Suprimento;
             // The posting number is real but has this debit as its sole row. The sides add up to
             // -45 instead of zero, and the sign decides the wording: a negative sum is money
             // lost, a positive one money created.
             b.IdOrigem = postagem;
             semARegra(b);
             return QStringLiteral("SUPRIMENTO %1: os lados somam -45,00 em vez de 0,00 (dinheiro perdido)").arg(postagem);
         }},
        {"a row that names no posting",
         [&] {
             // The rule accepts a row without an origin, and the check is what names it. The
             // expected count is 1 because the bank rows added by the earlier cases do carry an
             // origin.
             credito(QString(), "5");
             return QStringLiteral("1 linhas de CONTA_CORRENTE_MOVIMENTO sem o lançamento a que pertencem");
         }},
        {"store credit owed by nobody",
         [&] {
             conn.execute(QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, VALOR, QUITADO, ESPECIE) VALUES (1, 80, 'NAO', "
                                         "'CREDITOLOJA')"));
             return QStringLiteral("1 títulos de crediário em aberto sem cliente");
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The posting is added here, before the balances are verified. Calling semDesvio() first
        // would examine the database without this case's row.
        const QString esperado = c.falha();
        semDesvio(); // every stored balance still equals its rows
        const QString relatorio = TConservacaoDinheiro::Verificar(conn).Relatorio();
        // Looks for the sentence inside the report, since the findings of the earlier cases are
        // still listed in it.
        EXPECT_TRUE(relatorio.contains(esperado)) << relatorio.toStdString();
    }
}
