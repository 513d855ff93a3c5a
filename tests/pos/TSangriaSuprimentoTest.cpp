// Cash bleed and supply: the register's row and the counter-entry in the safe or the bank as
// one posting, the register's figures and the summary after them, the bleed refused above the
// drawer's cash (cards never count), the supply that drives a bank negative, the voucher line
// by line, and a posting that fails or is killed leaving both sides or neither.
#include "pos/TSangriaSuprimento.h"
#include "BancoDominio.h"
#include "domain/TConservacaoDinheiro.h"
#include "domain/TErrosDominio.h"
#include "domain/TFormatos.h"
#include "domain/TSaldosFinanceiros.h"
#include "platform/db/Query.h"
#include "pos/TCaixaSessao.h"
#include "pos/TImpressaoComprovante.h"
#include "pos/TTextosPDV.h"
#include <gtest/gtest.h>

#include "FilhoMorto.h"

#include <cstdio>
#include <thread>

using zorv::Money;
using zorv::db::Connection;

namespace {

// Amounts are written as the operator types them, with a decimal comma, so "42,30" is 42.30 and
// "-50" is a negative balance. Expected values therefore go through the same Money type as the
// figures they are compared with, not through floating point.
Money m(const char* texto)
{
    return Money::parse(QString::fromUtf8(texto));
}

// The first row of a query, column by column.
QList<zorv::db::Value> linhaDe(Connection& c, const QString& sql, const zorv::db::Params& p)
{
    zorv::db::Query q(c, sql);
    q.bind(p).open();
    QList<zorv::db::Value> r;
    // Only the first row is read, and no row gives an empty list. Callers read it with
    // QList::value(i), which returns a default value past the end, so a missing row shows up as a
    // failed comparison with the expected text instead of an out-of-range access.
    if (q.next())
        for (int i = 0; i < q.fieldCount(); ++i) r << q.value(i);
    return r;
}

// The lambda captures the pointer, not the list, so the list must outlive the context and whatever
// object receives it. The tests declare the list before the TSangriaSuprimento for that reason.
// With no list the Log callback stays unset.
TContextoCaixa contexto(QList<TEventoLog>* log = nullptr)
{
    TContextoCaixa c{1, 1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("CAIXA01"), {}};
    if (log) c.Log = [log](const TEventoLog& e) { log->append(e); };
    return c;
}

// A safe with 500 of cash and a bank account with 50, each through the balance rule, and a
// register opened with 100 from the safe with one cash sale of 42,30 (change already given:
// the sale's posting writes the cash kept) and one debit-card sale of 30,00.
struct Loja {
    // Keys of the safe, the bank account and the register, all zero until criar has run. conta and
    // venda read them, so neither can be used before the key it needs is filled in.
    int cofre = 0, banco = 0, caixa = 0;

