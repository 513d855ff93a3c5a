#pragma once
// The receipt text preview ("Imprimir"): shows the text of a receipt, summary or report of the
// point of sale as it will print, and prints it where "Local de impressão" says: the
// terminal's receipt printer (ESC/POS) or a printer the operator chooses in the print dialog;
// "Salvar" writes the text into a file (or, named ".pdf", a PDF page).
// TUtilitarios::PDVVisualizar creates it, fills it and shows it modally.
#include "platform/devices/ReceiptPrinterModel.h"

#include <QByteArray>
#include <QDialog>

class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;
class QTextEdit;

class TFrmPDVPrint : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPDVPrint(QWidget* parent = nullptr);

    // The places of "Local de impressão".
    enum TLocalImpressao { LocalPDV = 0, LocalWindows = 1 };

    // Set before showing: the receipt printer's model and port (CONFIG_TERMINAIS.MODELOESCPOS,
    // PORTAESCPOS), and the alignment of the text (centred once the window shows).
    zorv::devices::ReceiptPrinterModel FModelo = zorv::devices::ReceiptPrinterModel::Text;
    QString FPorta;
    Qt::Alignment Alinhamento = Qt::AlignLeft;
    // The document's name on a page printer, the copies the print dialog proposes, and whether
    // the page printer prints without asking (the system's default printer).
    QString TituloDocumento = QStringLiteral("Titulo do Documento");
    int Copias = 1;
    bool ImpressaoDireta = false;

    QLabel* lblTitulo; // the title bar
    QTextEdit* RichEditPreview;
    QPushButton* btnSair; // "Sair (Esc)"
    QPushButton* btnSalvar; // "Salvar" (Ctrl+S)
    QPushButton* btnImprimir; // "Imprimir" (Ctrl+P), where cbImpressora says
    QComboBox* cbImpressora; // "Local de impressão"

    // Appends the text as one more paragraph and gives the whole text the alignment.
    void Adicionar(const QString& aTexto);
    // The text shown.
    QString Texto() const;
    // The bytes the receipt printer receives: a reset, the text in the condensed font and in
    // the printer's character table (plain text for a text printer), the feed to the cutter
    // and a full cut.
    QByteArray TextoImpressora() const;

    // Sends the text to FPorta. Throws zorv::Exception with the reason.
    void ImprimirNaPorta();
    // The page printer: the print dialog (unless ImpressaoDireta), then the text printed under
    // aTitulo. False when the dialog was cancelled. Throws zorv::Exception with the reason.
    bool ImprimirWindows(const QString& aTitulo);
    // Prints the text on the printer (a system printer, or a PDF file in tests).
    void ImprimirNaImpressora(QPrinter& aImpressora);
    // Writes the lines of the text into the file (UTF-8); a file named ".pdf" gets the text as
    // a PDF page. Throws InOutError with the reason.
    void SalvarArquivo(const QString& aArquivo);
    // Writes the text as a PDF, in the preview's font and alignment. Throws InOutError with
    // the reason.
    void SalvarPDF(const QString& aArquivo);

protected:
    // Centres the text; without a receipt printer port "Local de impressão" starts on the page
    // printer.
    void showEvent(QShowEvent* aEvento) override;

private:
    void AplicarAlinhamento();
    void BtnImprimirClick();
    void BtnSalvarClick();
};

// The preview being shown by PDVVisualizar; null otherwise.
extern TFrmPDVPrint* FrmPDVPrint;
