// The stock controller against a database at the program's schema version: the movements,
// their rows and the product's balance, the company's negative-stock rule, the caller's
// posting, and terminals taking from the same product at once (threads on the embedded
// engine, processes on the Firebird server).
#include "domain/TEstoqueController.h"
#include "BancoDominio.h"
#include "domain/TDadosEmpresa.h"
#include "platform/core/Exceptions.h"
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

#include <atomic>
#include <cstdio>
#include <thread>

using zorv::Money;
using zorv::test::DominioTest;

namespace {

// Works with two connections to the same database. The controllers write through principal, while
// conn, from the base fixture, reads the results, so a check through conn proves that a movement
// was committed and not merely executed.
class EstoqueTest : public DominioTest {
protected:
    void SetUp() override
    {
        DominioTest::SetUp();
        principal.open(params);
    }
    // Closes the second connection before the base fixture takes down its own part, the reverse of
    // the order in SetUp.
    void TearDown() override
    {
        principal.close();
        DominioTest::TearDown();
    }
    // Fills in only what a movement needs, always for user 1. Tests that look at documents, batch
    // or price set those fields on the copy returned.
    TMovimentacaoEstoque movimento(int produto, const char* quantidade, TTipoMovimento tipo, TSubtipoMovimento subtipo)
    {
        TMovimentacaoEstoque mv;
        mv.ProdutoID = produto;
        mv.Quantidade = m(quantidade);
        mv.TipoMovimento = tipo;
        mv.SubtipoMovimento = subtipo;
        mv.UsuarioID = 1;
        return mv;
    }
    zorv::db::Connection principal; // the connection the controllers write on; conn sees what it committed

