// The dashboard and the demonstratives driven as a user would (offscreen), on a database of two
// companies: the dashboard gathers off the screen's thread while its tab says it is loading,
// draws the cards, boxes and charts of the current company, and drawn again after midnight on
// the last day of a month shows the new month; a failing stage is reported and the rest drawn.
// The demonstratives show the period of the chosen company with its twelve months, refuse an
// inverted period without touching the page, and are reachable from their action.
#include "../registers/BancoProdutos.h"
#include <gtest/gtest.h>

#include "finance/RelogioPainel.h"
#include "finance/ui/TFrmDashboard.h"
#include "finance/ui/TFrmDemonstrativos.h"
#include "foundation/TSessaoEmpresa.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QPieSeries>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace zorv;

namespace {

// Text that is not an ISO date gives an invalid QDate rather than a failure, so a typing slip in a
// test shows up later as a wrong total or a refused insert.
QDate d(const char* iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// The seeded amounts are chosen so that a wrong filter shows at once in a total: company 1 sells
// 100 and 50 in January and 30 on 1 February, while company 2 holds a sale of 900 and a title of
// 777 that must not reach company 1's cards.
class DashboardJanelasTest : public test::ProdutosTest {
protected:
    void SetUp() override
    {
        test::ProdutosTest::SetUp();
        // A fatal assertion inside the base SetUp returns from that function alone, so without
        // this check the inserts would run on a fixture that is not ready.
        if (HasFatalFailure()) return;
        conn.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL) VALUES (1, 'MERCADO CENTRAL LTDA')"));
        conn.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL) VALUES (2, 'FILIAL NORTE')"));
        CriarSessaoEmpresa();
        ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(1));
        // The lambda reads hoje at the time of the call, so a test moves the program's date by
        // assigning the member. It captures this, which is why TearDown has to empty the clock.
        finance::relogio() = [this] { return hoje; };

        const int produto = conn.scalar(QStringLiteral("INSERT INTO CAD_PRODUTOS (EMPRESA, REFERENCIA, DESCRICAO, ATIVO, "
                                                       "ESTOQUESALDO) VALUES (1, 'A1', 'ARROZ 5KG', 'SIM', 4) RETURNING CODIGO"))
                                .toInt();
        // The returned code ties the item row below to this sale; its 2 units are the bar that the
        // best sellers chart is expected to show.
        const int a = venda(1, "2026-01-10", "100", "FATURADO", 0, "100", "0");
        conn.execute(QStringLiteral("INSERT INTO VENDAS_ITENS (CODIGO, ITEM, ID_PRODUTO, QUANTIDADE) VALUES (:V, 1, :P, 2)"),
                     {{QStringLiteral("V"), a}, {QStringLiteral("P"), produto}});
        // This sale has another status, a customer and a PIX payment, so it tests that TRANSMITIDO
        // counts beside FATURADO and gives the payment chart its second slice. It falls on the
        // last day of the month, the edge of the period.
        venda(1, "2026-01-31", "50", "TRANSMITIDO", 7, "0", "50");
        venda(1, "2026-02-01", "30", "FATURADO", 0, "30", "0");
        venda(2, "2026-01-15", "900", "FATURADO", 0, "900", "0");
        titulo(1, "2026-01-31", "40");
        titulo(1, "2026-02-01", "20");
        titulo(2, "2026-01-31", "777");
    }
    void TearDown() override
    {
        // The clock still points into this fixture, so it is emptied before the object goes away.
        // The session is released before the base class takes down what it set up.
        finance::relogio() = {};
        LiberarSessaoEmpresa();
        test::ProdutosTest::TearDown();
    }
    // Returns the generated code of the sale. The total is stored as given and not worked out from
    // the cash and PIX amounts, so callers must pass figures that agree. A customer of 0 is
    // written as null.
    int venda(int empresa, const char* emissao, const char* total, const char* status, int cliente, const char* dinheiro,
              const char* pix)
    {
        return conn
            .scalar(QStringLiteral("INSERT INTO VENDAS (EMPRESA, EMISSAO, TOTAL_NF, STATUS, OPERACAO, ID_CLIENTE, "
                                   "VALORDINHEIRO, VLR_PIX) VALUES (:E, :D, :T, :S, 'SAIDA', :C, :DIN, :PIX) RETURNING CODIGO"),
                    {{QStringLiteral("E"), empresa},
                     {QStringLiteral("D"), d(emissao)},
                     {QStringLiteral("T"), Money::parse(QString::fromLatin1(total))},
                     {QStringLiteral("S"), QString::fromLatin1(status)},
                     {QStringLiteral("C"), cliente > 0 ? db::Value(cliente) : db::Value()},
                     {QStringLiteral("DIN"), Money::parse(QString::fromLatin1(dinheiro))},
                     {QStringLiteral("PIX"), Money::parse(QString::fromLatin1(pix))}})
            .toInt();
    }
    // One parameter fills both VALOR and VALOR_SALDO, so the title is wholly unpaid and its full
    // amount counts as still to be received.
    void titulo(int empresa, const char* vencimento, const char* valor)
    {
        conn.execute(QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, VENCIMENTO, VALOR, VALOR_SALDO, QUITADO) "
                                    "VALUES (:E, :V, :VAL, :VAL, 'NAO')"),
                     {{QStringLiteral("E"), empresa},
                      {QStringLiteral("V"), d(vencimento)},
                      {QStringLiteral("VAL"), Money::parse(QString::fromLatin1(valor))}});
    }
    // Asks for a drawing and waits for it: the tab says it is loading meanwhile.
    void desenhar(TFrmDashboard& w)
    {
        // The spy is connected before the drawing is asked for, so the signal cannot be missed.
        QSignalSpy desenhado(&w, &TFrmDashboard::Desenhado);
        w.AtualizarGrafico();
        // No event has been processed since the request, so the loading state and its label must
        // already be set when AtualizarGrafico returns. The wait below then runs the event loop,
        // which lets the gathered data reach the screen.
        EXPECT_TRUE(w.Carregando());
        EXPECT_TRUE(w.lblCarregando->isVisibleTo(&w));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !desenhado.isEmpty(); }, 20000));
        EXPECT_FALSE(w.lblCarregando->isVisibleTo(&w));
    }
    // The order of this list is the one the expected lists follow: purchases, sales of this month
    // and of the last, products, stock errors, due today, rest of the month, overdue.
    QStringList cartoes(const TFrmDashboard& w)
    {
        return {w.lblComprasMesAtual->text(),  w.lblVendasMesAtual->text(),    w.lblVendasMesAnterior->text(),
                w.lblItensCadastrados->text(), w.lblErrosEstoque->text(),      w.lblReceberHoje->text(),
                w.lblRestanteReceber->text(),  w.lblRecebimentosAtraso->text()};
    }

    // The last day of a month, so that moving on by one day also changes the month.
    QDate hoje = d("2026-01-31");
};

