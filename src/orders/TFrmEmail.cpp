/*
 * Builds the mail dialog in code and gives the button and F5 one way to send, Enviar. That routine
 * checks the three text boxes, makes the message from them, the session's company data and the
 * attachment list, and hands it to the SMTP client on a worker thread while the bar shows the
 * stage. An exception on the way ends in an error box and leaves the dialog open; success closes
 * it as accepted. The caller's vNome, AnexaArquivo and AjustarSmtp are read at send time, so they
 * have to be set before then.
 */
#include "TFrmEmail.h"

#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSistemaMensagens.h"
#include "foundation/TUtilitarios.h"
#include "platform/ui/Modal.h"
#include "platform/ui/WorkerRun.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// Points to the dialog built last: each constructor overwrites it, and a destructor clears it only
// if it still holds that same dialog.
TFrmEmail* FrmEmail = nullptr;

namespace {

// Gives a default record when there is no session, so the callers need no null test and simply see
// its default values.
TDadosEmpresa empresa()
{
    return SessaoEmpresa ? SessaoEmpresa->DadosEmpresa() : TDadosEmpresa();
}

} // namespace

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
    // Extended selection allows several rows at once, and ExcluirAnexo removes whatever is
    // selected.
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
    // Push buttons in a QDialog are auto-default, so Enter in a text box would click one of them.
    // With that off, typing Enter neither sends nor opens the file dialog.
    for (QPushButton* b : {btnAdicionarAnexo, btnExcluirAnexo, btnEnviar, btnFechar}) b->setAutoDefault(false);
    botoes->addStretch(1);
    botoes->addWidget(btnEnviar);
    botoes->addWidget(btnFechar);
    v->addLayout(botoes);
    pgbEnvio = new QProgressBar(this);
    pgbEnvio->setObjectName(QStringLiteral("pgbEnvio"));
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
    if (FrmEmail == this) FrmEmail = nullptr;
}

zorv::net::SmtpSettings TFrmEmail::ConfiguracaoSmtp() const
{
    zorv::net::SmtpSettings s = TUtilitarios::ConfiguracaoEmail(empresa()).Smtp;
    // Runs last, on the local copy, so the hook can override any company setting for this send
    // without changing the stored account. The test is needed because calling an empty
    // std::function throws.
    if (AjustarSmtp) AjustarSmtp(s);
    return s;
}

void TFrmEmail::Progresso(int AEtapa, const QString& ATexto)
{
    // Scales 11 stages to percent with whole-number division: stage 4 gives 400 / 11 = 36. Stage
    // 11 and above go straight to the maximum, since QProgressBar ignores a value outside its
    // range.
    pgbEnvio->setValue(AEtapa >= 11 ? pgbEnvio->maximum() : AEtapa * 100 / 11);
    lblStatus->setText(ATexto + QStringLiteral("   ") + EdtAssunto->text());
}

bool TFrmEmail::Enviar()
{
    const struct {
        QLineEdit* caixa;
        const char* aviso;
    } obrigatorios[] = {{edtEmail, "Informe o Email!"}, {EdtAssunto, "Informe o Assunto!"}, {edtMensagem, "Informe a Mensagem!"}};
    // Stops at the first empty box, so the user gets one warning at a time with the cursor where
    // it is needed. Text of spaces alone counts as empty. These returns come before the button is
    // disabled, so they have nothing to restore.
    for (const auto& o : obrigatorios)
        if (o.caixa->text().trimmed().isEmpty()) {
            TSistemaMensagens::Avisar(QString::fromUtf8(o.aviso));
            o.caixa->setFocus();
            return false;
        }
    btnEnviar->setEnabled(false);
    const TDadosEmpresa e = empresa();
    zorv::net::MailMessage m;
    m.fromAddress = e.EMAIL_USUARIO.trimmed();
    m.fromName = vNome;
    // The whole box becomes one entry of the recipient list; nothing here splits it at commas or
    // semicolons.
    m.to = {edtEmail->text().trimmed()};
    m.subject = EdtAssunto->text();
    // The company's name goes on a line of its own above the typed text, parted by the CRLF that
    // mail uses.
    m.body = QStringLiteral("Enviado P/ ") + e.RAZAO_SOCIAL + QStringLiteral("\r\n") + edtMensagem->text();
    bool enviado = false;
    // File reading, account lookup and sending share this block, so a failure in any of them takes
    // the same path: bar back to 0, error box, enviado still false. With AnexaArquivo false the
    // list is not read and the mail goes without files.
    try {
        Progresso(0, QStringLiteral("Iniciando processo de envio."));
        // Every listed file is read before anything is sent: a missing one stops the send.
        if (AnexaArquivo)
            for (int i = 0; i < LstAnexo->count(); ++i)
                m.attachments << zorv::net::MailAttachment::fromFile(LstAnexo->item(i)->text());
        const zorv::net::SmtpSettings s = ConfiguracaoSmtp();
        Progresso(4, QStringLiteral("Iniciando os envios."));
        // The lambda holds s and m by reference, so this call must not return before the send has
        // ended; the lines after it also count on that. Keep widgets out of the lambda, as Qt
        // allows them only on the GUI thread.
        zorv::ui::runOffScreenThread(this, [&] { zorv::net::SmtpClient(s).send(m); });
        Progresso(11, QStringLiteral("Terminando e limpando."));
        enviado = true;
    } catch (const std::exception& erro) {
        pgbEnvio->setValue(0);
        zorv::ui::messageBox(QMessageBox::Critical, QStringLiteral("Erro"),
                             QStringLiteral("Não foi possível enviar o e-mail: ") + zorv::messageOf(erro), QMessageBox::Ok,
                             QMessageBox::NoButton, this);
    }
    // Placed after the catch so that both outcomes pass here; after a failure the user can try
    // again.
    btnEnviar->setEnabled(true);
    if (!enviado) return false;
    zorv::ui::messageBox(QMessageBox::Information, windowTitle(), QStringLiteral("E-mail Enviado com Sucesso!"), QMessageBox::Ok,
                         QMessageBox::NoButton, this);
    // Ends a modal run with Accepted, which lets the caller tell a sent mail from a window closed
    // by Esc or the button.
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
        // Each row's text is the full path, which Enviar later opens as it stands. A file chosen
        // twice gets two rows and is attached twice.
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
    // Deleting a QListWidgetItem also takes it out of its list. selectedItems returns a separate
    // list, so the rows can go while it is walked; with none selected nothing happens.
    qDeleteAll(LstAnexo->selectedItems());
}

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
