// The posting of a concluded sale's payments: the cash rows with their texts, brands and forms,
// PIX into the bank with its balance, all or nothing, retried without duplicates, refused on a
// closed register, and posted once when two programs post the same sale together.
#include "pos/TRegistraPgtPDV.h"
#include "../foundation/BancoVendas.h"
#include <gtest/gtest.h>

#include <QDate>

#include <algorithm>
#include <chrono>
#include <future>

using zorv::Money;
using zorv::db::Connection;
using zorv::db::Query;
using zorv::test::VendasTest;

namespace {

// Inserts concluded sales straight into the tables, posts them through TRegistraPgtPDV and
// compares the stored cash rows, bank movements and balance with exact values. SetUp gives each
// test an open register and a bank account; a test then adds a sale with its card and instalment
// rows, configures a poster with registro and calls Registrar. That call answers true when it
// posted the sale, false when the sale was posted already, and throws when it refuses or fails.
// The card and instalment rows must exist before the call, because the brand and form of the cash
// rows come from them.
class RegistraPgtPDVTest : public VendasTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first because the inserts below already use conn.
        VendasTest::SetUp();
        // The register has to be "ABERTO": the posting refuses a sale whose register is closed.
        // The generated ID is kept so that venda can store it in ID_CAIXA.
        caixa = conn.scalar(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA) "
                                           "VALUES (1, 1, 'CAIXA01', 'ABERTO', CURRENT_DATE) RETURNING ID"))
                    .toInt();
        // The account starts at 50, not zero, so a balance that was overwritten instead of
        // increased would show. The balances expected below are 50 plus the PIX amount, for
        // example 50 + 12,70 = 62,70.
        banco = conn.scalar(QStringLiteral("INSERT INTO CONTA_CORRENTE (EMPRESA, AGENCIA, CTA_CORRENTE, SALDO) "
                                           "VALUES (1, '0001', '12345', 50) RETURNING CODIGO"))
                    .toInt();
    }

    // A concluded sale with its payment columns ("COLUMN" -> amount text).
    int venda(std::initializer_list<std::pair<const char*, const char*>> pagamentos, int numero = 731,
              const zorv::db::Params& extras = {})
    {
        // Defaults of a sale that can be posted: concluded ("TRANSMITIDO") and tied to the open
        // register. Each name serves both as column and as parameter name in the INSERT built
        // below.
        zorv::db::Params p = {{QStringLiteral("EMPRESA"), 1},      {QStringLiteral("NOME_TERMINAL"), QStringLiteral("CAIXA01")},
                              {QStringLiteral("ID_USUARIO"), 1},   {QStringLiteral("STATUS"), QStringLiteral("TRANSMITIDO")},
                              {QStringLiteral("ID_CAIXA"), caixa}, {QStringLiteral("NUMERO_NOTAFISCAL"), numero}};
        for (const auto& [coluna, valor] : pagamentos) p.emplace_back(QString::fromLatin1(coluna), m(valor));
        // For example, STATUS = "ABERTO" overwrites the default "TRANSMITIDO", while ID_PEDIDO is
        // not in the list yet and is appended. Appending without the search would name STATUS
        // twice in the INSERT, which SQL rejects.
        for (const auto& [n, valor] : extras) { // an extra column replaces the default one
            auto it = std::find_if(p.begin(), p.end(), [&](const auto& x) { return x.first == n; });
            if (it != p.end())
                it->second = valor;
            else
                p.emplace_back(n, valor);
        }
        // One pass fills both lists, so column n and its placeholder ":n" stay at the same
        // position. The names become part of the SQL text; only the values are bound.
        QStringList colunas, valores;
        for (const auto& [n, v] : p) {
            colunas << n;
            valores << QLatin1Char(':') + n;
        }
        return conn
            .scalar(QStringLiteral("INSERT INTO VENDAS (%1) VALUES (%2) RETURNING CODIGO")
                        .arg(colunas.join(u','), valores.join(u',')),
                    p)
            .toInt();
    }
    // One card payment of the sale. ESPECIE here is "CARTAO DEBITO" or "CARTAO CREDITO", while the
    // cash row made from it says "C-DEBITO" or "C-CREDITO"; bandeira and forma are expected on
    // that row unchanged.
    void cartao(int v, const char* especie, const char* valor, int bandeira, int forma)
    {
        conn.execute(QStringLiteral("INSERT INTO FIN_CARTAO (EMPRESA, IDVENDA, ESPECIE, VALOR, CARTAO_BANDEIRA, FORMA_PAGTO) "
                                    "VALUES (1, :V, :E, :VALOR, :B, :F)"),
                     {{QStringLiteral("V"), v},
                      {QStringLiteral("E"), QString::fromLatin1(especie)},
                      {QStringLiteral("VALOR"), m(valor)},
                      {QStringLiteral("B"), bandeira},
                      {QStringLiteral("F"), forma}});
    }
    // One instalment of store credit or one cheque. It has a form but no brand, so the brand of
    // the resulting cash row is expected to be NULL.
    void parcela(int v, const char* especie, const char* valor, int forma)
    {
        conn.execute(
            QStringLiteral(
                "INSERT INTO FIN_CTARECEBER (EMPRESA, IDVENDA, ESPECIE, VALOR, FORMA_PAGTO) VALUES (1, :V, :E, :VALOR, :F)"),
            {{QStringLiteral("V"), v},
             {QStringLiteral("E"), QString::fromLatin1(especie)},
             {QStringLiteral("VALOR"), m(valor)},
             {QStringLiteral("F"), forma}});
    }
    // A poster working on the connection c, so that two of them can compete over separate
    // attachments. With fiscal false the history is expected to say "PDV" even though
    // NaturezaFiscal stays "NFCE". The 31 of PlanoContaPIX reappears in PLN_CONTA of the bank
    // movement.
    TRegistraPgtPDV registro(Connection& c, bool fiscal = true)
    {
        TRegistraPgtPDV r(c);
        r.NaturezaFiscal = QStringLiteral("NFCE");
        r.TipoVendaFiscal = fiscal;
        r.UsuarioID = 1;
        r.PlanoContaPIX = 31;
        r.IDBancoPIX = banco;
        return r;
    }
    // The sale's cash rows as "ESPECIE|TIPO_MOVIMENTO|VLR_CREDITO|ID_BANDCARTAO|FORMA_PAGTO", in order.
    QStringList linhasCaixa(int v)
    {
        QStringList out;
        // Ordering by CODIGO gives the rows a fixed sequence, so the tests can compare whole lists
        // and notice an extra, missing or misplaced row.
        Query q(conn,
                QStringLiteral("SELECT ESPECIE, TIPO_MOVIMENTO, VLR_CREDITO, ID_BANDCARTAO, FORMA_PAGTO FROM CAIXA_MOVIMENTO "
                               "WHERE ID_VENDA = :V ORDER BY CODIGO"));
        q.bind(QStringLiteral("V"), v).open();
        // NULL is shown as "-" so that a brand or form left empty is not mistaken for a stored 0.
        while (q.next())
            out << QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toMoney().format(2),
                            q.value(3).isNull() ? QStringLiteral("-") : q.value(3).toString(),
                            q.value(4).isNull() ? QStringLiteral("-") : q.value(4).toString());
        return out;
    }
    Money saldoBanco()
    {
        return conn.scalar(QStringLiteral("SELECT SALDO FROM CONTA_CORRENTE WHERE CODIGO = :B"), {{QStringLiteral("B"), banco}})
            .toMoney();
    }
    // Counts the movements of the whole table without filtering by sale, so an expected 1 also
    // means that nothing else was written there.
    int movimentosBanco() { return contar(QStringLiteral("SELECT COUNT(*) FROM CONTA_CORRENTE_MOVIMENTO")); }

    int caixa = 0;
    int banco = 0;
};