// Gives one "label=value" text per pie slice, in slice order, and passes over series of other
// kinds. The value is printed in its shortest form, so 100.0 reads "100" and 1234.5 reads
// "1234.5".
QStringList fatias(QChartView* v)
{
    QStringList r;
    for (QAbstractSeries* s : v->chart()->series())
        if (auto* p = qobject_cast<QPieSeries*>(s))
            for (QPieSlice* f : p->slices()) r << QStringLiteral("%1=%2").arg(f->label()).arg(f->value());
    return r;
}

TEST_F(DashboardJanelasTest, DesenhaForaDaTelaESegueOMesDepoisDaMeiaNoite)
{
    TFrmDashboard w;
    w.resize(1200, 800);
    w.show();
    // Drawn once at creation, off the screen's thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Carregando(); }, 20000));
    // January's sales are 100 + 50 = 150. The title of 40 falls due on this very day, so it counts
    // both as due today and in the rest of the month, and not yet as overdue.
    EXPECT_EQ(cartoes(w), (QStringList{QStringLiteral("0,00"), QStringLiteral("150,00"), QStringLiteral("0,00"),
                                       QStringLiteral("1 Produto(s)"), QStringLiteral("0 Produto(s)"), QStringLiteral("R$ 40,00"),
                                       QStringLiteral("Restante do mês: R$ 40,00"), QStringLiteral("R$ 0,00")}));
    const auto linhas = w.GraficoLine->chart()->series();
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_EQ(linhas.at(0)->name(), QStringLiteral("Vendas - Mês Atual"));
    // The x value is the day of the month and y the amount sold on it: 100 on the 10th and 50 on
    // the 31st. Days without sales get no point.
    EXPECT_EQ(qobject_cast<QLineSeries*>(linhas.at(0))->points(), (QList<QPointF>{{10, 100}, {31, 50}}));
    EXPECT_EQ(fatias(w.FormaPagamento), (QStringList{QStringLiteral("Dinheiro=100"), QStringLiteral("PIX=50")}));
    EXPECT_EQ(w.FormaPagamento->chart()->title(), QStringLiteral("Vendas por Forma de Pagamento"));
    EXPECT_EQ(w.GraficoPie->chart()->title(), QStringLiteral("Caixa em Aberto - Entrada/Saída"));
    auto* barras = qobject_cast<QHorizontalBarSeries*>(w.ProdutosMaisVendidos->chart()->series().value(0));
    ASSERT_NE(barras, nullptr);
    EXPECT_EQ(barras->barSets().at(0)->at(0), 2.0);
    EXPECT_EQ(w.ProdutosMaisVendidos->chart()->title(), QStringLiteral("10 Produto mais Vendidos"));

    // Past midnight: the tab shown again moves to February.
    hoje = d("2026-02-01");
    // The same window is drawn again instead of a new one, which shows that the date is read for
    // each drawing and not kept from its creation.
    desenhar(w);
    // On 1 February the 150 of January moves to the previous month's card and the 30 sold that day
    // takes its place. The 20 due now is today's, and the unpaid 40 of the day before has become
    // overdue.
    EXPECT_EQ(cartoes(w), (QStringList{QStringLiteral("0,00"), QStringLiteral("30,00"), QStringLiteral("150,00"),
                                       QStringLiteral("1 Produto(s)"), QStringLiteral("0 Produto(s)"), QStringLiteral("R$ 20,00"),
                                       QStringLiteral("Restante do mês: R$ 20,00"), QStringLiteral("R$ 40,00")}));
    // The second series is the previous month's line, which now holds January's two points.
    EXPECT_EQ(qobject_cast<QLineSeries*>(w.GraficoLine->chart()->series().at(1))->points().size(), 2);
    EXPECT_TRUE(mostradas().isEmpty());

    // Asked twice while gathering: gathered once more afterwards, never twice at once.
    const int antes = w.VezesDesenhado();
    QSignalSpy desenhado(&w, &TFrmDashboard::Desenhado);
    w.AtualizarGrafico();
    w.AtualizarGrafico();
    // Both conditions are needed: two finished drawings, and nothing still being gathered. The
    // second request arrives while the first is running and must lead to one further run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return desenhado.size() == 2 && !w.Carregando(); }, 20000));
    // Equality also catches a run too many, which waiting for two signals alone could let through.
    EXPECT_EQ(w.VezesDesenhado(), antes + 2);

    // A failing chart query is reported by its stage; the cards are still drawn.
    conn.execute(QStringLiteral("ALTER TABLE VENDAS_ITENS ALTER COLUMN QUANTIDADE TO QUANTIDADE_X"));
    // The new title changes a card's expected value from 20 to 25, so the check below can tell a
    // card that was drawn again from one left over from the drawing before.
    conn.execute(QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, VENCIMENTO, VALOR, VALOR_SALDO, QUITADO) "
                                "VALUES (1, '2026-02-01', 5, 5, 'NAO')"));
    // The renamed column breaks the best sellers query, yet Desenhado must still be emitted, or
    // this call would run into its time limit.
    desenhar(w);
    const QStringList erros = mostradas();
    ASSERT_EQ(erros.size(), 1);
    EXPECT_TRUE(erros.first().contains(QStringLiteral("Erro no dashboard (CarregarDadosGraficos): ")))
        << erros.first().toStdString();
    EXPECT_EQ(w.lblReceberHoje->text(), QStringLiteral("R$ 25,00"));
    EXPECT_EQ(w.lblVendasMesAtual->text(), QStringLiteral("30,00"));
}

