#pragma once
// "NFCe": the back office's window of the documents the point of sale issued, docked in a tab
// by the main window's "Formulário de NFCe" (F7). Tabs by document code ("Transmitidos",
// "Duplicidade", "Inutilizados", "Gravados", "OFF Line", "Cancelados", "Denegado") and "Não
// Fiscais" for the non-fiscal sales; filters by customer, period and a search on the column
// whose title was clicked (clicked again: the other way).
//
// Keys: F2 cancel, F3 void numbers, F4 recover from the authority, F5 send the selected
// contingency document again (a fiscal terminal with internet; the background run of the sale
// window sends the rest), F6 print (the terminal's kind of receipt), F7 e-mail, F8 the search
// box, Esc close. Everything that talks to the
// authority or the mail server runs off the screen's thread with the wait box, the window's keys
// blocked. On showing, the company's contingency documents of the last 30 days are announced
// and their tab opened.
//
// Rights of the form "FrmManutencaoNFCe": the list needs VISUALIZAR; cancelling and voiding
// EXCLUIR; sending and recovering ALTERAR; printing and e-mailing IMPRIMIR.
#include "foundation/ui/TfrmUniversal.h"
#include "pos/TManutencaoNFCe.h"
#include "pos/TNFCeService.h"

#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTabWidget;
class QTableWidget;
class QTimer;
class TFrmNFCeCancelar;
class TFrmInutilizarNFCe;

class TFrmManutencaoNFCe : public TfrmUniversal {
    Q_OBJECT
public:
    explicit TFrmManutencaoNFCe(QWidget* parent = nullptr);
    ~TFrmManutencaoNFCe() override;

    void MontarFiltro();
    void ClicarTitulo(int aColuna);
    void BtnCancelarClick();
    void BtnTransmitirClick();
    void BtnRecuperarClick();
    void BtnEmailClick();
    void BtnImprimirClick();
    void BtnInutilizarClick();

    // The sale of the selected row; 0 on an empty list.
    int VendaAtual() const;
    const QList<TLinhaNFCe>& Linhas() const { return FLinhas; }

    // Tests: the settings of the NFC-e service (empty: the company's, as the sale window's).
    std::optional<TConfigNFCe> ConfigNFCe;
    // Pause between two status queries of "Recuperar todas" (the authority refuses
    // excessive use).
    int PausaConsultaMs = 1000;
    // The terminal's PDVTIPOFISCAL is "FISCAL" (read on showing): only then "Transmitir" sends,
    // and "Imprimir" prints the DANFCe rather than the text receipt.
    bool FTipoVendaFiscal = false;

    QTabBar* TabSet1;
    QComboBox* cbCliente;
    QTabWidget* PageControl;
    QTableWidget* GridVendas;
    QTableWidget* GridItens;
    QLabel* lblChave;
    QLabel* lblTotal;
    QPushButton* BtnCancelar;
    QPushButton* BtnImprimir;
    QPushButton* BtnEmail;
    QPushButton* BtnTransmitir;
    QPushButton* BtnInutilizar;
    QPushButton* BtnRecuperar;
    QPushButton* BtnSair;
    QPushButton* btnFiltrar;
    QLineEdit* maskInicio;
    QLineEdit* maskFim;
    QGroupBox* GrupoLocalizar;
    QLineEdit* edtLoc;

protected:
    void FormCreate() override;
    void FormShow() override;
    bool FormKeyDown(QKeyEvent* AEvento) override;

private:
    TManutencaoNFCe Regras() const;
    TConfigNFCe Configuracao();
    const TLinhaNFCe* LinhaAtual() const;
    void MostrarItens();
    void CarregarClientes();
    // The titles as the window opens them, or as a title click sets them.
    void DefinirTitulos(bool aClicado = false);
    // The row's XML file exists; otherwise "Arquivo XML não foi encontrado." is told.
    bool VerificarXML(const TLinhaNFCe& aLinha);

    QList<TLinhaNFCe> FLinhas;
    int Idx = 0;
    bool FDescendente = false;
    bool FMostrado = false;
    QTimer* TimerBusca;
};

// "Inutilizar NFC-e": year (read-only), series, first and last number, model 65 and the
// reason; "Ok" voids the range at the authority and records it, "Cancelar" closes.
class TFrmInutilizarNFCe : public QDialog {
    Q_OBJECT
public:
    explicit TFrmInutilizarNFCe(QWidget* parent = nullptr);
    QLineEdit* edtAno;
    QLineEdit* edtSerie;
    QLineEdit* edtInicial;
    QLineEdit* edtFinal;
    QLineEdit* edtModelo;
    QLineEdit* edtJustificativa;
    QPushButton* btnOk;
    QPushButton* btnCancelar;
};