// The customer hands over 50 and gets 7,70 back, so the row must carry the 42,30 that stays in the
// drawer and not the amount received.
TEST_F(RegistraPgtPDVTest, CashSaleWritesOneRowWithTheTextsOfTheSaleAndIsPostedOnce)
{
    const int v = venda({{"VALORRECEBIDO", "50"}, {"VALORDINHEIRO", "42,30"}, {"TROCO", "7,70"}});
    TRegistraPgtPDV r = registro(dm->DBConexao);
    EXPECT_TRUE(r.Registrar(v));

    Query q(conn, QStringLiteral("SELECT EMPRESA, DATA, DOCUMENTO, CONTACAIXA, ID_CAIXA, PLN_CONTA, DC, HISTORICO, VLR_CREDITO, "
                                 "VLR_DEBITO, MES, ANO, FORMA_PAGTO, EFETIVADO, ID_USUARIO, ESPECIE, ID_VENDA, ID_BANDCARTAO, "
                                 "NOME_TERMINAL, TIPO_MOVIMENTO, NOTAFISCAL FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V"));
    q.bind(QStringLiteral("V"), v).open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(QStringLiteral("HISTORICO")).toString(),
              QStringLiteral("ORIGEM: NFCE | CÓDIGO DA VENDA: %1 | TIPO DE MOVIMENTAÇÃO: A VISTA").arg(v));
    // DOCUMENTO holds the key of the sale, NOTAFISCAL its fiscal number, here the default 731 of
    // venda.
    EXPECT_EQ(q.value(QStringLiteral("DOCUMENTO")).toString(), QString::number(v));
    EXPECT_EQ(q.value(QStringLiteral("NOTAFISCAL")).toString(), QStringLiteral("731"));
    EXPECT_EQ(q.value(QStringLiteral("ESPECIE")).toString(), QStringLiteral("DINHEIRO"));
    EXPECT_EQ(q.value(QStringLiteral("TIPO_MOVIMENTO")).toString(), QStringLiteral("A VISTA"));
    EXPECT_EQ(q.value(QStringLiteral("DC")).toString(), QStringLiteral("CREDITO"));
    EXPECT_EQ(q.value(QStringLiteral("VLR_CREDITO")).toMoney(), m("42,30"));
    EXPECT_EQ(q.value(QStringLiteral("VLR_DEBITO")).toMoney(), Money());
    EXPECT_EQ(q.value(QStringLiteral("PLN_CONTA")).toString(), QStringLiteral("0"));
    EXPECT_EQ(q.value(QStringLiteral("EFETIVADO")).toString(), QStringLiteral("SIM"));
    EXPECT_EQ(q.value(QStringLiteral("CONTACAIXA")).toInt(), caixa);
    EXPECT_EQ(q.value(QStringLiteral("ID_CAIXA")).toInt(), caixa);
    EXPECT_EQ(q.value(QStringLiteral("NOME_TERMINAL")).toString(), QStringLiteral("CAIXA01"));
    EXPECT_EQ(q.value(QStringLiteral("DATA")).toDate(), QDate::currentDate());
    EXPECT_EQ(q.value(QStringLiteral("MES")).toInt(), QDate::currentDate().month());
    EXPECT_TRUE(q.value(QStringLiteral("ID_BANDCARTAO")).isNull());
    // The single cash payment gives a single row; the change gets none of its own.
    EXPECT_FALSE(q.next());

    // Posted already: a second call (say, F5 again after a message) writes nothing.
    EXPECT_FALSE(r.Registrar(v));
    EXPECT_EQ(linhasCaixa(v), QStringList{QStringLiteral("DINHEIRO|A VISTA|42,30|-|-")});
    EXPECT_TRUE(TRegistraPgtPDV::Registrado(conn, v));
}

