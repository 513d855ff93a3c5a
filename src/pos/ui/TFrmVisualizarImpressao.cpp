/*
 * Shows plain text in a modal window and sends it to a raw receipt printer, a page printer or a
 * UTF-8 file. Visualizar sets the title, printer model, port and text before showing the window,
 * because the actions read those fields when a key or button starts them. Printing and saving both
 * go through Texto, refuse blank content and turn exceptions into error messages.
 * ImprimirComprovanteCaixa is the entry for cash vouchers: it completes the voucher data from the
 * session, renders it to lines and passes them to Visualizar.
 */
#include "TFrmVisualizarImpressao.h"

#include "domain/TServicos.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/ui/TSistemaMensagens.h"

#include "platform/core/Exceptions.h"
#include "platform/devices/RawPrinter.h"
#include "platform/devices/ReceiptPrinter.h"
#include "platform/ui/Modal.h"

#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

TFrmVisualizarImpressao::TFrmVisualizarImpressao(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmVisualizarImpressao"));
    setWindowTitle(QStringLiteral("Visualizar Impressão"));
    resize(480, 640);
    // Titulo still has its default here, since a caller can set it only after construction;
    // showEvent puts the final title in the label.
    lblTitulo = new QLabel(Titulo, this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont f = lblTitulo->font();
    f.setBold(true);
    lblTitulo->setFont(f);
    mmoTexto = new QTextEdit(this);
    mmoTexto->setObjectName(QStringLiteral("mmoTexto"));
    mmoTexto->setReadOnly(true);
    mmoTexto->setAcceptRichText(false);
    // No wrapping, together with the fixed-width font, keeps the columns of a voucher lined up.
    mmoTexto->setLineWrapMode(QTextEdit::NoWrap);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(9);
    mmoTexto->setFont(mono);
    cbTipoImpressao = new QComboBox(this);
    cbTipoImpressao->setObjectName(QStringLiteral("cbTipoImpressao"));
    // btnImprimirClick tests for index 0, so the receipt printer has to stay first.
    cbTipoImpressao->addItems({QStringLiteral("Impressora Não Fiscal (Cupom)"), QStringLiteral("Impressora Windows (A4)")});
    btnImprimir = new QPushButton(QStringLiteral("Imprimir (F2)"), this);
    btnImprimir->setObjectName(QStringLiteral("btnImprimir"));
    btnSalvar = new QPushButton(QStringLiteral("Salvar (F3)"), this);
    btnSalvar->setObjectName(QStringLiteral("btnSalvar"));
    btnSair = new QPushButton(QStringLiteral("Sair (Esc)"), this);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    auto* barra = new QHBoxLayout;
    barra->addWidget(new QLabel(QStringLiteral("Tipo de Impressão"), this));
    barra->addWidget(cbTipoImpressao, 1);
    auto* botoes = new QHBoxLayout;
    for (QPushButton* b : {btnImprimir, btnSalvar, btnSair}) {
        // Qt makes buttons in a dialog auto-default, so without this Enter could press one of them
        // and print or close.
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    auto* v = new QVBoxLayout(this);
    v->addWidget(lblTitulo);
    v->addWidget(mmoTexto, 1);
    v->addLayout(barra);
    v->addLayout(botoes);
    connect(btnImprimir, &QPushButton::clicked, this, &TFrmVisualizarImpressao::btnImprimirClick);
    connect(btnSalvar, &QPushButton::clicked, this, &TFrmVisualizarImpressao::btnSalvarClick);
    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmVisualizarImpressao::Visualizar(const QString& ATitulo, const QStringList& ATexto,
                                         zorv::devices::ReceiptPrinterModel AModeloPos, const QString& APortaPos)
{
    // The window lives on the stack and execModal blocks until it closes, so the fields are set
    // between the two.
    TFrmVisualizarImpressao janela;
    janela.Titulo = ATitulo;
    janela.ModeloPosPrinter = AModeloPos;
    janela.PortaPosPrinter = APortaPos;
    janela.AdicionarTexto(ATexto.join(u'\n'));
    zorv::ui::execModal(janela);
}

void TFrmVisualizarImpressao::showEvent(QShowEvent* e)
{
    lblTitulo->setText(Titulo);
    QDialog::showEvent(e);
}

void TFrmVisualizarImpressao::AdicionarTexto(const QString& ATexto)
{
    const QString atual = mmoTexto->toPlainText();
    // A newline goes in only between existing text and new text: "A" then "B" gives "A\nB", while
    // the first call adds no blank line on top.
    mmoTexto->setPlainText(atual.isEmpty() ? ATexto : atual + u'\n' + ATexto);
}

void TFrmVisualizarImpressao::LimparTexto()
{
    mmoTexto->clear();
}

QString TFrmVisualizarImpressao::Texto() const
{
    return mmoTexto->toPlainText();
}

QByteArray TFrmVisualizarImpressao::TextoImpressora() const
{
    const auto impressora = zorv::devices::ReceiptPrinterSettings::forModel(ModeloPosPrinter, PortaPosPrinter);
    // The opening reset clears settings left by an earlier job; the last one, after the cut, keeps
    // the condensed mode from reaching the next.
    return zorv::devices::ReceiptPrinter::taggedBytes(impressora, QStringLiteral("</zera><c>") + Texto()
                                                                      + QStringLiteral("</c></corte_total></zera>"));
}

QString TFrmVisualizarImpressao::NomeArquivoProposto() const
{
    // In Qt's format MM is the month and mm the minutes, so the case matters. Two proposals made
    // within the same second are identical.
    return Titulo + u'_' + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")) + QStringLiteral(".txt");
}

void TFrmVisualizarImpressao::SalvarArquivo(const QString& AArquivo) const
{
    QFile f(AArquivo);
    // Truncate replaces the content of an existing file, and Text converts newlines to the
    // platform's line ending.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw zorv::InOutError(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(AArquivo, f.errorString()));
    const QByteArray dados = (Texto() + u'\n').toUtf8();
    // flush forces buffered bytes out now, so a write error such as a full disk is thrown here and
    // not lost when the destructor closes the file.
    if (f.write(dados) != dados.size() || !f.flush())
        throw zorv::InOutError(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(AArquivo, f.errorString()));
}

void TFrmVisualizarImpressao::btnImprimirClick()
{
    if (Texto().trimmed().isEmpty()) {
        TSistemaMensagens::Avisar(QStringLiteral("Não há conteúdo para imprimir!"));
        return;
    }
    if (cbTipoImpressao->currentIndex() == 0) {
        try {
            // Thrown into the handler below, so a missing port is reported in the same box as a
            // printer error, before sendRaw is called.
            if (PortaPosPrinter.trimmed().isEmpty())
                throw zorv::Exception(QStringLiteral("A porta da impressora de cupom não está configurada neste terminal."));
            zorv::devices::sendRaw(PortaPosPrinter, TextoImpressora(), Titulo);
            TSistemaMensagens::Sucesso(QStringLiteral("Impressão enviada com sucesso!"));
        } catch (const std::exception& e) {
            TSistemaMensagens::Erro(
                QStringLiteral("Erro ao imprimir na impressora não fiscal!\r\n\r\nErro: ") + zorv::messageOf(e)
                + QStringLiteral("\r\n\r\nVerifique se a impressora está ligada e configurada corretamente."));
        }
        return;
    }
    try {
        QPrinter impressora(QPrinter::HighResolution);
        impressora.setDocName(Titulo);
        QPrintDialog dlg(&impressora, this);
        if (zorv::ui::execModal(dlg) != QDialog::Accepted) return;
        // A separate document carries the text to paper, with the preview's font so that its
        // columns line up there too.
        QTextDocument doc;
        doc.setDefaultFont(mmoTexto->font());
        doc.setPlainText(Texto());
        doc.print(&impressora);
        TSistemaMensagens::Sucesso(QStringLiteral("Impressão enviada com sucesso!"));
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(QStringLiteral("Erro ao imprimir: ") + zorv::messageOf(e));
    }
}

void TFrmVisualizarImpressao::btnSalvarClick()
{
    if (Texto().trimmed().isEmpty()) {
        TSistemaMensagens::Avisar(QStringLiteral("Não há conteúdo para salvar!"));
        return;
    }
    QFileDialog dlg(this, QStringLiteral("Salvar"));
    dlg.setObjectName(QStringLiteral("dlgSalvar"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets this one: "caixa" is saved as "caixa.txt".
    dlg.setDefaultSuffix(QStringLiteral("txt"));
    dlg.setNameFilters({QStringLiteral("txt (*.txt)"), QStringLiteral("*.* (*)")});
    dlg.selectFile(NomeArquivoProposto());
    // The empty-list test protects the call to first below.
    if (zorv::ui::execModal(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    try {
        SalvarArquivo(dlg.selectedFiles().first());
        TSistemaMensagens::Sucesso(QStringLiteral("Arquivo salvo com sucesso!"));
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(QStringLiteral("Erro ao salvar arquivo: ") + zorv::messageOf(e));
    }
}

void TFrmVisualizarImpressao::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F2: btnImprimirClick(); return;
    case Qt::Key_F3: btnSalvarClick(); return;
    case Qt::Key_Escape: reject(); return;
    default: QDialog::keyPressEvent(e);
    }
}

// ADados is a copy, so filling it in leaves the caller's data alone. Without a session the company
// fields stay as received, and the printer model and port come from a default TDadosTerminal.
void ImprimirComprovanteCaixa(bool ASangria, TDadosComprovante ADados)
{
    if (SessaoEmpresa) {
        const TDadosEmpresa e = SessaoEmpresa->DadosEmpresa();
        ADados.Empresa = e.RAZAO_SOCIAL;
        ADados.CNPJ = e.CNPJ;
    }
    // The time of printing, kept apart from DataHora, the time of the operation.
    ADados.Impressao = QDateTime::currentDateTime();
    // The terminal's own receipt printer.
    const TDadosTerminal terminal = SessaoEmpresa ? SessaoEmpresa->TerminalAtual() : TDadosTerminal();
    TFrmVisualizarImpressao::Visualizar(
        ASangria ? QStringLiteral("Comprovante de Sangria") : QStringLiteral("Comprovante de Suprimento"),
        ASangria ? TImpressaoComprovante::TextoSangria(ADados) : TImpressaoComprovante::TextoSuprimento(ADados),
        TServicos::StrToModeloPosPrinter(terminal.MODELOESCPOS), terminal.PORTAESCPOS);
}
