#pragma once
// "Demonstrativos" (opened by the main window's "Demonstrativo de Faturamento"): the sales
// analysis of a company over a period (net sales, gross profit, daily average, customers
// served, average ticket) and the twelve whole months up to the current one (sales as a line,
// sales and purchases as bars). The figures come from
// TDemonstrativos, gathered off the screen's thread with a connection of their own. The page
// of the income statement is built but not offered (its buttons stay hidden).
#include "domain/TDadosDashboard.h"
#include "foundation/ui/TfrmUniversal.h"

class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QStackedWidget;

enum class TTipoDemonstrativo { tdAnaliseVendas, tdDRE };

class TFrmDemonstrativos : public TfrmUniversal {
    Q_OBJECT
public:
    explicit TFrmDemonstrativos(QWidget* parent = nullptr);

    void AtualizarDemonstrativo(TTipoDemonstrativo aTipo);
    bool Carregando() const { return FCarregando; }

    QComboBox* cbEmpresa;
    QDateEdit* edtDataInicial;
    QDateEdit* edtDataFinal;
    QPushButton* btnAtualizar;
    QPushButton* btnAnaliseVendas;
    QPushButton* btnDRE;
    QPushButton* btnDFC;
    QPushButton* btnSair;
    QStackedWidget* Paginas;
    QLabel* lblVendasLiquidas;
    QLabel* lblLucroBruto;
    QLabel* lblMediaDiaria;
    QLabel* lblClientesAtendidos;
    QLabel* lblTicketMedio;
    QChartView* g1;
    QChartView* g2;

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    void Mostrar(const TResumoVendas& aResumo, const QList<TMesDemonstrativo>& aMeses);
    void Erro(const char* aEtapa, const QString& aMensagem);
    bool FCarregando = false;
};
