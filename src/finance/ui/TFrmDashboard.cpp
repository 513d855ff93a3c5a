#include "TFrmDashboard.h"

#include "GraficosPainel.h"
#include "finance/RelogioPainel.h"

#include "domain/TFormatos.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "platform/core/Exceptions.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPointer>
#include <QResizeEvent>
#include <QThread>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <memory>
#include <utility>

using zorv::Money;

namespace {

const QString kEstilo = QStringLiteral("TFrmDashboard { background: #F8F8FA; }"
                                       "QLabel { color: #585858; }"
                                       "QFrame[caixa=\"box\"] { background: white; border-radius: 8px; padding: 8px; }"
                                       "QFrame[cor=\"primary\"] { background: #005a92; }"
                                       "QFrame[cor=\"secundary\"] { background: #09b7d3; }"
                                       "QFrame[cor=\"primary\"] QLabel, QFrame[cor=\"secundary\"] QLabel { color: white; }"
                                       "QLabel[classe=\"count_top\"] { font-size: 14px; }"
                                       "QLabel[classe=\"count_bottom\"] { font-size: 12px; }"
                                       "QLabel[classe=\"count_resto\"] { font-size: 12px; font-weight: bold; }"
                                       "QLabel#lblCarregando { color: #005a92; font-weight: bold; }");

QLabel* rotulo(QWidget* pai, const QString& texto, const char* classe, const char* nome = nullptr)
{
    auto* l = new QLabel(texto, pai);
    l->setProperty("classe", QString::fromLatin1(classe));
    // The cards share the width the tab has: a long figure wraps, never widens the main window.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->setWordWrap(true);
    if (nome) l->setObjectName(QString::fromLatin1(nome));
    return l;
}

// A figure of a card or box: bold, in the largest size up to 24 px that shows its whole text
// on one line in the width the tab gives it (six cards share a screen 1024 wide), never below
// 12 px; below that it wraps.
class ValorPainel : public QLabel {
public:
    explicit ValorPainel(QWidget* pai) : QLabel(pai)
    {
        setProperty("classe", QStringLiteral("count"));
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setWordWrap(true);
        Ajustar();
    }
    void Ajustar()
    {
        QFont f = font();
        f.setBold(true);
        const int largura = contentsRect().width();
        int px = kMaior;
        for (; px > kMenor; --px) {
            f.setPixelSize(px);
            if (QFontMetrics(f).horizontalAdvance(text()) <= largura) break;
        }
        f.setPixelSize(px);
        if (f != font()) setFont(f);
        // As tall as its lines need in this width, whatever height the row would give it.
        const int altura = heightForWidth(width());
        if (altura > 0 && altura != minimumHeight()) setMinimumHeight(altura);
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QLabel::resizeEvent(e);
        Ajustar();
    }

private:
    static constexpr int kMaior = 24;
    static constexpr int kMenor = 12;
};

QFrame* caixa(QWidget* pai, const char* cor = nullptr)
{
    auto* f = new QFrame(pai);
    f->setProperty("caixa", QStringLiteral("box"));
    if (cor) f->setProperty("cor", QString::fromLatin1(cor));
    return f;
}

void titulo(QChart* c, const QString& texto, const QColor& cor = QColor(0x58, 0x58, 0x58))
{
    c->setTitle(texto);
    QFont f = c->titleFont();
    f.setPixelSize(16);
    c->setTitleFont(f);
    c->setTitleBrush(cor);
}

// A pie's legend beside it, one item a line in the chart's colours, the pie drawn in what the
// legend leaves on its left: the chart's own legend gets a third of the chart's width, and cut
// a payment kind's name or an amount short on a 1024 screen. The chart's title keeps the whole
// width.
class LegendaLateral : public QLabel {
public:
    LegendaLateral(QChartView* aGrafico, const char* aNome, const QColor& aCor) : QLabel(aGrafico->viewport()), FGrafico(aGrafico)
    {
        setObjectName(QString::fromLatin1(aNome));
        setTextFormat(Qt::RichText);
        setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(aCor.name()));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        aGrafico->viewport()->installEventFilter(this);
    }
    void Mostrar(QChart* aGraficoNovo, QPieSeries* aSerie)
    {
        QStringList linhas;
        for (QPieSlice* f : aSerie->slices())
            linhas << QStringLiteral("<span style=\"color: %1\">&#9632;</span> %2")
                          .arg(f->color().name(), f->label().toHtmlEscaped());
        setText(linhas.join(QStringLiteral("<br>")));
        adjustSize();
        setVisible(!linhas.isEmpty());
        FSerie = aSerie;
        aGraficoNovo->legend()->setVisible(false);
        aGraficoNovo->setMargins(QMargins(4, 4, 4, 4));
        connect(aGraficoNovo, &QChart::plotAreaChanged, this, [this, aGraficoNovo] { Posicionar(aGraficoNovo); });
        Posicionar(aGraficoNovo);
    }

protected:
    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override
    {
        if (aEvento->type() == QEvent::Resize) Posicionar(FGrafico->chart());
        return QLabel::eventFilter(aObjeto, aEvento);
    }

private:
    void Posicionar(QChart* aGrafico)
    {
        const QWidget* v = FGrafico->viewport();
        move(v->width() - width() - 12, (v->height() - height()) / 2);
        if (!FSerie || !aGrafico || FSerie->chart() != aGrafico || isHidden()) return;
        const QRectF area = aGrafico->plotArea();
        if (area.width() <= 0 || area.height() <= 0) return;
        // The pie in the middle of what the legend leaves, as large as fits there.
        const qreal livre = qMax<qreal>(0, x() - 8 - area.left());
        FSerie->setHorizontalPosition(qBound<qreal>(0, livre / 2 / area.width(), 0.5));
        FSerie->setPieSize(qBound<qreal>(0.1, 0.95 * livre / qMin(area.width(), area.height()), 0.7));
    }
    QChartView* FGrafico;
    QPointer<QPieSeries> FSerie;
};

