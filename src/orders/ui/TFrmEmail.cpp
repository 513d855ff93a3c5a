/*
 * Builds and runs a modal mail dialog that sends typed text with attached files, an NF-e with its
 * PDF, a CT-e, or a combination of these, as separate mails. Enviar drives the work: it checks the
 * boxes, copies the form into a TDadosEnvio, has Mensagens turn that copy into mails on a worker
 * thread, then sends them one by one through SmtpClient. Each SMTP step is posted back to the
 * screen's thread, where Progresso moves the bar and emits EtapaEnvio. The flags, document paths
 * and sender name are members read when Enviar starts, so a caller has to set them before that.
 */
#include "TFrmEmail.h"

#include "foundation/TSessaoEmpresa.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "foundation/ui/TUtilitarios.h"
#include "platform/report/FiscalPdf.h"
#include "platform/ui/Modal.h"
#include "platform/ui/WorkerRun.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

TFrmEmail* FrmEmail = nullptr;

namespace {

// Without a company session this gives a default TDadosEmpresa, so callers can read its fields
// without testing the pointer.
TDadosEmpresa empresa()
{
    return SessaoEmpresa ? SessaoEmpresa->DadosEmpresa() : TDadosEmpresa();
}

// Top of the progress scale: Progresso divides by this step's number, and any non-error step at or
// beyond it fills the bar.
constexpr int kEtapaFim = int(zorv::net::SmtpStep::Done);

// A fiscal document's XML to send: the file whole, or why it cannot go.
QByteArray lerDocumento(const QString& arquivo, const QString& semDocumento)
{
    // A blank path is reported with the caller's own text, so the user learns which document was
    // not loaded rather than seeing a file error.
    if (arquivo.trimmed().isEmpty()) throw zorv::InvalidOperation(semDocumento);
    QFile f(arquivo.trimmed());
    if (!f.open(QIODevice::ReadOnly))
        throw zorv::InOutError(QStringLiteral("Não foi possível ler o arquivo XML %1: %2").arg(arquivo, f.errorString()));
    return f.readAll();
}

zorv::net::MailAttachment anexo(const QString& nome, const QByteArray& dados, const QByteArray& tipo)
{
    zorv::net::MailAttachment a;
    a.fileName = nome;
    a.data = dados;
    a.contentType = tipo;
    return a;
}

} // namespace