TEST_F(RegistraPgtPDVTest, DebitAndPixGoToTheCardRowAndTheBankNeverToAPixCashRow)
{
    // The number 88 differs from the default so that the bank history can be seen to take it from
    // this sale.
    const int v = venda({{"VALORCARTAODEBITO", "30"}, {"VLR_PIX", "12,70"}}, 88);
    cartao(v, "CARTAO DEBITO", "30", 5, 2);
    TRegistraPgtPDV r = registro(dm->DBConexao);
    ASSERT_TRUE(r.Registrar(v));

    // The whole list is compared: a cash row for the 12,70 of PIX would make it longer and fail
    // here.
    EXPECT_EQ(linhasCaixa(v), QStringList{QStringLiteral("C-DEBITO|CARTÃO DÉBITO|30,00|5|2")});
    Query b(conn, QStringLiteral("SELECT CTA_CORRENTE, DOCUMENTO, HISTORICO, PLN_CONTA, DC, VLR_CREDITO, VLR_DEBITO, EFETIVADO, "
                                 "NOME_TERMINAL FROM CONTA_CORRENTE_MOVIMENTO"));
    b.open();
    ASSERT_TRUE(b.next());
    EXPECT_EQ(b.value(0).toInt(), banco);
    // The document text uses the sale's key, whereas the history on the next line uses its fiscal
    // number.
    EXPECT_EQ(b.value(1).toString(), QStringLiteral("NFCE: %1").arg(v));
    EXPECT_EQ(b.value(2).toString(), QStringLiteral("RECEBIMENTO PIX ORIGEM: NFCE | NOTA FISCAL: 88"));
    EXPECT_EQ(b.value(3).toString(), QStringLiteral("31"));
    EXPECT_EQ(b.value(4).toString(), QStringLiteral("CREDITO"));
    EXPECT_EQ(b.value(5).toMoney(), m("12,70"));
    EXPECT_EQ(b.value(6).toMoney(), Money());
    EXPECT_EQ(b.value(7).toString(), QStringLiteral("SIM"));
    EXPECT_FALSE(b.next());
    EXPECT_EQ(saldoBanco(), m("62,70"));

    // The repeated call must not credit the account again: a second 12,70 would bring the balance
    // to 75,40.
    EXPECT_FALSE(r.Registrar(v));
    EXPECT_EQ(movimentosBanco(), 1);
    EXPECT_EQ(saldoBanco(), m("62,70"));
}

