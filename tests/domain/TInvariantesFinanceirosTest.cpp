// The whole-database check of the titles' and registers' invariants: each kind of violation made
// on a small fixture (as a writer that passed by a rule would leave it) is found, naming its row
// and its invariant, and the check is clean once the row is mended; a partial settlement followed
// by the sale's cancellation, through the rules, leaves nothing for it to find.
#include "BancoDominio.h"
#include <gtest/gtest.h>

#include "domain/TBaixaTitulos.h"
#include "domain/TConservacaoDinheiro.h"
#include "domain/TInvariantesFinanceiros.h"
#include "domain/TMovimentosFinanceiros.h"

#include <functional>

using zorv::Money;
using zorv::db::Value;
using zorv::test::DominioTest;

namespace {

// Each test writes rows straight into the tables, runs the check and compares its findings with
// the rows just written. The insert helpers return the generated key of their row, which then
// serves as the expected row of a finding, as the origin of a balance instalment or as the :C of a
// mending statement. The table of violations runs on one database from case to case, so every case
// has to leave it clean or the next would count two findings. The other tests follow one register
// or one sale and compare the result with the separate money check.
class InvariantesTest : public DominioTest {
protected:
    // The people of the entry notes: customer 7 (a CPF) is supplier 5 (the same digits without
    // the mask), supplier 6 is someone else; customer 8 has no document ("ISENTO"), supplier 10
    // was written for him and supplier 9 is another "ISENTO".
    void SetUp() override
    {
        // The base fixture has to be set up first, because the inserts below already use its
        // connection.
        DominioTest::SetUp();
        // The mask here and the bare digits of supplier 5 mean that the two can be matched only by
        // comparing digits, not the stored text.
        conn.execute(QStringLiteral("INSERT INTO CAD_CLIENTES (CODIGO, NOME, CPF_CNPJ) VALUES (7, 'JOSE', '529.982.247-25')"));
        conn.execute(QStringLiteral("INSERT INTO CAD_CLIENTES (CODIGO, NOME, CPF_CNPJ) VALUES (8, 'PRODUTOR', 'ISENTO')"));
        conn.execute(QStringLiteral("INSERT INTO CAD_FORNECEDOR (CODIGO, NOME, CPF_CNPJ) VALUES (5, 'JOSE', '52998224725')"));
        conn.execute(
            QStringLiteral("INSERT INTO CAD_FORNECEDOR (CODIGO, NOME, CPF_CNPJ) VALUES (6, 'OUTRA LTDA', '11.222.333/0001-81')"));
        conn.execute(QStringLiteral("INSERT INTO CAD_FORNECEDOR (CODIGO, NOME, CPF_CNPJ) VALUES (9, 'OUTRO', 'ISENTO')"));
        // CPF_CNPJ stays null here, so ID_CLIENTE is all that ties this supplier to customer 8.
        // Supplier 9 shares the word "ISENTO" with that customer, and a match on the text would
        // wrongly take them for one person.
        conn.execute(QStringLiteral("INSERT INTO CAD_FORNECEDOR (CODIGO, NOME, ID_CLIENTE) VALUES (10, 'PRODUTOR', 8)"));
    }
    // Status and operation are separate parameters because a sale counts as cancelled by either:
    // the cases include one that is FATURADO with the operation CANCELADO. A customer of 0 is
    // written as null.
    int venda(int cliente, const char* status = "FECHADO", const char* operacao = "SAIDA")
    {
        // RETURNING hands the generated key back from the insert itself, so no second query has to
        // look for the new row.
        return conn
            .scalar(QStringLiteral("INSERT INTO VENDAS (EMPRESA, ID_CLIENTE, STATUS, OPERACAO) VALUES (1, :C, :S, :O) "
                                   "RETURNING CODIGO"),
                    {{QStringLiteral("C"), cliente > 0 ? Value(cliente) : Value()},
                     {QStringLiteral("S"), QString::fromLatin1(status)},
                     {QStringLiteral("O"), QString::fromLatin1(operacao)}})
            .toInt();
    }
    // A receivable of 15,00 of the sale (0: none), owed by the customer, in that state; a balance
    // instalment when it carries the rest of `origem`.
    int receber(int idVenda, int cliente, const char* quitado = "NAO", int origem = 0)
    {
        // The amounts follow the state: NAO has a balance of 15,00 and nothing paid, SIM has 10,00
        // paid and no balance, and any other state such as CENCELADO has neither. QByteArray makes
        // the comparison with the state compare text; two plain char pointers would be compared by
        // address. With `origem` set, the row is marked COMPLEMENTAR and points to the title it
        // continues, and IDVENDA is still null unless a sale is given too.
        return conn
            .scalar(
                QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, IDVENDA, CLIENTE, DOCUMENTO, DATA, VENCIMENTO, VALOR, "
                               "VALOR_SALDO, VALOR_PAGO, QUITADO, ESPECIE, COMPLEMENTAR, ID_TITULO_ORIGEM) VALUES (1, :V, :C, "
                               "'DOC', CURRENT_DATE, CURRENT_DATE, 15, :SALDO, :PAGO, :Q, 'CREDITOLOJA', :COMP, :O) "
                               "RETURNING CODIGO"),
                {{QStringLiteral("V"), idVenda > 0 ? Value(idVenda) : Value()},
                 {QStringLiteral("C"), cliente > 0 ? Value(cliente) : Value()},
                 {QStringLiteral("SALDO"), QByteArray(quitado) == "NAO" ? Money(15) : Money()},
                 {QStringLiteral("PAGO"), QByteArray(quitado) == "SIM" ? Money(10) : Money()},
                 {QStringLiteral("Q"), QString::fromLatin1(quitado)},
                 {QStringLiteral("COMP"), origem > 0 ? QStringLiteral("SIM") : QStringLiteral("NAO")},
                 {QStringLiteral("O"), origem > 0 ? Value(origem) : Value()}})
            .toInt();
    }
    int compra(bool cancelada)
    {
        // The cancellation is a flag on the purchase itself. All purchases share one note number,
        // so only the key tells them apart.
        return conn
            .scalar(QStringLiteral("INSERT INTO COMPRAS (EMPRESA, NOTAFISCAL, NFE_CANCELADA) VALUES (1, '4321', :C) "
                                   "RETURNING CODIGO"),
                    {{QStringLiteral("C"), cancelada ? QStringLiteral("SIM") : QStringLiteral("NAO")}})
            .toInt();
    }
    int pagar(int idCompra, const char* quitado = "NAO", int origem = 0)
    {
        // A payable without a purchase gets null in both IDCOMPRA and ORIGEM, so a balance made
        // with pagar(0, ...) can be traced to its purchase only through ID_TITULO_ORIGEM. The
        // balance column is 15,00 in every state, settled ones included.
        return conn
            .scalar(
                QStringLiteral("INSERT INTO FIN_CTAPAGAR (EMPRESA, IDCOMPRA, ORIGEM, FORNECEDOR, DOCUMENTO, DATA, VENCIMENTO, "
                               "VALOR, VALOR_SALDO, QUITADO, COMPLEMENTAR, ID_TITULO_ORIGEM) VALUES (1, :C, :ORIGEM, 5, "
                               "'DOC', CURRENT_DATE, CURRENT_DATE, 15, 15, :Q, :COMP, :O) RETURNING CODIGO"),
                {{QStringLiteral("C"), idCompra > 0 ? Value(idCompra) : Value()},
                 {QStringLiteral("ORIGEM"), idCompra > 0 ? Value(QStringLiteral("COMPRA")) : Value()},
                 {QStringLiteral("Q"), QString::fromLatin1(quitado)},
                 {QStringLiteral("COMP"), origem > 0 ? QStringLiteral("SIM") : QStringLiteral("NAO")},
                 {QStringLiteral("O"), origem > 0 ? Value(origem) : Value()}})
            .toInt();
    }
    // A payable of 15,00 of the shop's own entry NF-e (`nota`, its sale row; 0: none), or the
    // balance of `origem`, owed to that supplier.
    int pagarNota(int nota, const char* quitado = "NAO", int origem = 0, int fornecedor = 5)
    {
        // The note is a row of VENDAS, so the link is ID_VENDA and not IDCOMPRA, and ORIGEM stays
        // 'NFE' even for a balance without a note. The default supplier 5 is the same person as
        // customer 7, which makes a note of that customer correct unless a case passes another
        // supplier.
        return conn
            .scalar(
                QStringLiteral("INSERT INTO FIN_CTAPAGAR (EMPRESA, ID_VENDA, ORIGEM, FORNECEDOR, DOCUMENTO, DATA, VENCIMENTO, "
                               "VALOR, VALOR_SALDO, QUITADO, COMPLEMENTAR, ID_TITULO_ORIGEM) VALUES (1, :V, 'NFE', :F, "
                               "'DOC', CURRENT_DATE, CURRENT_DATE, 15, 15, :Q, :COMP, :O) RETURNING CODIGO"),
                {{QStringLiteral("V"), nota > 0 ? Value(nota) : Value()},
                 {QStringLiteral("F"), fornecedor},
                 {QStringLiteral("Q"), QString::fromLatin1(quitado)},
                 {QStringLiteral("COMP"), origem > 0 ? QStringLiteral("SIM") : QStringLiteral("NAO")},
                 {QStringLiteral("O"), origem > 0 ? Value(origem) : Value()}})
            .toInt();
    }
    // The statement must name its row as :C, the one parameter bound here.
    void executar(const QString& sql, int codigo) { conn.execute(sql, {{QStringLiteral("C"), codigo}}); }
    // An open register with one cash row of its own (an entry by hand); closed by the caller.
    int caixaComLinha(const char* tipo, const char* dc, const char* credito, const char* debito, const char* abertura = "0")
    {
        // The opening amount counts in the register's cash: opened with 5 and one debit of 2, its
        // rows come to 3. The closing amount is not written here, so a caller can close the
        // register with a figure that agrees with the rows or not.
        const int caixa = conn.scalar(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, "
                                                     "DATA_ABRE_CAIXA, VLR_ABRE_CAIXA) VALUES (1, 1, 'CAIXA01', 'ABERTO', "
                                                     "CURRENT_DATE, :A) RETURNING ID"),
                                      {{QStringLiteral("A"), m(abertura)}})
                              .toInt();
        // The row is cash, effective, active and not reversed, and belongs to the register through
        // both ID_CAIXA and CONTACAIXA, which take the same :C.
        conn.execute(QStringLiteral("INSERT INTO CAIXA_MOVIMENTO (ID_CAIXA, CONTACAIXA, EMPRESA, DATA, TIPO_MOVIMENTO, DC, "
                                    "VLR_CREDITO, VLR_DEBITO, ESPECIE, EFETIVADO, STATUS_MOVIMENTO, ESTORNADO, ORIGEM) VALUES "
                                    "(:C, :C, 1, CURRENT_DATE, :T, :DC, :CR, :DB, 'DINHEIRO', 'SIM', 'ATIVO', 'NAO', "
                                    "'LANCAMENTO')"),
                     {{QStringLiteral("C"), caixa},
                      {QStringLiteral("T"), QString::fromLatin1(tipo)},
                      {QStringLiteral("DC"), QString::fromLatin1(dc)},
                      {QStringLiteral("CR"), m(credito)},
                      {QStringLiteral("DB"), m(debito)}});
        return caixa;
    }
};