// The open cash's half pie writes its two amounts beside it, also when both are nothing (and the
// half pie draws nothing).
TEST_F(DashboardJanelasTest, OpenCashHalfPieShowsItsAmounts)
{
    TFrmDashboard w;
    w.resize(1024, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Carregando(); }, 20000));
    // With no open register both slices have the value 0 but keep their labels. The part before
    // the equals sign is the label with its formatted amount, the part after it the slice's
    // number.
    EXPECT_EQ(fatias(w.GraficoPie), (QStringList{QStringLiteral("Entrada: R$ 0,00=0"), QStringLiteral("Saída: R$ 0,00=0")}));
    // Written beside it, each amount whole.
    EXPECT_TRUE(w.lblLegendaPie->isVisible());
    EXPECT_TRUE(w.lblLegendaPie->text().contains(QStringLiteral("Entrada: R$ 0,00"))) << w.lblLegendaPie->text().toStdString();
    EXPECT_TRUE(w.lblLegendaPie->text().contains(QStringLiteral("Saída: R$ 0,00")));
    // A label narrower than its size hint would cut the amounts off.
    EXPECT_GE(w.lblLegendaPie->width(), w.lblLegendaPie->sizeHint().width());

    // The returned ID links the two movements below to this open register; without it they would
    // belong to no register the chart looks at.
    const int caixa = conn.scalar(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, "
                                                 "DATA_ABRE_CAIXA) VALUES (1, 1, 'CAIXA01', 'ABERTO', '2026-01-31') "
                                                 "RETURNING ID"))
                          .toInt();
    conn.execute(QStringLiteral("INSERT INTO CAIXA_MOVIMENTO (ID_CAIXA, EMPRESA, DATA, DC, VLR_CREDITO, VLR_DEBITO, ESPECIE) "
                                "VALUES (:C, 1, '2026-01-31', 'CREDITO', 1234.5, 0, 'DINHEIRO')"),
                 {{QStringLiteral("C"), caixa}});
    conn.execute(QStringLiteral("INSERT INTO CAIXA_MOVIMENTO (ID_CAIXA, EMPRESA, DATA, DC, VLR_CREDITO, VLR_DEBITO, ESPECIE) "
                                "VALUES (:C, 1, '2026-01-31', 'DEBITO', 0, 20, 'DINHEIRO')"),
                 {{QStringLiteral("C"), caixa}});
    desenhar(w);
    // The label carries the amount in Brazilian format and the slice the plain number: 1.234,50
    // and 1234.5 are the same figure.
    EXPECT_EQ(fatias(w.GraficoPie),
              (QStringList{QStringLiteral("Entrada: R$ 1.234,50=1234.5"), QStringLiteral("Saída: R$ 20,00=20")}));
    EXPECT_TRUE(w.lblLegendaPie->text().contains(QStringLiteral("Entrada: R$ 1.234,50")));
}

