/*
 * Holds a receipt's text in RichEditPreview and sends it to a receipt printer, a page printer or a
 * file; every output reads the text back from that widget. BtnImprimirClick chooses by
 * cbImpressora between raw bytes for FPorta and a QPrinter, while BtnSalvarClick goes through
 * SalvarArquivo, whose PDF branch shares ImprimirNaImpressora with the page printer. The printing
 * and saving methods report failure by throwing, and the two click handlers turn that into a
 * message. FPorta must be set before the window shows, because showEvent picks the starting
 * destination from it.
 */
#include "TFrmPDVPrint.h"

#include "TSistemaMensagens.h"

#include "platform/core/Exceptions.h"
#include "platform/devices/RawPrinter.h"
#include "platform/devices/ReceiptPrinter.h"
#include "platform/ui/Modal.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

TFrmPDVPrint* FrmPDVPrint = nullptr;

TFrmPDVPrint::TFrmPDVPrint(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmPDVPrint"));
    setWindowTitle(QStringLiteral("Imprimir"));
    // Wide enough for its bar; a 40- or 64-column receipt fits beside a margin.
    resize(600, 640);

    lblTitulo = new QLabel(QStringLiteral("Imprimir"), this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont negrito = lblTitulo->font();
    negrito.setBold(true);
    negrito.setPointSize(negrito.pointSize() + 2);
    lblTitulo->setFont(negrito);

    RichEditPreview = new QTextEdit(this);
    RichEditPreview->setObjectName(QStringLiteral("RichEditPreview"));
    RichEditPreview->setReadOnly(true);
    RichEditPreview->setLineWrapMode(QTextEdit::NoWrap);
    RichEditPreview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEditPreview->setFocusPolicy(Qt::ClickFocus); // no tab stop
    // The fixed font keeps the receipt's columns aligned; ImprimirNaImpressora takes the same font
    // for paper and PDF.
    RichEditPreview->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    btnSair = new QPushButton(QStringLiteral("Sair (Esc)"), this);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    btnSalvar = new QPushButton(QStringLiteral("Salvar"), this);
    btnSalvar->setObjectName(QStringLiteral("btnSalvar"));
    btnImprimir = new QPushButton(QStringLiteral("Imprimir"), this);
    btnImprimir->setObjectName(QStringLiteral("btnImprimir"));
    cbImpressora = new QComboBox(this);
    cbImpressora->setObjectName(QStringLiteral("cbImpressora"));
    // The order must match TLocalImpressao, because the combo's index is compared with it
    // directly: item 0 is LocalPDV, item 1 LocalWindows.
    cbImpressora->addItems(
        {QStringLiteral("PDV (Impressora Não Fiscal)"), QStringLiteral("Windows (você escolhe a impressora)")});
    cbImpressora->setCurrentIndex(LocalPDV);

    auto* barra = new QHBoxLayout;
    barra->addWidget(btnSair);
    barra->addWidget(btnSalvar);
    barra->addWidget(btnImprimir);
    barra->addStretch(1);
    barra->addWidget(new QLabel(QStringLiteral("Local de impressão"), this));
    barra->addWidget(cbImpressora);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTitulo);
    layout->addWidget(RichEditPreview, 1);
    layout->addLayout(barra);

    connect(btnImprimir, &QPushButton::clicked, this, [this] { BtnImprimirClick(); });
    connect(btnSalvar, &QPushButton::clicked, this, [this] { BtnSalvarClick(); });
    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);
    // The shortcuts go through click(), so they do nothing while the button is disabled.
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+P")), this), &QShortcut::activated, btnImprimir, &QPushButton::click);
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), this), &QShortcut::activated, btnSalvar, &QPushButton::click);
    btnImprimir->setDefault(true);
}

void TFrmPDVPrint::Adicionar(const QString& aTexto)
{
    RichEditPreview->append(aTexto);
    // Alignment belongs to each paragraph, so it is applied again to the whole document after
    // every append.
    AplicarAlinhamento();
}

void TFrmPDVPrint::AplicarAlinhamento()
{
    QTextCursor c(RichEditPreview->document());
    c.select(QTextCursor::Document);
    QTextBlockFormat f;
    f.setAlignment(Alinhamento);
    // Merging changes the alignment alone and leaves the other block properties as they were.
    c.mergeBlockFormat(f);
}

QString TFrmPDVPrint::Texto() const
{
    return RichEditPreview->toPlainText();
}

QByteArray TFrmPDVPrint::TextoImpressora() const
{
    // Reset, the text in the condensed font and the printer's own character table, a full cut.
    QString texto;
    // Every block ends with a line feed, the last one too: blocks "A" and "B" give "A\nB\n". Block
    // alignment is not carried into these bytes, as just the plain text of each block is read.
    for (QTextBlock b = RichEditPreview->document()->begin(); b.isValid(); b = b.next()) texto += b.text() + QLatin1Char('\n');
    const auto impressora = zorv::devices::ReceiptPrinterSettings::forModel(FModelo, FPorta);
    return zorv::devices::ReceiptPrinter::taggedBytes(impressora, QStringLiteral("</zera><c>") + texto
                                                                      + QStringLiteral("</c></corte_total></zera>"));
}