// A quantity as a shop reads it: whole units without decimals, a weighed one with its own.
QString textoQuantidade(const Money& v)
{
    QString t = v.format(3);
    while (t.endsWith(u'0') && t.contains(u',')) t.chop(1);
    if (t.endsWith(u',')) t.chop(1);
    return t;
}

// The best sellers' names written over their bars, each row with its quantity at the end. The
// chart's own axis gives a name a band as tall as a row less its padding, which a 1024x768
// screen leaves too short for any text: every name became "...". Here each row holds its name
// in the largest font up to 12 px its height takes, cut with an ellipsis to the room the
// quantity leaves; the row's tooltip has the whole name and the quantity.
class NomesBarras : public QWidget {
public:
    explicit NomesBarras(QChartView* aGrafico) : QWidget(aGrafico->viewport()), FGrafico(aGrafico)
    {
        setObjectName(QStringLiteral("NomesMaisVendidos"));
        aGrafico->viewport()->installEventFilter(this);
        hide();
    }
    void Mostrar(QChart* aGrafico, QHorizontalBarSeries* aSerie, const QList<TPontoGrafico>& aPontos)
    {
        FSerie = aSerie;
        FPontos = aPontos;
        connect(aGrafico, &QChart::plotAreaChanged, this, [this] { Posicionar(); });
        Posicionar();
    }
    const QList<TFrmDashboard::TLinhaMaisVendido>& Linhas() const { return FLinhas; }

protected:
    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override
    {
        if (aEvento->type() == QEvent::Resize) Posicionar();
        return QWidget::eventFilter(aObjeto, aEvento);
    }
    bool event(QEvent* aEvento) override
    {
        if (aEvento->type() != QEvent::ToolTip) return QWidget::event(aEvento);
        auto* ajuda = static_cast<QHelpEvent*>(aEvento);
        for (const TFrmDashboard::TLinhaMaisVendido& l : std::as_const(FLinhas))
            if (l.Area.contains(ajuda->pos())) {
                QToolTip::showText(ajuda->globalPos(), l.Nome + QStringLiteral("\nQuantidade vendida: ") + l.Quantidade, this,
                                   l.Area);
                return true;
            }
        QToolTip::hideText();
        aEvento->ignore();
        return true;
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(FFonte);
        p.setPen(QColor(0x33, 0x33, 0x33));
        for (const TFrmDashboard::TLinhaMaisVendido& l : std::as_const(FLinhas)) {
            const QRect r = l.Area.adjusted(kRecuo, 0, -kRecuo, 0);
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, l.Mostrado);
            p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, l.Quantidade);
        }
    }

