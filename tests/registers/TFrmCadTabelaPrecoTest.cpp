// Price tables: the item price by adjustment, generation and recalculation on their own
// attachment (filters, cancellation between items, a failure that leaves nothing), and the
// window running them off the screen's thread with their messages; groups and subgroups.
#include "registers/ui/TFrmCadTabelaPreco.h"
#include "BancoProdutos.h"
#include "registers/ui/TFrmCadGrupos.h"
#include <gtest/gtest.h>

#include "platform/ui/RadioGroup.h"

#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

using namespace zorv;
using zorv::db::Value;

namespace {

// Checks price tables at three levels: the price of one item as a plain calculation, generation
// and recalculation run directly on a seeded database, and the windows driven through their own
// handlers. The process tests pass params and a parameter record to a run, then read the items and
// the revision date back through conn, so they compare what was really stored. One stop flag is
// shared by the runs of a test and has to be false before a run meant to finish. The window tests
// also read the messages shown and the windows' own datasets. Amounts are written as text with a
// decimal comma.
Money m(const char* s)
{
    return Money::parse(QString::fromUtf8(s));
}

TEST(PrecoItemTest, AdjustmentTable)
{
    // The adjustment is a percentage of the price: 9,99 less 33,3333 % is 6,66000333, expected as
    // 6,6600 at four decimals. A zero price stays zero under either kind, and the last row shows
    // that a negative price passes through unchanged instead of being raised to zero.
    struct Caso {
        const char* preco;
        const char* tipo;
        const char* ajuste;
        const char* esperado;
    } casos[] = {
        {"20", "DESCONTO", "10", "18"}, {"20", "ACRESCIMO", "10", "22"}, {"20", "NAO", "10", "20"},
        {"0", "DESCONTO", "10", "0"},   {"0", "ACRESCIMO", "10", "0"},   {"0", "NAO", "10", "0"},
        {"20", "DESCONTO", "0", "20"},  {"20", "ACRESCIMO", "0", "20"},  {"9,99", "DESCONTO", "33,3333", "6,6600"},
        {"-5", "NAO", "0", "-5"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(TTabelaPrecoProcesso::PrecoItem(m(c.preco), QString::fromLatin1(c.tipo), m(c.ajuste)), m(c.esperado))
            << c.preco << " " << c.tipo << " " << c.ajuste;
}

class TabelaPrecoTest : public test::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        conn.execute(QStringLiteral("INSERT INTO CAD_GRUPO (CODIGO, DESCRICAO) VALUES (7, 'BEBIDAS')"));
        // This row stays at a 10 % discount, yet a run given ACRESCIMO below turns 20 into 22: the
        // adjustment applied comes from the parameters, not from here.
        conn.execute(
            QStringLiteral("INSERT INTO TPRECO (CODIGO, NOME, AJUSTE_TIPO, AJUSTE_VALOR) VALUES (1, 'ATACADO', 'DESCONTO', 10)"));
        // Each product stands for one case: A has a zero price and no group, C is inactive, D
        // belongs to another company, and the last has an empty reference and must never become an
        // item. B is inserted before A so that insertion order and reference order differ.
        struct P {
            int empresa;
            const char* ref;
            const char* preco;
            int grupo;
            const char* ativo;
        } ps[] = {{1, "B", "20", 7, "SIM"},
                  {1, "A", "0", 0, "SIM"},
                  {1, "C", "10", 7, "NAO"},
                  {2, "D", "5", 7, "SIM"},
                  {1, "", "3", 7, "SIM"}};
        // Group 0 is stored as NULL, which is why A drops out once a run filters by group 7.
        for (const P& p : ps)
            conn.execute(QStringLiteral("INSERT INTO CAD_PRODUTOS (EMPRESA, REFERENCIA, DESCRICAO, PRC_VENDA, GRUPO, ATIVO) "
                                        "VALUES (:E, :R, :D, :P, :G, :A)"),
                         {{QStringLiteral("E"), p.empresa},
                          {QStringLiteral("R"), QString::fromLatin1(p.ref)},
                          {QStringLiteral("D"), QStringLiteral("PRODUTO ") + QString::fromLatin1(p.ref)},
                          {QStringLiteral("P"), m(p.preco)},
                          {QStringLiteral("G"), p.grupo ? Value(p.grupo) : Value()},
                          {QStringLiteral("A"), QString::fromLatin1(p.ativo)}});
    }
    // Gives the items of table 1 as one string, such as "A=0,00 B=18,00". It sorts by itself, so
    // the string proves nothing about the order of processing. Every call also fails the test if
    // an item has no price change date.
    QString itens()
    {
        QStringList out;
        db::Query q(
            conn,
            QStringLiteral(
                "SELECT REFERENCIA, PRC_VENDA, DTPRECOALTERADO FROM TPRECO_REFERENCIAS WHERE CODIGO = 1 ORDER BY REFERENCIA"));
        q.open();
        while (q.next()) {
            out << q.value(0).toString() + u'=' + q.value(1).toMoney().format(2, false);
            EXPECT_FALSE(q.value(2).isNull());
        }
        return out.join(u' ');
    }
    // Grupo keeps its default, which filters nothing: A, which has no group, is generated too.
    TParametrosTabelaPreco parametros()
    {
        TParametrosTabelaPreco p;
        p.Tabela = 1;
        p.Empresa = 1;
        p.AjusteTipo = QStringLiteral("DESCONTO");
        p.AjusteValor = m("10");
        return p;
    }
    QDate revisao() { return conn.scalar(QStringLiteral("SELECT DATAREVISAO FROM TPRECO WHERE CODIGO = 1")).toDate(); }
    // Nothing here resets it between runs: once a callback raises it, the test must lower it
    // again.
    std::atomic_bool parar{false};
};

// A price table has no company: every product with a reference, of every company, inactive
// ones included.
TEST_F(TabelaPrecoTest, GenerationTakesEveryProductWithAReferenceInReferenceOrder)
{
    // No product holds this reference, so its absence afterwards shows that generation replaces
    // the old items rather than adding to them.
    conn.execute(QStringLiteral("INSERT INTO TPRECO_REFERENCIAS (CODIGO, REFERENCIA, PRC_VENDA) VALUES (1, 'VELHO', 1)"));
    std::vector<std::pair<int, int>> avisos;
    TParametrosTabelaPreco p = parametros();
    EXPECT_EQ(TTabelaPrecoProcesso::Gerar(params, p, parar, [&](int f, int t) { avisos.emplace_back(f, t); }),
              TFimProcesso::Concluido);
    EXPECT_EQ(itens(), QStringLiteral("A=0,00 B=18,00 C=9,00 D=4,50"));
    EXPECT_EQ(revisao(), QDate::currentDate());
    ASSERT_FALSE(avisos.empty());
    // The last notice gives items done and total: four of the five products, the one without a
    // reference not counted.
    EXPECT_EQ(avisos.back(), std::make_pair(4, 4));

    // A second run over the same table: A, left by the first run, must disappear because it is
    // outside the group.
    p.Grupo = 7;
    p.AjusteTipo = QStringLiteral("ACRESCIMO");
    TTabelaPrecoProcesso::Gerar(params, p, parar);
    EXPECT_EQ(itens(), QStringLiteral("B=22,00 C=11,00 D=5,50"));
}

TEST_F(TabelaPrecoTest, RecalculationFollowsThePricesAndAMissingReferenceGivesZero)
{
    TTabelaPrecoProcesso::Gerar(params, parametros(), parar);
    conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET PRC_VENDA = 30 WHERE REFERENCIA = 'B'"));
    conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET PRC_VENDA = 8 WHERE REFERENCIA = 'D'")); // another company's
    // Leaves item A without a product. A2 must not appear in the result either, since
    // recalculation reprices the items already there and adds none.
    conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET REFERENCIA = 'A2' WHERE REFERENCIA = 'A'"));
    // A was already 0,00, so without this 99 an item that was merely skipped would look the same
    // as one set to zero.
    conn.execute(QStringLiteral("UPDATE TPRECO_REFERENCIAS SET PRC_VENDA = 99 WHERE REFERENCIA = 'A'"));
    EXPECT_EQ(TTabelaPrecoProcesso::Recalcular(params, parametros(), parar), TFimProcesso::Concluido);
    EXPECT_EQ(itens(), QStringLiteral("A=0,00 B=27,00 C=9,00 D=7,20"));
}

// A reference several products hold (a company copied from another, old data) gives one item,
// priced from the running company's product, else an active one, else the oldest; the
// recalculation chooses as the generation does.
TEST_F(TabelaPrecoTest, AReferenceOfSeveralProductsTakesTheRunningCompanysOwn)
{
    struct P {
        int empresa;
        const char* ref;
        const char* preco;
        const char* ativo;
    } ps[] = {{2, "B", "50", "SIM"}, {2, "E", "40", "NAO"}, {2, "E", "30", "SIM"}, {1, "F", "60", "NAO"}, {2, "F", "70", "NAO"}};
    for (const P& p : ps)
        conn.execute(QStringLiteral("INSERT INTO CAD_PRODUTOS (EMPRESA, REFERENCIA, DESCRICAO, PRC_VENDA, ATIVO) "
                                    "VALUES (:E, :R, 'OUTRO', :P, :A)"),
                     {{QStringLiteral("E"), p.empresa},
                      {QStringLiteral("R"), QString::fromLatin1(p.ref)},
                      {QStringLiteral("P"), m(p.preco)},
                      {QStringLiteral("A"), QString::fromLatin1(p.ativo)}});
    // For company 1, B uses its own 20 (18,00) and F its own 60 although inactive (54,00); E has
    // no product there, so the active 30 wins over the older inactive 40 (27,00). For company 2, B
    // follows its 50 (45,00) and F its 70 (63,00).
    struct Caso {
        int empresa;
        const char* esperado;
    } casos[] = {
        {1, "A=0,00 B=18,00 C=9,00 D=4,50 E=27,00 F=54,00"},
        {2, "A=0,00 B=45,00 C=9,00 D=4,50 E=27,00 F=63,00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.empresa);
        TParametrosTabelaPreco p = parametros();
        p.Empresa = c.empresa;
        TTabelaPrecoProcesso::Gerar(params, p, parar);
        EXPECT_EQ(itens(), QString::fromLatin1(c.esperado));
        // Spoils every price so that the second comparison can only pass on what the recalculation
        // wrote.
        conn.execute(QStringLiteral("UPDATE TPRECO_REFERENCIAS SET PRC_VENDA = 99 WHERE CODIGO = 1"));
        TTabelaPrecoProcesso::Recalcular(params, p, parar);
        EXPECT_EQ(itens(), QString::fromLatin1(c.esperado));
    }
}

TEST_F(TabelaPrecoTest, StopKeepsTheItemsDoneAndAFailureWritesNothing)
{
    TParametrosTabelaPreco p = parametros();
    // The flag goes up once one item is done, so the run ends before the second. That item is A,
    // although B was inserted first, which shows the reference order.
    EXPECT_EQ(TTabelaPrecoProcesso::Gerar(params, p, parar, [&](int feitos, int) { parar = feitos >= 1; }),
              TFimProcesso::Cancelado);
    EXPECT_EQ(itens(), QStringLiteral("A=0,00"));
    // A cancelled run still stamps the revision date, since it changed items.
    EXPECT_EQ(revisao(), QDate::currentDate());

    // Clears the date left by the cancelled run, so that it is not mistaken for one written by the
    // failing run.
    conn.execute(QStringLiteral("UPDATE TPRECO SET DATAREVISAO = NULL WHERE CODIGO = 1"));
    // Still raised by the callback above; left so, the next run could stop before reaching the
    // insert that must fail.
    parar = false;
    p.Tabela = 99; // no such table: the first item breaks the foreign key
    EXPECT_THROW(TTabelaPrecoProcesso::Gerar(params, p, parar), std::exception);
    EXPECT_EQ(itens(), QStringLiteral("A=0,00"));
    EXPECT_TRUE(revisao().isNull());
}

class JanelaTabelaPrecoTest : public test::ProdutosTest {
protected:
    void TearDown() override
    {
        // The windows go before the base fixture is taken down. A QPointer turns null when its
        // window is destroyed, and deleting null does nothing, so a test that opened only one of
        // them needs no check.
        delete janela.data();
        delete grupos.data();
        ProdutosTest::TearDown();
    }
    QPointer<TFrmCadTabelaPreco> janela;
    QPointer<TFrmCadGrupos> grupos;
};

TEST_F(JanelaTabelaPrecoTest, GenerateRunsOffTheScreenThreadAndReportsItsEnd)
{
    for (int i = 0; i < 3; ++i)
        conn.execute(
            QStringLiteral("INSERT INTO CAD_PRODUTOS (EMPRESA, REFERENCIA, DESCRICAO, PRC_VENDA) VALUES (1, :R, 'X', 20)"),
            {{QStringLiteral("R"), QStringLiteral("R%1").arg(i)}});
    auto* w = TfrmUniversal::Criar<TFrmCadTabelaPreco>();
    janela = w;
    w->show();
    w->ExecutarNovo();
    // Without a description the items box refuses.
    w->btnGerarClick();
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("O Campo descrição não pode ser fazio.")));
    // The refusal comes before anything is stored: not even the table's own record is written.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM TPRECO")), 0);