    // The order matters: the safe needs its 500 before the opening takes 100 from it, and the
    // sales need the register's key. At the end the safe holds 400, the bank 50 and the drawer 100
    // + 42,30 = 142,30.
    void criar(Connection& c)
    {
        cofre = c.scalar(QStringLiteral("INSERT INTO COFRE (ID_EMPRESA, STATUS, DATA_ABRE) VALUES (1, 'ABERTO', "
                                        "DATE '2026-12-01') RETURNING CODIGO"))
                    .toInt();
        // The safe is inserted without a balance and gets its 500 through a posting, so a movement
        // row backs the figure and the balance check in saldosConferem can agree with it.
        TLancamentoCofre lc;
        lc.Empresa = 1;
        lc.Cofre = cofre;
        lc.Valor = m("500");
        lc.Historico = QStringLiteral("Saldo Inicial Cofre");
        TSaldosFinanceiros::LancarCofre(c, lc);
        // The bank's 50 comes from SALDOINICIAL and not from a movement. CONTA_CORRENTE_MOVIMENTO
        // therefore starts empty, and later tests rely on that when they read "the" bank row or
        // count the whole table.
        banco = c.scalar(QStringLiteral("INSERT INTO CONTA_CORRENTE (EMPRESA, AGENCIA, CTA_CORRENTE, CTA_CORRENTE_DIG, "
                                        "NOME_CORRENTISTA, SALDOINICIAL) VALUES (1, '0001', '12345', '6', 'MERCADO CENTRAL', 50) "
                                        "RETURNING CODIGO"))
                    .toInt();
        TCaixaSessao s(c, contexto());
        TDadosAbertura a;
        a.Data = QDate::currentDate();
        a.SaldoInicial = m("100");
        a.Origem = TOrigemSaldo::Cofre;
        a.IDOrigem = cofre;
        // The opening returns the register's key, which ties the sales, the postings and the
        // checks together. It must be stored before venda is called, because both of venda's
        // inserts write it as ID_CAIXA.
        caixa = s.GravarAbertura(a);
        venda(c, "DINHEIRO", "A VISTA", "42,30");
        venda(c, "C-DEBITO", "CARTÃO DÉBITO", "30");
    }
    // Writes a sale and its register row directly, without the sales code. The sale goes first
    // because its generated key is stored in the register row as ID_VENDA.
    void venda(Connection& c, const char* especie, const char* tipo, const char* valor)
    {
        // Wrapping the pointer in QByteArray compares the characters, where a plain == would
        // compare addresses. Anything other than "DINHEIRO" is treated as a debit card, and the
        // amount goes into exactly one of the two payment columns while the other gets zero.
        const bool dinheiro = QByteArray(especie) == "DINHEIRO";
        const int v =
            c.scalar(QStringLiteral("INSERT INTO VENDAS (EMPRESA, ID_CAIXA, ID_USUARIO, OPERACAO, STATUS, TIPO_NF, "
                                    "EMISSAO, TOTAL_NF, VALORDINHEIRO, VALORCARTAODEBITO, PGTO_REGISTRADO) VALUES (1, :C, 1, "
                                    "'SAIDA', 'FATURADO', 'PDV', CURRENT_DATE, :V, :D, :CD, CURRENT_TIMESTAMP) RETURNING CODIGO"),
                     {{QStringLiteral("C"), caixa},
                      {QStringLiteral("V"), m(valor)},
                      {QStringLiteral("D"), dinheiro ? m(valor) : Money()},
                      {QStringLiteral("CD"), dinheiro ? Money() : m(valor)}})
                .toInt();
        c.execute(
            QStringLiteral("INSERT INTO CAIXA_MOVIMENTO (ID_CAIXA, EMPRESA, DATA, TIPO_MOVIMENTO, DC, VLR_CREDITO, ESPECIE, "
                           "EFETIVADO, ID_USUARIO, ID_VENDA) VALUES (:C, 1, CURRENT_DATE, :T, 'CREDITO', :V, :E, 'SIM', 1, "
                           ":VENDA)"),
            {{QStringLiteral("C"), caixa},
             {QStringLiteral("T"), QString::fromUtf8(tipo)},
             {QStringLiteral("V"), m(valor)},
             {QStringLiteral("E"), QString::fromUtf8(especie)},
             {QStringLiteral("VENDA"), v}});
    }
    // The description is not decoration: the postings copy it into the register's history and the
    // log details, and the tests compare those texts with it. Any type other than Cofre yields the
    // bank account.
    TContaContrapartida conta(TOrigemSaldo tipo) const
    {
        return tipo == TOrigemSaldo::Cofre ? TContaContrapartida{tipo, cofre, QStringLiteral("%1 - COFRE").arg(cofre)}
                                           : TContaContrapartida{tipo, banco, QStringLiteral("%1 - BANCO").arg(banco)};
    }
};

// Google Test builds a new fixture object for each test, so loja starts from zeros and is filled
// again by SetUp.
class SangriaSuprimentoTest : public zorv::test::DominioTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because criar already works through conn.
        DominioTest::SetUp();
        loja.criar(conn);
    }
    // Both helpers bind :C to the register's key, so the SQL passed in must use :C for the
    // register and nothing else. Queries about the safe or the bank go through conn directly.
    Money valor(const QString& sql) { return conn.scalar(sql, {{QStringLiteral("C"), loja.caixa}}).toMoney(); }
    int contar(const QString& sql) { return conn.scalar(sql, {{QStringLiteral("C"), loja.caixa}}).toInt(); }
    // Every stored safe and bank balance equals its rows; after a bleed or supply the register's
    // stored cash its rows too.
    void saldosConferem(bool aCaixa = true)
    {
        const TVerificacaoSaldos v = TSaldosFinanceiros::Verificar(conn, 1);
        EXPECT_TRUE(v.Conferem()) << v.Relatorio().toStdString();
        // The fixture inserts its sales straight into the tables, so until a bleed or supply has
        // been committed the stored cash need not match the rows. Callers pass false where that
        // may still be the case, for example after a refused posting.
        if (!aCaixa) return;
        // A fresh session recalculates the cash from the rows, and the result is compared with the
        // figure stored in CAIXA. A posting that wrote its row but skipped the stored figure would
        // be caught here.
        TCaixaSessao s(conn, contexto());
        EXPECT_EQ(valor(QStringLiteral("SELECT VLR_CAIXA_DINHEIRO FROM CAIXA WHERE ID = :C")),
                  s.CalcularTotais(loja.caixa).SaldoCalculado);
    }
    Loja loja;
};