TEST_F(RegistraPgtPDVTest, EachRowCarriesTheBrandAndFormOfItsOwnPayment)
{
    // The sale's form is the last one a dialog chose (cheque): no other kind takes it.
    const int v = venda({{"VALORDINHEIRO", "10"},
                         {"VALORCARTAODEBITO", "50"},
                         {"VALORCARTAOCREDITO", "40"},
                         {"VALORPRAZO", "60"},
                         {"VALORCHEQUE", "25"}},
                        0, {{QStringLiteral("ID_FORMAPAGTO"), 5}});
    // The two debit cards add up to the sale's 50 but differ in brand (5 and 7), so they stay two
    // rows of 30 and 20. The two credit cards share brand 3 and form 3 and are merged into one row
    // of 40.
    cartao(v, "CARTAO DEBITO", "30", 5, 2);
    cartao(v, "CARTAO DEBITO", "20", 7, 2);
    cartao(v, "CARTAO CREDITO", "20", 3, 3);
    cartao(v, "CARTAO CREDITO", "20", 3, 3);
    // Two instalments of 30 with the same form 4 become one row of 60. The cheque keeps its own
    // form 5.
    parcela(v, "CREDITOLOJA", "30", 4);
    parcela(v, "CREDITOLOJA", "30", 4);
    parcela(v, "CHEQUE", "25", 5);
    TRegistraPgtPDV r = registro(dm->DBConexao, false);
    ASSERT_TRUE(r.Registrar(v));

    // The order is part of the check: cash, debit, credit, store credit, cheque. The cash row
    // shows "-" as its form, which proves that the 5 in the sale's ID_FORMAPAGTO did not leak into
    // it.
    EXPECT_EQ(
        linhasCaixa(v),
        (QStringList{QStringLiteral("DINHEIRO|A VISTA|10,00|-|-"), QStringLiteral("C-DEBITO|CARTÃO DÉBITO|30,00|5|2"),
                     QStringLiteral("C-DEBITO|CARTÃO DÉBITO|20,00|7|2"), QStringLiteral("C-CREDITO|CARTÃO CRÉDITO|40,00|3|3"),
                     QStringLiteral("PRAZO|A PRAZO|60,00|-|4"), QStringLiteral("CHEQUE|CHEQUE|25,00|-|5")}));
    // Not a fiscal terminal: the origin is "PDV"; no fiscal number on the rows.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V AND NOTAFISCAL IS NULL AND "
                                    "HISTORICO STARTING WITH 'ORIGEM: PDV | CÓDIGO DA VENDA: '"),
                     {{QStringLiteral("V"), v}}),
              6);
}

