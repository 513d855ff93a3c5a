// Inventory counts against a database at the program's schema version: the entries, the
// closing into stock movements and its reversal (one posting each, never applied twice), the
// complete count's product set, sales made while a count is open, the product search, the
// count a company's window loads, and the window itself with its dialogs.
#include "BancoProdutos.h"
#include "domain/TEstoqueController.h"
#include "foundation/TSessaoEmpresa.h"
#include "lookup/TFrmEstSearchDialog.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Dataset.h"
#include "platform/db/Error.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/RadioGroup.h"
#include "registers/TBalancoEstoqueDados.h"
#include "registers/ui/TFrmBalancoEstoque.h"
#include "registers/ui/TFrmQtdBalancoEstoque.h"
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>

using namespace zorv;
using zorv::db::Value;

namespace {

// Quantities and prices share the Money type here, and fractions are written with a decimal comma,
// as in "0,350".
Money m(const char* s)
{
    return Money::parse(QString::fromUtf8(s));
}
// Formats with four decimals and a comma, so 5 becomes "5,0000". Movements and view rows can then
// be compared as plain text.
QString q4(Money v)
{
    return v.format(4, false);
}

// Fixture with two companies and helpers that go through TBalancoEstoqueDados for the count and
// read the tables directly for the outcome. The connection, contar, script and mostradas are
// inherited from ProdutosTest.
class BalancoTest : public test::ProdutosTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the inserts below already use its connection.
        ProdutosTest::SetUp();
        // Both companies start with negative stock refused. That column matters to the window
        // tests; closings run through executar take the rule from its own argument instead.
        for (int e : {1, 2})
            conn.execute(
                QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, CNPJ, END_CIDADE, CONF_ESTOQUENEGATIVO) "
                               "VALUES (:E, :N, :C, 'NATAL', 'NAO')"),
                {{QStringLiteral("E"), e},
                 {QStringLiteral("N"), e == 1 ? QStringLiteral("LOJA MODELO") : QStringLiteral("LOJA FILIAL")},
                 {QStringLiteral("C"), e == 1 ? QStringLiteral("11.222.333/0001-81") : QStringLiteral("11.444.777/0001-61")}});
        usuario = {1, QStringLiteral("ADMINISTRADOR")};
    }

    // A product with its balance (set as a stock movement would leave it).
    int produto(const QString& ref, const char* saldo, int empresa = 1, const char* ativo = "SIM", const QString& descricao = {})
    {
        // The balance is written straight into the product row, so no MOV_ESTOQUE row exists yet
        // and movimentos starts out empty. The cost of 2.5 is what the closing's VALOR_UNITARIO is
        // later compared with. RETURNING hands back the generated CODIGO.
        return conn
            .scalar(
                QStringLiteral("INSERT INTO CAD_PRODUTOS (EMPRESA, REFERENCIA, DESCRICAO, ESTOQUESALDO, PRC_CUSTO, PRC_VENDA, "
                               "ATIVO) VALUES (:E, :R, :D, :S, 2.5, 4, :A) RETURNING CODIGO"),
                {{QStringLiteral("E"), empresa},
                 {QStringLiteral("R"), ref},
                 {QStringLiteral("D"), descricao.isEmpty() ? QStringLiteral("PRODUTO ") + ref : descricao},
                 {QStringLiteral("S"), m(saldo)},
                 {QStringLiteral("A"), QString::fromLatin1(ativo)}})
            .toInt();
    }
    // Throws db::Error with a unique violation when the company already has an open count, so a
    // test needing a second count must close or delete the first.
    int abrirBalanco(const char* tipo = "BASICO", int empresa = 1)
    {
        return TBalancoEstoqueDados::NovoBalanco(conn, empresa, 1, QString::fromLatin1(tipo));
    }
    // Entries of the same product add up in one item: 3 and then 2 make a counted quantity of 5.
    // Invalid entries throw.
    void lancar(int balanco, int produto, const char* qtd)
    {
        TBalancoEstoqueDados::LancarItem(conn, balanco, produto, m(qtd), 1);
    }
    // Runs "FECHAMENTO" or "ESTORNO" with a fresh stock controller. A refusal comes back as
    // Sucesso false with the reason in Erro, so callers must check the result. By default a
    // movement may not take a balance below zero.
    TResultadoBalanco executar(int balanco, const char* operacao, bool permiteNegativo = false)
    {
        TEstoqueController estoque(conn, permiteNegativo, true);
        return TBalancoEstoqueDados::AtualizarEstoqueBalanco(conn, estoque, balanco, QString::fromLatin1(operacao),
                                                             QStringLiteral("Teste"), usuario);
    }
    // Reads the balance stored on the product, not a sum of its movements, so the tests can check
    // the two separately.
    Money saldo(int produto)
    {
        return conn
            .scalar(QStringLiteral("SELECT ESTOQUESALDO FROM CAD_PRODUTOS WHERE CODIGO = :P"), {{QStringLiteral("P"), produto}})
            .toMoney();
    }
    // The product's movements, oldest first, as "tipo quantidade".
    QStringList movimentos(int produto)
    {
        // Ordering by ID gives the order in which the rows were written, which is how a closing is
        // told from the reversal after it.
        db::Query q(conn,
                    QStringLiteral("SELECT TIPO_MOVIMENTO, QUANTIDADE FROM MOV_ESTOQUE WHERE PRODUTO_CODIGO = :P ORDER BY ID"));
        q.bind(QStringLiteral("P"), produto).open();
        QStringList out;
        while (q.next()) out << q.value(0).toString().trimmed() + u' ' + q4(q.value(1).toMoney());
        return out;
    }
    // Trimmed so that padding in the column cannot upset the comparison with "ABERTO" or
    // "FECHADO".
    QString status(int balanco)
    {
        return conn
            .scalar(QStringLiteral("SELECT STATUS FROM BALANCO_ESTOQUE WHERE CODIGO = :B"), {{QStringLiteral("B"), balanco}})
            .toString()
            .trimmed();
    }

    // Passed to each closing and reversal; its name ends up in the movement's observation text.
    TUsuarioBalanco usuario;
};

