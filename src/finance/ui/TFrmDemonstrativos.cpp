/*
 * Builds a page that sums up one company's sales over a chosen period and charts sales and
 * purchases by month. The constructor only lays out widgets; FormCreate fills the company list,
 * and FormShow picks the company and dates and starts the first load. FormShow and the buttons go
 * through AtualizarDemonstrativo, which reads the fields, runs the queries on another thread with
 * its own connection and hands the results to Mostrar. FCarregando lets one load run at a time.
 */
#include "TFrmDemonstrativos.h"

#include "GraficosPainel.h"
#include "finance/RelogioPainel.h"

#include "domain/TCofre.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Widgets.h"
#include "platform/ui/WorkerRun.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QValueAxis>

using zorv::Money;

namespace {

// Title at the top in #495057, 25px; legend at the bottom. The chart keeps only a small
// margin of its own: on a 1024x768 screen each of the two charts has about 150 px of height,
// which the axes' labels need.
QChart* novoGrafico(const QString& titulo)
{
    // The chart has no parent here: Mostrar adds its series and axes first and then hands it to
    // trocarGrafico.
    auto* c = new QChart();
    c->setTitle(titulo);
    QFont f = c->titleFont();
    f.setPixelSize(25);
    c->setTitleFont(f);
    c->setTitleBrush(QColor(0x49, 0x50, 0x57));
    c->legend()->setVisible(true);
    c->legend()->setAlignment(Qt::AlignBottom);
    c->setMargins(QMargins(4, 4, 4, 4));
    return c;
}

// The amounts' axis: from 0, three whole figures, so its labels fit a low chart.
void eixoValores(QChart* c, QAbstractSeries* s)
{
    // The series must already be in the chart, as attachAxis links only a series and an axis of
    // the same chart. Attaching comes before setMin so that the axis takes its top from the series
    // and only its bottom is moved to 0. With a top of 9000 the three ticks read 0, 4500 and 9000.
    auto* y = new QValueAxis(c);
    c->addAxis(y, Qt::AlignLeft);
    s->attachAxis(y);
    y->setMin(0);
    y->setTickCount(3);
    y->setLabelFormat(QStringLiteral("%.0f"));
}

// A month as the charts' axis names it: the first three letters of its name and the year's
// last two digits ("FEV/25"); with the whole year the twelve are cut short on a screen 1024
// wide.
QString rotuloMes(const TMesDemonstrativo& m)
{
    static const char* const kMeses[] = {"JAN", "FEV", "MAR", "ABR", "MAI", "JUN", "JUL", "AGO", "SET", "OUT", "NOV", "DEZ"};
    // A month outside 1 to 12 would index past the table, so it keeps the text it came with.
    if (m.Mes < 1 || m.Mes > 12) return m.MesAno;
    // Month 2 of 2025 takes kMeses[1] and 2025 % 100, giving "FEV/25"; the padding to two digits
    // makes 2005 end in "05" and not "5".
    return QString::fromLatin1(kMeses[m.Mes - 1]) + QLatin1Char('/')
           + QStringLiteral("%1").arg(m.Ano % 100, 2, 10, QLatin1Char('0'));
}

// The selectors match the dynamic properties "caixa" and "classe" that the constructor sets on its
// frames and labels; a value spelled differently there gets no style and no error.
const QString kEstilo = QStringLiteral("TFrmDemonstrativos { background: #F8F9FA; }"
                                       "QFrame[caixa=\"card\"] { background: white; border-radius: 8px; padding: 10px; }"
                                       "QLabel[classe=\"titulo\"] { color: #495057; font-size: 18px; font-weight: 600; }"
                                       "QLabel[classe=\"valor\"] { color: #495057; font-size: 22px; font-weight: bold; }");

} // namespace