TEST_F(SangriaSuprimentoTest, SangriaParaCofreOuBancoMoveOsDoisLadosEOsContadores)
{
    // One bleed of 50 to the safe, then one to the bank, on the same register (figures cumulative).
    struct Caso {
        // The expected figures carry over from one case to the next. The safe goes 400 + 50 = 450
        // and stays there during the bank's turn, the bank goes 50 + 50 = 100, and the drawer goes
        // 142,30 − 50 = 92,30 and then 42,30.
        TOrigemSaldo destino;
        const char* saldoCofre; // 400 after the opening took 100
        const char* saldoBanco;
        const char* dinheiroCaixa;
        int sangrias;
    };
    for (const Caso& caso :
         {Caso{TOrigemSaldo::Cofre, "450", "50", "92,30", 1}, Caso{TOrigemSaldo::Banco, "450", "100", "42,30", 2}}) {
        SCOPED_TRACE(TCaixaSessao::NomeOrigem(caso.destino).toStdString());
        QList<TEventoLog> log;
        TSangriaSuprimento s(conn, contexto(&log));
        const TContaContrapartida destino = loja.conta(caso.destino);
        // The result carries the key of the register's row in Movimento. The test uses it to find
        // that row and to rebuild the history expected on the other side.
        const TOperacaoCaixa op = s.RegistrarSangria(loja.caixa, destino, m("50"));

        const auto linha = linhaDe(conn,
                                   QStringLiteral("SELECT TIPO_MOVIMENTO, DC, ESPECIE, VLR_DEBITO, VLR_CREDITO, HISTORICO, "
                                                  "ID_USUARIO FROM CAIXA_MOVIMENTO WHERE CODIGO = :M"),
                                   {{QStringLiteral("M"), op.Movimento}});
        EXPECT_EQ(linha.value(0).toString(), QStringLiteral("SANGRIA"));
        EXPECT_EQ(linha.value(1).toString(), QStringLiteral("DEBITO"));
        EXPECT_EQ(linha.value(2).toString(), QStringLiteral("DINHEIRO"));
        EXPECT_EQ(linha.value(3).toMoney(), m("50"));
        EXPECT_EQ(linha.value(4).toMoney(), Money());
        EXPECT_EQ(linha.value(5).toString(), QStringLiteral("SANGRIA - Retirada de R$ 50,00 para ") + destino.Descricao);

        // The counter-entry's history names the register and the number of its movement, so the
        // two sides can be matched by eye. It also means the register's row must be written first,
        // since its number is needed for this text.
        const QString historico = QStringLiteral("SANGRIA RECEBIDA - Caixa ID %1 - Mov %2").arg(loja.caixa).arg(op.Movimento);
        if (caso.destino == TOrigemSaldo::Cofre) {
            // All the conditions sit in one count, so a single wrong column gives 0 instead of 1.
            // The bound history also proves that the safe's row points at this very movement.
            EXPECT_EQ(
                conn.scalar(
                        QStringLiteral("SELECT COUNT(*) FROM COFRE_MOVIMENTO WHERE ID_COFRE = :K AND ID_CAIXA = :C "
                                       "AND DC = 'CREDITO' AND VL_CREDITO = 50 AND TIPO_MOVIMENTO = 'SANGRIA' "
                                       "AND HISTORICO = :H AND CONFERIDO = 'SIM'"),
                        {{QStringLiteral("K"), loja.cofre}, {QStringLiteral("C"), loja.caixa}, {QStringLiteral("H"), historico}})
                    .toInt(),
                1);
            // Joining total and count in SQL checks both in one comparison. The text shows the
            // column's four decimals, which is why 50 appears as 50.0000.
            EXPECT_EQ(conn.scalar(QStringLiteral("SELECT TOTAL_SANGRIAS || '/' || QTD_SANGRIAS FROM COFRE WHERE CODIGO = :K"),
                                  {{QStringLiteral("K"), loja.cofre}})
                          .toString(),
                      QStringLiteral("50.0000/1"));
        } else {
            // No ordering is needed because this bleed is the account's only movement. The row
            // keeps the balance on either side of it: 50 before, 100 after.
            const auto b = linhaDe(conn,
                                   QStringLiteral("SELECT VLR_CREDITO, SALDO_ANTERIOR, SALDO_ATUAL, HISTORICO, EFETIVADO "
                                                  "FROM CONTA_CORRENTE_MOVIMENTO WHERE CTA_CORRENTE = :K"),
                                   {{QStringLiteral("K"), loja.banco}});
            EXPECT_EQ(b.value(0).toMoney(), m("50"));
            EXPECT_EQ(b.value(1).toMoney(), m("50"));
            EXPECT_EQ(b.value(2).toMoney(), m("100"));
            EXPECT_EQ(b.value(3).toString(), historico);
            EXPECT_EQ(b.value(4).toString(), QStringLiteral("SIM"));
        }
        // Both balances are checked in both passes, so a bleed to the bank that also touched the
        // safe, or the reverse, would fail here.
        EXPECT_EQ(
            conn.scalar(QStringLiteral("SELECT SALDO_FINAL FROM COFRE WHERE CODIGO = :K"), {{QStringLiteral("K"), loja.cofre}})
                .toMoney(),
            m(caso.saldoCofre));
        EXPECT_EQ(
            conn.scalar(QStringLiteral("SELECT SALDO FROM CONTA_CORRENTE WHERE CODIGO = :K"), {{QStringLiteral("K"), loja.banco}})
                .toMoney(),
            m(caso.saldoBanco));
        // The register: 100 + 42,30 of cash − the bleeds (the card sale is not in the drawer).
        EXPECT_EQ(valor(QStringLiteral("SELECT VLR_SANGRIA FROM CAIXA WHERE ID = :C")), m("50") * caso.sangrias);
        EXPECT_EQ(contar(QStringLiteral("SELECT QTD_SANGRIAS FROM CAIXA WHERE ID = :C")), caso.sangrias);
        EXPECT_EQ(valor(QStringLiteral("SELECT VLR_CAIXA_DINHEIRO FROM CAIXA WHERE ID = :C")), m(caso.dinheiroCaixa));
        saldosConferem();
        // An assertion that stops the test, because log[0] below would be out of range on an empty
        // list. Each pass has its own list, so a successful bleed must produce exactly one event.
        ASSERT_EQ(log.size(), 1);
        EXPECT_EQ(log[0].Modulo, QStringLiteral("FINANCEIRO"));
        EXPECT_EQ(log[0].Formulario, QStringLiteral("SANGRIA"));
        EXPECT_EQ(log[0].Acao, QStringLiteral("SANGRIA_REALIZADA"));
        EXPECT_EQ(log[0].Detalhes,
                  QStringLiteral("Sangria de R$ 50,00 do caixa %1 para %2").arg(loja.caixa).arg(destino.Descricao));
    }
}