// Three products start at 10. A is counted as 3 + 2 = 5 (difference -5), B as 12 (difference +2)
// and C as 10 (no difference), which covers a loss, a gain and an unchanged item in one closing.
TEST_F(BalancoTest, BasicCountClosesIntoOneAdjustmentPerChangedItemAndReversesTheDifferences)
{
    const int a = produto(QStringLiteral("A"), "10");
    const int b = produto(QStringLiteral("B"), "10");
    const int c = produto(QStringLiteral("C"), "10");
    const int id = abrirBalanco();
    lancar(id, a, "3");
    lancar(id, a, "2");
    lancar(id, b, "12");
    lancar(id, c, "10");
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM BALANCO_ESTOQUE_ITENS WHERE FK_PRODUTO = %1").arg(a)), 1);
    // Before closing, the view compares the balance with the count: 10 held, 5 counted, -5 apart.
    // The parts are joined in SQL, so they carry the database's decimal point rather than the
    // comma of q4.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT QTD_ATUAL || ' ' || QTD_NOVO || ' ' || QTD_DIFERENCA FROM VIEW_BALANCO_ESTOQUE "
                                         "WHERE FK_PRODUTO = %1")
                              .arg(a))
                  .toString(),
              QStringLiteral("10.0000 5.0000 -5.0000"));

    const TResultadoBalanco r = executar(id, "FECHAMENTO");
    ASSERT_TRUE(r.Sucesso) << r.Erro.toStdString();
    // C was counted at its own balance, so it gets no movement.
    EXPECT_EQ(r.Movimentos, 2);
    // An "A" movement carries the resulting balance, not the difference: 5 for A and 12 for B.
    // Reading its quantity as an amount to add would give wrong stock.
    EXPECT_EQ(movimentos(a), QStringList{QStringLiteral("A 5,0000")});
    EXPECT_EQ(movimentos(b), QStringList{QStringLiteral("A 12,0000")});
    EXPECT_TRUE(movimentos(c).isEmpty());
    EXPECT_EQ(saldo(a), m("5"));
    EXPECT_EQ(saldo(b), m("12"));
    // Here exec is followed directly by reading values, whereas movimentos uses open and steps
    // with next.
    db::Query mv(conn, QStringLiteral("SELECT * FROM MOV_ESTOQUE WHERE PRODUTO_CODIGO = :P"));
    mv.bind(QStringLiteral("P"), a).exec();
    EXPECT_EQ(mv.value(QStringLiteral("SUBTIPO_MOVIMENTO")).toString(), QStringLiteral("INVENTARIO"));
    // The document text tells closing from reversal, while NUMERO_DOCUMENTO and REFERENCIA_ID hold
    // the bare count code, so movements can be traced back to their count.
    EXPECT_EQ(mv.value(QStringLiteral("DOCUMENTO")).toString(), QStringLiteral("BALANCO-FECHA-%1").arg(id));
    EXPECT_EQ(mv.value(QStringLiteral("NUMERO_DOCUMENTO")).toString(), QString::number(id));
    EXPECT_EQ(mv.value(QStringLiteral("REFERENCIA_ID")).toInt(), id);
    EXPECT_EQ(mv.value(QStringLiteral("ORIGEM_MOVIMENTO")).toString(), QStringLiteral("INVENTARIO"));
    EXPECT_EQ(mv.value(QStringLiteral("VALOR_UNITARIO")).toMoney(), m("2,5"));
    // Compared by its beginning because the text ends with a date that changes from run to run.
    EXPECT_TRUE(mv.value(QStringLiteral("OBSERVACAO"))
                    .toString()
                    .startsWith(QStringLiteral(
                        "Teste - Produto: PRODUTO A (A) - Qtd Anterior: 10,0000 - Qtd Nova: 5,0000 - Diferença: -5,0000 - "
                        "Usuario: ADMINISTRADOR - Data: ")));
    EXPECT_EQ(status(id), QStringLiteral("FECHADO"));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT DATA_FECHA FROM BALANCO_ESTOQUE WHERE CODIGO = %1").arg(id)).toDate(),
              QDate::currentDate());

    const TResultadoBalanco e = executar(id, "ESTORNO");
    ASSERT_TRUE(e.Sucesso) << e.Erro.toStdString();
    // The reversal moves differences instead of setting balances: A gets back 5 by an entry, B
    // loses 2 by an exit. The extra parentheses keep the commas inside the braces from splitting
    // the macro's arguments.
    EXPECT_EQ(movimentos(a), (QStringList{QStringLiteral("A 5,0000"), QStringLiteral("E 5,0000")}));
    EXPECT_EQ(movimentos(b), (QStringList{QStringLiteral("A 12,0000"), QStringLiteral("S 2,0000")}));
    EXPECT_EQ(saldo(a), m("10"));
    EXPECT_EQ(saldo(b), m("10"));
    // Newest first, so the scalar reads the reversal's row and not the closing's.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT DOCUMENTO FROM MOV_ESTOQUE WHERE PRODUTO_CODIGO = %1 ORDER BY ID DESC").arg(a))
                  .toString(),
              QStringLiteral("BALANCO-ESTORNO-%1").arg(id));
    // A reversed count is open again, without a closing date and with its three items, so it can
    // be corrected and closed anew.
    EXPECT_EQ(status(id), QStringLiteral("ABERTO"));
    EXPECT_TRUE(conn.scalar(QStringLiteral("SELECT DATA_FECHA FROM BALANCO_ESTOQUE WHERE CODIGO = %1").arg(id)).isNull());
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM BALANCO_ESTOQUE_ITENS WHERE FK_BALANCO = %1").arg(id)), 3);
}

