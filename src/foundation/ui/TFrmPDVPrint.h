#pragma once
// The receipt text preview: shows the text of a receipt, summary or report of the point of
// sale as it will print, and prints it on the terminal's receipt printer (ESC/POS) or on one
// of the computer's printers.
// TUtilitarios::PDVVisualizar creates it, fills it and shows it modally.
#include "platform/devices/ReceiptPrinterModel.h"

#include <QByteArray>
#include <QDialog>

class QComboBox;
class QPrinter;
class QPushButton;
class QTextEdit;

class TFrmPDVPrint : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPDVPrint(QWidget* parent = nullptr);

    // Set before showing: the receipt printer's model and port (CONFIG_TERMINAIS.MODELOESCPOS,
    // PORTAESCPOS), and the alignment of the text.
    zorv::devices::ReceiptPrinterModel FModelo = zorv::devices::ReceiptPrinterModel::Text;
    QString FPorta;
    Qt::Alignment Alinhamento = Qt::AlignLeft;

    QTextEdit* RichEditPreview;
    QComboBox* cbImpressoras; // the computer's printers
    QPushButton* btnImprimir; // on the receipt printer
    QPushButton* btnImprimirSistema; // on the printer chosen in cbImpressoras
    QPushButton* btnSalvar; // the text into a file (Ctrl+S)
    QPushButton* btnSalvarPDF; // the text as a PDF page
    QPushButton* btnFechar;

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
    // Prints the text on the printer (a system printer, or a PDF file in tests).
    void ImprimirNaImpressora(QPrinter& aImpressora);
    // Writes the lines of the text into the file (UTF-8). Throws InOutError with the reason.
    void SalvarArquivo(const QString& aArquivo) const;
    // Writes the text as a PDF, in the preview's font and alignment. Throws InOutError with
    // the reason.
    void SalvarPDF(const QString& aArquivo);

protected:
    // Without a receipt printer port the receipt printer's button is off: the page printer and
    // the files remain.
    void showEvent(QShowEvent* aEvento) override;

private:
    void BtnImprimirClick();
    void BtnImprimirSistemaClick();
    void BtnSalvarClick();
    void BtnSalvarPDFClick();
};

// The preview being shown by PDVVisualizar; null otherwise.
extern TFrmPDVPrint* FrmPDVPrint;