TEST_F(RegistraPgtPDVTest, AFailureMidwayLeavesNothingAndTheRetryPostsOnce)
{
    // The order linked to the sale becomes "FATURADO" in the same posting, so its status shows
    // whether that update is undone along with the payments.
    const int pedido =
        conn.scalar(QStringLiteral("INSERT INTO PEDIDOS (EMPRESA, STATUS) VALUES (1, 'ABERTO') RETURNING CODIGO")).toInt();
    const int v = venda({{"VALORDINHEIRO", "20"}, {"VALORCARTAODEBITO", "30"}, {"VLR_PIX", "15"}}, 90,
                        {{QStringLiteral("ID_PEDIDO"), pedido}});
    cartao(v, "CARTAO DEBITO", "30", 5, 2);
    // Looks at each place the posting writes to in this test: cash rows, bank movement, balance
    // and order status. It runs after both failures, since a partial rollback could leave just one
    // of them behind.
    auto nadaEscrito = [&] {
        EXPECT_TRUE(linhasCaixa(v).isEmpty());
        EXPECT_EQ(movimentosBanco(), 0);
        EXPECT_EQ(saldoBanco(), m("50"));
        EXPECT_FALSE(TRegistraPgtPDV::Registrado(conn, v));
        EXPECT_EQ(conn.scalar(QStringLiteral("SELECT STATUS FROM PEDIDOS WHERE CODIGO = :P"), {{QStringLiteral("P"), pedido}})
                      .toString(),
                  QStringLiteral("ABERTO"));
    };

    // The cash rows are written, then the PIX account is not there: all of it goes.
    TRegistraPgtPDV r = registro(dm->DBConexao);
    r.IDBancoPIX = banco + 100;
    EXPECT_THROW(r.Registrar(v), zorv::Exception);
    nadaEscrito();
    // A failure at the very end, after every write.
    r.IDBancoPIX = banco;
    // AntesDeConfirmar is called after the writes and before the commit, so throwing from it
    // imitates a connection lost at the last moment.
    r.AntesDeConfirmar = [] { throw zorv::Exception(QStringLiteral("queda da rede")); };
    EXPECT_THROW(r.Registrar(v), zorv::Exception);
    nadaEscrito();
    // The failed call must also end its transaction, or the retry on the same connection would
    // start inside the old one.
    EXPECT_FALSE(dm->DBConexao.inTransaction());

    // The same object is used for the retry, so the hook has to be removed or it would throw
    // again.
    r.AntesDeConfirmar = nullptr;
    r.IDCliente = 0;
    ASSERT_TRUE(r.Registrar(v));
    EXPECT_EQ(linhasCaixa(v),
              (QStringList{QStringLiteral("DINHEIRO|A VISTA|20,00|-|-"), QStringLiteral("C-DEBITO|CARTÃO DÉBITO|30,00|5|2")}));
    EXPECT_EQ(movimentosBanco(), 1);
    // 50 + 15 = 65: the two failed attempts left no share of the PIX amount in the balance.
    EXPECT_EQ(saldoBanco(), m("65"));
    EXPECT_EQ(
        conn.scalar(QStringLiteral("SELECT STATUS FROM PEDIDOS WHERE CODIGO = :P"), {{QStringLiteral("P"), pedido}}).toString(),
        QStringLiteral("FATURADO"));
}

TEST_F(RegistraPgtPDVTest, AClosedRegisterRefusesThePostingWithItsReason)
{
    const int v = venda({{"VALORDINHEIRO", "20"}, {"VLR_PIX", "5"}});
    // The register is closed after the sale was stored, as the sale keeps only its ID. The PIX of
    // 5 must be held back too, although it goes to the bank and not to the drawer.
    conn.execute(QStringLiteral("UPDATE CAIXA SET STATUS = 'FECHADO' WHERE ID = :C"), {{QStringLiteral("C"), caixa}});
    TRegistraPgtPDV r = registro(dm->DBConexao);
    // The exception is caught by hand because its text matters: it has to name both the register
    // and the sale. Only the beginning is compared.
    try {
        r.Registrar(v);
        FAIL() << "posted on a closed register";
    } catch (const TPagamentoRecusado& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("O caixa %1 da venda %2 não está aberto").arg(caixa).arg(v)))
            << e.message().toStdString();
    }
    EXPECT_TRUE(linhasCaixa(v).isEmpty());
    EXPECT_EQ(movimentosBanco(), 0);
    EXPECT_FALSE(TRegistraPgtPDV::Registrado(conn, v));
}

