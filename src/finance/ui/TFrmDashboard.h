#pragma once
// The dashboard docked in the main window's "Dashboard" tab: six value cards (purchases and
// sales of this and last month, active products, products with negative stock), the finance
// boxes, the daily sales of this and last month, the open cash's money in and out, the sales
// by payment kind and the ten best-selling products.
//
// AtualizarGrafico gathers the figures (TDadosDashboard) on a thread of its own, with a
// connection of its own, for the current company and the periods of the day it runs (a tab
// shown after midnight moves to the new month); meanwhile the tab says it is loading and
// the page keeps what it showed. A stage that fails is reported and the rest is drawn.
#include "domain/TDadosDashboard.h"

#include <QList>
#include <QRect>
#include <QWidget>

class QChartView;
class QFrame;
class QLabel;
class QThread;

class TFrmDashboard : public QWidget {
    Q_OBJECT
public:
    explicit TFrmDashboard(QWidget* parent = nullptr);
    ~TFrmDashboard() override;

    // Gathers the figures again and redraws the page; reports its own failures.
    Q_INVOKABLE void AtualizarGrafico();
    int VezesDesenhado() const { return FVezesDesenhado; }
    bool Carregando() const { return FTrabalho != nullptr; }
    const TDashboard& Dados() const { return FDados; }
    // Draws the cards, boxes and charts of figures already gathered.
    void Desenhar(const TDashboard& aDados);

    // The card values, the finance boxes and the loading notice.
    QLabel* lblCarregando;
    QLabel* lblComprasMesAtual;
    QLabel* lblComprasMesAnterior;
    QLabel* lblVendasMesAtual;
    QLabel* lblVendasMesAnterior;
    QLabel* lblItensCadastrados;
    QLabel* lblErrosEstoque;
    QLabel* lblReceberHoje;
    QLabel* lblRestanteReceber;
    QLabel* lblPagarHoje;
    QLabel* lblRestantePagar;
    QLabel* lblRecebimentosAtraso;
    QLabel* lblPagamentosAtraso;
    QChartView* GraficoLine;
    QChartView* GraficoPie;
    QChartView* FormaPagamento;
    // The two pies' legends, beside them.
    QLabel* lblLegendaPie;
    QLabel* lblLegendaFormas;
    QChartView* ProdutosMaisVendidos;
    // The best sellers' names, written over their bars (the widget gives each row's tooltip).
    QWidget* NomesMaisVendidos;

    // A best seller's row as drawn, the best on top: the whole name, the name as shown (cut to
    // the room the row has), the quantity, the row within NomesMaisVendidos and the height of
    // the text written in it.
    struct TLinhaMaisVendido {
        QString Nome, Mostrado, Quantidade;
        QRect Area;
        int AlturaTexto = 0;
    };
    QList<TLinhaMaisVendido> LinhasMaisVendidos() const;

signals:
    // The page was drawn with the figures gathered.
    void Desenhado();

private:
    void DesenharGraficos(const TDashboard& aDados);
    QList<QLabel*> FValores; // the figures of the cards and boxes, sized to show whole
    QThread* FTrabalho = nullptr;
    bool FPendente = false;
    int FVezesDesenhado = 0;
    TDashboard FDados;
};