// Status guards against double posting. Counting 4 against 10 gives one "A 4" at closing and one
// "E 6" at reversal; the refused repeats must add nothing to that list and leave the balance at
// 10.
TEST_F(BalancoTest, ClosingAndReversalAreRefusedTheSecondTime)
{
    const int a = produto(QStringLiteral("A"), "10");
    const int id = abrirBalanco();
    lancar(id, a, "4");
    ASSERT_TRUE(executar(id, "FECHAMENTO").Sucesso);
    // Had this been applied again, a second "A" movement would show up in the list checked below.
    const TResultadoBalanco outra = executar(id, "FECHAMENTO");
    EXPECT_FALSE(outra.Sucesso);
    EXPECT_FALSE(outra.Erro.isEmpty());
    ASSERT_TRUE(executar(id, "ESTORNO").Sucesso);
    EXPECT_FALSE(executar(id, "ESTORNO").Sucesso);
    EXPECT_EQ(movimentos(a), (QStringList{QStringLiteral("A 4,0000"), QStringLiteral("E 6,0000")}));
    EXPECT_EQ(saldo(a), m("10"));
    EXPECT_EQ(status(id), QStringLiteral("ABERTO"));
}

// A movement refused half-way (negative stock is not allowed) leaves nothing written: no
// movement of the items before it, the balances, the items and the count as they were.
TEST_F(BalancoTest, AFailedClosingOrReversalWritesNothing)
{
    const int a = produto(QStringLiteral("A"), "10");
    const int b = produto(QStringLiteral("B"), "10");
    const int z = produto(QStringLiteral("Z"), "10");
    const int id = abrirBalanco();
    lancar(id, a, "4");
    lancar(id, b, "12");
    // The count's difference for Z is 1 - 10 = -9. AjustarEstoque sets an absolute balance, so
    // with Z put at 1 the closing would reach -8 and must be refused, although A and B could be
    // posted.
    lancar(id, z, "1");
    // Sold while the count was open: 1 left, and the count takes 9 more off it.
    TEstoqueController(conn, false, true).AjustarEstoque(z, m("1"), QStringLiteral("venda"), 1);
    // Taken after the sale, whose own movement is therefore part of the number the failed closing
    // has to leave unchanged.
    const int antes = contar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE"));

    const TResultadoBalanco r = executar(id, "FECHAMENTO");
    EXPECT_FALSE(r.Sucesso);
    // The message names the product that stopped the closing, by description and reference.
    EXPECT_TRUE(r.Erro.contains(QStringLiteral("PRODUTO Z (Z)"))) << r.Erro.toStdString();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE")), antes);
    EXPECT_EQ(saldo(a), m("10"));
    EXPECT_EQ(saldo(b), m("10"));
    EXPECT_EQ(status(id), QStringLiteral("ABERTO"));
    // SALDO_FINAL is filled in by a closing, so a value left here would mean that the items were
    // written although the movements were undone.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM BALANCO_ESTOQUE_ITENS WHERE FK_BALANCO = %1 AND "
                                    "SALDO_FINAL IS NOT NULL")
                         .arg(id)),
              0);

    // Closed once the balance allows it; then a reversal that would take B below zero fails whole.
    TEstoqueController(conn, false, true).AjustarEstoque(z, m("10"), QStringLiteral("compra"), 1);
    // With Z raised to 10 the same count goes through unchanged: a refused closing leaves it
    // usable, and 10 - 9 gives the 1 checked next.
    ASSERT_TRUE(executar(id, "FECHAMENTO").Sucesso);
    EXPECT_EQ(saldo(z), m("1"));
    TEstoqueController(conn, false, true).AjustarEstoque(b, m("1"), QStringLiteral("venda"), 1);
    const int fechado = contar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE"));
    // B was closed at 12, a gain of 2, and then set to 1. Taking the 2 back would give -1, so the
    // reversal is refused.
    const TResultadoBalanco e = executar(id, "ESTORNO");
    EXPECT_FALSE(e.Sucesso);
    EXPECT_TRUE(e.Erro.contains(QStringLiteral("PRODUTO B (B)"))) << e.Erro.toStdString();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE")), fechado);
    // A's own reversal, an entry of 6, would have been valid; its balance staying at 4 shows that
    // the reversal is all or nothing.
    EXPECT_EQ(saldo(a), m("4"));
    EXPECT_EQ(status(id), QStringLiteral("FECHADO"));
}

// Six products separate the rules for what a complete count takes in: counted, uncountered with
// stock, negative, already at zero, inactive, and of another company.
TEST_F(BalancoTest, CompleteCountZeroesThisCompanysUncountedActiveProductsOnce)
{
    const int contado = produto(QStringLiteral("A"), "10");
    const int naoContado = produto(QStringLiteral("B"), "6");
    const int negativo = produto(QStringLiteral("C"), "-2");
    const int zerado = produto(QStringLiteral("D"), "0");
    const int inativo = produto(QStringLiteral("E"), "5", 1, "NAO");
    const int outraEmpresa = produto(QStringLiteral("F"), "5", 2);
    // Two barcodes for one product. If the closing picked its products through a join on barcodes,
    // this one would come up twice and be taken out twice, 12 instead of 6.
    for (const char* gtin : {"7891000000011", "7891000000028"})
        conn.execute(QStringLiteral("INSERT INTO CAD_PRODUTOS_CODBARRAS (ID_PRODUTO, COD_BARRAS) VALUES (%1, '%2')")
                         .arg(naoContado)
                         .arg(QString::fromLatin1(gtin)));
    const int id = abrirBalanco("COMPLETO");
    lancar(id, contado, "4");

    // Negative stock is allowed here because one product starts at -2, and the reversal below must
    // be able to bring it back there.
    const TResultadoBalanco r = executar(id, "FECHAMENTO", true);
    ASSERT_TRUE(r.Sucesso) << r.Erro.toStdString();
    EXPECT_EQ(movimentos(contado), QStringList{QStringLiteral("A 4,0000")});
    // To zero by an exit or an entry: an adjustment of quantity 0 is no valid movement.
    EXPECT_EQ(movimentos(naoContado), QStringList{QStringLiteral("S 6,0000")});
    EXPECT_EQ(movimentos(negativo), QStringList{QStringLiteral("E 2,0000")});
    // Nothing to move at zero, and inactive products and those of the other company are outside
    // the count even though they hold stock.
    for (int p : {zerado, inativo, outraEmpresa}) EXPECT_TRUE(movimentos(p).isEmpty());
    EXPECT_EQ(saldo(naoContado), Money());
    EXPECT_EQ(saldo(negativo), Money());
    EXPECT_EQ(saldo(inativo), m("5"));
    EXPECT_EQ(saldo(outraEmpresa), m("5"));
    // The counted product plus the two that were brought to zero; the one already at zero gets no
    // item.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM BALANCO_ESTOQUE_ITENS WHERE FK_BALANCO = %1").arg(id)), 3);

    ASSERT_TRUE(executar(id, "ESTORNO", true).Sucesso);
    EXPECT_EQ(saldo(contado), m("10"));
    EXPECT_EQ(saldo(naoContado), m("6"));
    EXPECT_EQ(saldo(negativo), m("-2"));
    // The products the closing took in leave with the reversal; the count is as it was.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM BALANCO_ESTOQUE_ITENS WHERE FK_BALANCO = %1").arg(id)), 1);
}