// A sale still open or cancelled is refused with an exception, not with false, which is the answer
// for a sale already posted.
TEST_F(RegistraPgtPDVTest, ASaleNotConcludedIsNotPosted)
{
    for (const char* situacao : {"ABERTO", "CANCELADO"}) {
        const int v = venda({{"VALORDINHEIRO", "20"}}, 731, {{QStringLiteral("STATUS"), QString::fromLatin1(situacao)}});
        TRegistraPgtPDV r = registro(dm->DBConexao);
        EXPECT_THROW(r.Registrar(v), TPagamentoRecusado) << situacao;
        EXPECT_TRUE(linhasCaixa(v).isEmpty()) << situacao;
        EXPECT_FALSE(TRegistraPgtPDV::Registrado(conn, v));
    }
}

TEST_F(RegistraPgtPDVTest, TheCustomerOfTheDocumentIsStoredInTheSale)
{
    // The sale is inserted without a customer; the ID and the document number read back below can
    // only come from the fields set on the poster.
    const int v = venda({{"VALORDINHEIRO", "20"}});
    TRegistraPgtPDV r = registro(dm->DBConexao);
    r.IDCliente = 7;
    r.CPFCNPJCliente = QStringLiteral("12345678909");
    ASSERT_TRUE(r.Registrar(v));
    Query q(conn, QStringLiteral("SELECT ID_CLIENTE, CLIENTE_CPFCNPJ FROM VENDAS WHERE CODIGO = :V"));
    q.bind(QStringLiteral("V"), v).open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 7);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("12345678909"));
}

TEST_F(RegistraPgtPDVTest, TwoProgramsPostingTheSameSaleTogetherPostItOnce)
{
    const int v = venda({{"VALORDINHEIRO", "20"}, {"VLR_PIX", "5"}});
    // Each "program" has its own attachment. The first holds its posting open until the engine
    // shows the second waiting on it, then commits.
    Connection ca, cb, monitor;
    // Three attachments are needed: ca keeps its transaction open, cb is blocked by it, and
    // monitor stays free to watch cb.
    ca.open(params);
    cb.open(params);
    monitor.open(params);
    // Taken before the second thread starts, while cb is still idle.
    const qint64 idB = zorv::test::anexoDe(cb);
    TRegistraPgtPDV a = registro(ca), b = registro(cb);
    std::future<bool> fb;
    bool bEsperou = false;
    // Runs inside the first posting, before its commit. The lambda starts the second posting and
    // returns once the wait is over; only then does the first one commit and release the other.
    a.AntesDeConfirmar = [&] {
        // launch::async forces a thread of its own. A deferred call would run only at fb.get(),
        // after the first commit, and the two would never meet.
        fb = std::async(std::launch::async, [&] { return b.Registrar(v); });
        // The last argument polls the future with a zero timeout, so the helper can tell that the
        // second posting ended without having to wait for it.
        bEsperou = zorv::test::esperarBloqueio(monitor, idB,
                                               [&] { return fb.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    };
    const bool pa = a.Registrar(v);
    // The future is valid only if the hook ran; calling get() on an empty one is undefined
    // behaviour, so the test stops here otherwise.
    ASSERT_TRUE(fb.valid());
    // Waits for the second thread and rethrows here whatever exception it ended with.
    const bool pb = fb.get();
    EXPECT_TRUE(bEsperou) << "the second program never waited on the first's posting";
    EXPECT_TRUE(pa);
    EXPECT_FALSE(pb);
    EXPECT_EQ(linhasCaixa(v).size(), 1);
    EXPECT_EQ(movimentosBanco(), 1);
    // 50 + 5 = 55; a double posting would give 60.
    EXPECT_EQ(saldoBanco(), m("55"));
}

} // namespace