// Each case makes one violation and mends it: the check names the row and the invariant, and
// nothing else; clean again once mended. Rows that look alike but break nothing (settled or
// cancelled titles of a cancelled sale, a sale without customer whose title has none) stay
// unreported throughout.
TEST_F(InvariantesTest, EachViolationIsFoundByRowAndInvariantAndGoneOnceMended)
{
    // Rows that break nothing.
    const int cancelada = venda(7, "CANCELADO", "CANCELADO");
    receber(cancelada, 7, "SIM");
    receber(cancelada, 7, "CENCELADO");
    receber(venda(0), 0);
    // Without a sale or an origin there is no sale's customer to compare this one with.
    receber(0, 9);
    // This payable is settled but still has 15,00 in VALOR_SALDO, so whether a title is owed has
    // to be judged by QUITADO and not by the balance.
    pagar(compra(true), "SIM");
    pagar(compra(false));
    const int entradaCancelada = venda(7, "CANCELADO", "CANCELADO");
    // The same pair of states on the payable side: a settled title and a cancelled one of a
    // cancelled entry note, both with 15,00 left in the balance column.
    pagarNota(entradaCancelada, "SIM");
    pagarNota(entradaCancelada, "CENCELADO");
    // Customer 7 and supplier 5 hold the same digits in different notation, so this row would be
    // reported if the documents were compared as text.
    pagarNota(venda(7, "FECHADO", "ENTRADA"));
    pagarNota(venda(7, "ABERTO", "ENTRADA"));
    // A correct creditor without a document: supplier 10 is accepted for customer 8 through the
    // link alone.
    pagarNota(venda(8, "FECHADO", "ENTRADA"), "SIM", 0, 10);
    receber(venda(7, "DENEGADO", "SAIDA"), 7, "CENCELADO");
    // The cases below expect exactly one finding, so the rows above must give none. The second
    // check inside the message runs only when the assertion fails.
    ASSERT_TRUE(TInvariantesFinanceiros::Verificar(conn).Valem())
        << TInvariantesFinanceiros::Verificar(conn).Relatorio().toStdString();

    struct Caso {
        const char* nome;
        TInvariante invariante;
        const char* tabela;
        // The violation is a function so that it is made when the loop reaches its case. Calls
        // placed directly in the table would write all the violations before the first check.
        std::function<int()> violar; // the row that breaks it
        const char* consertar; // the statement that mends the row :C
        const char* texto; // what the finding says (%1 the row)
    };
    // The title is mended and not the sale, which stays cancelled for the rest of the test, so
    // later cases also show that such a sale without open titles is not reported.
    const char* cancelar = "UPDATE FIN_CTARECEBER SET QUITADO = 'CENCELADO', VALOR_SALDO = 0 WHERE CODIGO = :C";
    const char* cancelarPagar = "UPDATE FIN_CTAPAGAR SET QUITADO = 'CENCELADO', VALOR_SALDO = 0 WHERE CODIGO = :C";
    // Nested calls build chains of titles from the inside out. In the third case the innermost
    // receivable has the sale and is settled, the next one continues it and is settled too, and
    // only the outermost is owed; the check has to follow two origins to reach the sale. The
    // cancellation rules look at titles still owed, but the creditor rule also reports a settled
    // one, since the money went to the wrong person. "ISENTO" on both sides does not make two
    // people one, so supplier 9 is reported for customer 8.
    const Caso casos[] = {
        {"an instalment of a cancelled sale still owed", TInvariante::TituloVendaCancelada, "FIN_CTARECEBER",
         [&] { return receber(venda(7, "CANCELADO", "CANCELADO"), 7); }, cancelar, "em aberto da venda"},
        {"a non-fiscal sale cancelled by its operation", TInvariante::TituloVendaCancelada, "FIN_CTARECEBER",
         [&] { return receber(venda(7, "FATURADO", "CANCELADO"), 7); }, cancelar, "que foi cancelada"},
        {"the balance of a cancelled sale's instalment, without the sale", TInvariante::TituloVendaCancelada, "FIN_CTARECEBER",
         [&] { return receber(0, 7, "NAO", receber(0, 7, "SIM", receber(venda(7, "CANCELADO", "CANCELADO"), 7, "SIM"))); },
         cancelar, "em aberto da venda"},
        {"an instalment of an NF-e whose use was denied still owed", TInvariante::TituloVendaCancelada, "FIN_CTARECEBER",
         [&] { return receber(venda(7, "DENEGADO", "SAIDA"), 7); }, cancelar, "cuja NF-e teve o uso denegado"},
        {"a sale's instalment owed by another customer", TInvariante::TituloOutroCliente, "FIN_CTARECEBER",
         [&] { return receber(venda(7), 8); }, "UPDATE FIN_CTARECEBER SET CLIENTE = 7 WHERE CODIGO = :C",
         "devido pelo cliente 8, e a venda é do cliente 7"},
        {"a balance owed by nobody for a sale of a customer", TInvariante::TituloOutroCliente, "FIN_CTARECEBER",
         [&] { return receber(0, 0, "NAO", receber(venda(7), 7, "SIM")); },
         "UPDATE FIN_CTARECEBER SET CLIENTE = 7 WHERE CODIGO = :C", "devido pelo cliente nenhum, e a venda é do cliente 7"},
        {"a payable of a cancelled note still owed", TInvariante::TituloCompraCancelada, "FIN_CTAPAGAR",
         [&] { return pagar(compra(true)); }, cancelarPagar, "cuja NF-e foi cancelada pelo emitente"},
        {"the balance of a cancelled note's payable, without the purchase", TInvariante::TituloCompraCancelada, "FIN_CTAPAGAR",
         [&] { return pagar(0, "NAO", pagar(compra(true), "SIM")); }, cancelarPagar, "cuja NF-e foi cancelada pelo emitente"},
        {"a payable of a cancelled entry note still owed", TInvariante::TituloNotaEntradaCancelada, "FIN_CTAPAGAR",
         [&] { return pagarNota(venda(7, "CANCELADO", "CANCELADO")); }, cancelarPagar, "em aberto da NF-e de entrada da venda"},
        {"a payable of a denied entry note still owed", TInvariante::TituloNotaEntradaCancelada, "FIN_CTAPAGAR",
         [&] { return pagarNota(venda(7, "DENEGADO", "ENTRADA")); }, cancelarPagar, "que foi denegada"},
        {"the balance of a cancelled entry note's payable, without the note", TInvariante::TituloNotaEntradaCancelada,
         "FIN_CTAPAGAR", [&] { return pagarNota(0, "NAO", pagarNota(venda(7, "CANCELADO", "CANCELADO"), "SIM")); }, cancelarPagar,
         "que foi cancelada"},
        {"an entry note's payable owed to another person", TInvariante::TituloOutroCredor, "FIN_CTAPAGAR",
         [&] { return pagarNota(venda(7, "FECHADO", "ENTRADA"), "NAO", 0, 6); },
         "UPDATE FIN_CTAPAGAR SET FORNECEDOR = 5 WHERE CODIGO = :C",
         "devido ao fornecedor 6 (CPF/CNPJ 11.222.333/0001-81), e a nota é do cliente 7 (CPF/CNPJ 529.982.247-25)"},
        {"an entry note's payable paid to another person", TInvariante::TituloOutroCredor, "FIN_CTAPAGAR",
         [&] { return pagarNota(venda(7, "FECHADO", "ENTRADA"), "SIM", 0, 6); },
         "UPDATE FIN_CTAPAGAR SET FORNECEDOR = 5 WHERE CODIGO = :C", "devido ao fornecedor 6"},
        {"the balance of an entry note's payable owed to another person", TInvariante::TituloOutroCredor, "FIN_CTAPAGAR",
         [&] { return pagarNota(0, "NAO", pagarNota(venda(7, "FECHADO", "ENTRADA"), "SIM"), 6); },
         "UPDATE FIN_CTAPAGAR SET FORNECEDOR = 5 WHERE CODIGO = :C", "devido ao fornecedor 6"},
        {"a producer without a document owed under another's \"ISENTO\"", TInvariante::TituloOutroCredor, "FIN_CTAPAGAR",
         [&] { return pagarNota(venda(8, "FECHADO", "ENTRADA"), "NAO", 0, 9); },
         "UPDATE FIN_CTAPAGAR SET FORNECEDOR = 10 WHERE CODIGO = :C",
         "devido ao fornecedor 9 (CPF/CNPJ ISENTO), e a nota é do cliente 8 (CPF/CNPJ ISENTO)"},
        {"the balance of a payable deleted with its purchase", TInvariante::TituloCompraExcluida, "FIN_CTAPAGAR",
         [&] {
             // The balance is written while the settled title still exists, because it needs that
             // title's key as its origin.
             const int c = compra(false);
             const int paga = pagar(c, "SIM");
             const int saldo = pagar(0, "NAO", paga);
             // After both deletions the balance points to a title that is gone, and it never had
             // the purchase's number itself. No purchase is left to put it right with, so this
             // case is mended by deleting the row.
             executar(QStringLiteral("DELETE FROM FIN_CTAPAGAR WHERE CODIGO = :C"), paga);
             executar(QStringLiteral("DELETE FROM COMPRAS WHERE CODIGO = :C"), c);
             return saldo;
         },
         "DELETE FROM FIN_CTAPAGAR WHERE CODIGO = :C", "foi excluído com a sua compra"},
        {"a register closed with less than its rows", TInvariante::CaixaFechadoDiferente, "CAIXA",
         [&] {
             // Opened with 0 and credited 15, the register's rows come to 15,00, while the next
             // statement closes it with 10,00.
             const int caixa = caixaComLinha("RECEBIMENTO", "CREDITO", "15", "0");
             executar(QStringLiteral("UPDATE CAIXA SET STATUS = 'FECHADO', VLR_CAIXA_DINHEIRO = 10 WHERE ID = :C"), caixa);
             return caixa;
         },
         "UPDATE CAIXA SET VLR_CAIXA_DINHEIRO = 15 WHERE ID = :C", "fechado com 10,00 em dinheiro: as suas linhas somam 15,00"},
    };
    for (const Caso& c : casos) {
        // The case name is added to any failure below, which would otherwise point to the same
        // lines for every case.
        SCOPED_TRACE(c.nome);
        // The violation is made before the check, and its key is kept for both the comparison and
        // the mending.
        const int linha = c.violar();
        const TInvariantes v = TInvariantesFinanceiros::Verificar(conn);
        // This has to be fatal, because front() on an empty list is undefined. A failure ends the
        // whole test, so the remaining cases are not run.
        ASSERT_EQ(v.Violacoes.size(), 1) << v.Relatorio().toStdString();
        // The reference points into `v`, which lives until the end of this pass of the loop.
        const TViolacaoInvariante& achada = v.Violacoes.front();
        EXPECT_EQ(achada.Invariante, c.invariante) << v.Relatorio().toStdString();
        EXPECT_EQ(achada.Tabela, QString::fromLatin1(c.tabela));
        EXPECT_EQ(achada.Codigo, linha);
        EXPECT_TRUE(achada.Texto.contains(QString::fromUtf8(c.texto))) << achada.Texto.toStdString();
        // The report starts a finding with invariant, table and row. The colon after the number
        // keeps row 1 from matching row 12.
        EXPECT_TRUE(
            v.Relatorio().contains(QStringLiteral("%1 %2 %3:").arg(NomeInvariante(c.invariante)).arg(c.tabela).arg(linha)))
            << v.Relatorio().toStdString();
        // Every row here is written for company 1, so company 2 must see nothing. The call has to
        // come before the mending; afterwards it would find nothing for any company.
        EXPECT_EQ(TInvariantesFinanceiros::Verificar(conn, 2).Violacoes.size(), 0) << "another company's check sees it";
        executar(QString::fromLatin1(c.consertar), linha);
        // A failure here does not stop the loop, but a row left unmended turns up beside the next
        // case's own finding and fails its count of one.
        const TInvariantes depois = TInvariantesFinanceiros::Verificar(conn);
        EXPECT_TRUE(depois.Valem()) << depois.Relatorio().toStdString();
    }
}