// Weighed goods are counted by weight, and what was sold while the count was open stays sold:
// the count's difference is applied to the balance of the closing, which the items show.
TEST_F(BalancoTest, FractionalCountAppliesItsDifferenceToTheBalanceOfTheClosing)
{
    // Counted 7 + 0,350 = 7,350 against 10, a difference of -2,650. The sale then leaves 8, so
    // closing gives 8 - 2,650 = 5,350. Setting the balance to the counted 7,350 would put sold
    // goods back in stock.
    const int queijo = produto(QStringLiteral("Q"), "10");
    const int id = abrirBalanco();
    lancar(id, queijo, "7");
    lancar(id, queijo, "0,350");
    TEstoqueController(conn, false, true).AjustarEstoque(queijo, m("8"), QStringLiteral("venda"), 1);

    ASSERT_TRUE(executar(id, "FECHAMENTO").Sucesso);
    EXPECT_EQ(saldo(queijo), m("5,35"));
    db::Query v(conn, QStringLiteral("SELECT QTD_ATUAL, QTD_NOVO, QTD_DIFERENCA, SALDO_FECHAMENTO, SALDO_FINAL FROM "
                                     "VIEW_BALANCO_ESTOQUE WHERE FK_BALANCO = :B"));
    v.bind(QStringLiteral("B"), id).exec();
    QStringList linha;
    for (int i = 0; i < 5; ++i) linha << q4(v.value(i).toMoney());
    // In order: the balance the count was compared with, the quantity counted, the difference,
    // then the balance found at closing and the one left by it. The first stays at 10 although the
    // product stood at 8 when the count closed.
    EXPECT_EQ(linha.join(u' '), QStringLiteral("10,0000 7,3500 -2,6500 8,0000 5,3500"));

    ASSERT_TRUE(executar(id, "ESTORNO").Sucesso);
    // The reversal gives back the 2,650 and returns to 8, the balance just before the closing, not
    // to the 10 from before the sale.
    EXPECT_EQ(saldo(queijo), m("8"));
}

TEST_F(BalancoTest, EntriesAreRefusedOnAClosedCountForAnotherCompanysProductOrWithoutQuantity)
{
    const int a = produto(QStringLiteral("A"), "1");
    const int filial = produto(QStringLiteral("F"), "1", 2);
    const int aberto = abrirBalanco();
    const int fechado = abrirBalanco("BASICO", 2);
    // Closed directly in the table, since an empty count cannot be closed the normal way.
    conn.execute(QStringLiteral("UPDATE BALANCO_ESTOQUE SET STATUS = 'FECHADO' WHERE CODIGO = %1").arg(fechado));
    // Each case breaks one rule. The first uses a product of the count's own company, so the
    // closed status is what refuses it; then come another company's product, a zero, a negative
    // and a product code that does not exist.
    struct Caso {
        int balanco;
        int produto;
        const char* qtd;
    } casos[] = {{fechado, filial, "1"}, {aberto, filial, "1"}, {aberto, a, "0"}, {aberto, a, "-1"}, {aberto, 999999, "1"}};
    for (const Caso& c : casos)
        EXPECT_THROW(lancar(c.balanco, c.produto, c.qtd), std::exception) << c.balanco << ' ' << c.produto << ' ' << c.qtd;
    // A refused entry must not leave an item behind either.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM BALANCO_ESTOQUE_ITENS")), 0);
}

TEST_F(BalancoTest, OneOpenCountPerCompanyAndDeletingACountDeletesItsItems)
{
    const int a = produto(QStringLiteral("A"), "1");
    const int id = abrirBalanco();
    lancar(id, a, "1");
    // Caught by hand rather than with EXPECT_THROW, because the kind of database error matters: it
    // has to be a unique violation, not some other failure.
    try {
        abrirBalanco("COMPLETO");
        ADD_FAILURE() << "a second open count was accepted";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.isUniqueViolation());
    }
    // The limit is per company, so company 2 may open a count while company 1 has one.
    const int filial = abrirBalanco("COMPLETO", 2);
    EXPECT_GT(filial, 0);

    ASSERT_TRUE(executar(id, "FECHAMENTO").Sucesso);
    // A closed count has posted stock movements, so it must be reversed before it can be deleted.
    EXPECT_FALSE(TBalancoEstoqueDados::ExcluirBalanco(conn, id));
    const int outro = abrirBalanco();
    // A reversal reopens its count, which would give the company two open ones. It is refused
    // until the other is deleted, and then the same call succeeds.
    EXPECT_FALSE(executar(id, "ESTORNO").Sucesso);
    ASSERT_TRUE(TBalancoEstoqueDados::ExcluirBalanco(conn, outro));
    ASSERT_TRUE(executar(id, "ESTORNO").Sucesso);
    EXPECT_TRUE(TBalancoEstoqueDados::ExcluirBalanco(conn, id));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM BALANCO_ESTOQUE_ITENS")), 0);
    // What remains is company 2's count; company 1's are both gone, along with the item.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM BALANCO_ESTOQUE")), 1);
}