// The newest dialog takes over the global FrmEmail. The window is frameless, so the heading is
// drawn as a label inside it.
TFrmEmail::TFrmEmail(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    FrmEmail = this;
    setObjectName(QStringLiteral("FrmEmail"));
    setWindowTitle(QStringLiteral("Enviar Email"));
    resize(620, 420);
    auto* v = new QVBoxLayout(this);
    auto* titulo = new QLabel(QStringLiteral("Enviar Email"), this);
    QFont f = titulo->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    titulo->setFont(f);
    v->addWidget(titulo);

    auto* g = new QGridLayout();
    edtEmail = new QLineEdit(this);
    edtEmail->setObjectName(QStringLiteral("edtEmail"));
    EdtAssunto = new QLineEdit(this);
    EdtAssunto->setObjectName(QStringLiteral("EdtAssunto"));
    edtMensagem = new QLineEdit(this);
    edtMensagem->setObjectName(QStringLiteral("edtMensagem"));
    LstAnexo = new QListWidget(this);
    LstAnexo->setObjectName(QStringLiteral("LstAnexo"));
    // Several rows can be selected at once; ExcluirAnexo removes the whole selection.
    LstAnexo->setSelectionMode(QAbstractItemView::ExtendedSelection);
    g->addWidget(new QLabel(QStringLiteral("Email:"), this), 0, 0);
    g->addWidget(edtEmail, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Assunto:"), this), 1, 0);
    g->addWidget(EdtAssunto, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Mensagem:"), this), 2, 0);
    g->addWidget(edtMensagem, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Anexo:"), this), 3, 0, Qt::AlignTop);
    g->addWidget(LstAnexo, 3, 1);
    v->addLayout(g, 1);

    auto* anexos = new QHBoxLayout();
    btnAdicionarAnexo = new QPushButton(QStringLiteral("Adicionar Anexo"), this);
    btnAdicionarAnexo->setObjectName(QStringLiteral("btnAdicionarAnexo"));
    btnExcluirAnexo = new QPushButton(QStringLiteral("Excluir Anexo"), this);
    btnExcluirAnexo->setObjectName(QStringLiteral("btnExcluirAnexo"));
    anexos->addStretch(1);
    anexos->addWidget(btnAdicionarAnexo);
    anexos->addWidget(btnExcluirAnexo);
    v->addLayout(anexos);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->hide();
    v->addWidget(lblStatus);
    auto* botoes = new QHBoxLayout();
    btnEnviar = new QPushButton(QStringLiteral("F5| Enviar"), this);
    btnEnviar->setObjectName(QStringLiteral("btnEnviar"));
    btnFechar = new QPushButton(QStringLiteral("Esc | Fechar"), this);
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    // Qt makes buttons in a dialog auto-default, so Enter in a text box would press one of them.
    // Turning that off leaves sending to F5 or a click.
    for (QPushButton* b : {btnAdicionarAnexo, btnExcluirAnexo, btnEnviar, btnFechar}) b->setAutoDefault(false);
    botoes->addStretch(1);
    botoes->addWidget(btnEnviar);
    botoes->addWidget(btnFechar);
    v->addLayout(botoes);
    pgbEnvio = new QProgressBar(this);
    pgbEnvio->setObjectName(QStringLiteral("pgbEnvio"));
    // Progresso computes percentages, so its arithmetic depends on this 0 to 100 range.
    pgbEnvio->setRange(0, 100);
    pgbEnvio->setValue(0);
    v->addWidget(pgbEnvio);

    connect(btnEnviar, &QPushButton::clicked, this, [this] { Enviar(); });
    connect(btnFechar, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnAdicionarAnexo, &QPushButton::clicked, this, [this] { AdicionarAnexo(); });
    connect(btnExcluirAnexo, &QPushButton::clicked, this, [this] { ExcluirAnexo(); });
}

TFrmEmail::~TFrmEmail()
{
    // Clear the global only if it still points here: when a second dialog was created after this
    // one, destroying the first must not drop the pointer to the second.
    if (FrmEmail == this) FrmEmail = nullptr;
}

// Starts from the company's mail settings and runs the AjustarSmtp hook last, so the hook has the
// final word. With no hook set, the company's settings are used as they are.
zorv::net::SmtpSettings TFrmEmail::ConfiguracaoSmtp() const
{
    zorv::net::SmtpSettings s = TUtilitarios::ConfiguracaoEmail(empresa()).Smtp;
    if (AjustarSmtp) AjustarSmtp(s);
    return s;
}

// The step number is the index into the table, so the entries must stay in the order of the
// SmtpStep values. For example 3 gives "Logando no servidor de e-mail."; steps 2 and 12 have no
// text, and a number outside the table, such as -1 or 13, gives an empty string.
QString TFrmEmail::TextoEtapa(int AEtapa)
{
    static const char* const textos[] = {"Iniciando processo de envio.",
                                         "Configurando o cabeçalho do e-mail.",
                                         "",
                                         "Logando no servidor de e-mail.",
                                         "Iniciando os envios.",
                                         "Processando lista de destinatários.",
                                         "Processando lista CC.",
                                         "Processando lista BCC.",
                                         "Processando lista ReplyTo.",
                                         "Enviando dados.",
                                         "Fazendo Logout no servidor de e-mail.",
                                         "Terminando e limpando.",
                                         ""};
    return AEtapa >= 0 && AEtapa < int(std::size(textos)) ? QString::fromUtf8(textos[AEtapa]) : QString();
}

void TFrmEmail::Progresso(int AEtapa, const QString& AAssunto)
{
    const int fim = int(zorv::net::SmtpStep::Error);
    // The error step is tested first so that a failure empties the bar instead of being placed on
    // the scale. For the other steps the multiplication comes before the integer division; the
    // other way round, every step below the last would give 0.
    if (AEtapa == fim)
        pgbEnvio->setValue(0);
    else
        pgbEnvio->setValue(AEtapa >= kEtapaFim ? pgbEnvio->maximum() : AEtapa * 100 / kEtapaFim);
    const QString texto = TextoEtapa(AEtapa);
    lblStatus->setText(texto + QStringLiteral("   ") + AAssunto);
    emit EtapaEnvio(AEtapa, texto);
}

// Copies everything the mails need out of the widgets and members while on the screen's thread,
// because Mensagens runs on a worker and must not touch widgets. The address and document paths
// are trimmed; subject and message go as typed.
TFrmEmail::TDadosEnvio TFrmEmail::DadosEnvio() const
{
    TDadosEnvio d;
    d.Empresa = empresa();
    d.Nome = vNome;
    d.Email = edtEmail->text().trimmed();
    d.Assunto = EdtAssunto->text();
    d.Mensagem = edtMensagem->text();
    d.TituloAnexo = vTituloAnexo;
    d.AnexaArquivo = AnexaArquivo;
    d.eNotaFiscal = eNotaFiscal;
    d.eCTe = eCTe;
    for (int i = 0; i < LstAnexo->count(); ++i) d.Anexos << LstAnexo->item(i)->text();
    d.ArquivoNFe = ArquivoNFe.trimmed();
    d.ArquivoCTe = ArquivoCTe.trimmed();
    return d;
}

// Works only from the copy in d. The order is fixed: listed files, then NF-e, then CT-e, each
// present only if its flag is set; Enviar relies on it to find the NF-e's position. Any exception
// here leaves the whole list unsent.
QList<zorv::net::MailMessage> TFrmEmail::Mensagens(const TDadosEnvio& d)
{
    zorv::net::MailMessage base;
    base.fromAddress = d.Empresa.EMAIL_USUARIO.trimmed();
    base.fromName = d.Nome;
    base.to = {d.Email};
    base.subject = d.Assunto;
    QList<zorv::net::MailMessage> r;
    if (d.AnexaArquivo) {
        zorv::net::MailMessage m = base;
        m.body = QStringLiteral("Enviado P/ ") + d.Empresa.RAZAO_SOCIAL + QStringLiteral("\r\n") + d.Mensagem;
        // Every listed file is read before anything is sent: a missing one stops the send.
        for (const QString& arquivo : d.Anexos) {
            zorv::net::MailAttachment a = zorv::net::MailAttachment::fromFile(arquivo);
            a.description = d.TituloAnexo;
            a.inlineDisposition = true;
            m.attachments << a;
        }
        r << m;
    }
    if (d.eNotaFiscal) {
        // The note and its DANFE (the layout of the document's own model: an NF-e on the DANFE,
        // an NFC-e on the A4 DANFCe).
        zorv::net::MailMessage m = base;
        m.body = d.Mensagem;
        const QByteArray xml = lerDocumento(d.ArquivoNFe, QStringLiteral("Nenhuma NF-e carregada para enviar por e-mail."));
        zorv::report::FiscalPdfSettings ajustes;
        ajustes.logoPath = d.Empresa.NFE_IMG_LOGO.trimmed();
        // Only the last suffix is dropped: "nota.v1.xml" becomes "nota.v1", which gives
        // "nota.v1.xml" and "nota.v1.pdf".
        const QString nome = QFileInfo(d.ArquivoNFe).completeBaseName();
        // The PDF is drawn from the same bytes that are attached as XML, so the two cannot differ
        // even if the file changes on disk meanwhile.
        m.attachments << anexo(nome + QStringLiteral(".xml"), xml, "application/xml")
                      << anexo(nome + QStringLiteral(".pdf"), zorv::report::fiscalPdf(xml, ajustes), "application/pdf");
        r << m;
    }
    if (d.eCTe) {
        zorv::net::MailMessage m = base;
        m.body = d.Mensagem;
        const QByteArray xml = lerDocumento(d.ArquivoCTe, QStringLiteral("Nenhum CT-e carregado para enviar por e-mail."));
        // The CT-e goes as XML alone, under its own file name.
        m.attachments << anexo(QFileInfo(d.ArquivoCTe).fileName(), xml, "application/xml");
        r << m;
    }
    return r;
}

// Returns true, and closes the dialog as accepted, only after the loop has finished without an
// exception. On an empty box or a failure it returns false and the dialog stays open with what was
// typed.
bool TFrmEmail::Enviar()
{
    const struct {
        QLineEdit* caixa;
        const char* aviso;
    } obrigatorios[] = {{edtEmail, "Informe o Email!"}, {EdtAssunto, "Informe o Assunto!"}, {edtMensagem, "Informe a Mensagem!"}};
    // Boxes are checked from top to bottom and the first empty one gets the focus; text made only
    // of spaces counts as empty.
    for (const auto& o : obrigatorios)
        if (o.caixa->text().trimmed().isEmpty()) {
            TSistemaMensagens::Avisar(QString::fromUtf8(o.aviso));
            o.caixa->setFocus();
            return false;
        }
    btnEnviar->setEnabled(false);
    // Re-enables the button on every way out, including the early return after a failure.
    const auto reabilitar = qScopeGuard([this] { btnEnviar->setEnabled(true); });
    bool enviado = false;
    try {
        // The mails put together (files read, the DANFE drawn) off the screen's thread too.
        const TDadosEnvio dados = DadosEnvio();
        QList<zorv::net::MailMessage> mensagens;
        // The lambda fills a local by reference, so this depends on the call returning only once
        // the work is done.
        zorv::ui::runOffScreenThread(this, [&] { mensagens = Mensagens(dados); });
        const zorv::net::SmtpSettings s = ConfiguracaoSmtp();
        // The NF-e's mail shows the wait window while it goes.
        const int nota = eNotaFiscal ? (AnexaArquivo ? 1 : 0) : -1;
        // Mails go one after another; an exception stops those still to come, while the ones
        // before it have already been sent.
        for (int i = 0; i < mensagens.size(); ++i) {
            const zorv::net::MailMessage& m = mensagens.at(i);
            // With both listed files and an NF-e, the files are mail 0 and the note is mail 1;
            // with the note alone it is mail 0. Without a note the index is -1, which matches no
            // mail.
            const bool fiscal = i == nota;
            if (fiscal)
                TSistemaMensagens::MsgEsperar(QStringLiteral("Enviando Email ..."),
                                              QStringLiteral("Enviando nota eletrônica por e-mail..."), true);
            // Closes the wait window at the end of this pass, also when the send throws, so it is
            // gone before the error box appears.
            const auto fecharEspera = qScopeGuard([fiscal] {
                if (fiscal) TSistemaMensagens::MsgEsperar(QString(), QString(), false);
            });
            const QString assunto = m.subject;
            zorv::ui::runOffScreenThread(this, [&] {
                zorv::net::SmtpClient(s).send(m, [this, assunto](zorv::net::SmtpStep etapa) {
                    // The queued call makes Progresso run on the dialog's thread, as widgets
                    // require. The step and subject are captured by value because the call may run
                    // after the callback has returned.
                    QMetaObject::invokeMethod(
                        this, [this, etapa, assunto] { Progresso(int(etapa), assunto); }, Qt::QueuedConnection);
                });
            });
            // Delivers the steps still queued for this mail before the next one starts or the
            // success box opens.
            QCoreApplication::processEvents();
        }
        enviado = true;
    } catch (const std::exception& erro) {
        // Steps already queued are run first; otherwise a late one could move the bar again after
        // it is reset to 0.
        QCoreApplication::processEvents();
        pgbEnvio->setValue(0);
        zorv::ui::messageBox(QMessageBox::Critical, QStringLiteral("Erro"),
                             QStringLiteral("Não foi possível enviar o e-mail: ") + zorv::messageOf(erro), QMessageBox::Ok,
                             QMessageBox::NoButton, this);
    }
    if (!enviado) return false;
    zorv::ui::messageBox(QMessageBox::Information, windowTitle(), QStringLiteral("E-mail Enviado com Sucesso!"), QMessageBox::Ok,
                         QMessageBox::NoButton, this);
    accept();
    return true;
}

void TFrmEmail::AdicionarAnexo()
{
    try {
        QFileDialog dialogo(this, QStringLiteral("Selecionar arquivo"), QCoreApplication::applicationDirPath());
        dialogo.setFileMode(QFileDialog::ExistingFiles);
        dialogo.setOption(QFileDialog::DontUseNativeDialog);
        // Only a choice made adds a file: a cancelled dialog adds nothing.
        if (zorv::ui::execModal(dialogo) != QDialog::Accepted) return;
        // Paths are appended without comparing them with the list, so a file chosen twice gets two
        // rows and two attachments.
        for (const QString& arquivo : dialogo.selectedFiles())
            if (!arquivo.isEmpty()) LstAnexo->addItem(arquivo);
    } catch (const std::exception&) {
        zorv::ui::messageBox(QMessageBox::Warning, windowTitle(), QStringLiteral("Não foi possível selecionar arquivo!"),
                             QMessageBox::Ok, QMessageBox::NoButton, this);
    }
}

void TFrmEmail::ExcluirAnexo()
{
    if (zorv::ui::messageBox(QMessageBox::Question, QStringLiteral("Confirmação"), QStringLiteral("Deseja Excluir Anexo?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No, this)
        != QMessageBox::Yes)
        return;
    // Deleting an item also takes it out of its QListWidget. selectedItems returns a separate
    // list, so the deletion does not disturb the iteration. Only the rows go; the files on disk
    // are untouched.
    qDeleteAll(LstAnexo->selectedItems());
}

// F5 and Esc do the same as the two buttons and stop here; other keys keep QDialog's handling.
void TFrmEmail::keyPressEvent(QKeyEvent* AEvento)
{
    if (AEvento->key() == Qt::Key_F5) {
        Enviar();
        return;
    }
    if (AEvento->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(AEvento);
}