TFrmDemonstrativos::TFrmDemonstrativos(QWidget* parent) : TfrmUniversal(parent)
{
    setObjectName(QStringLiteral("FrmDemonstrativos"));
    setWindowTitle(QStringLiteral("Demonstrativos"));
    // A QWidget subclass paints the background its style sheet gives it only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(kEstilo);
    resize(1000, 700);
    auto* raiz = new QHBoxLayout(this);

    auto* esquerda = new QVBoxLayout();
    btnAnaliseVendas = zorv::ui::pushButton(this, "btnAnaliseVendas", QStringLiteral("Análise de vendas"), esquerda);
    btnDRE = zorv::ui::pushButton(this, "btnDRE", QStringLiteral("D.R.E"), esquerda);
    btnDFC = zorv::ui::pushButton(this, "btnDFC", QStringLiteral("D.F.C."), esquerda);
    // Neither button has a click handler, so both stay out of sight.
    btnDRE->setVisible(false);
    btnDFC->setVisible(false);
    esquerda->addStretch();
    btnSair = zorv::ui::pushButton(this, "btnSair", QStringLiteral("Sair | Esc."), esquerda);
    raiz->addLayout(esquerda);

    auto* direita = new QVBoxLayout();
    auto* topo = new QHBoxLayout();
    topo->addWidget(new QLabel(QStringLiteral("EMPRESA"), this));
    cbEmpresa = new QComboBox(this);
    cbEmpresa->setObjectName(QStringLiteral("cbEmpresa"));
    // The width follows the 20 characters set below, not the longest company name, which could
    // otherwise widen the whole window.
    cbEmpresa->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbEmpresa->setMinimumContentsLength(20);
    topo->addWidget(cbEmpresa, 1);
    direita->addLayout(topo);
    topo = new QHBoxLayout();
    topo->addWidget(new QLabel(QStringLiteral("DATA INICIAL"), this));
    // The lambda copies the topo pointer, so it has to come after topo is given the second row;
    // defined earlier, it would put the date fields beside the company.
    const auto data = [this, topo](const char* nome) {
        auto* e = new QDateEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        topo->addWidget(e);
        return e;
    };
    edtDataInicial = data("edtDataInicial");
    topo->addWidget(new QLabel(QStringLiteral("DATA FINAL"), this));
    edtDataFinal = data("edtDataFinal");
    btnAtualizar = zorv::ui::pushButton(this, "btnAtualizar", QStringLiteral("Atualizar"), topo);
    topo->addStretch();
    direita->addLayout(topo);

    Paginas = new QStackedWidget(this);
    auto* analise = new QWidget(Paginas);
    auto* va = new QVBoxLayout(analise);
    auto* cabecalho = new QLabel(QStringLiteral("Resumo do Periodo"), analise);
    cabecalho->setProperty("classe", QStringLiteral("titulo"));
    va->addWidget(cabecalho);
    auto* cards = new QHBoxLayout();
    // Adds a card to the row, all of equal stretch, and returns the label of its figure, which
    // Mostrar fills later.
    const auto card = [&](const char* legenda, const char* nome) {
        auto* f = new QFrame(analise);
        f->setProperty("caixa", QStringLiteral("card"));
        auto* l = new QVBoxLayout(f);
        auto* t = new QLabel(QString::fromUtf8(legenda), f);
        t->setProperty("classe", QStringLiteral("titulo"));
        t->setWordWrap(true);
        l->addWidget(t);
        auto* v = new QLabel(f);
        v->setObjectName(QString::fromLatin1(nome));
        v->setProperty("classe", QStringLiteral("valor"));
        // The figure's own width is ignored, so a long amount can't make its card wider than the
        // others.
        v->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        l->addWidget(v);
        cards->addWidget(f, 1);
        return v;
    };
    lblVendasLiquidas = card("Vendas Líquidas", "lblVendasLiquidas");
    lblLucroBruto = card("Lucro Bruto", "lblLucroBruto");
    lblMediaDiaria = card("Média Diária de Vendas", "lblMediaDiaria");
    lblClientesAtendidos = card("Clientes Atendidos", "lblClientesAtendidos");
    lblTicketMedio = card("Tickt Médio", "lblTicketMedio");
    va->addLayout(cards);
    g1 = zorv::finance::visaoGrafico(analise, "g1", 150);
    g2 = zorv::finance::visaoGrafico(analise, "g2", 150);
    va->addWidget(g1, 1);
    va->addWidget(g2, 1);
    // The order of adding sets the page numbers the handlers use: 0 is the sales analysis and 1
    // the income statement.
    Paginas->addWidget(analise);
    // The income statement's page: built, not offered.
    auto* dre = new QWidget(Paginas);
    dre->setObjectName(QStringLiteral("PaginaDRE"));
    Paginas->addWidget(dre);
    direita->addWidget(Paginas, 1);
    raiz->addLayout(direita, 1);

    // Each load handler catches its own exceptions, because Qt does not support letting one escape
    // from a slot into the event loop.
    connect(btnAtualizar, &QPushButton::clicked, this, [this] {
        try {
            // Takes the focus off the button before the load disables it, and off a date field so
            // that text still being typed is settled before the dates are read.
            cbEmpresa->setFocus();
            AtualizarDemonstrativo(Paginas->currentIndex() == 1 ? TTipoDemonstrativo::tdDRE
                                                                : TTipoDemonstrativo::tdAnaliseVendas);
        } catch (const std::exception& e) {
            Erro("btnAtualizarClick", zorv::messageOf(e));
        }
    });
    connect(btnAnaliseVendas, &QPushButton::clicked, this, [this] {
        try {
            // The page changes before the load, so it is in view even if the period is refused or
            // a query fails.
            Paginas->setCurrentIndex(0);
            AtualizarDemonstrativo(TTipoDemonstrativo::tdAnaliseVendas);
        } catch (const std::exception& e) {
            Erro("btnAnaliseVendasClick", zorv::messageOf(e));
        }
    });
    connect(btnSair, &QPushButton::clicked, this, [this] { FecharJanela(); });
}