TEST_F(BalancoTest, TheCompanyLoadsItsOpenCountElseItsLatestClosedOne)
{
    // A code of 0 stands for "no count", for a company that never had one.
    EXPECT_EQ(TBalancoEstoqueDados::CarregarBalanco(conn, 1).IDBalanco, 0);
    const int recente = abrirBalanco();
    // The dates are set by hand to pull the orderings apart. The count opened first is closed
    // today at 10:00, the one opened second 30 days ago at 18:00. Picking by opening order or by
    // hour alone would choose the wrong one.
    conn.execute(QStringLiteral("UPDATE BALANCO_ESTOQUE SET STATUS = 'FECHADO', DATA_FECHA = CURRENT_DATE, HORA_FECHA = '10:00' "
                                "WHERE CODIGO = %1")
                     .arg(recente));
    const int antigo = abrirBalanco();
    conn.execute(
        QStringLiteral("UPDATE BALANCO_ESTOQUE SET STATUS = 'FECHADO', DATA_FECHA = CURRENT_DATE - 30, HORA_FECHA = '18:00' "
                       "WHERE CODIGO = %1")
            .arg(antigo));
    TBalancoCarregado b = TBalancoEstoqueDados::CarregarBalanco(conn, 1);
    EXPECT_FALSE(b.BalancoAberto);
    EXPECT_EQ(b.IDBalanco, recente);
    EXPECT_EQ(b.StatusBalanco, QStringLiteral("FECHADO"));

    // An open count takes precedence over closed ones, whatever their dates.
    const int aberto = abrirBalanco();
    b = TBalancoEstoqueDados::CarregarBalanco(conn, 1);
    EXPECT_TRUE(b.BalancoAberto);
    EXPECT_EQ(b.IDBalanco, aberto);
    EXPECT_EQ(TBalancoEstoqueDados::CarregarBalanco(conn, 2).IDBalanco, 0);
}

TEST_F(BalancoTest, ProductSearchByCodeBarcodeOrDescription)
{
    // What comes before the first asterisk is dropped and the rest trimmed: "abc*789" gives "789".
    // Later asterisks stay in the term, as in "d'agua *".
    struct Termo {
        const char* texto;
        const char* termo;
    } termos[] = {{"abc*789", "789"}, {"  queijo ", "queijo"}, {"x* d'agua *", "d'agua *"}, {"", ""}};
    for (const Termo& t : termos)
        EXPECT_EQ(TBalancoEstoqueDados::TermoPesquisa(QString::fromUtf8(t.texto)), QString::fromUtf8(t.termo)) << t.texto;
    // Long input is cut to 1000 characters instead of being refused.
    EXPECT_EQ(TBalancoEstoqueDados::TermoPesquisa(QString(1200, u'9')).size(), 1000);

    // The products are chosen to be told apart: one inactive, one of company 2, one with an
    // apostrophe in its description and one whose reference contains a percent sign.
    const int queijo = produto(QStringLiteral("100"), "1", 1, "SIM", QStringLiteral("QUEIJO MINAS"));
    produto(QStringLiteral("101"), "1", 1, "SIM", QStringLiteral("AGUA D'AGUA 500ML"));
    produto(QStringLiteral("200"), "1", 1, "NAO", QStringLiteral("QUEIJO PRATO"));
    produto(QStringLiteral("300"), "1", 2, "SIM", QStringLiteral("QUEIJO COALHO"));
    produto(QStringLiteral("Q50%"), "1", 1, "SIM", QStringLiteral("REQUEIJAO"));
    conn.execute(
        QStringLiteral("INSERT INTO CAD_PRODUTOS_CODBARRAS (ID_PRODUTO, COD_BARRAS) VALUES (%1, '7891234567895')").arg(queijo));

    // Follows the same path as a search by hand: clean the text, build the SQL for that term, then
    // bind the term as a parameter. The apostrophe in "agua d'a" therefore never becomes part of
    // the SQL.
    auto buscar = [&](const char* texto) {
        const QString termo = TBalancoEstoqueDados::TermoPesquisa(QString::fromUtf8(texto));
        db::Query q(conn, TBalancoEstoqueDados::SqlPesquisa(termo));
        q.bind(QStringLiteral("EMP"), 1).bind(QStringLiteral("TERMO"), termo).open();
        QStringList refs;
        while (q.next()) refs << q.value(QStringLiteral("REFERENCIA")).toString();
        return refs.join(u',');
    };
    // "queijo" leaves out the inactive and the other company's product. "10" finds references 100
    // and 101, listed by description, so AGUA comes before QUEIJO. "Q5_" finds nothing because the
    // underscore is an ordinary character here, as is the percent sign in "Q50%". An empty term
    // lists the company's active products.
    struct Caso {
        const char* texto;
        const char* refs;
    } casos[] = {{"queijo", "100"},  {"*7891234", "100"}, {"10", "101,100"},   {"agua d'a", "101"},
                 {"x*Q50%", "Q50%"}, {"Q5_", ""},         {"", "101,100,Q50%"}};
    for (const Caso& c : casos) EXPECT_EQ(buscar(c.texto), QString::fromUtf8(c.refs)) << c.texto;
    // Accents and case ignored, as in every search.
    produto(QStringLiteral("102"), "1", 1, "SIM", QStringLiteral("AÇÚCAR REFINADO"));
    EXPECT_EQ(buscar("acucar ref"), QStringLiteral("102"));
}