private:
    void Posicionar()
    {
        QChart* c = FGrafico->chart();
        FLinhas.clear();
        if (!FSerie || FSerie->chart() != c || FPontos.isEmpty() || c->plotArea().height() <= 0) {
            hide();
            return;
        }
        // The plot area in the view, and the height of one category's band.
        const QRect area = FGrafico->mapFromScene(c->mapToScene(c->plotArea())).boundingRect();
        setGeometry(area);
        const auto n = FPontos.size();
        const int altura = int(area.height() / n);
        FFonte = font();
        for (int px = kMaior; px >= kMenor; --px) {
            FFonte.setPixelSize(px);
            if (QFontMetrics(FFonte).height() <= altura) break;
        }
        const QFontMetrics fm(FFonte);
        // The best seller is the last category, drawn on top.
        for (qsizetype k = 0; k < n; ++k) {
            const QPointF centro = c->mapToPosition(QPointF(0, qreal(n - 1 - k)), FSerie);
            const int y = FGrafico->mapFromScene(c->mapToScene(centro)).y() - area.top();
            TFrmDashboard::TLinhaMaisVendido l;
            l.Nome = FPontos.at(k).Rotulo;
            l.Quantidade = textoQuantidade(FPontos.at(k).Valor);
            l.Area = QRect(0, y - altura / 2, area.width(), altura);
            l.AlturaTexto = fm.height();
            const int livre = area.width() - 2 * kRecuo - fm.horizontalAdvance(l.Quantidade) - 2 * kRecuo;
            l.Mostrado = fm.elidedText(l.Nome, Qt::ElideRight, qMax(0, livre));
            FLinhas << l;
        }
        show();
        raise();
        update();
    }
    static constexpr int kRecuo = 4;
    static constexpr int kMaior = 12;
    static constexpr int kMenor = 8;
    QChartView* FGrafico;
    QPointer<QHorizontalBarSeries> FSerie;
    QList<TPontoGrafico> FPontos;
    QList<TFrmDashboard::TLinhaMaisVendido> FLinhas;
    QFont FFonte;
};

} // namespace