// Without a connection the company list stays empty, and AtualizarDemonstrativo later returns
// without loading.
void TFrmDemonstrativos::FormCreate()
{
    TfrmUniversal::FormCreate();
    DefinirCodigoFormulario(objectName());
    Paginas->setCurrentIndex(0);
    if (!dmConexao) return;
    try {
        // The company's id travels as the item's data: FormShow finds the current company by it
        // and AtualizarDemonstrativo reads it back for the queries.
        for (const auto& [id, dados] : TCofre::Empresas(dmConexao->DBConexao)) cbEmpresa->addItem(dados, id);
    } catch (const std::exception& e) {
        Erro("FormCreate", zorv::messageOf(e));
    }
}

void TFrmDemonstrativos::FormShow()
{
    try {
        btnAnaliseVendas->setText(QStringLiteral("Análise de\nvendas"));
        const int empresa = SessaoEmpresa && SessaoEmpresa->EmpresaSelecionada() ? SessaoEmpresa->DadosEmpresa().EMPRESA : 1;
        const int i = cbEmpresa->findData(empresa);
        // A company missing from the list gives -1, and the selection then stays as it was.
        if (i >= 0) cbEmpresa->setCurrentIndex(i);
        const QDate hoje = zorv::finance::hoje();
        // The period runs from the first of the current month to today: on 18 March, from 01/03 to
        // 18/03. Both dates must be set before the load below, which reads them from the fields.
        edtDataInicial->setDate(QDate(hoje.year(), hoje.month(), 1));
        edtDataFinal->setDate(hoje);
        AtualizarDemonstrativo(TTipoDemonstrativo::tdAnaliseVendas);
    } catch (const std::exception& e) {
        Erro("FormShow", zorv::messageOf(e));
    }
}

void TFrmDemonstrativos::Erro(const char* aEtapa, const QString& aMensagem)
{
    // Both values go in with a single arg call, so a "%1" inside the message itself is left as
    // text.
    TSistemaMensagens::Erro(QStringLiteral("Erro nos demonstrativos (%1): %2").arg(QLatin1String(aEtapa), aMensagem));
}

void TFrmDemonstrativos::AtualizarDemonstrativo(TTipoDemonstrativo aTipo)
{
    // A request made during a load is dropped, not queued; the fields are read again only at the
    // next request.
    if (FCarregando) return;
    const QDate inicio = edtDataInicial->date(), fim = edtDataFinal->date();
    if (!TDemonstrativos::PeriodoValido(inicio, fim)) {
        TSistemaMensagens::Informar(QStringLiteral("Período inválido. Verifique as datas informadas."));
        return;
    }
    // The income statement has no figures of its own yet: nothing to gather.
    if (aTipo != TTipoDemonstrativo::tdAnaliseVendas || !dmConexao) return;
    FCarregando = true;
    btnAtualizar->setEnabled(false);
    btnAtualizar->setText(QStringLiteral("Carregando..."));
    // Restores the button and the flag however the function ends: after a failed query, after an
    // exception or once Mostrar is done. Without it a failure would leave FCarregando set and
    // block later loads.
    const auto fimCarga = qScopeGuard([this] {
        btnAtualizar->setEnabled(true);
        btnAtualizar->setText(QStringLiteral("Atualizar"));
        FCarregando = false;
    });
    const QVariant escolhida = cbEmpresa->currentData();
    // An empty list has no current data, and company 1 is then used, as in FormShow.
    const int empresa = escolhida.isValid() ? escolhida.toInt() : 1;
    // The twelve months are counted from today, not from the chosen period, so changing the dates
    // affects the cards and not the charts.
    const QDate hoje = zorv::finance::hoje();
    // Copied before the worker starts, so that it can open its own connection without touching
    // dmConexao.
    const zorv::db::ConnectionParams params = dmConexao->DBConexao.params();
    TResumoVendas resumo;
    QList<TMesDemonstrativo> meses;
    // Names the stage for the error message and moves on as the worker does; a failure to open the
    // connection is reported under this first name.
    QString etapa = QStringLiteral("QryVendasBeforeOpen");
    try {
        // The lambda works on this function's locals by reference, so they must outlive it; the
        // results are read only after the call returns.
        zorv::ui::runOffScreenThread(this, [&] {
            zorv::db::Connection propria;
            propria.open(params);
            resumo = TDemonstrativos::Resumo(propria, empresa, inicio, fim);
            etapa = QStringLiteral("Ultimos12Meses");
            meses = TDemonstrativos::UltimosDozeMeses(propria, empresa, hoje);
        });
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(QStringLiteral("Erro nos demonstrativos (%1): %2").arg(etapa, zorv::messageOf(e)));
        return;
    }
    // Reached only when both queries succeeded, so a failure leaves the earlier figures and charts
    // together on the page.
    Mostrar(resumo, meses);
}