    // The product's movement rows, oldest first, as "tipo anterior>atual".
    QStringList cadeia(int produto)
    {
        // Reads through conn, so only committed rows appear. The order by ID is the order of
        // insertion, which lets a test see whether each row starts from the balance where the one
        // before it ended.
        zorv::db::Query q(conn, QStringLiteral("SELECT TIPO_MOVIMENTO, SALDO_ANTERIOR, SALDO_ATUAL FROM MOV_ESTOQUE "
                                               "WHERE PRODUTO_CODIGO = :P ORDER BY ID"));
        q.bind(QStringLiteral("P"), produto).open();
        QStringList out;
        while (q.next())
            out << QStringLiteral("%1 %2>%3")
                       .arg(q.value(0).toString(), q.value(1).toMoney().format(0, false), q.value(2).toMoney().format(0, false));
        return out;
    }
};

TEST_F(EstoqueTest, AjusteGravaSaldoAnteriorENovoNoProduto)
{
    const int p = produto(QStringLiteral("A1"), "3");
    // Built with a company number, the controller takes the negative-stock rule from that
    // company's settings.
    TEstoqueController c(principal, 1);
    // The amount is the new balance, not a difference: a count of 7 over a balance of 3 leaves 7,
    // and the row stores 7 as its quantity, not 4.
    c.AjustarEstoque(p, m("7"), QStringLiteral("contagem"), 1);

    zorv::db::Query q(conn, QStringLiteral("SELECT * FROM MOV_ESTOQUE WHERE PRODUTO_CODIGO = :P"));
    // exec() leaves the query on its first row, so the values are read without next(); hasRow()
    // guards against there being none.
    q.bind(QStringLiteral("P"), p).exec();
    ASSERT_TRUE(q.hasRow());
    EXPECT_EQ(q.value(QStringLiteral("TIPO_MOVIMENTO")).toString(), QStringLiteral("A"));
    EXPECT_EQ(q.value(QStringLiteral("SUBTIPO_MOVIMENTO")).toString(), QStringLiteral("AJUSTE"));
    EXPECT_EQ(q.value(QStringLiteral("QUANTIDADE")).toMoney(), m("7"));
    EXPECT_EQ(q.value(QStringLiteral("SALDO_ANTERIOR")).toMoney(), m("3"));
    EXPECT_EQ(q.value(QStringLiteral("SALDO_ATUAL")).toMoney(), m("7"));
    // The caller gives only product, balance, note and user; the document, the origin "MANUAL" and
    // the subtype are filled in by AjustarEstoque.
    EXPECT_EQ(q.value(QStringLiteral("DOCUMENTO")).toString(), QStringLiteral("AJUSTE-MANUAL"));
    EXPECT_EQ(q.value(QStringLiteral("OBSERVACAO")).toString(), QStringLiteral("contagem"));
    EXPECT_EQ(q.value(QStringLiteral("ORIGEM_MOVIMENTO")).toString(), QStringLiteral("MANUAL"));
    EXPECT_EQ(q.value(QStringLiteral("CANCELADO")).toString(), QStringLiteral("NAO"));
    // An adjustment carries no unit price, so its total value is zero.
    EXPECT_EQ(q.value(QStringLiteral("VALOR_TOTAL")).toMoney(), Money());
    EXPECT_EQ(q.value(QStringLiteral("EMPRESA")).toInt(), 1);

    // The product record follows the movement: new balance, date of the last movement and the user
    // who made it.
    zorv::db::Query prod(conn, QStringLiteral("SELECT ESTOQUESALDO, DT_ULT_MOVIMENTACAO, USUARIO_ULT_ALTERACAO FROM CAD_PRODUTOS "
                                              "WHERE CODIGO = :P"));
    prod.bind(QStringLiteral("P"), p).exec();
    EXPECT_EQ(prod.value(0).toMoney(), m("7"));
    EXPECT_EQ(prod.value(1).toDate(), QDate::currentDate());
    EXPECT_EQ(prod.value(2).toInt(), 1);
}

// An exit of 5 from a balance of 3, by the rule of the controller and of the product.
TEST_F(EstoqueTest, SaidaMaiorQueOSaldo)
{
    // An exit can be refused at two levels. The controller refuses by its own rule with "Estoque
    // insuficiente"; if it lets the exit through, the table's CHK_ESTOQUE_POSITIVO still refuses
    // it when the product itself does not accept a negative balance.
    struct Caso {
        const char* nome;
        int empresa; // the company whose rule the two-argument controller reads
        bool tresArgumentos; // the controller's flags given instead
        bool permite, controla;
        const char* produtoPermite; // the product's own PERMITE_ESTOQUE_NEGATIVO
        const char* esperado; // the message, or empty for a row of SALDO_ATUAL -2
    };
    const Caso casos[] = {
        {"empresa recusa negativo", 1, false, false, false, "SIM",
         "Estoque insuficiente. Disponível: 3,0000, Solicitado: 5,0000"},
        {"empresa permite negativo", 2, false, false, false, "SIM", ""},
        {"sem validação, produto permite", 1, true, false, false, "SIM", ""},
        {"sem validação, produto recusa", 1, true, false, false, "NAO", "CHK_ESTOQUE_POSITIVO"},
        {"validação com negativo permitido, produto recusa", 1, true, true, true, "NAO", "CHK_ESTOQUE_POSITIVO"},
    };
    // Gives each case a product of its own, S1 to S5, so that no case starts from a balance
    // another one changed.
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const int p = produto(QStringLiteral("S%1").arg(++n), "3",
                              {{QStringLiteral("PERMITE_ESTOQUE_NEGATIVO"), QString::fromLatin1(c.produtoPermite)}}, c.empresa);
        // Both branches give the same pointer type, which the conditional needs. The
        // three-argument form takes the flags as given, in the order negative allowed, then stock
        // controlled.
        auto controle = c.tresArgumentos ? std::make_unique<TEstoqueController>(principal, c.permite, c.controla)
                                         : std::make_unique<TEstoqueController>(principal, c.empresa);
        const auto mv = movimento(p, "5", TTipoMovimento::tmSaida, TSubtipoMovimento::stVenda);
        // Empty text marks an accepted exit: 3 - 5 = -2, with one row from 3 to -2.
        if (QByteArray(c.esperado).isEmpty()) {
            controle->MovimentarEstoque(mv);
            EXPECT_EQ(saldo(p), m("-2"));
            EXPECT_EQ(cadeia(p), QStringList{QStringLiteral("S 3>-2")});
        } else {
            try {
                controle->MovimentarEstoque(mv);
                ADD_FAILURE() << "the exit was accepted";
            } catch (const zorv::Exception& e) {
                // Looks for the text inside the message, because the constraint's name arrives
                // within a longer message from the database.
                EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.esperado))) << e.message().toStdString();
            }
            // A refused exit leaves nothing behind, neither a changed balance nor a movement row,
            // whichever level refused it.
            EXPECT_EQ(saldo(p), m("3"));
            EXPECT_TRUE(cadeia(p).isEmpty());
        }
    }
}