TEST_F(SangriaSuprimentoTest, SangriaAcimaDoDinheiroDaGavetaERecusadaSemGravarNada)
{
    // The drawer holds 142,30 (the card sale of 30,00 does not count).
    TSangriaSuprimento s(conn, contexto());
    // The figure is already right before any bleed or supply has been posted: 100 + 42,30, without
    // the card's 30,00.
    EXPECT_EQ(s.SaldoDinheiro(loja.caixa), m("142,30"));
    try {
        // One cent above the drawer is the smallest amount that must be refused; the message then
        // shows 142,30 − 142,31 = −0,01. Only TSaldoInsuficiente is caught, so any other exception
        // fails the test.
        s.RegistrarSangria(loja.caixa, loja.conta(TOrigemSaldo::Cofre), m("142,31"));
        FAIL() << "a bleed above the drawer was posted";
    } catch (const TSaldoInsuficiente& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("❌ SALDO INSUFICIENTE!\r\n\r\n💰 Saldo Atual: R$ 142,30\r\n💸 Valor da Sangria: R$ "
                                 "142,31\r\n⚠️  Saldo Final: R$ -0,01 (NEGATIVO)\r\n\r\n🚫 Não é possível realizar "
                                 "sangria com saldo negativo."));
    }
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_CAIXA = :C AND TIPO_MOVIMENTO = 'SANGRIA'")),
              0);
    // The opening also moved money out of the safe, yet the expected count is 0: its row is not
    // tagged with the register's key. This filter therefore sees only what bleeds and supplies
    // write.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM COFRE_MOVIMENTO WHERE ID_CAIXA = :C")), 0);
    // Exactly what the drawer holds is allowed and leaves it at zero; then nothing more.
    s.RegistrarSangria(loja.caixa, loja.conta(TOrigemSaldo::Cofre), m("142,30"));
    EXPECT_EQ(s.SaldoDinheiro(loja.caixa), Money());
    // The limit is inclusive: an amount equal to the balance passes, and from zero even one cent
    // is refused.
    EXPECT_THROW(s.RegistrarSangria(loja.caixa, loja.conta(TOrigemSaldo::Cofre), m("0,01")), TSaldoInsuficiente);
    saldosConferem();
    // A closed register takes neither.
    conn.execute(QStringLiteral("UPDATE CAIXA SET STATUS = 'FECHADO' WHERE ID = :C"), {{QStringLiteral("C"), loja.caixa}});
    // The service object was created while the register was open, so this passes only if the
    // status is read again for the posting and not remembered from earlier.
    EXPECT_THROW(s.RegistrarSuprimento(loja.caixa, loja.conta(TOrigemSaldo::Cofre), m("10")), TCaixaNaoAberto);
}

TEST_F(SangriaSuprimentoTest, SuprimentoDoBancoSemSaldoEOResumoDoCaixaDepois)
{
    TSangriaSuprimento s(conn, contexto());
    const TContaContrapartida banco = loja.conta(TOrigemSaldo::Banco);
    EXPECT_EQ(s.SaldoConta(banco), m("50"));
    // The warning is built from the type, the balance and the amount alone, without a connection:
    // 50 − 100 = −50. Asking the question is left to the caller, because RegistrarSuprimento below
    // posts the overdraft without it, unlike a bleed, which throws above the drawer's cash.
    EXPECT_EQ(
        TSangriaSuprimento::MensagemSaldoNegativo(TOrigemSaldo::Banco, m("50"), m("100")),
        QStringLiteral("⚠️ ATENÇÃO: Saldo do BANCO ficará NEGATIVO!\r\n\r\n💰 Saldo Atual: R$ 50,00\r\n💸 Valor do "
                       "Suprimento: R$ 100,00\r\n📉 Saldo Final: R$ -50,00\r\n\r\n❓ Deseja continuar mesmo assim?"));
    const TOperacaoCaixa op = s.RegistrarSuprimento(loja.caixa, banco, m("100"));
    const auto b = linhaDe(conn,
                           QStringLiteral("SELECT DC, VLR_DEBITO, SALDO_ANTERIOR, SALDO_ATUAL, HISTORICO FROM "
                                          "CONTA_CORRENTE_MOVIMENTO WHERE CTA_CORRENTE = :K"),
                           {{QStringLiteral("K"), loja.banco}});
    // Seen from the bank a supply is a debit, and the row keeps the signed balances: 50 before and
    // −50 after. The stored SALDO must land on the same −50.
    EXPECT_EQ(b.value(0).toString(), QStringLiteral("DEBITO"));
    EXPECT_EQ(b.value(1).toMoney(), m("100"));
    EXPECT_EQ(b.value(2).toMoney(), m("50"));
    EXPECT_EQ(b.value(3).toMoney(), m("-50"));
    EXPECT_EQ(b.value(4).toString(), QStringLiteral("SUPRIMENTO - Retirada de R$ 100,00 para Caixa ID %1").arg(loja.caixa));
    EXPECT_EQ(
        conn.scalar(QStringLiteral("SELECT SALDO FROM CONTA_CORRENTE WHERE CODIGO = :K"), {{QStringLiteral("K"), loja.banco}})
            .toMoney(),
        m("-50"));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT HISTORICO FROM CAIXA_MOVIMENTO WHERE CODIGO = :M"),
                          {{QStringLiteral("M"), op.Movimento}})
                  .toString(),
              QStringLiteral("SUPRIMENTO RECEBIDO - Entrada de R$ 100,00 de ") + banco.Descricao);
    // A supply from the safe and a bleed to it afterwards.
    s.RegistrarSuprimento(loja.caixa, loja.conta(TOrigemSaldo::Cofre), m("20"));
    // The drawer holds 142,30 + 100 + 20 = 262,30 at this point, so the bleed is within its limit
    // and leaves 226,80.
    s.RegistrarSangria(loja.caixa, loja.conta(TOrigemSaldo::Cofre), m("35,50"));
    // The safe keeps separate totals and counts for each direction while the balance nets them:
    // 400 − 20 + 35,50 = 415,50. The supply from the bank must not appear in the safe's counters.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT TOTAL_SUPRIMENTOS || '/' || QTD_SUPRIMENTOS || ' ' || TOTAL_SANGRIAS || '/' || "
                                         "QTD_SANGRIAS || ' ' || SALDO_FINAL FROM COFRE WHERE CODIGO = :K"),
                          {{QStringLiteral("K"), loja.cofre}})
                  .toString(),
              QStringLiteral("20.0000/1 35.5000/1 415.5000"));

    // cash expected = opening + cash sales − change + supplies − bleeds = 100 + 42,30 + 120 − 35,50
    const Money esperado = m("226,80");
    TCaixaSessao sessao(conn, contexto());
    EXPECT_EQ(sessao.CalcularTotais(loja.caixa).SaldoCalculado, esperado);
    EXPECT_EQ(valor(QStringLiteral("SELECT VLR_SUPRIMENTO FROM CAIXA WHERE ID = :C")), m("120"));
    // Two supplies, one from the bank and one from the safe: the register counts them together,
    // whatever the source, for a total of 100 + 20 = 120.
    EXPECT_EQ(contar(QStringLiteral("SELECT QTD_SUPRIMENTOS FROM CAIXA WHERE ID = :C")), 2);
    saldosConferem();
    const QStringList resumo = TTextosPDV::ResumoCaixa(conn, 1, 0, loja.caixa, {});
    // Finds the first summary line that begins with the given label. With no match it returns an
    // empty string, so a missing line fails the comparison instead of passing unnoticed.
    const auto linha = [&](const QString& inicio) {
        for (const QString& l : resumo)
            if (l.startsWith(inicio)) return l;
        return QString();
    };
    // The columns are fixed: a 7-letter label and 25 spaces put the four-digit count at position
    // 32, and the amount is right-aligned to end at 61. For 120,00 that is 7 + 25 + 4 + 19 + 6;
    // the shorter 35,50 below takes 20 spaces to end at the same place.
    EXPECT_EQ(linha(QStringLiteral("REFORCO")), QStringLiteral("REFORCO") + QString(25, u' ') + QStringLiteral("0002")
                                                    + QString(19, u' ') + QStringLiteral("120,00"));
    EXPECT_EQ(linha(QStringLiteral("SANGRIA")), QStringLiteral("SANGRIA") + QString(25, u' ') + QStringLiteral("0001")
                                                    + QString(20, u' ') + QStringLiteral("35,50"));
    EXPECT_EQ(linha(QStringLiteral("TOTAL DA GAVETA")),
              TFormatos::AlinhaEsquerda(QStringLiteral("TOTAL DA GAVETA"), 50) + QStringLiteral("     226,80"));
    // The closing stores the same figure the drawer is counted against.
    const TResultadoFechamento f = sessao.FecharCaixa({loja.caixa, esperado, {}, {}});
    EXPECT_EQ(f.Diferenca, Money());
    EXPECT_EQ(valor(QStringLiteral("SELECT VLR_CAIXA_DINHEIRO FROM CAIXA WHERE ID = :C")), esperado);
}