// Two best sellers of the same description (two sizes registered alike) keep a row and a bar
// each, in their order.
TEST_F(DashboardJanelasTest, BestSellersOfTheSameNameKeepARowEach)
{
    const int outro = conn.scalar(QStringLiteral("INSERT INTO CAD_PRODUTOS (EMPRESA, REFERENCIA, DESCRICAO, ATIVO) VALUES "
                                                 "(1, 'A2', 'ARROZ 5KG', 'SIM') RETURNING CODIGO"))
                          .toInt();
    // Five units, dated inside the current month, put this product ahead of the fixture's product
    // with its 2 units, so the expected order is certain.
    const int v = venda(1, "2026-01-20", "30", "FATURADO", 0, "30", "0");
    conn.execute(QStringLiteral("INSERT INTO VENDAS_ITENS (CODIGO, ITEM, ID_PRODUTO, QUANTIDADE) VALUES (:V, 1, :P, 5)"),
                 {{QStringLiteral("V"), v}, {QStringLiteral("P"), outro}});
    TFrmDashboard w;
    w.resize(1024, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Carregando(); }, 20000));
    // Lets pending layout and paint events run before the row positions are read.
    QCoreApplication::processEvents();
    auto* barras = qobject_cast<QHorizontalBarSeries*>(w.ProdutosMaisVendidos->chart()->series().value(0));
    ASSERT_NE(barras, nullptr);
    auto* eixo = qobject_cast<QBarCategoryAxis*>(barras->attachedAxes().value(0));
    // The category axis may be attached first or second, so both places are tried.
    if (!eixo) eixo = qobject_cast<QBarCategoryAxis*>(barras->attachedAxes().value(1));
    ASSERT_NE(eixo, nullptr);
    // A bar category axis drops a category it already holds, so two products given by the same
    // plain description would leave a single one here.
    EXPECT_EQ(eixo->count(), 2);
    const auto linhas = w.LinhasMaisVendidos();
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_EQ(linhas.at(0).Quantidade, QStringLiteral("5"));
    EXPECT_EQ(linhas.at(1).Quantidade, QStringLiteral("2"));
    // The first row must end above the start of the second; rows found by name would share one
    // place.
    EXPECT_LE(linhas.at(0).Area.bottom(), linhas.at(1).Area.top());
    EXPECT_TRUE(w.NomesMaisVendidos->rect().contains(linhas.at(1).Area));
}