// The register rule is the one the money check applies: a closed register moved after its
// closing is reported by both, with the same words.
TEST_F(InvariantesTest, TheMoneyCheckReportsAClosedRegisterByTheSameRule)
{
    // Opened with 5 and lowered by a withdrawal of 2, the register holds 5 + 0 - 2 = 3, yet the
    // next statement closes it with the 5 it had before the withdrawal.
    const int caixa = caixaComLinha("SANGRIA", "DEBITO", "0", "2", "5");
    executar(QStringLiteral("UPDATE CAIXA SET STATUS = 'FECHADO', VLR_CAIXA_DINHEIRO = 5 WHERE ID = :C"), caixa);
    const QList<TViolacaoInvariante> caixas = TInvariantesFinanceiros::CaixasFechados(conn, 1);
    // Fatal, because the lines below read the first finding.
    ASSERT_EQ(caixas.size(), 1);
    // The full sentence is compared, not a fragment, since the money check is searched for this
    // very text next. The part in brackets gives the direction of the difference: closed with 5,00
    // against rows of 3,00 is money lost.
    EXPECT_EQ(caixas.front().Texto,
              QStringLiteral("caixa %1 fechado com 5,00 em dinheiro: as suas linhas somam 3,00 (dinheiro perdido depois do "
                             "fechamento)")
                  .arg(caixa));
    EXPECT_TRUE(TConservacaoDinheiro::Verificar(conn).Violacoes.contains(caixas.front().Texto));
    // A list of registers limits the check to those named, so asking for another number leaves
    // this one out.
    EXPECT_TRUE(TInvariantesFinanceiros::CaixasFechados(conn, 1, {caixa + 1}).isEmpty());
    // Company 0 does not restrict the search: the register of company 1 is still found by its own
    // number.
    EXPECT_EQ(TInvariantesFinanceiros::CaixasFechados(conn, 0, {caixa}).size(), 1);
}