TFrmDashboard::TFrmDashboard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmDashboard"));
    setWindowTitle(QStringLiteral("Dashboard"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(kEstilo);
    auto* raiz = new QVBoxLayout(this);
    lblCarregando = new QLabel(QStringLiteral("Carregando..."), this);
    lblCarregando->setObjectName(QStringLiteral("lblCarregando"));
    lblCarregando->setVisible(false);
    raiz->addWidget(lblCarregando, 0, Qt::AlignRight);

    // Row 1: the six cards.
    auto* cards = new QHBoxLayout();
    const auto card = [&](const char* cor, const char* legenda, const char* rodape, const char* nome) {
        QFrame* f = caixa(this, cor);
        auto* l = new QVBoxLayout(f);
        l->addWidget(rotulo(f, QString::fromUtf8(legenda), "count_top"));
        auto* valor = new ValorPainel(f);
        valor->setObjectName(QString::fromLatin1(nome));
        FValores << valor;
        l->addWidget(valor);
        l->addWidget(rotulo(f, QString::fromUtf8(rodape), "count_bottom"));
        cards->addWidget(f, 1);
        return valor;
    };
    lblComprasMesAtual = card("primary", "Total de Compras", "Mês Atual", "lblComprasMesAtual");
    lblComprasMesAnterior = card("secundary", "Total de Compras", "Mês Anterior", "lblComprasMesAnterior");
    lblVendasMesAtual = card("primary", "Total de Vendas", "Mês Atual", "lblVendasMesAtual");
    lblVendasMesAnterior = card("secundary", "Total de Vendas", "Mês Anterior", "lblVendasMesAnterior");
    lblItensCadastrados = card("primary", "Itens Cadastrados", "Ativos", "lblItensCadastrados");
    lblErrosEstoque = card("secundary", "Erros de Estoque", "Estoque Negativo", "lblErrosEstoque");
    raiz->addLayout(cards);

    // Row 2: the finance boxes and the daily sales.
    auto* meio = new QHBoxLayout();
    auto* financeiro = new QGridLayout();
    const auto box = [&](int linha, int coluna, const char* legenda, const char* nome, QLabel** resto, const char* nomeResto,
                         const char* cor) {
        QFrame* f = caixa(this, "primary");
        auto* l = new QVBoxLayout(f);
        l->addWidget(rotulo(f, QString::fromUtf8(legenda), "count_top"));
        auto* valor = new ValorPainel(f);
        valor->setObjectName(QString::fromLatin1(nome));
        FValores << valor;
        if (cor) valor->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(cor)));
        l->addWidget(valor);
        if (resto) {
            *resto = rotulo(f, QString(), "count_resto", nomeResto);
            l->addWidget(*resto);
        }
        financeiro->addWidget(f, linha, coluna);
        return valor;
    };
    lblReceberHoje = box(0, 0, "A Receber Hoje", "lblReceberHoje", &lblRestanteReceber, "lblRestanteReceber", nullptr);
    lblPagarHoje = box(0, 1, "A Pagar Hoje", "lblPagarHoje", &lblRestantePagar, "lblRestantePagar", nullptr);
    lblRecebimentosAtraso = box(1, 0, "Recebimentos em Atraso", "lblRecebimentosAtraso", nullptr, nullptr, "#48f032");
    lblPagamentosAtraso = box(1, 1, "Pagamentos em Atraso", "lblPagamentosAtraso", nullptr, nullptr, "#f05c51");
    meio->addLayout(financeiro, 1);
    GraficoLine = zorv::finance::visaoGrafico(this, "GraficoLine", 160);
    meio->addWidget(GraficoLine, 1);
    raiz->addLayout(meio, 1);

    // Row 3: open cash, payment kinds, best sellers.
    auto* baixo = new QHBoxLayout();
    GraficoPie = zorv::finance::visaoGrafico(this, "GraficoPie", 160);
    FormaPagamento = zorv::finance::visaoGrafico(this, "FormaPagamento", 160);
    lblLegendaPie = new LegendaLateral(GraficoPie, "lblLegendaPie", QColor(0xa6, 0xa7, 0xaa));
    lblLegendaFormas = new LegendaLateral(FormaPagamento, "lblLegendaFormas", QColor(0x58, 0x58, 0x58));
    ProdutosMaisVendidos = zorv::finance::visaoGrafico(this, "ProdutosMaisVendidos", 160);
    NomesMaisVendidos = new NomesBarras(ProdutosMaisVendidos);
    baixo->addWidget(GraficoPie, 1);
    baixo->addWidget(FormaPagamento, 1);
    baixo->addWidget(ProdutosMaisVendidos, 1);
    raiz->addLayout(baixo, 1);

    Desenhar(FDados);
    AtualizarGrafico();
}

TFrmDashboard::~TFrmDashboard()
{
    if (FTrabalho) {
        FTrabalho->wait();
        delete FTrabalho;
    }
}