    w->QryCadastro->setValue(QStringLiteral("NOME"), QStringLiteral("VAREJO"));
    // Button 1 is the increase: 20 plus 10 % gives the 22 counted below.
    w->rgAjusteTipo->button(1)->click();
    w->edtAjusteValor->setText(QStringLiteral("10"));
    // Set in the dataset as well as in the box, so the run does not depend on the box handing over
    // its text.
    w->QryCadastro->setValue(QStringLiteral("AJUSTE_VALOR"), m("10"));
    // Must be connected before the click, or an early end of the process would go unnoticed.
    QSignalSpy fim(w, &TFrmCadTabelaPreco::ProcessoConcluido);
    w->btnGerarClick();
    EXPECT_TRUE(w->Processando() || fim.count() == 1);
    // The count is tested first because wait() only sees a signal emitted after it starts; if the
    // end had already come, it would run out its 20 seconds and fail.
    ASSERT_TRUE(fim.count() == 1 || fim.wait(20000));
    EXPECT_FALSE(w->Processando());
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Importação concluida com sucesso")));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM TPRECO_REFERENCIAS WHERE PRC_VENDA = 22")), 3);
    EXPECT_EQ(w->QryListaProduto->recordCount(), 3);
    EXPECT_EQ(w->QryCadastro->value(QStringLiteral("DATAREVISAO")).toDate(), QDate::currentDate());
    EXPECT_TRUE(w->btnRecalcular->isEnabled());
    // The search ignores case and surrounding spaces, and moves the list to the row found, which
    // the next check reads.
    EXPECT_TRUE(w->LocalizarItem(QStringLiteral(" r2 ")));
    EXPECT_EQ(w->QryListaProduto->value(QStringLiteral("REFERENCIA")).toString(), QStringLiteral("R2"));

    // "Excluir Tudo" asks; yes empties the table.
    script.then(ui::answer::key(Qt::Key_Return));
    // The answer is queued before this call because the question opens, and must be answered,
    // inside it.
    w->btnExcluirTudoClick();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM TPRECO_REFERENCIAS")), 0);
    EXPECT_FALSE(w->btnRecalcular->isEnabled());
}