void TFrmDemonstrativos::Mostrar(const TResumoVendas& aResumo, const QList<TMesDemonstrativo>& aMeses)
{
    lblVendasLiquidas->setText(aResumo.Total.format(2));
    lblLucroBruto->setText(aResumo.LucroBruto.format(2));
    lblMediaDiaria->setText(aResumo.MediaDiaria.format(2));
    lblClientesAtendidos->setText(QString::number(aResumo.QtdClientes));
    lblTicketMedio->setText(aResumo.TicketMedio.format(2));

    QStringList meses;
    // The labels keep the order of aMeses, so label i, point i and bar group i belong to the same
    // month in both charts.
    for (const TMesDemonstrativo& m : aMeses) meses << rotuloMes(m);

    // g1: the sales of each month as a line.
    {
        QChart* c = novoGrafico(QStringLiteral("Faturamento dos Últimos 12 Meses"));
        auto* s = new QLineSeries(c);
        s->setName(QStringLiteral("Faturamento"));
        s->setColor(QColor(82, 115, 233));
        s->setPointsVisible(true);
        // Each month's point in the middle of its month, its name under it as the bars have it.
        for (int i = 0; i < aMeses.size(); ++i) s->append(i + 0.5, zorv::finance::valorGrafico(aMeses.at(i).Vendas));
        c->addSeries(s);
        auto* x = new QCategoryAxis(c);
        x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
        // Each label takes the end of its category: month i spans i to i + 1, so the second month
        // covers 1 to 2 and its point sits at 1.5.
        for (int i = 0; i < meses.size(); ++i) x->append(meses.at(i), i + 1);
        // With no months the range is 0 to 1 rather than an empty 0 to 0.
        x->setRange(0, qMax(1, int(meses.size())));
        c->addAxis(x, Qt::AlignBottom);
        s->attachAxis(x);
        eixoValores(c, s);
        zorv::finance::trocarGrafico(g1, c);
    }
    // g2: sales and purchases of each month as bars.
    {
        QChart* c = novoGrafico(QStringLiteral("Compra e Venda dos Últimos 12 Meses"));
        auto* vendas = new QBarSet(QStringLiteral("Vendas"));
        vendas->setColor(QColor(75, 192, 92));
        auto* compras = new QBarSet(QStringLiteral("Compras"));
        compras->setColor(QColor(255, 99, 132));
        // Both sets get one value per month in the same pass, which keeps the sales and purchases
        // bars of a month side by side.
        for (const TMesDemonstrativo& m : aMeses) {
            *vendas << zorv::finance::valorGrafico(m.Vendas);
            *compras << zorv::finance::valorGrafico(m.Compras);
        }
        auto* s = new QBarSeries(c);
        // The series takes ownership of the sets, which were created without a parent.
        s->append(vendas);
        s->append(compras);
        c->addSeries(s);
        auto* x = new QBarCategoryAxis(c);
        x->append(meses);
        c->addAxis(x, Qt::AlignBottom);
        s->attachAxis(x);
        eixoValores(c, s);
        zorv::finance::trocarGrafico(g2, c);
    }
}