void TFrmDashboard::AtualizarGrafico()
{
    ++FVezesDesenhado;
    if (FTrabalho) {
        // Asked again while gathering: gather once more when this ends.
        FPendente = true;
        return;
    }
    if (!dmConexao || !dmConexao->DBConexao.isOpen()) return;
    const zorv::db::ConnectionParams params = dmConexao->DBConexao.params();
    const int empresa = SessaoEmpresa && SessaoEmpresa->EmpresaSelecionada() ? SessaoEmpresa->DadosEmpresa().EMPRESA : 1;
    const QDate dia = zorv::finance::hoje();
    auto resultado = std::make_shared<TDashboard>();
    FTrabalho = QThread::create([params, empresa, dia, resultado] {
        try {
            zorv::db::Connection propria;
            propria.open(params);
            *resultado = TDadosDashboard::Carregar(propria, empresa, dia);
        } catch (const std::exception& e) {
            resultado->Periodos = TPeriodosDashboard::DoDia(dia);
            resultado->Erros << TErroDashboard{QStringLiteral("GeraDados"), zorv::messageOf(e)};
        }
    });
    lblCarregando->setVisible(true);
    connect(FTrabalho, &QThread::finished, this, [this, resultado] {
        FTrabalho->deleteLater();
        FTrabalho = nullptr;
        lblCarregando->setVisible(false);
        try {
            Desenhar(*resultado);
        } catch (const std::exception& e) {
            resultado->Erros << TErroDashboard{QStringLiteral("AtualizarGrafico"), zorv::messageOf(e)};
        }
        QStringList etapas;
        for (const TErroDashboard& e : resultado->Erros) {
            if (etapas.contains(e.Etapa)) continue;
            etapas << e.Etapa;
            TSistemaMensagens::Erro(QStringLiteral("Erro no dashboard (%1): %2").arg(e.Etapa, e.Mensagem));
        }
        emit Desenhado();
        if (FPendente) {
            FPendente = false;
            --FVezesDesenhado; // the request that waited is counted once, now
            AtualizarGrafico();
        }
    });
    FTrabalho->start();
}

void TFrmDashboard::Desenhar(const TDashboard& aDados)
{
    FDados = aDados;
    lblComprasMesAtual->setText(aDados.ComprasMesAtual.format(2));
    lblComprasMesAnterior->setText(aDados.ComprasMesAnterior.format(2));
    lblVendasMesAtual->setText(aDados.VendasMesAtual.format(2));
    lblVendasMesAnterior->setText(aDados.VendasMesAnterior.format(2));
    lblItensCadastrados->setText(QString::number(aDados.ProdutosAtivos) + QStringLiteral(" Produto(s)"));
    lblErrosEstoque->setText(QString::number(aDados.ProdutosEstoqueNegativo) + QStringLiteral(" Produto(s)"));
    const TDadosFinanceiros& f = aDados.Financeiro;
    lblReceberHoje->setText(TFormatos::TextoReais(f.ReceberHoje));
    lblRestanteReceber->setText(QStringLiteral("Restante do mês: ") + TFormatos::TextoReais(f.RestanteReceber));
    lblPagarHoje->setText(TFormatos::TextoReais(f.PagarHoje));
    lblRestantePagar->setText(QStringLiteral("Restante do mês: ") + TFormatos::TextoReais(f.RestantePagar));
    lblRecebimentosAtraso->setText(TFormatos::TextoReais(f.RecebimentosAtraso));
    lblPagamentosAtraso->setText(TFormatos::TextoReais(f.PagamentosAtraso));
    for (QLabel* v : std::as_const(FValores)) static_cast<ValorPainel*>(v)->Ajustar();
    DesenharGraficos(aDados);
}