void TFrmPDVPrint::ImprimirNaPorta()
{
    // A port of spaces counts as missing, and the check comes before any bytes are built or sent.
    if (FPorta.trimmed().isEmpty())
        throw zorv::Exception(QStringLiteral("A porta da impressora de cupom não está configurada neste terminal."));
    zorv::devices::sendRaw(FPorta, TextoImpressora(), QStringLiteral("Cupom"));
}

void TFrmPDVPrint::ImprimirNaImpressora(QPrinter& aImpressora)
{
    // A separate document is printed, so the preview stays untouched. The alignment has to follow
    // setPlainText, since it is applied to the blocks that call creates.
    QTextDocument doc;
    doc.setDefaultFont(RichEditPreview->font());
    doc.setPlainText(Texto());
    QTextCursor c(&doc);
    c.select(QTextCursor::Document);
    QTextBlockFormat f;
    f.setAlignment(Alinhamento);
    c.mergeBlockFormat(f);
    doc.print(&aImpressora);
}

bool TFrmPDVPrint::ImprimirWindows(const QString& aTitulo)
{
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setDocName(aTitulo);
    // Set before the dialog opens, so that it starts with this number; with ImpressaoDireta it
    // goes to the printer as it is.
    impressora.setCopyCount(Copias);
    if (!ImpressaoDireta) {
        QPrintDialog dlg(&impressora, this);
        dlg.setObjectName(QStringLiteral("dlgImprimir"));
        dlg.setMinMax(1, 10);
        dlg.setFromTo(1, 10);
        // The dialog works on this same QPrinter, so the operator's choices are already in it
        // afterwards. Cancelling returns before the validity check and is therefore not reported
        // as an error.
        if (zorv::ui::execModal(dlg) != QDialog::Accepted) return false;
    }
    if (!impressora.isValid()) throw zorv::Exception(QStringLiteral("Nenhuma impressora disponível para imprimir."));
    ImprimirNaImpressora(impressora);
    return true;
}

void TFrmPDVPrint::BtnImprimirClick()
{
    // With nothing but white space to print, the click does nothing and the preview stays open.
    if (Texto().trimmed().isEmpty()) return;
    try {
        if (cbImpressora->currentIndex() == LocalWindows) {
            if (!ImprimirWindows(QString())) return;
        } else {
            ImprimirNaPorta();
        }
        // Reached after printing without an exception or a cancelled dialog. In those two cases
        // the preview stays open, so another destination can be tried.
        accept();
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(zorv::messageOf(e), QStringLiteral("Impressão"));
    }
}

void TFrmPDVPrint::SalvarArquivo(const QString& aArquivo)
{
    if (aArquivo.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        SalvarPDF(aArquivo);
        return;
    }
    QFile f(aArquivo);
    // An existing file is replaced, and Text mode writes the platform's own line endings.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw zorv::InOutError(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(aArquivo, f.errorString()));
    // toPlainText puts line feeds between paragraphs but none after the last, so one is added to
    // end the final line.
    const QByteArray dados = (Texto() + QLatin1Char('\n')).toUtf8();
    // QFile buffers its writes, so a full disk may show up only at the flush; both results are
    // checked while the error can still be reported.
    if (f.write(dados) != dados.size() || !f.flush())
        throw zorv::InOutError(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(aArquivo, f.errorString()));
}

void TFrmPDVPrint::BtnSalvarClick()
{
    QFileDialog dlg(this, QStringLiteral("Salvar relátorio"));
    dlg.setObjectName(QStringLiteral("dlgSalvar"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("txt"));
    // A PDF page keeps the receipt where no printer is set up.
    dlg.setNameFilters({QStringLiteral("txt (*.txt)"), QStringLiteral("PDF (*.pdf)"), QStringLiteral("*.* (*)")});
    // The suffix follows the chosen filter and is added to a name typed without one. "cupom" under
    // the PDF filter becomes "cupom.pdf", which sends SalvarArquivo down its PDF branch; the other
    // two filters give "cupom.txt".
    connect(&dlg, &QFileDialog::filterSelected, &dlg, [&dlg](const QString& aFiltro) {
        dlg.setDefaultSuffix(aFiltro.startsWith(QStringLiteral("PDF")) ? QStringLiteral("pdf") : QStringLiteral("txt"));
    });
    if (zorv::ui::execModal(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    try {
        SalvarArquivo(dlg.selectedFiles().first());
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(zorv::messageOf(e), QStringLiteral("Salvar"));
    }
}

void TFrmPDVPrint::showEvent(QShowEvent* aEvento)
{
    QDialog::showEvent(aEvento);
    // Replaces whatever alignment was set before showing, and text added later is centred too.
    Alinhamento = Qt::AlignHCenter;
    AplicarAlinhamento();
    // A terminal without a receipt printer prints on a page printer.
    if (FPorta.trimmed().isEmpty()) cbImpressora->setCurrentIndex(LocalWindows);
}

void TFrmPDVPrint::SalvarPDF(const QString& aArquivo)
{
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(aArquivo);
    pdf.setDocName(windowTitle());
    ImprimirNaImpressora(pdf);
    // ImprimirNaImpressora returns no result, so success is judged by the file: it must exist and
    // not be empty.
    if (!QFileInfo(aArquivo).isFile() || QFileInfo(aArquivo).size() == 0)
        throw zorv::InOutError(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(aArquivo));
}