// Works on a filled-in structure only, with no connection, so it pins the voucher's layout apart
// from the postings.
TEST(ComprovanteCaixa, SangriaESuprimentoLinhaALinha)
{
    TDadosComprovante d;
    d.NumeroOperacao = 731;
    // The operation and the printing are one second apart so the two cannot be confused. The
    // operation prints as 14:05 without seconds, and the footer prints 14:05:10.
    d.DataHora = QDateTime(QDate(2026, 12, 13), QTime(14, 5, 9));
    d.OperadorID = 1;
    d.OperadorNome = QStringLiteral("ADMINISTRADOR");
    // Given without thousands separator and with one decimal, to show that the voucher does the
    // formatting: it must print R$ 1.234,50.
    d.Valor = m("1234,5");
    d.Origem = QStringLiteral("CAIXA 12");
    d.Destino = QStringLiteral("3 - COFRE ABERTO EM 01/12/2026");
    d.Motivo = QStringLiteral("Sangria de caixa - Excesso de numerário");
    d.Empresa = QStringLiteral("MERCADO CENTRAL LTDA");
    d.CNPJ = QStringLiteral("12.345.678/0001-95");
    d.Impressao = QDateTime(QDate(2026, 12, 13), QTime(14, 5, 10));
    // The voucher is 48 characters wide. Centred lines get half of the spare width on the left and
    // nothing on the right: the 22-letter title has (48 − 22) / 2 = 13 leading spaces.
    const QString iguais(48, u'='), tracos(48, u'-');
    const QStringList esperado = {QString(),
                                  iguais,
                                  QStringLiteral("             COMPROVANTE DE SANGRIA"),
                                  iguais,
                                  QString(),
                                  QStringLiteral("              MERCADO CENTRAL LTDA"),
                                  QStringLiteral("            CNPJ: 12.345.678/0001-95"),
                                  QString(),
                                  tracos,
                                  QString(),
                                  QStringLiteral("Nº Operacao:                                 731"),
                                  QStringLiteral("Data/Hora:                      13/12/2026 14:05"),
                                  QString(),
                                  QStringLiteral("Operador:                                      1"),
                                  QStringLiteral("Nome:                              ADMINISTRADOR"),
                                  QString(),
                                  tracos,
                                  QString(),
                                  QStringLiteral("Origem: CAIXA 12"),
                                  QStringLiteral("Destino: 3 - COFRE ABERTO EM 01/12/2026"),
                                  QString(),
                                  QStringLiteral("                VALOR DA SANGRIA"),
                                  QStringLiteral("                  R$ 1.234,50"),
                                  QString(),
                                  tracos,
                                  QString(),
                                  QStringLiteral("Motivo:"),
                                  QStringLiteral("Sangria de caixa - Excesso de numerário"),
                                  QString(),
                                  tracos,
                                  QString(),
                                  QString(),
                                  QString(),
                                  QString(40, u'_'),
                                  QStringLiteral("             Assinatura do Operador"),
                                  QString(),
                                  iguais,
                                  QStringLiteral("               Sistema de Gestão"),
                                  QStringLiteral("              13/12/2026 14:05:10"),
                                  iguais,
                                  QString(),
                                  QString()};
    const QStringList texto = TImpressaoComprovante::TextoSangria(d);
    // The sizes must match before the loop, which indexes both lists together. On a mismatch the
    // whole voucher is printed, since a missing line would otherwise shift every comparison after
    // it.
    ASSERT_EQ(texto.size(), esperado.size()) << texto.join(u'\n').toStdString();
    for (int i = 0; i < texto.size(); ++i) EXPECT_EQ(texto[i], esperado[i]) << "linha " << i + 1;

    // The supply: its own title and amount label; no CNPJ and no reason leave their lines out;
    // a long company name and a long operator name are cut at 48.
    d.CNPJ = QStringLiteral("  ");
    // Blank text counts as absent, so a single space here, like the two spaces in the CNPJ above,
    // must drop the lines and not print them empty.
    d.Motivo = QStringLiteral(" ");
    d.Empresa = QString(60, u'M');
    d.OperadorNome = QString(50, u'N');
    const QStringList sup = TImpressaoComprovante::TextoSuprimento(d);
    // With an odd remainder the margin is rounded down: 25 letters in 48 leave 23, so 11 spaces go
    // on the left.
    EXPECT_EQ(sup[2], QStringLiteral("           COMPROVANTE DE SUPRIMENTO"));
    EXPECT_EQ(sup[5], QString(48, u'M'));
    // Without the CNPJ line everything after the company name moves up by one. The blank line that
    // was at index 7 is now at 6, the name goes from 14 to 13 and the amount's label from 21 to
    // 20.
    EXPECT_EQ(sup[6], QString());
    // The label counts towards the width: "Nome: " takes 6 of the 48, so 42 of the 50 letters
    // remain.
    EXPECT_EQ(sup[13], (QStringLiteral("Nome: ") + QString(50, u'N')).left(48));
    EXPECT_EQ(sup[20], QStringLiteral("              VALOR DO SUPRIMENTO"));
    // One line less for the CNPJ and five for the reason: its heading, its text, a blank, the
    // dashed rule and one more blank. The 42 lines of the bleed become 36.
    EXPECT_EQ(sup.size(), esperado.size() - 1 - 5);
}