TEST_F(DashboardJanelasTest, DemonstrativosDaEmpresaEPeriodoInvalido)
{
    // The window may delete itself when closed, so it is held in a QPointer that then turns null.
    QPointer<TFrmDemonstrativos> w = TfrmUniversal::Criar<TFrmDemonstrativos>();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Demonstrativos"));
    EXPECT_EQ(w->btnAnaliseVendas->text(), QStringLiteral("Análise de\nvendas"));
    EXPECT_FALSE(w->btnDRE->isVisibleTo(w));
    ASSERT_EQ(w->cbEmpresa->count(), 2);
    // The company is compared by the code stored with the entry, not by its position in the list.
    EXPECT_EQ(w->cbEmpresa->currentData().toInt(), 1);
    // The period starts out as the month of the replaced clock up to its day, here 1 to 31 January
    // 2026.
    EXPECT_EQ(w->edtDataInicial->date(), d("2026-01-01"));
    EXPECT_EQ(w->edtDataFinal->date(), d("2026-01-31"));

    // The daily average divides by the calendar days of the period: 150 / 31 = 4,84 and 900 / 31 =
    // 29,03, while a period of one day gives 50 / 1. The customer count of January is 2, because
    // the sale without a customer counts beside customer 7, and the ticket is 150 / 2 = 75.
    struct Caso {
        int empresa;
        const char *inicio, *fim;
        const char *vendas, *lucro, *media, *clientes, *ticket;
    } casos[] = {
        {1, "2026-01-01", "2026-01-31", "150,00", "150,00", "4,84", "2", "75,00"},
        {1, "2026-01-31", "2026-01-31", "50,00", "50,00", "50,00", "1", "50,00"},
        {2, "2026-01-01", "2026-01-31", "900,00", "900,00", "29,03", "1", "900,00"},
    };
    for (const auto& c : casos) {
        w->cbEmpresa->setCurrentIndex(w->cbEmpresa->findData(c.empresa));
        w->edtDataInicial->setDate(d(c.inicio));
        w->edtDataFinal->setDate(d(c.fim));
        QTest::mouseClick(w->btnAtualizar, Qt::LeftButton);
        // The labels are read straight after the click with no wait, so the page has to be filled
        // before the click returns.
        const QStringList valores = {w->lblVendasLiquidas->text(), w->lblLucroBruto->text(), w->lblMediaDiaria->text(),
                                     w->lblClientesAtendidos->text(), w->lblTicketMedio->text()};
        EXPECT_EQ(valores, (QStringList{QString::fromLatin1(c.vendas), QString::fromLatin1(c.lucro), QString::fromLatin1(c.media),
                                        QString::fromLatin1(c.clientes), QString::fromLatin1(c.ticket)}))
            << c.empresa << " " << c.inicio;
    }
    // The twelve months of company 2, February 2025 to January 2026.
    auto* eixo = qobject_cast<QBarCategoryAxis*>(w->g2->chart()->axes(Qt::Horizontal).value(0));
    ASSERT_NE(eixo, nullptr);
    ASSERT_EQ(eixo->count(), 12);
    // The axis names each month short, so the twelve read whole.
    EXPECT_EQ(eixo->at(0), QStringLiteral("FEV/25"));
    EXPECT_EQ(eixo->at(11), QStringLiteral("JAN/26"));
    auto* barras = qobject_cast<QBarSeries*>(w->g2->chart()->series().value(0));
    ASSERT_NE(barras, nullptr);
    EXPECT_EQ(barras->barSets().at(0)->label(), QStringLiteral("Vendas"));
    // The last of the twelve positions is January 2026, and the 900 is company 2's one sale; the
    // loop above left that company selected.
    EXPECT_EQ(barras->barSets().at(0)->at(11), 900.0);
    EXPECT_EQ(barras->barSets().at(1)->label(), QStringLiteral("Compras"));
    EXPECT_EQ(w->g1->chart()->title(), QStringLiteral("Faturamento dos Últimos 12 Meses"));
    EXPECT_EQ(w->g2->chart()->title(), QStringLiteral("Compra e Venda dos Últimos 12 Meses"));
    EXPECT_TRUE(mostradas().isEmpty());

    // "DATA FINAL" before "DATA INICIAL": refused, the page as it was, the button back.
    w->edtDataInicial->setDate(d("2026-01-20"));
    w->edtDataFinal->setDate(d("2026-01-10"));
    QTest::mouseClick(w->btnAtualizar, Qt::LeftButton);
    const QStringList caixas = mostradas();
    ASSERT_EQ(caixas.size(), 1);
    EXPECT_TRUE(caixas.first().contains(QStringLiteral("Período inválido. Verifique as datas informadas.")));
    // 900,00 is what the last case of the loop left on the page, so finding it here shows that
    // nothing was recalculated.
    EXPECT_EQ(w->lblVendasLiquidas->text(), QStringLiteral("900,00"));
    EXPECT_TRUE(w->btnAtualizar->isEnabled());
    EXPECT_EQ(w->btnAtualizar->text(), QStringLiteral("Atualizar"));

    QTest::keyClick(w, Qt::Key_Escape);
    // Either outcome of Escape is accepted, hidden or deleted. The delete after it does nothing if
    // the pointer is already null.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull() || !w->isVisible(); }, 5000));
    delete w.data();
}

} // namespace