// Needs no database, since the quantity dialog works on its text alone. An empty, zero or negative
// entry counts as 1.
TEST(QuantidadeBalancoTest, CountsWhatIsTypedFractionsIncluded)
{
    // Stands in for the user at message boxes, which would otherwise block the test. It lives
    // through the whole test, so the single box counted at the end also shows that the five
    // accepted entries raised none.
    ui::ModalScript script;
    struct Caso {
        const char* texto;
        const char* valor;
    } casos[] = {{"0,350", "0,35"}, {"12", "12"}, {"0", "1"}, {"", "1"}, {"-3", "1"}};
    for (const Caso& c : casos) {
        // A new dialog for each case, so an earlier Accepted result cannot carry over.
        TFrmQtdBalancoEstoque d;
        d.ValorQtd->setText(QString::fromUtf8(c.texto));
        d.btnOkClick();
        EXPECT_EQ(d.result(), QDialog::Accepted) << c.texto;
        EXPECT_EQ(d.Valor(), m(c.valor)) << c.texto;
    }
    TFrmQtdBalancoEstoque d;
    d.ValorQtd->setText(QStringLiteral("abc"));
    d.btnOkClick();
    // Text that is no number shows an error and leaves the dialog unaccepted, rather than falling
    // back to 1.
    EXPECT_NE(d.result(), QDialog::Accepted);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_TRUE(script.last().texts.join(u' ').contains(QStringLiteral("Erro: ")));
}

// ---- the window ----

class JanelaBalancoTest : public BalancoTest {
protected:
    // The session and its active company must exist before a window is created. A failed ASSERT
    // here keeps the test body from running.
    void SetUp() override
    {
        BalancoTest::SetUp();
        CriarSessaoEmpresa();
        ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(1));
    }
    void TearDown() override
    {
        // The window goes before the session it works with. If a test has already deleted it, the
        // QPointer is null and the delete does nothing.
        delete janela.data();
        LiberarSessaoEmpresa();
        BalancoTest::TearDown();
    }
    TFrmBalancoEstoque* abrir()
    {
        janela = TfrmUniversal::Criar<TFrmBalancoEstoque>();
        janela->show();
        janela->activateWindow();
        // Keys are sent to the focused widget, so the window must be active first. EXPECT is used
        // because ASSERT cannot appear in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowActive(janela));
        return janela;
    }
    // Goes to the focused widget as real typing would, and to the window itself when nothing has
    // the focus.
    void tecla(int k) { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : janela.data(), Qt::Key(k)); }
    // Becomes null by itself when the window is destroyed, so a test may delete it early.
    QPointer<TFrmBalancoEstoque> janela;
};

TEST_F(JanelaBalancoTest, OpenCountEnterProductsCloseAndReverse)
{
    const int a = produto(QStringLiteral("100"), "10", 1, "SIM", QStringLiteral("ARROZ TIPO 1"));
    produto(QStringLiteral("200"), "3", 1, "SIM", QStringLiteral("FEIJAO"));
    TFrmBalancoEstoque* w = abrir();
    EXPECT_EQ(w->PageControl->currentWidget(), w->TabConsulta);

    // The answers are queued before the key press, because F2 does not return until its dialogs
    // are closed. The first takes the confirmation, the second picks a type and accepts it.
    script.then(ui::answer::key(Qt::Key_Return))
        .then(ui::answer::inspect(
            [](QDialog& d) {
                auto* tipo = d.findChild<ui::RadioGroup*>(QStringLiteral("rgTipo"));
                ASSERT_TRUE(tipo);
                // Button 0 is the basic count, as the stored TIPO confirms below.
                tipo->button(0)->click();
            },
            ui::answer::key(Qt::Key_Return)));
    tecla(Qt::Key_F2);
    ASSERT_TRUE(w->BalancoAberto);
    EXPECT_EQ(w->PageControl->currentWidget(), w->TabLancamento);
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT TIPO FROM BALANCO_ESTOQUE WHERE CODIGO = %1").arg(w->IDBalanco)).toString(),
              QStringLiteral("BASICO"));
    EXPECT_EQ(w->edtStatus->text(), QStringLiteral("ABERTO"));

    // A second count while one is open.
    mostradas();
    tecla(Qt::Key_F2);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Já tem um balanço em andamento")));

    // "arroz" (lower case) finds the product; Enter asks the quantity.
    auto digitarQtd = [](const char* qtd) {
        return ui::answer::inspect(
            [qtd](QDialog& d) { d.findChild<QLineEdit*>(QStringLiteral("ValorQtd"))->setText(QString::fromUtf8(qtd)); },
            ui::answer::key(Qt::Key_Return));
    };
    for (const char* qtd : {"3", "2,5"}) {
        w->EditPesqProduto->setFocus();
        QTest::keyClicks(w->EditPesqProduto, QStringLiteral("arroz"));
        EXPECT_TRUE(w->GridPesqProduto->isVisible());
        ASSERT_EQ(w->QryPesqProd->recordCount(), 1);
        script.then(digitarQtd(qtd));
        QTest::keyClick(w->EditPesqProduto, Qt::Key_Return);
        // After an entry the search is empty and its list hidden, ready for the next product.
        EXPECT_TRUE(w->EditPesqProduto->text().isEmpty());
        EXPECT_FALSE(w->GridPesqProduto->isVisible());
    }
    // Both entries fall into one item: 3 + 2,5 = 5,5.
    ASSERT_EQ(w->QryGridItens->recordCount(), 1);
    EXPECT_EQ(w->QryGridItens->value(QStringLiteral("QTD_NOVO")).toMoney(), m("5,5"));

    // Esc in the search closes the search, not the window.
    QTest::keyClicks(w->EditPesqProduto, QStringLiteral("f"));
    QTest::keyClick(w->EditPesqProduto, Qt::Key_Escape);
    EXPECT_FALSE(w->GridPesqProduto->isVisible());
    EXPECT_TRUE(w->isVisible());

    // Not finalised on No; closed on Yes.
    script.then(ui::answer::key(Qt::Key_Escape));
    // The queued Escape answers the confirmation with No, so the count has to remain open.
    tecla(Qt::Key_F5);
    EXPECT_TRUE(w->BalancoAberto);
    script.then(ui::answer::key(Qt::Key_Return));
    tecla(Qt::Key_F5);
    EXPECT_FALSE(w->BalancoAberto);
    EXPECT_EQ(w->PageControl->currentWidget(), w->TabConsulta);
    EXPECT_EQ(w->edtStatus->text(), QStringLiteral("FECHADO"));
    EXPECT_EQ(saldo(a), m("5,5"));

    // Del on a closed count.
    mostradas();
    tecla(Qt::Key_Delete);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Não pode excluir balanço já finalizado")));

    script.then(ui::answer::key(Qt::Key_Return));
    tecla(Qt::Key_F6);
    EXPECT_TRUE(w->BalancoAberto);
    // The closing took off 4,5, and the reversal brings 5,5 back to 10 while the count's item
    // stays.
    EXPECT_EQ(saldo(a), m("10"));
    EXPECT_EQ(w->QryGridItens->recordCount(), 1);

    // F6 on an open count, then deleting it.
    mostradas();
    tecla(Qt::Key_F6);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Só e possilvel Estornar Balanço FECHADO!")));
    script.then(ui::answer::key(Qt::Key_Return));
    tecla(Qt::Key_Delete);
    EXPECT_FALSE(w->BalancoAberto);
    // Deleting the company's last count leaves the window without one, shown by code 0.
    EXPECT_EQ(w->IDBalanco, 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM BALANCO_ESTOQUE_ITENS")), 0);
}

