#pragma once
// "Nota Fiscal Eletrônica - NFe": the back office's list of the company's NF-e, docked in a tab
// by the main window's "Emissão de NF-e" (F6). Status tabs (TListaNFe), a customer filter, the
// period and a search on the column whose title was clicked (clicked again: the other way),
// read again after each pause in the typing; the items of the current note on "Itens".
//
// Keys (each works whatever the tab; the buttons shown depend on the tab): F2 new note, F3
// alter, F4 cancel, F5 void numbers, F7 print the DANFE (the cancelled layout for a cancelled
// note), F8 correction letter, F9 e-mail the note to its customer, F12 send the pending notes
// again (each asked by its key first), Esc close. New, alter and the events need the operator's
// cash register open on this terminal; the entry window and the events are other windows,
// reached through the main window's modules (an empty one: "not available"). Whatever talks to
// the authority or the mail server runs off the screen's thread under the wait box.
//
// Rights of the form "FrmNotaFiscal": the list needs VISUALIZAR; new INCLUIR; alter, the
// correction letter and the resend ALTERAR; cancel and void EXCLUIR; print and e-mail IMPRIMIR.
#include "foundation/ui/TfrmUniversal.h"
#include "invoices/TDocumentosNFe.h"
#include "invoices/TListaNFe.h"

#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabBar;
class QTabWidget;
class QTableWidget;
class QTimer;

namespace zorv::report {
class PagedDocument;
} // namespace zorv::report

class TFrmNotaFiscal : public TfrmUniversal {
    Q_OBJECT
public:
    explicit TFrmNotaFiscal(QWidget* parent = nullptr);
    ~TFrmNotaFiscal() override;

    void MontarFiltro();
    void AtualizarBotoes();
    void ClicarTitulo(int aColuna);
    void BtnNovoClick();
    void BtnAlterarClick();
    void BtnCancelarClick();
    void BtnInutilizarClick();
    void BtnImprimirClick();
    void BtnCCeClick();
    void BtnEmailClick();
    void BtnReenviarClick();
    // The current note's situation at the authority, in "Situação da Nota Fiscal na SEFAZ".
    void ConsultarSituacaoSEFAZ();
    void ConcluirEventosPendentes();
    void ConcluirNFeAutorizadas();

    const QList<TNotaListada>& Linhas() const { return FLinhas; }
    const TNotaListada* LinhaAtual() const;
    int VendaAtual() const;
    TAbaNFe Aba() const;

    // The authority's web services (empty: the NF-e module's, after SetCertificados).
    std::optional<zorv::fiscal::ws::Settings> WebServices;
    // What follows a resend's authorisation (tests point it elsewhere); empty: the module's.
    std::function<TConfigDocumentosNFe()> ConfiguracaoDocumentos;
    // Shows the DANFE to print (default: the print preview, which prints it or saves its PDF).
    std::function<void(const zorv::report::PagedDocument&)> MostrarDanfe;

    QLineEdit* edtEmpresa;
    QComboBox* cbCliente;
    QTabBar* TabSet1;
    QTabWidget* PageControl;
    QTableWidget* GridVendas;
    QTableWidget* GridItens;
    QLabel* lblChave;
    QLabel* lblTotal;
    QPushButton* BtnNovo;
    QPushButton* BtnAlterar;
    QPushButton* BtnCancelar;
    QPushButton* BtnInutilizar;
    QPushButton* BtnImprimir;
    QPushButton* BtnCCe;
    QPushButton* BtnEmail;
    QPushButton* BtnReenviar;
    QPushButton* BtnSair;
    QPushButton* btnFiltrar;
    QLineEdit* maskInicio;
    QLineEdit* maskFim;
    QGroupBox* GrupoLocalizar;
    QLineEdit* edtLoc;
    QTimer* TimerBusca;

protected:
    void FormCreate() override;
    void FormShow() override;
    bool FormKeyDown(QKeyEvent* AEvento) override;
    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override;

private:
    TListaNFe Regras() const;
    zorv::fiscal::ws::Settings ConfiguracaoWebServices();
    void MostrarItens();
    void CarregarClientes();
    void DefinirTitulos();
    // The precondition of a new note, an alteration and the events; false (with its box) when
    // the operator has no register open here.
    bool CaixaAberto();
    // The note's XML file, or its box and false.
    bool VerificarArquivoXML(const TNotaListada& aLinha);
    // Runs a window of the main window's modules (aChamada; empty: "not available") with the
    // button disabled, then reads the list again.
    void ExecutarModulo(QPushButton* aBotao, const std::function<bool()>& aChamada);

    QList<TNotaListada> FLinhas;
    int Idx = 0;
    bool FDescendente = false;
    bool FTituloClicado = false; // a title was clicked: the titles read as a click resets them
    bool FMostrado = false;
};

// "Situação da Nota Fiscal na SEFAZ": the authority's answer in a read-only memo; "Sair" or Esc
// closes it.
class TFrmNotaFiscalSituacaoSEFAZ : public QDialog {
    Q_OBJECT
public:
    explicit TFrmNotaFiscalSituacaoSEFAZ(QWidget* parent = nullptr);
    QPlainTextEdit* MemoDados;
    QPushButton* btnSair;
};
