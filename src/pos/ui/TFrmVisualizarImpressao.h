#pragma once
// "Visualizar Impressão": a plain-text preview (the cash vouchers) that prints the text on the
// terminal's receipt printer (reset, condensed text, full cut) or on a page printer, or saves it
// into a text file. Keys: F2 prints, F3 saves, Esc closes.
#include "pos/TImpressaoComprovante.h"

#include "platform/devices/ReceiptPrinterModel.h"

#include <QByteArray>
#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;
class QTextEdit;

class TFrmVisualizarImpressao : public QDialog {
    Q_OBJECT
public:
    explicit TFrmVisualizarImpressao(QWidget* parent = nullptr);

    // Creates the preview with the title, the receipt printer and the text, shows it modally.
    static void Visualizar(const QString& ATitulo, const QStringList& ATexto, zorv::devices::ReceiptPrinterModel AModeloPos,
                           const QString& APortaPos);

    // The title label, the print job's title and the stem of the proposed file name.
    QString Titulo = QStringLiteral("Visualizar Impressão");
    zorv::devices::ReceiptPrinterModel ModeloPosPrinter = zorv::devices::ReceiptPrinterModel::Text;
    QString PortaPosPrinter;

    void AdicionarTexto(const QString& ATexto);
    void LimparTexto();
    QString Texto() const;
    // The bytes the receipt printer receives: reset, the text condensed, a full cut.
    QByteArray TextoImpressora() const;
    // "<Titulo>_yyyymmdd_hhnnss.txt".
    QString NomeArquivoProposto() const;
    // Writes the lines into the file. Throws zorv::InOutError with the reason.
    void SalvarArquivo(const QString& AArquivo) const;

    QLabel* lblTitulo;
    QTextEdit* mmoTexto;
    QComboBox* cbTipoImpressao; // "Impressora Não Fiscal (Cupom)" / "Impressora Windows (A4)"
    QPushButton* btnImprimir;
    QPushButton* btnSalvar;
    QPushButton* btnSair;

public Q_SLOTS:
    void btnImprimirClick();
    void btnSalvarClick();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

// The voucher of a committed bleed or supply in the preview, on the terminal's receipt printer;
// the company's name and CNPJ from the session.
void ImprimirComprovanteCaixa(bool ASangria, TDadosComprovante ADados);