TEST_F(JanelaBalancoTest, ClosingAnEmptyCountOrWithoutOneSaysSoAndKeepsItOpen)
{
    TFrmBalancoEstoque* w = abrir();
    mostradas();
    tecla(Qt::Key_F5);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Não existe balanço em aberto para finalizar!")));

    // Opened behind the window's back, so the window has to be told to load it before F5 can see
    // it.
    abrirBalanco();
    w->CarregarBalanco();
    ASSERT_TRUE(w->BalancoAberto);
    script.then(ui::answer::key(Qt::Key_Return));
    tecla(Qt::Key_F5);
    const QString textos = mostradas().join(u'|');
    // Two messages are expected: the reason from the closing itself and the window's notice that
    // the operation was cancelled.
    EXPECT_TRUE(textos.contains(QStringLiteral("Nenhum item encontrado no balanço!"))) << textos.toStdString();
    EXPECT_TRUE(textos.contains(QStringLiteral("Erro ao atualizar estoque. Operação cancelada."))) << textos.toStdString();
    EXPECT_TRUE(w->BalancoAberto);
    EXPECT_EQ(status(w->IDBalanco), QStringLiteral("ABERTO"));

    // Enter with nothing found.
    w->EditPesqProduto->setFocus();
    QTest::keyClicks(w->EditPesqProduto, QStringLiteral("nada"));
    QTest::keyClick(w->EditPesqProduto, Qt::Key_Return);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Nenhum produto selecionado!")));
}