// The company's negative-stock setting as stored -> whether a sale may go below zero: only
// "SIM" (case and surrounding spaces aside) allows it, whether read from the loaded company row
// or by the controller from the table. Values longer than the column are read as given.
TEST_F(EstoqueTest, ConfiguracaoDeEstoqueNegativoTemUmSoSentido)
{
    // Stored value, which may be NULL, and whether it allows negative stock. Unclear values fall
    // on the refusing side: "S", "SIMM", blanks and NULL all mean no.
    struct Caso {
        zorv::db::Value armazenado;
        bool permite;
    };
    const Caso casos[] = {
        {QStringLiteral("SIM"), true},   {QStringLiteral("sim"), true},  {QStringLiteral("Sim"), true},
        {QStringLiteral(" SIM "), true}, {QStringLiteral("NAO"), false}, {QStringLiteral("nao"), false},
        {QStringLiteral(" NA"), false},  {QStringLiteral(""), false},    {QStringLiteral("   "), false},
        {zorv::db::Value(), false},      {QStringLiteral("S"), false},   {QStringLiteral("SIMM"), false},
    };
    for (const Caso& c : casos) {
        const QString texto = c.armazenado.toString();
        SCOPED_TRACE(c.armazenado.isNull() ? std::string("NULL") : ('"' + texto.toStdString() + '"'));
        EXPECT_EQ(TDadosEmpresa::PermiteEstoqueNegativo(texto), c.permite);
        // " SIM " and "SIMM" do not fit the column, so they are checked only against the function
        // above.
        if (texto.size() > 3) continue; // CONF_ESTOQUENEGATIVO holds 3 characters
        // Rewrites company 1's setting on conn, the same connection the two checks below read
        // through, so each case replaces the one before it.
        conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET CONF_ESTOQUENEGATIVO = :V WHERE EMPRESA = 1"),
                     {{QStringLiteral("V"), c.armazenado}});
        EXPECT_EQ(CarregarDadosEmpresa(conn, 1).PermiteEstoqueNegativo(), c.permite);
        // The controller must agree with the loaded company row; if the two read the setting
        // differently, a sale could be offered on one screen and refused when posted.
        EXPECT_EQ(TEstoqueController(conn, 1).PermiteEstoqueNegativo(), c.permite);
    }
}