// Through the rules: a store-credit instalment of 15,00 received 10,00 at the register with the
// rest as a balance instalment, then the sale cancelled (its instalments still owed cancelled):
// the balance is the sale's and cancelled with it, so the check finds nothing; the money too.
// Before, the balance was written without its sale and the check found it owed.
TEST_F(InvariantesTest, APartialReceiptThenTheSalesCancellationLeavesNothingOwed)
{
    // The register has to be open before the settlement, which names it as the place where the
    // money goes in. No opening amount is given.
    const int caixa =
        conn.scalar(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, "
                                   "DATA_ABRE_CAIXA) VALUES (1, 1, 'CAIXA01', 'ABERTO', CURRENT_DATE) RETURNING ID"))
            .toInt();
    const int v = venda(7);
    // This instalment is the one received in part. The second, written next, is never paid, so the
    // cancellation meets both an untouched title and a balance.
    const int parcela = receber(v, 7);
    receber(v, 7);
    // Of the 15,00 owed 10,00 is paid, and GerarParcela asks for the remaining 5,00 as a new
    // title, whose key comes back in r.Parcela.
    TDadosBaixa d;
    d.Lado = TLadoTitulo::Receber;
    d.Codigo = parcela;
    d.DataPagamento = QDate::currentDate();
    d.Valores.ValorPago = Money(10);
    d.Caixa = caixa;
    d.GerarParcela = true;
    const TResultadoBaixa r = TBaixaTitulos::Baixar(conn, {1, 1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("CAIXA01")}, d);
    // Without a new title the key would not be above zero, and the query below would have no row
    // to look at.
    ASSERT_GT(r.Parcela, 0);
    // The balance must hold the sale's number itself, and not just a link to its origin as the
    // rows of receber() do, because the cancellation further down is called with that number.
    EXPECT_EQ(
        conn.scalar(QStringLiteral("SELECT IDVENDA FROM FIN_CTARECEBER WHERE CODIGO = :P"), {{QStringLiteral("P"), r.Parcela}})
            .toInt(),
        v);
    // At this point the sale is still valid, so titles owed by its own customer are no violation,
    // the new balance included.
    EXPECT_TRUE(TInvariantesFinanceiros::Verificar(conn).Valem());

    // Only the sale changes here. Until the next call it is a cancelled sale with two titles still
    // owed, the untouched 15,00 and the balance of 5,00, which is just what the check reports.
    conn.execute(QStringLiteral("UPDATE VENDAS SET STATUS = 'CANCELADO', OPERACAO = 'CANCELADO' WHERE CODIGO = :V"),
                 {{QStringLiteral("V"), v}});
    TMovimentosFinanceiros::CancelarParcelasAbertas(conn, 1, v);
    const TInvariantes depois = TInvariantesFinanceiros::Verificar(conn);
    EXPECT_TRUE(depois.Valem()) << depois.Relatorio().toStdString();
    // The count covers the whole table and not only this sale, so a balance that had lost its
    // sale's number would still be caught.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE QUITADO = 'NAO'")), 0);
    // The register is still open, so the rule for closed registers does not apply to the 10,00
    // received in it; the money check has to hold as well.
    const TConservacao dinheiro = TConservacaoDinheiro::Verificar(conn);
    EXPECT_TRUE(dinheiro.Conserva()) << dinheiro.Relatorio().toStdString();
}

} // namespace