// A product is counted by its own code, barcode or reference as the counter reads them: the code
// counts its product (before, "6" gave "Nenhum produto selecionado!", or counted the first product
// whose reference began with it); an inactive product's code or unknown digits count nothing and
// say why; a description still counts the search's row.
TEST_F(JanelaBalancoTest, AProductIsCountedByItsOwnCodeAsAtTheCounter)
{
    const int arroz = produto(QStringLiteral("ARZ-1"), "10", 1, "SIM", QStringLiteral("ARROZ TIPO 1"));
    const QString codigo = QString::number(arroz);
    // This reference is the first product's code followed by a 5, so searching for that code by
    // prefix would find it as well. Its count must stay at zero.
    const int outro = produto(codigo + u'5', "4", 1, "SIM", QStringLiteral("AVEIA"));
    const int velho = produto(QStringLiteral("VELHO"), "2", 1, "NAO", QStringLiteral("FEIJAO VELHO"));
    TFrmBalancoEstoque* w = abrir();
    abrirBalanco();
    w->CarregarBalanco();
    ASSERT_TRUE(w->BalancoAberto);
    mostradas();
    const auto qtd = [](const char* q) {
        return ui::answer::inspect(
            [q](QDialog& d) { d.findChild<QLineEdit*>(QStringLiteral("ValorQtd"))->setText(QString::fromUtf8(q)); },
            ui::answer::key(Qt::Key_Return));
    };
    // Looks in the items of any count, which is enough with a single count here. A product without
    // an item reads as zero.
    const auto contado = [&](int produto) {
        return conn
            .scalar(QStringLiteral("SELECT QTD_NOVO FROM BALANCO_ESTOQUE_ITENS WHERE FK_PRODUTO = :P"),
                    {{QStringLiteral("P"), produto}})
            .toMoney();
    };
    // A case with a quantity expects the quantity dialog; one with nullptr expects a message
    // instead. "%1" stands for the inactive product's code, known only at run time.
    const struct {
        QString texto;
        const char* quantidade; // the count entered, nullptr when none is asked
        const char* diz;
    } casos[] = {
        {codigo, "3", ""},
        {QStringLiteral("arroz"), "2", ""},
        {QStringLiteral("VELHO"), nullptr,
         "O produto \"FEIJAO VELHO\" (código %1) está inativo no cadastro de produtos.\rNada foi lançado no balanço."},
        {QString::number(velho), nullptr,
         "O produto \"FEIJAO VELHO\" (código %1) está inativo no cadastro de produtos.\rNada foi lançado no balanço."},
        {QStringLiteral("99999"), nullptr,
         "Nenhum produto tem o código, o código de barras ou a referência \"99999\".\rNada foi lançado no balanço."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        w->EditPesqProduto->setFocus();
        QTest::keyClicks(w->EditPesqProduto, c.texto);
        if (c.quantidade) script.then(qtd(c.quantidade));
        QTest::keyClick(w->EditPesqProduto, Qt::Key_Return);
        const QStringList vistas = mostradas();
        if (c.quantidade) {
            // The quantity dialog is itself among the windows shown, so one entry means that no
            // message came with it.
            EXPECT_EQ(vistas.size(), 1) << vistas.join(u'|').toStdString();
        } else {
            // ASSERT, because the first element is read just below.
            ASSERT_EQ(vistas.size(), 1) << vistas.join(u'|').toStdString();
            const QString diz = QString::fromUtf8(c.diz);
            // The unknown-code text has no placeholder, so arg is applied only where there is one
            // to fill.
            EXPECT_TRUE(vistas[0].contains(diz.contains(QStringLiteral("%1")) ? diz.arg(velho) : diz)) << vistas[0].toStdString();
        }
        // A refused text may still be in the field and would run into the next case's typing.
        w->EditPesqProduto->clear();
    }
    // Once by code and once by description, 3 + 2, into the same item.
    EXPECT_EQ(contado(arroz), m("5"));
    EXPECT_EQ(contado(outro), Money());
    EXPECT_EQ(contado(velho), Money());
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM BALANCO_ESTOQUE_ITENS")), 1);
}

// The count belongs to the company chosen in the window, and its closing follows that
// company's rule on negative stock, not the session's: a branch's count that takes a product
// below zero (sold while it was open) is closed where the branch allows negative stock and
// refused where it does not, whatever the head office allows.
TEST_F(JanelaBalancoTest, ClosingFollowsTheNegativeStockRuleOfTheChosenCompany)
{
    // The two companies always have opposite rules, so a closing that read the session's would
    // fail both cases. The refused case comes last because it leaves company 2's count open, and a
    // further one could not be opened.
    const struct {
        const char* sessao;
        const char* escolhida;
        bool fecha;
    } casos[] = {{"NAO", "SIM", true}, {"SIM", "NAO", false}};
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string("session ") + c.sessao + ", chosen " + c.escolhida);
        for (const auto& [empresa, regra] : {std::pair{1, c.sessao}, std::pair{2, c.escolhida}})
            conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET CONF_ESTOQUENEGATIVO = :R WHERE EMPRESA = :E"),
                         {{QStringLiteral("R"), QString::fromLatin1(regra)}, {QStringLiteral("E"), empresa}});
        // A new product each round, numbered Z1 and Z2, so it starts from 10 whatever the round
        // before did.
        const int z = produto(QStringLiteral("Z%1").arg(++n), "10", 2);
        const int id = abrirBalanco("BASICO", 2);
        lancar(id, z, "2");
        // Sold while the count was open: 1 left, and the count takes 8 more off it.
        TEstoqueController(conn, true, true).AjustarEstoque(z, m("1"), QStringLiteral("venda"), 1);

        TFrmBalancoEstoque* w = abrir();
        // The session stays on company 1; the company is changed in the window's own list, found
        // by its stored code rather than by its position.
        w->LbEmpresa->setCurrentIndex(w->LbEmpresa->findData(2));
        w->CarregarBalanco();
        ASSERT_TRUE(w->BalancoAberto);
        ASSERT_EQ(w->IDBalanco, id);
        mostradas();
        script.then(ui::answer::key(Qt::Key_Return));
        tecla(Qt::Key_F5);
        const QString textos = mostradas().join(u'|');
        EXPECT_EQ(status(id), c.fecha ? QStringLiteral("FECHADO") : QStringLiteral("ABERTO")) << textos.toStdString();
        // The difference is 2 - 10 = -8. Applied to the 1 left after the sale it gives -7; when
        // refused, the 1 stays.
        EXPECT_EQ(saldo(z), c.fecha ? m("-7") : m("1"));
        EXPECT_EQ(textos.contains(QStringLiteral("Estoque insuficiente")), !c.fecha) << textos.toStdString();
        // Closed before the next round, which changes the rules and then opens a window of its
        // own.
        delete janela.data();
    }
}

// F8 finds a closed count by its code; the latest closed one is shown first, with the balances
// its closing found and left.
TEST_F(JanelaBalancoTest, F8LoadsTheClosedCountChosen)
{
    const int a = produto(QStringLiteral("A"), "10");
    const int antigo = abrirBalanco();
    lancar(antigo, a, "4");
    ASSERT_TRUE(executar(antigo, "FECHAMENTO").Sucesso);
    const int recente = abrirBalanco();
    // The earlier count left 4, so counting 6 is a gain of 2. The balances found and left by this
    // closing are then 4 and 6.
    lancar(recente, a, "6");
    ASSERT_TRUE(executar(recente, "FECHAMENTO").Sucesso);
    TFrmBalancoEstoque* w = abrir();
    EXPECT_EQ(w->IDBalanco, recente);
    EXPECT_EQ(w->QryGridItens->value(QStringLiteral("SALDO_FECHAMENTO")).toMoney(), m("4"));
    EXPECT_EQ(w->QryGridItens->value(QStringLiteral("SALDO_FINAL")).toMoney(), m("6"));

    script.then(ui::answer::inspect(
        [antigo](QDialog& dlg) {
            // The cast is unchecked and relies on F8 opening this very search dialog.
            auto& d = static_cast<TFrmEstSearchDialog&>(dlg);
            d.edtValue01->setText(QString::number(antigo));
            // The search has to run before OK is pressed, so that there is a found count to take.
            d.SearchClick();
        },
        ui::answer::click(QStringLiteral("btnOK"))));
    tecla(Qt::Key_F8);
    EXPECT_EQ(w->IDBalanco, antigo);
    EXPECT_EQ(w->edtCodigo->text(), QString::number(antigo));
    ASSERT_EQ(w->QryGridItens->recordCount(), 1);
    // The items must follow the chosen count: 4 counted here, against 6 in the one shown before.
    EXPECT_EQ(w->QryGridItens->value(QStringLiteral("QTD_NOVO")).toMoney(), m("4"));
}

} // namespace