TEST_F(EstoqueTest, CamposDoMovimentoEDatasDoProduto)
{
    const int p = produto(QStringLiteral("F1"), "10");
    // Belongs to company 2, while the controller is made for company 1, to show which of the two
    // the movement row records.
    const int filial = produto(QStringLiteral("F2"), "10", {}, 2);
    TEstoqueController c(principal, 1);

    auto venda = movimento(p, "2", TTipoMovimento::tmSaida, TSubtipoMovimento::stVenda);
    // 2 units at 2,5 give the total value of 5 checked below.
    venda.ValorUnitario = m("2,5");
    venda.Documento = QStringLiteral("VENDA-PDV");
    venda.NumeroDocumento = QStringLiteral("55");
    venda.LocalEstoque = QStringLiteral("LOJA");
    venda.OrigemMovimento = TOrigemMovimento::omVenda;
    c.MovimentarEstoque(venda);
    auto compra = movimento(p, "4", TTipoMovimento::tmEntrada, TSubtipoMovimento::stCompra);
    compra.Lote = QStringLiteral("L-9");
    compra.DataValidade = QDate(2030, 1, 31);
    compra.CentroCusto = 3;
    compra.ReferenciaID = 77;
    c.MovimentarEstoque(compra);
    // A return adds to the balance like any entry (12 to 13), but its row is stored with CANCELADO
    // as "SIM".
    c.MovimentarEstoque(movimento(p, "1", TTipoMovimento::tmEntrada, TSubtipoMovimento::stDevolucao));
    // A transfer takes units out of the product, so 3 units bring it from 13 to 10.
    c.MovimentarEstoque(movimento(p, "3", TTipoMovimento::tmTransferencia, TSubtipoMovimento::stTransferencia));
    c.MovimentarEstoque(movimento(filial, "1", TTipoMovimento::tmSaida, TSubtipoMovimento::stPerda));

    // Each row starts where the previous one ended. The balance is back at 10 after four
    // movements, so the final figure alone would not prove that they happened.
    EXPECT_EQ(cadeia(p), (QStringList{"S 10>8", "E 8>12", "E 12>13", "T 13>10"}));
    EXPECT_EQ(saldo(p), m("10"));
    // Rows come in the order of the calls above, and each next() below steps to the following
    // movement. Fields left unset must be stored as NULL, not as 0 or an invented date.
    zorv::db::Query q(conn,
                      QStringLiteral("SELECT VALOR_TOTAL, LOCAL_ESTOQUE, ORIGEM_MOVIMENTO, LOTE, DATA_VALIDADE, CENTRO_CUSTO, "
                                     "REFERENCIA_ID, CANCELADO, EMPRESA FROM MOV_ESTOQUE ORDER BY ID"));
    q.open();
    ASSERT_TRUE(q.next()); // the sale: no batch, no expiry, no cost centre, no reference
    EXPECT_EQ(q.value(0).toMoney(), m("5"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("LOJA"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("VENDA"));
    EXPECT_EQ(q.value(3).toString(), QString());
    EXPECT_TRUE(q.value(4).isNull());
    EXPECT_TRUE(q.value(5).isNull());
    EXPECT_TRUE(q.value(6).isNull());
    EXPECT_EQ(q.value(7).toString(), QStringLiteral("NAO"));
    ASSERT_TRUE(q.next()); // the purchase
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("L-9"));
    EXPECT_EQ(q.value(4).toDate(), QDate(2030, 1, 31));
    EXPECT_EQ(q.value(5).toInt(), 3);
    EXPECT_EQ(q.value(6).toInt(), 77);
    ASSERT_TRUE(q.next()); // the return
    EXPECT_EQ(q.value(7).toString(), QStringLiteral("SIM"));
    // Steps over the transfer, whose balances were already checked with the chain.
    ASSERT_TRUE(q.next());
    ASSERT_TRUE(q.next()); // the other company's product: its movement is that company's
    EXPECT_EQ(q.value(8).toInt(), 2);
    q.close();

    // Both dates sit on the product: the sale sets the one, the purchase the other.
    zorv::db::Query datas(conn, QStringLiteral("SELECT DT_ULTIMA_VENDA, DT_ULTIMA_COMPRA FROM CAD_PRODUTOS WHERE CODIGO = :P"));
    datas.bind(QStringLiteral("P"), p).exec();
    EXPECT_EQ(datas.value(0).toDate(), QDate::currentDate());
    EXPECT_EQ(datas.value(1).toDate(), QDate::currentDate());
    // Checks balances against movement rows after every kind of movement used here, including that
    // of the other company's product.
    EXPECT_TRUE(c.ValidarIntegridadeEstoque());

    // The same day as start and end covers that whole day. Only the product asked for is listed,
    // so four rows come back and the fifth movement, of F2, is left out.
    auto lista = c.ObterMovimentacoes(p, QDate::currentDate(), QDate::currentDate());
    int linhas = 0;
    while (lista->next()) {
        EXPECT_EQ(lista->value(QStringLiteral("REFERENCIA")).toString(), QStringLiteral("F1"));
        ++linhas;
    }
    EXPECT_EQ(linhas, 4);
}

TEST_F(EstoqueTest, QuantidadeZeroEProdutoDesconhecido)
{
    const int p = produto(QStringLiteral("Z1"), "5");
    // With validation off the controller does not look at the quantity, so the table's own
    // constraint has to stop the zero.
    TEstoqueController semValidar(principal, true, false);
    try {
        semValidar.MovimentarEstoque(movimento(p, "0", TTipoMovimento::tmSaida, TSubtipoMovimento::stVenda));
        ADD_FAILURE() << "quantity 0 reached the table";
    } catch (const zorv::db::Error& e) {
        // A database error, recognised by the constraint's name, unlike the controller's own plain
        // message in the next case.
        EXPECT_TRUE(e.message().contains(QStringLiteral("CHK_QUANTIDADE_POSITIVA"))) << e.message().toStdString();
    }
    // Company rule in force: the controller checks the quantity and the product's existence first
    // and answers in words meant for the user.
    TEstoqueController validando(principal, 1);
    EXPECT_TRUE(validando.ControlaEstoque()); // the company row exists: the rule is enforced
    try {
        validando.MovimentarEstoque(movimento(p, "0", TTipoMovimento::tmSaida, TSubtipoMovimento::stVenda));
        ADD_FAILURE();
    } catch (const zorv::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Quantidade deve ser maior que zero"));
    }
    try {
        validando.MovimentarEstoque(movimento(999999, "1", TTipoMovimento::tmEntrada, TSubtipoMovimento::stCompra));
        ADD_FAILURE();
    } catch (const zorv::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Produto 999999 não encontrado"));
    }
    // None of the refused movements left a row behind.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE")), 0);
    // Asking for the balance of an unknown product gives zero and does not throw, whereas moving
    // it does.
    EXPECT_EQ(validando.ConsultarEstoqueDisponivel(999999), Money());
    EXPECT_EQ(validando.ConsultarEstoqueDisponivel(p), m("5"));
}

// The movement joins a posting the caller started: it commits or rolls back with it, and a
// pending change of the same product in that posting does not make it wait on itself.
TEST_F(EstoqueTest, MovimentoEntraNaTransacaoDoChamador)
{
    const int p = produto(QStringLiteral("T1"), "10");
    zorv::db::Connection& c = principal;
    TEstoqueController controle(c, 1);

    // The pending price change locks the product's row in this transaction. The movement has to
    // run on the same connection and transaction; in one of its own it would wait for a lock that
    // only the caller can release.
    c.startTransaction();
    c.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET PRC_VENDA = 9 WHERE CODIGO = :P"), {{QStringLiteral("P"), p}});
    controle.MovimentarEstoque(movimento(p, "4", TTipoMovimento::tmSaida, TSubtipoMovimento::stVenda));
    // The controller must not commit or close a transaction it did not start.
    EXPECT_TRUE(c.inTransaction());
    // conn is another connection and sees only committed data, so it still reads 10.
    EXPECT_EQ(saldo(p), m("10")); // nothing committed yet
    // Undoes the movement's row and the balance together, leaving no trace of either.
    c.rollback();
    EXPECT_EQ(saldo(p), m("10"));
    EXPECT_TRUE(cadeia(p).isEmpty());

    // A refused movement inside the posting leaves the caller's own statements standing.
    c.startTransaction();
    c.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET PRC_VENDA = 9 WHERE CODIGO = :P"), {{QStringLiteral("P"), p}});
    controle.MovimentarEstoque(movimento(p, "4", TTipoMovimento::tmSaida, TSubtipoMovimento::stVenda));
    // Only 6 units are left inside this transaction, so an exit of 50 is refused. The refusal must
    // undo its own work alone and not roll back the caller's transaction.
    EXPECT_THROW(controle.MovimentarEstoque(movimento(p, "50", TTipoMovimento::tmSaida, TSubtipoMovimento::stVenda)),
                 zorv::Exception);
    c.commit();
    // The commit keeps the price and the first exit, 10 - 4 = 6, as if the refused one had never
    // been asked for.
    EXPECT_EQ(saldo(p), m("6"));
    EXPECT_EQ(cadeia(p), QStringList{QStringLiteral("S 10>6")});
    EXPECT_EQ(
        conn.scalar(QStringLiteral("SELECT PRC_VENDA FROM CAD_PRODUTOS WHERE CODIGO = :P"), {{QStringLiteral("P"), p}}).toMoney(),
        m("9"));
}

// Two terminals take units from the same product at once: terminal A holds a movement of it
// in an open posting until the engine shows terminal B waiting on the product's row, then
// commits; B's movement follows A's. Then both take units of two products in turn (A's
// posting closed each time). Every unit taken is counted once and the rows of each product
// chain.
TEST_F(EstoqueTest, DoisTerminaisAoMesmoTempo)
{
    const int comum = produto(QStringLiteral("C1"), "100");
    const int outro = produto(QStringLiteral("C2"), "100");
    constexpr int kPorTerminal = 40;
    // b is the second terminal. monitor watches from outside, since both terminals are busy with
    // their own transactions.
    zorv::db::Connection b, monitor;
    b.open(params);
    monitor.open(params);
    // The engine's number for b's connection, by which the monitor recognises it among the others.
    const qint64 idB = zorv::test::anexoDe(b);
    // Both controllers refuse negative stock and control it, so that each exit reads and checks
    // the balance. That reading is where two terminals could work from the same old value.
    TEstoqueController controleA(principal, false, true);
    TEstoqueController controleB(b, false, true);
    // Builds a fresh exit of one unit on each call, so the two threads share no movement object.
    const auto saida = [](int produto) {
        TMovimentacaoEstoque mv;
        mv.ProdutoID = produto;
        mv.Quantidade = Money(1);
        mv.TipoMovimento = TTipoMovimento::tmSaida;
        mv.SubtipoMovimento = TSubtipoMovimento::stVenda;
        mv.UsuarioID = 1;
        return mv;
    };

    principal.startTransaction();
    controleA.MovimentarEstoque(saida(comum)); // the product's row held by A's open posting
    // Set by the thread and polled by the main one, hence atomic. It ends the wait below if B
    // finishes or fails without ever blocking.
    std::atomic<bool> terminou{false};
    // Written only inside the thread and read only after join(), so it needs no lock.
    QString erroB;
    std::thread terminalB([&] {
        try {
            // B begins with the shared product (i = 0), the one A holds, so its first exit must
            // block. Over 40 turns it takes 13 units of the other product and 27 of this one.
            for (int i = 0; i < kPorTerminal; ++i) controleB.MovimentarEstoque(saida(i % 3 == 1 ? outro : comum));
        } catch (const std::exception& e) {
            // An exception leaving a std::thread would end the whole program, so it is kept as
            // text and reported after the join.
            erroB = zorv::messageOf(e);
        }
        terminou = true;
    });
    // The result is kept and checked later: a failing ASSERT here would return while the thread
    // still runs and A's transaction is still open.
    const bool esperou = zorv::test::esperarBloqueio(monitor, idB, [&] { return terminou.load(); });
    // Frees the product's row; only now can B's first exit go on, from the balance A left.
    principal.commit();
    QString erroA;
    try {
        // Starts at 1 because A's first exit is the one already committed. From here each movement
        // is a transaction of its own, and A turns to the other product on different steps from B,
        // so the two cross on both products.
        for (int i = 1; i < kPorTerminal; ++i) controleA.MovimentarEstoque(saida(i % 3 == 0 ? outro : comum));
    } catch (const std::exception& e) {
        erroA = zorv::messageOf(e);
    }
    // Must come before any ASSERT: returning from the test with a joinable thread would terminate
    // the program.
    terminalB.join();
    EXPECT_TRUE(esperou) << "terminal B never waited on terminal A's movement";
    ASSERT_TRUE(erroA.isEmpty()) << erroA.toStdString();
    ASSERT_TRUE(erroB.isEmpty()) << erroB.toStdString();
    const QStringList c = cadeia(comum);
    ASSERT_GE(c.size(), 2);
    // B waited for A, so its row starts from A's 99. Had it kept the balance from before the wait,
    // it would show 100>99 again.
    EXPECT_EQ(c.mid(0, 2), (QStringList{QStringLiteral("S 100>99"), QStringLiteral("S 99>98")})) << "B's movement follows A's";
    const int rowsComum = contar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE WHERE PRODUTO_CODIGO = :P"), {{"P", comum}});
    const int rowsOutro = contar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE WHERE PRODUTO_CODIGO = :P"), {{"P", outro}});
    // 40 exits for each terminal, 80 rows between the two products, so no movement was lost or
    // written twice.
    EXPECT_EQ(rowsComum + rowsOutro, 2 * kPorTerminal);
    // Each row is one unit, so the balance must be 100 less the number of rows. A lost update
    // would leave the balance higher than that.
    EXPECT_EQ(saldo(comum), Money(100 - rowsComum));
    EXPECT_EQ(saldo(outro), Money(100 - rowsOutro));
    TEstoqueController verificador(conn, false, true);
    EXPECT_TRUE(verificador.ValidarIntegridadeEstoque());
}

// ---- terminals as processes, on the Firebird server -----------------------------------------

TEST(EstoqueServidor, QuatroTerminaisNaoPerdemUnidades)
{
    auto opt = zorv::test::bancoAtualizadoServidor();
    if (!opt) {
        // On CI a missing server is a failure, so the test cannot drop out unnoticed; on other
        // machines it is skipped and the reason shown.
        if (zorv::test::inCI()) FAIL() << zorv::test::serverUnavailableReason().toStdString();
        GTEST_SKIP() << zorv::test::serverUnavailableReason().toStdString();
    }
    const zorv::db::ConnectionParams params = *opt;
    constexpr int kTerminais = 4;
    constexpr int kSaidas = 30;
    constexpr int kProdutos = 5; // product 1 is shared by every terminal; the rest spread
    QList<int> produtos;
    {
        zorv::db::Connection c;
        c.open(params);
        // Company 1 with negative stock refused. Balances start at 1000, far above the 61 units
        // that can be taken from the shared product, so no exit fails for lack of stock.
        c.execute(QStringLiteral(
            "INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, CONF_ESTOQUENEGATIVO) VALUES (1, 'LOJA', 'NAO')"));
        for (int i = 0; i < kProdutos; ++i)
            produtos << c.scalar(
                             QStringLiteral("INSERT INTO CAD_PRODUTOS (EMPRESA, REFERENCIA, ESTOQUESALDO) VALUES (1, :R, 1000) "
                                            "RETURNING CODIGO"),
                             {{QStringLiteral("R"), QStringLiteral("P%1").arg(i)}})
                            .toInt();
    }
    // The shared product held by a movement of this process's open posting: each terminal's
    // first exit is of that product, so the four meet there, each shown waiting by the engine,
    // before the posting commits and lets them go.
    zorv::db::Connection dono, monitor;
    dono.open(params);
    monitor.open(params);
    TEstoqueController controle(dono, false, true);
    TMovimentacaoEstoque primeira;
    primeira.ProdutoID = produtos[0];
    primeira.Quantidade = Money(1);
    primeira.TipoMovimento = TTipoMovimento::tmSaida;
    primeira.SubtipoMovimento = TSubtipoMovimento::stVenda;
    primeira.UsuarioID = 1;
    // The transaction stays open while the terminals start. Its exit holds the shared product's
    // row and is the one extra unit in the totals below.
    dono.startTransaction();
    controle.MovimentarEstoque(primeira);

    // QProcess can be neither copied nor moved, so the vector holds pointers to them.
    std::vector<std::unique_ptr<QProcess>> filhos;
    for (int t = 0; t < kTerminais; ++t) {
        auto p = std::make_unique<QProcess>();
        // The connection and the work to do travel in environment variables: the child is this
        // same test program, whose command line is taken up by the test options.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZORV_ESTOQUE_HOST"), params.host);
        env.insert(QStringLiteral("ZORV_ESTOQUE_PORTA"), QString::number(params.port));
        env.insert(QStringLiteral("ZORV_ESTOQUE_BANCO"), params.database);
        env.insert(QStringLiteral("ZORV_ESTOQUE_SENHA"), params.password);
        env.insert(QStringLiteral("ZORV_ESTOQUE_SAIDAS"), QString::number(kSaidas));
        env.insert(QStringLiteral("ZORV_ESTOQUE_PRODUTOS"),
                   QStringLiteral("%1,%2").arg(produtos[0]).arg(produtos[1 + t % (kProdutos - 1)]));
        p->setProcessEnvironment(env);
        // Errors and normal output arrive in one stream, so a failing terminal's messages can be
        // shown with the check that reports it.
        p->setProcessChannelMode(QProcess::MergedChannels);
        // Starts this executable again, limited to the terminal's test. The disabled tests have to
        // be asked for, since that one is left out of normal runs.
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=EstoqueServidor.DISABLED_Terminal"),
                  QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_brief=1")});
        ASSERT_TRUE(p->waitForStarted(10000));
        filhos.push_back(std::move(p));
    }
    // Each terminal says its attachment before its first exit.
    std::vector<QByteArray> saidas(filhos.size());
    std::vector<qint64> anexos;
    // Collects each child's attachment number, needed to ask the engine whether that terminal is
    // waiting. The pattern includes the line break, so a number that arrived only in part is not
    // taken for a whole one. A child that ends early leaves the loop and fails the check with its
    // output.
    for (std::size_t t = 0; t < filhos.size(); ++t) {
        QProcess& p = *filhos[t];
        QRegularExpressionMatch m;
        while (!(m = QRegularExpression(QStringLiteral("ANEXO (\\d+)\n")).match(QString::fromUtf8(saidas[t]))).hasMatch()
               && p.state() == QProcess::Running)
            if (p.waitForReadyRead(1000)) saidas[t] += p.readAll();
        ASSERT_TRUE(m.hasMatch()) << saidas[t].toStdString();
        anexos.push_back(m.captured(1).toLongLong());
    }
    // Counts the terminals seen waiting for the row. The condition passed gives up on a child that
    // has already ended, which could never block any more.
    int esperaram = 0;
    for (std::size_t t = 0; t < filhos.size(); ++t)
        if (zorv::test::esperarBloqueio(monitor, anexos[t], [&] { return filhos[t]->state() != QProcess::Running; })) ++esperaram;
    // Lets all the terminals go at once, only after each was looked at.
    dono.commit();
    for (std::size_t t = 0; t < filhos.size(); ++t) {
        QProcess& p = *filhos[t];
        // Up to five minutes for each terminal, since they queue behind one another for the shared
        // product.
        ASSERT_TRUE(p.waitForFinished(300000));
        saidas[t] += p.readAll();
        // The child reports through its exit code: any failed check in it makes that code differ
        // from 0.
        EXPECT_TRUE(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) << saidas[t].toStdString();
    }
    EXPECT_EQ(esperaram, kTerminais) << "terminals that never waited on the shared product's row";

    zorv::db::Connection c;
    c.open(params);
    // Units that left the stock, over all products: 5 * 1000 minus what remains. It must be 4 * 30
    // + 1 = 121, the same as the number of rows below; two terminals writing over each other's
    // balance would make it smaller.
    const Money tirado =
        Money(1000 * kProdutos) - c.scalar(QStringLiteral("SELECT SUM(ESTOQUESALDO) FROM CAD_PRODUTOS")).toMoney();
    EXPECT_EQ(tirado, Money(kTerminais * kSaidas + 1));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE")).toInt(), kTerminais * kSaidas + 1);
    TEstoqueController verificador(c, false, true);
    EXPECT_TRUE(verificador.ValidarIntegridadeEstoque());
}

// One terminal of the test above: ZORV_ESTOQUE_SAIDAS single-unit exits, alternating between
// the shared product and its own.
TEST(EstoqueServidor, DISABLED_Terminal)
{
    // Rebuilds the connection from the variables set by the parent test, always as a network
    // connection.
    zorv::db::ConnectionParams p;
    p.tipoConexao = QStringLiteral("REDE");
    p.host = qEnvironmentVariable("ZORV_ESTOQUE_HOST");
    p.port = qEnvironmentVariableIntValue("ZORV_ESTOQUE_PORTA");
    p.database = qEnvironmentVariable("ZORV_ESTOQUE_BANCO");
    p.password = qEnvironmentVariable("ZORV_ESTOQUE_SENHA");
    // Stops here when the test is run by hand, without the variables.
    ASSERT_FALSE(p.database.isEmpty()) << "run by EstoqueServidor.QuatroTerminaisNaoPerdemUnidades";
    const QStringList produtos = qEnvironmentVariable("ZORV_ESTOQUE_PRODUTOS").split(u',');
    const int saidas = qEnvironmentVariableIntValue("ZORV_ESTOQUE_SAIDAS");
    zorv::db::Connection c;
    c.open(p);
    std::printf("ANEXO %lld\n", static_cast<long long>(zorv::test::anexoDe(c)));
    // The line must go out now. Output to a pipe is buffered, the first exit blocks on the row the
    // parent holds, and the parent waits for this line before it commits, so without the flush
    // both would wait on each other.
    std::fflush(stdout);
    TEstoqueController controle(c, false, true);
    for (int i = 0; i < saidas; ++i) {
        TMovimentacaoEstoque mv;
        // The first product in the list is the shared one, so i = 0 meets the row the parent
        // holds. With two products and 30 exits, each of them gives 15 units.
        mv.ProdutoID = produtos[i % produtos.size()].toInt();
        mv.Quantidade = Money(1);
        mv.TipoMovimento = TTipoMovimento::tmSaida;
        mv.SubtipoMovimento = TSubtipoMovimento::stVenda;
        mv.UsuarioID = 1;
        // Stops at the first failed exit and shows its number; the failure then reaches the parent
        // through the exit code.
        ASSERT_NO_THROW(controle.MovimentarEstoque(mv)) << i;
    }
}

} // namespace