TEST(ComprovanteCaixa, AjudantesDeTextoEValorDigitado)
{
    using H = TImpressaoHelper;
    // Both pads also cut, but at opposite ends: PadRight keeps the beginning of a text that is too
    // long, and PadLeft keeps its end.
    EXPECT_EQ(H::PadRight(QStringLiteral("abc"), 5), QStringLiteral("abc  "));
    EXPECT_EQ(H::PadRight(QStringLiteral("abcdef"), 4), QStringLiteral("abcd"));
    EXPECT_EQ(H::PadLeft(QStringLiteral("abc"), 5), QStringLiteral("  abc"));
    EXPECT_EQ(H::PadLeft(QStringLiteral("abcdef"), 4), QStringLiteral("cdef"));
    EXPECT_EQ(H::CentralizarTexto(QStringLiteral("ab"), 7), QStringLiteral("  ab"));
    // When the two parts do not fit, the space between them stays and the right one loses its end:
    // "abcd xyz" becomes "abcd x" at width 6.
    EXPECT_EQ(H::FormatarLinhaDupla(QStringLiteral("abcd"), QStringLiteral("xyz"), 6), QStringLiteral("abcd x"));
    // Lines break at words, and repeated spaces add no empty ones. "um dois" fits in 8 but not
    // with "tres" added, and "quatrocentos", 12 letters long, stays whole on its own line even
    // though it exceeds the width.
    EXPECT_EQ(
        H::QuebrarTexto(QStringLiteral("um dois  tres quatrocentos e"), 8),
        (QStringList{QStringLiteral("um dois"), QStringLiteral("tres"), QStringLiteral("quatrocentos"), QStringLiteral("e")}));
    EXPECT_TRUE(H::QuebrarTexto(QStringLiteral("   "), 8).isEmpty());
    struct Caso {
        const char* texto;
        const char* valor;
    };
    // Typed text never throws here: what cannot be read becomes zero, and that includes "1.000,00"
    // with its thousands separator. Outer spaces are ignored, and the result is rounded to cents,
    // so 10,0049 gives 10 and 10,015 gives 10,02.
    for (const Caso& c : {Caso{"10,50", "10,50"}, Caso{" 7 ", "7"}, Caso{"1.000,00", "0"}, Caso{"abc", "0"}, Caso{"", "0"},
                          Caso{"10,0049", "10"}, Caso{"10,015", "10,02"}})
        EXPECT_EQ(TSangriaSuprimento::LerValor(QString::fromUtf8(c.texto)), m(c.valor)) << c.texto;
}

// ---------------------------------------------------------------------------------------------
// A failed counter-entry and a killed posting leave both sides or neither.

TEST_F(SangriaSuprimentoTest, ContrapartidaQueFalhaNaoDeixaNadaEDeixaALinhaDeErro)
{
    QList<TEventoLog> log;
    TSangriaSuprimento s(conn, contexto(&log));
    // A bank account of another company: the counter-entry is refused after the register's row.
    const int outra =
        conn.scalar(QStringLiteral("INSERT INTO CONTA_CORRENTE (EMPRESA, SALDOINICIAL) VALUES (2, 10) RETURNING CODIGO")).toInt();
    try {
        // The destination is built by hand because conta only knows the shop's own accounts. The
        // account belongs to company 2 while the context works for company 1.
        s.RegistrarSangria(loja.caixa, {TOrigemSaldo::Banco, outra, QStringLiteral("X")}, m("10"));
        FAIL();
    } catch (const zorv::Exception& e) {
        // The caller gets the cause wrapped behind this prefix, so only the beginning is compared.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Erro ao registrar sangria: "))) << e.message().toStdString();
    }
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_CAIXA = :C AND TIPO_MOVIMENTO = 'SANGRIA'")),
              0);
    // The register's counter has to be undone together with its row; a row rolled back with the
    // count left at 1 would make the register disagree with its movements.
    EXPECT_EQ(contar(QStringLiteral("SELECT QTD_SANGRIAS FROM CAIXA WHERE ID = :C")), 0);
    // The error event reaches the callback although the posting itself left nothing in the tables.
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].Acao, QStringLiteral("ERRO_SANGRIA"));
    EXPECT_EQ(log[0].Nivel, TNivelLog::nlError);
    saldosConferem(false);

    // A safe closed on another terminal after the operator chose it: the supply is refused with
    // the safe's own message, writes nothing and logs no failed write.
    conn.execute(QStringLiteral("UPDATE COFRE SET STATUS = 'FECHADO' WHERE CODIGO = :C"), {{QStringLiteral("C"), loja.cofre}});
    // Emptied so that the check at the end speaks of the supply alone and not of the failed
    // bleed's error line.
    log.clear();
    // The closed safe is a refusal by rule, so its own exception type comes through and no event
    // is logged, in contrast to the failed write above, which was wrapped and logged.
    EXPECT_THROW(s.RegistrarSuprimento(loja.caixa, loja.conta(TOrigemSaldo::Cofre), m("10")), TErroValorInvalido);
    EXPECT_EQ(
        contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_CAIXA = :C AND TIPO_MOVIMENTO = 'SUPRIMENTO'")), 0);
    EXPECT_TRUE(log.isEmpty());
}