void TFrmDashboard::DesenharGraficos(const TDashboard& aDados)
{
    // Daily sales of this month and of last month, one point per day sold.
    {
        auto* c = new QChart();
        const auto linha = [&](const QList<TPontoGrafico>& pontos, const char* nome, const QColor& cor) {
            auto* s = new QLineSeries(c);
            s->setName(QString::fromUtf8(nome));
            s->setColor(cor);
            s->setPointsVisible(true);
            for (const TPontoGrafico& p : pontos) s->append(p.Rotulo.toInt(), zorv::finance::valorGrafico(p.Valor));
            c->addSeries(s);
            return s;
        };
        linha(aDados.VendasDiariasAtual, "Vendas - Mês Atual", QColor(82, 115, 233));
        linha(aDados.VendasDiariasAnterior, "Vendas - Mês Anterior", QColor(54, 194, 207));
        c->createDefaultAxes();
        if (auto* dias = qobject_cast<QValueAxis*>(c->axes(Qt::Horizontal).value(0))) {
            dias->setRange(1, 31);
            dias->setTickCount(7);
            dias->setLabelFormat(QStringLiteral("%d"));
        }
        c->legend()->setAlignment(Qt::AlignTop);
        zorv::finance::trocarGrafico(GraficoLine, c);
    }
    // Open cash: money in and out as a half pie on a dark background, each amount written
    // beside it (also when both are nothing and the half pie has nothing to draw).
    {
        auto* c = new QChart();
        titulo(c, QStringLiteral("Caixa em Aberto - Entrada/Saída"), QColor(0xa6, 0xa7, 0xaa));
        c->setBackgroundBrush(QColor(0x11, 0x11, 0x11));
        auto* s = new QPieSeries(c);
        s->setPieStartAngle(-90);
        s->setPieEndAngle(90);
        s->setHoleSize(0.4);
        s->append(QStringLiteral("Entrada: ") + TFormatos::TextoReais(aDados.CaixaEntrada),
                  zorv::finance::valorGrafico(aDados.CaixaEntrada))
            ->setColor(QColor(82, 115, 233));
        s->append(QStringLiteral("Saída: ") + TFormatos::TextoReais(aDados.CaixaSaida),
                  zorv::finance::valorGrafico(aDados.CaixaSaida))
            ->setColor(QColor(54, 194, 207));
        c->addSeries(s);
        static_cast<LegendaLateral*>(lblLegendaPie)->Mostrar(c, s);
        zorv::finance::trocarGrafico(GraficoPie, c);
    }
    // Sales by payment kind.
    {
        auto* c = new QChart();
        titulo(c, QStringLiteral("Vendas por Forma de Pagamento"));
        auto* s = new QPieSeries(c);
        for (const TPontoGrafico& p : aDados.FormasPagamento) s->append(p.Rotulo, zorv::finance::valorGrafico(p.Valor));
        c->addSeries(s);
        static_cast<LegendaLateral*>(lblLegendaFormas)->Mostrar(c, s);
        zorv::finance::trocarGrafico(FormaPagamento, c);
    }
    // The ten best sellers, the first on top.
    {
        auto* c = new QChart();
        titulo(c, QStringLiteral("10 Produto mais Vendidos"));
        auto* conjunto = new QBarSet(QStringLiteral("10 Produto mais Vendidos"));
        // The categories are the ranks: two products of the same description keep a bar each.
        QStringList posicoes;
        for (auto i = aDados.ProdutosMaisVendidos.size() - 1; i >= 0; --i) {
            const TPontoGrafico& p = aDados.ProdutosMaisVendidos.at(i);
            posicoes << QString::number(i + 1);
            *conjunto << zorv::finance::valorGrafico(p.Valor);
        }
        // Light bars under the names, as wide as their rows; the plot takes the chart's width and
        // the names are written over it (the axes only place the bars).
        conjunto->setColor(QColor(0xc4, 0xd9, 0xf4));
        conjunto->setBorderColor(QColor(0xc4, 0xd9, 0xf4));
        auto* s = new QHorizontalBarSeries(c);
        s->setBarWidth(0.9);
        s->append(conjunto);
        c->addSeries(s);
        auto* eixo = new QBarCategoryAxis(c);
        eixo->append(posicoes);
        c->addAxis(eixo, Qt::AlignLeft);
        s->attachAxis(eixo);
        auto* valores = new QValueAxis(c);
        c->addAxis(valores, Qt::AlignBottom);
        s->attachAxis(valores);
        valores->setMin(0);
        eixo->setVisible(false);
        valores->setVisible(false);
        c->legend()->setVisible(false);
        c->setMargins(QMargins(4, 0, 4, 4));
        zorv::finance::trocarGrafico(ProdutosMaisVendidos, c);
        static_cast<NomesBarras*>(NomesMaisVendidos)->Mostrar(c, s, aDados.ProdutosMaisVendidos);
    }
}

QList<TFrmDashboard::TLinhaMaisVendido> TFrmDashboard::LinhasMaisVendidos() const
{
    return static_cast<const NomesBarras*>(NomesMaisVendidos)->Linhas();
}
