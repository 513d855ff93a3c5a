#include "TFrmPDVPrint.h"

#include "TSistemaMensagens.h"

#include "platform/core/Exceptions.h"
#include "platform/devices/RawPrinter.h"
#include "platform/devices/ReceiptPrinter.h"
#include "platform/ui/Modal.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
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
    setWindowTitle(QStringLiteral("Visualização de Impressão"));
    // Wide enough for its buttons' texts; a 40- or 64-column receipt fits beside a margin.
    resize(600, 640);

    RichEditPreview = new QTextEdit(this);
    RichEditPreview->setObjectName(QStringLiteral("RichEditPreview"));
    RichEditPreview->setReadOnly(true);
    RichEditPreview->setLineWrapMode(QTextEdit::NoWrap);
    RichEditPreview->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    cbImpressoras = new QComboBox(this);
    cbImpressoras->setObjectName(QStringLiteral("cbImpressoras"));
    btnImprimir = new QPushButton(QStringLiteral("Imprimir"), this);
    btnImprimir->setObjectName(QStringLiteral("btnImprimir"));
    btnImprimirSistema = new QPushButton(QStringLiteral("Imprimir na impressora"), this);
    btnImprimirSistema->setObjectName(QStringLiteral("btnImprimirSistema"));
    btnSalvar = new QPushButton(QStringLiteral("Salvar"), this);
    btnSalvar->setObjectName(QStringLiteral("btnSalvar"));
    btnSalvarPDF = new QPushButton(QStringLiteral("Salvar PDF"), this);
    btnSalvarPDF->setObjectName(QStringLiteral("btnSalvarPDF"));
    btnFechar = new QPushButton(QStringLiteral("Fechar"), this);
    btnFechar->setObjectName(QStringLiteral("btnFechar"));

    const QStringList impressoras = zorv::devices::systemPrinters();
    if (impressoras.isEmpty()) {
        cbImpressoras->addItem(QStringLiteral("Nenhuma impressora instalada"));
        cbImpressoras->setEnabled(false);
        btnImprimirSistema->setEnabled(false);
    } else {
        cbImpressoras->addItems(impressoras);
        const int padrao = impressoras.indexOf(zorv::devices::defaultSystemPrinter());
        if (padrao >= 0) cbImpressoras->setCurrentIndex(padrao);
    }

    auto* sistema = new QHBoxLayout;
    sistema->addWidget(new QLabel(QStringLiteral("Impressora:"), this));
    sistema->addWidget(cbImpressoras, 1);
    sistema->addWidget(btnImprimirSistema);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(btnImprimir);
    botoes->addWidget(btnSalvar);
    botoes->addWidget(btnSalvarPDF);
    botoes->addStretch(1);
    botoes->addWidget(btnFechar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RichEditPreview, 1);
    layout->addLayout(sistema);
    layout->addLayout(botoes);

    connect(btnImprimir, &QPushButton::clicked, this, [this] { BtnImprimirClick(); });
    connect(btnImprimirSistema, &QPushButton::clicked, this, [this] { BtnImprimirSistemaClick(); });
    connect(btnSalvar, &QPushButton::clicked, this, [this] { BtnSalvarClick(); });
    connect(btnSalvarPDF, &QPushButton::clicked, this, [this] { BtnSalvarPDFClick(); });
    connect(btnFechar, &QPushButton::clicked, this, &QDialog::reject);
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+P")), this), &QShortcut::activated, btnImprimir, &QPushButton::click);
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), this), &QShortcut::activated, btnSalvar, &QPushButton::click);
    btnImprimir->setDefault(true);
}

void TFrmPDVPrint::Adicionar(const QString& aTexto)
{
    RichEditPreview->append(aTexto);
    QTextCursor c(RichEditPreview->document());
    c.select(QTextCursor::Document);
    QTextBlockFormat f;
    f.setAlignment(Alinhamento);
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
    for (QTextBlock b = RichEditPreview->document()->begin(); b.isValid(); b = b.next()) texto += b.text() + QLatin1Char('\n');
    const auto impressora = zorv::devices::ReceiptPrinterSettings::forModel(FModelo, FPorta);
    return zorv::devices::ReceiptPrinter::taggedBytes(impressora, QStringLiteral("</zera><c>") + texto
                                                                      + QStringLiteral("</c></corte_total></zera>"));
}

void TFrmPDVPrint::ImprimirNaPorta()
{
    if (FPorta.trimmed().isEmpty())
        throw zorv::Exception(QStringLiteral("A porta da impressora de cupom não está configurada neste terminal."));
    zorv::devices::sendRaw(FPorta, TextoImpressora(), QStringLiteral("Cupom"));
}

void TFrmPDVPrint::ImprimirNaImpressora(QPrinter& aImpressora)
{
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

void TFrmPDVPrint::BtnImprimirClick()
{
    if (Texto().trimmed().isEmpty()) return;
    try {
        ImprimirNaPorta();
        accept();
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(zorv::messageOf(e), QStringLiteral("Impressão"));
    }
}

void TFrmPDVPrint::BtnImprimirSistemaClick()
{
    try {
        QPrinter impressora(QPrinter::HighResolution);
        impressora.setPrinterName(cbImpressoras->currentText());
        if (!impressora.isValid())
            throw zorv::Exception(QStringLiteral("A impressora %1 não está disponível.").arg(cbImpressoras->currentText()));
        ImprimirNaImpressora(impressora);
        accept();
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(zorv::messageOf(e), QStringLiteral("Impressão"));
    }
}

void TFrmPDVPrint::SalvarArquivo(const QString& aArquivo) const
{
    QFile f(aArquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw zorv::InOutError(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(aArquivo, f.errorString()));
    const QByteArray dados = (Texto() + QLatin1Char('\n')).toUtf8();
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
    dlg.setNameFilters({QStringLiteral("txt (*.txt)"), QStringLiteral("*.* (*)")});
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
    const bool temPorta = !FPorta.trimmed().isEmpty();
    btnImprimir->setEnabled(temPorta);
    btnImprimir->setToolTip(temPorta
                                ? QString()
                                : QStringLiteral("Nenhuma impressora de cupom configurada neste terminal "
                                                 "(Configurações da Empresa > Configurações NFC-e > Terminal > Impresora)."));
    // The page printer when there is one, else the PDF: what the Enter key does.
    if (!temPorta) (btnImprimirSistema->isEnabled() ? btnImprimirSistema : btnSalvarPDF)->setDefault(true);
}

void TFrmPDVPrint::SalvarPDF(const QString& aArquivo)
{
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(aArquivo);
    pdf.setDocName(windowTitle());
    ImprimirNaImpressora(pdf);
    if (!QFileInfo(aArquivo).isFile() || QFileInfo(aArquivo).size() == 0)
        throw zorv::InOutError(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(aArquivo));
}

void TFrmPDVPrint::BtnSalvarPDFClick()
{
    QFileDialog dlg(this, QStringLiteral("Salvar PDF"));
    dlg.setObjectName(QStringLiteral("dlgSalvarPDF"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("pdf"));
    dlg.setNameFilters({QStringLiteral("Documento PDF (*.pdf)")});
    dlg.setDirectory(QDir::home());
    dlg.selectFile(QStringLiteral("Cupom_%1.pdf").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"))));
    if (zorv::ui::execModal(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    try {
        SalvarPDF(dlg.selectedFiles().first());
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(zorv::messageOf(e), QStringLiteral("Salvar"));
    }
}