// A leg altered on its way to the table (a trigger stands for a faulty writer): the sides no
// longer add up to nothing, and the posting is refused before it commits, nothing of it written.
TEST_F(SangriaSuprimentoTest, LadoQueNaoFechaERecusadoAntesDeConfirmar)
{
    struct Caso {
        const char* nome;
        bool sangria;
        TOrigemSaldo destino;
        const char* gatilho; // alters one leg of the posting
    };
    // With a posting of 20, the first trigger makes the safe receive 20,01 for the 20 that leave
    // the drawer, and the second takes only 19 from the bank for the 20 that enter it. The two
    // cover money appearing by a cent and by a whole unit, in both directions of the posting.
    const Caso casos[] = {
        {"sangria com o cofre a mais", true, TOrigemSaldo::Cofre,
         "CREATE TRIGGER ZORV_T_LADO FOR COFRE_MOVIMENTO BEFORE INSERT AS BEGIN IF (NEW.ORIGEM = 'SANGRIA') THEN "
         "NEW.VL_CREDITO = NEW.VL_CREDITO + 0.01; END"},
        {"suprimento com o banco a menos", false, TOrigemSaldo::Banco,
         "CREATE TRIGGER ZORV_T_LADO FOR CONTA_CORRENTE_MOVIMENTO BEFORE INSERT AS BEGIN IF (NEW.ORIGEM = 'SUPRIMENTO') "
         "THEN NEW.VLR_DEBITO = NEW.VLR_DEBITO - 1; END"},
    };
    TSangriaSuprimento s(conn, contexto());
    // Counts the rows of both operations over the register, safe and bank tables, so a leg left in
    // any of them shows up. RDB$DATABASE is Firebird's one-row system table, used here to select a
    // single computed value.
    const auto linhas = [this] {
        return conn
            .scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ORIGEM IN ('SANGRIA', 'SUPRIMENTO')) + "
                                   "(SELECT COUNT(*) FROM COFRE_MOVIMENTO WHERE ORIGEM IN ('SANGRIA', 'SUPRIMENTO')) + "
                                   "(SELECT COUNT(*) FROM CONTA_CORRENTE_MOVIMENTO WHERE ORIGEM IN ('SANGRIA', 'SUPRIMENTO')) "
                                   "FROM RDB$DATABASE"))
            .toInt();
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        conn.execute(QString::fromUtf8(c.gatilho));
        // The starting figures are taken again in each pass, because the first case ends with a
        // successful posting whose rows and balances remain for the second.
        const int antes = linhas();
        const Money gaveta = s.SaldoDinheiro(loja.caixa);
        const Money cofre =
            conn.scalar(QStringLiteral("SELECT SALDO_FINAL FROM COFRE WHERE CODIGO = %1").arg(loja.cofre)).toMoney();
        const Money banco =
            conn.scalar(QStringLiteral("SELECT SALDO FROM CONTA_CORRENTE WHERE CODIGO = %1").arg(loja.banco)).toMoney();
        try {
            if (c.sangria)
                s.RegistrarSangria(loja.caixa, loja.conta(c.destino), m("20"));
            else
                s.RegistrarSuprimento(loja.caixa, loja.conta(c.destino), m("20"));
            // Records the failure without leaving the test, so the loop goes on to drop the
            // trigger and check the rest.
            ADD_FAILURE() << "a posting that creates or destroys money was committed";
        } catch (const TErroLancamentoDesequilibrado& e) {
            EXPECT_TRUE(
                e.message().startsWith(QStringLiteral("O lançamento não foi gravado: ele criaria ou faria sumir dinheiro")))
                << e.message().toStdString();
        }
        // The refusal must also end the transaction. If it stayed open, the reads below would run
        // inside it and would not show what was really left in the database.
        EXPECT_FALSE(conn.inTransaction());
        EXPECT_EQ(linhas(), antes);
        EXPECT_EQ(s.SaldoDinheiro(loja.caixa), gaveta);
        EXPECT_EQ(conn.scalar(QStringLiteral("SELECT SALDO_FINAL FROM COFRE WHERE CODIGO = %1").arg(loja.cofre)).toMoney(),
                  cofre);
        EXPECT_EQ(conn.scalar(QStringLiteral("SELECT SALDO FROM CONTA_CORRENTE WHERE CODIGO = %1").arg(loja.banco)).toMoney(),
                  banco);
        saldosConferem(false); // the safe and the bank still equal their rows
        // Sound again, the same posting goes through and the money check finds nothing.
        conn.execute(QStringLiteral("DROP TRIGGER ZORV_T_LADO"));
        if (c.sangria)
            s.RegistrarSangria(loja.caixa, loja.conta(c.destino), m("20"));
        else
            s.RegistrarSuprimento(loja.caixa, loja.conta(c.destino), m("20"));
        // Exactly one row for the register and one for its counter-entry.
        EXPECT_EQ(linhas(), antes + 2);
        // Only violations that name one of the two operations count here; whatever else the check
        // may report about the fixture's directly inserted rows is left aside.
        const TConservacao v = TConservacaoDinheiro::Verificar(conn, 1);
        EXPECT_TRUE(v.Violacoes.filter(QStringLiteral("SANGRIA")).isEmpty()
                    && v.Violacoes.filter(QStringLiteral("SUPRIMENTO")).isEmpty())
            << v.Relatorio().toStdString();
    }
}