TEST_F(JanelaTabelaPrecoTest, GroupNeedsADescriptionAndStartsWithItsDefaults)
{
    auto* w = TfrmUniversal::Criar<TFrmCadGrupos>();
    grupos = w;
    w->show();
    w->ExecutarNovo();
    // The refused save leaves the new record open, so typing the description and saving again
    // completes that same record.
    w->ExecutarSalvar();
    const QString primeira = mostradas().join(u'|');
    EXPECT_TRUE(primeira.contains(QStringLiteral("O campo DESCRIÇÃO é obrigatório!"))) << primeira.toStdString();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAD_GRUPO")), 0);
    // Typed as real key presses in lower case; the stored value is expected in capitals.
    QTest::keyClicks(w->edtDescricao, QStringLiteral("bebidas"));
    w->ExecutarSalvar();
    db::Query q(
        conn, QStringLiteral(
                  "SELECT DESCRICAO, ATIVO, UNIDADE_PADRAO, ORDEM_EXIBICAO, DATA_CADASTRO, MARGEM_LUCRO_PADRAO FROM CAD_GRUPO"));
    q.open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("BEBIDAS"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("SIM"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("UN"));
    EXPECT_EQ(q.value(3).toInt(), 999);
    EXPECT_EQ(q.value(4).toDate(), QDate::currentDate());
    EXPECT_EQ(q.value(5).toMoney(), Money());
}

} // namespace