// Runs as a separate process started by SangriaMorta, which passes the database, register,
// operation and account in environment variables. In an ordinary run the variable is empty and the
// test skips itself.
TEST(SangriaMortaFilho, Posta)
{
    const QString banco = qEnvironmentVariable("ZORV_SANGRIA_FILHO_DB");
    if (banco.isEmpty()) GTEST_SKIP() << "run by SangriaMorta only";
    zorv::db::ConnectionParams p;
    p.database = banco;
    Connection c;
    c.open(p);
    TSangriaSuprimento s(c, contexto());
    // The hook runs after the rows are written and before the commit, which is the moment the
    // parent wants to kill the process. The flush is needed because output to a pipe is buffered,
    // and the long sleep keeps the transaction open. If nobody kills the process, it goes on to
    // commit.
    s.AntesDeConfirmar = [] {
        std::printf("ESCRITO\n");
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::seconds(120));
    };
    const TContaContrapartida conta{qEnvironmentVariable("ZORV_SANGRIA_FILHO_TIPO") == u"BANCO" ? TOrigemSaldo::Banco
                                                                                                : TOrigemSaldo::Cofre,
                                    qEnvironmentVariableIntValue("ZORV_SANGRIA_FILHO_CONTA"), QStringLiteral("CONTA")};
    const int caixa = qEnvironmentVariableIntValue("ZORV_SANGRIA_FILHO_CAIXA");
    if (qEnvironmentVariable("ZORV_SANGRIA_FILHO_OP") == u"SANGRIA")
        s.RegistrarSangria(caixa, conta, m("40"));
    else
        s.RegistrarSuprimento(caixa, conta, m("40"));
    // Reached only once the posting has returned, so this word in the output tells the parent that
    // the kill came too late.
    std::printf("POSTOU\n");
}

TEST(SangriaMorta, DeixaOsDoisLadosOuNenhum)
{
    const zorv::db::ConnectionParams p = zorv::test::bancoAtualizado();
    Loja loja;
    {
        // The block closes this connection before any child starts, so the set-up is finished and
        // only the child is at work on the database when it is killed.
        Connection c;
        c.open(p);
        // This test does not use the fixture class, so it writes the company's settings itself
        // before creating the shop.
        c.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, CONF_ESTOQUENEGATIVO, NFCE_SERIE, "
                                 "NFCE_CFOP_DENTRO_ET, REGIME_TRIB) VALUES (1, 'MERCADO CENTRAL LTDA', 'NAO', '7', 5102, 1)"));
        loja.criar(c);
        c.close();
    }
    struct Caso {
        const char* op;
        const char* tipo;
    };
    // Both kills hit the same database one after the other, one for each direction and each kind
    // of account. The checks after the loop cover both together.
    for (const Caso& caso : {Caso{"SANGRIA", "COFRE"}, Caso{"SUPRIMENTO", "BANCO"}}) {
        SCOPED_TRACE(caso.op);
        const QString saida =
            zorv::test::matarFilhoAoEscrever(QStringLiteral("SangriaMortaFilho.Posta"),
                                             {{QStringLiteral("ZORV_SANGRIA_FILHO_DB"), p.database},
                                              {QStringLiteral("ZORV_SANGRIA_FILHO_CAIXA"), QString::number(loja.caixa)},
                                              {QStringLiteral("ZORV_SANGRIA_FILHO_OP"), QString::fromLatin1(caso.op)},
                                              {QStringLiteral("ZORV_SANGRIA_FILHO_TIPO"), QString::fromLatin1(caso.tipo)},
                                              {QStringLiteral("ZORV_SANGRIA_FILHO_CONTA"),
                                               QString::number(QByteArray(caso.tipo) == "BANCO" ? loja.banco : loja.cofre)}});
        // Without this word the child never got as far as writing, and finding no rows afterwards
        // would prove nothing.
        ASSERT_TRUE(saida.contains(QLatin1String("ESCRITO"))) << saida.toStdString();
        EXPECT_FALSE(saida.contains(QLatin1String("POSTOU")));
    }
    // A new connection sees only what was committed, so a leg kept from either killed child would
    // be counted here.
    Connection c;
    c.open(p);
    const zorv::db::Params pc{{QStringLiteral("C"), loja.caixa}};
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_CAIXA = :C AND TIPO_MOVIMENTO IN "
                                      "('SANGRIA', 'SUPRIMENTO')"),
                       pc)
                  .toInt(),
              0);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM COFRE_MOVIMENTO WHERE ID_CAIXA = :C"), pc).toInt(), 0);
    // No filter is needed, since the shop's set-up writes no bank movement and any row could only
    // come from the killed supply.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM CONTA_CORRENTE_MOVIMENTO")).toInt(), 0);
    const TVerificacaoSaldos v = TSaldosFinanceiros::Verificar(c, 1);
    EXPECT_TRUE(v.Conferem()) << v.Relatorio().toStdString();
    // Nothing stays locked: the same bleed posts now, both sides.
    TSangriaSuprimento s(c, contexto());
    // A lock or an open transaction left by the dead process would block or fail this posting. The
    // drawer's 142,30 covers the 40, and the safe goes from 400 to 440.
    s.RegistrarSangria(loja.caixa, loja.conta(TOrigemSaldo::Cofre), m("40"));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM COFRE_MOVIMENTO WHERE ID_CAIXA = :C"), pc).toInt(), 1);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT SALDO_FINAL FROM COFRE WHERE CODIGO = :K"), {{QStringLiteral("K"), loja.cofre}})
                  .toMoney(),
              m("440"));
}

} // namespace
