/*
 * Shows the login window and turns what was typed into open sessions. Each showing reloads the
 * companies from the database, preselects the last one named in the INI file and empties the
 * edits; Enter and clicks on the labels arrive through eventFilter. btnEntrarClick runs
 * ValidarCampos and then ValidarLogin, which has TLoginUsuario judge the password and opens
 * SessaoUsuario and SessaoEmpresa inside one transaction. The dialog accepts once all of that went
 * through; a refused login empties the password and leaves the dialog open. Cancelling drops both
 * sessions and asks before it rejects.
 */
#include "TfrmLogin.h"

#include "TSistemaMensagens.h"
#include "foundation/TConexaoPrograma.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TInfFile.h"
#include "foundation/TLoginUsuario.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "platform/core/DataRoot.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/Modal.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

using zorv::db::Query;

// Set by the constructor and reset by the destructor, so it is null while no login dialog exists.
TfrmLogin* frmLogin = nullptr;

namespace {

const QChar kBolinha(0x25CF);
// The eye shown while the password is hidden; kOlhoAberto takes its place while the text can be
// read.
const QString kOlho = QStringLiteral("👁");
const QString kOlhoAberto = QStringLiteral("👁🗨");

// Modal: the caller goes on after the operator closes the box, so the focus changes that follow a
// call act on the login window again.
void aviso(const QString& texto)
{
    zorv::ui::messageBox(QMessageBox::Information, QStringLiteral("Zorv"), texto);
}

using programa::conexao;

// Builds one framed row of the form: icon, field and an optional label on the right. The layout
// reparents the widgets it gets to the new panel, so they are destroyed with it whatever parent
// they were created with.
QWidget* linhaEntrada(QWidget* parent, QLabel* icone, QWidget* campo, QLabel* direita = nullptr)
{
    auto* panel = new QWidget(parent);
    panel->setAttribute(Qt::WA_StyledBackground);
    // The sheet has no selector, so Qt applies the grey and the border to the widgets inside the
    // panel as well.
    panel->setStyleSheet(QStringLiteral("background: #E8E8E8; border: 1px solid #C8C8C8;"));
    auto* l = new QHBoxLayout(panel);
    l->setContentsMargins(8, 4, 8, 4);
    if (icone) l->addWidget(icone);
    // The stretch of 1 gives the field all the width that the icon and the right label leave.
    l->addWidget(campo, 1);
    if (direita) l->addWidget(direita);
    return panel;
}

} // namespace

// Builds the whole form in code and connects it. The window has no frame and so no title bar;
// btnFechar stands in for the missing close button. Companies and the last choice are not loaded
// here but in showEvent.
TfrmLogin::TfrmLogin(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    setObjectName(QStringLiteral("frmLogin"));
    frmLogin = this;
    setFixedSize(1000, 600);
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* esquerda = new QWidget(this);
    // Takes 400 of the window's fixed 1000 pixels; the right side gets the other 600 through its
    // stretch factor.
    esquerda->setFixedWidth(400);
    esquerda->setAttribute(Qt::WA_StyledBackground);
    esquerda->setStyleSheet(QStringLiteral("background: #F0F0F0;"));
    auto* le = new QVBoxLayout(esquerda);
    auto* lblNomeSistema = new QLabel(esquerda);
    lblNomeSistema->setObjectName(QStringLiteral("lblNomeSistema"));
    lblNomeSistema->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 18pt; color: #404040;"));
    auto* lblBemVindo = new QLabel(esquerda);
    lblBemVindo->setObjectName(QStringLiteral("lblBemVindo"));
    auto* lblVersao = new QLabel(esquerda);
    lblVersao->setObjectName(QStringLiteral("lblVersao"));
    le->addStretch();
    le->addWidget(lblNomeSistema, 0, Qt::AlignHCenter);
    le->addWidget(lblBemVindo, 0, Qt::AlignHCenter);
    le->addStretch();
    le->addWidget(lblVersao, 0, Qt::AlignHCenter);
    root->addWidget(esquerda);

    auto* direita = new QWidget(this);
    direita->setAttribute(Qt::WA_StyledBackground);
    direita->setStyleSheet(QStringLiteral("background: white;"));
    auto* ld = new QVBoxLayout(direita);
    ld->setContentsMargins(60, 20, 60, 30);
    btnFechar = new QPushButton(QStringLiteral("✕"), direita);
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    btnFechar->setFlat(true);
    btnFechar->setCursor(Qt::PointingHandCursor);
    ld->addWidget(btnFechar, 0, Qt::AlignRight);
    auto* lblTitulo = new QLabel(direita);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    lblTitulo->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16pt;"));
    auto* lblSubtitulo = new QLabel(direita);
    lblSubtitulo->setObjectName(QStringLiteral("lblSubtitulo"));
    ld->addWidget(lblTitulo);
    ld->addWidget(lblSubtitulo);
    ld->addSpacing(20);

    edtUsuario = new QLineEdit(direita);
    edtUsuario->setObjectName(QStringLiteral("edtUsuario"));
    edtUsuario->setPlaceholderText(QStringLiteral("Digite seu usuário"));
    edtUsuario->setFrame(false);
    auto* lblUsuarioIcon = new QLabel(QStringLiteral("👤"), direita);
    lblUsuarioIcon->setObjectName(QStringLiteral("lblUsuarioIcon"));
    ld->addWidget(linhaEntrada(direita, lblUsuarioIcon, edtUsuario));

    edtSenha = new QLineEdit(direita);
    edtSenha->setObjectName(QStringLiteral("edtSenha"));
    edtSenha->setPlaceholderText(QStringLiteral("Digite sua senha"));
    edtSenha->setFrame(false);
    auto* lblSenhaIcon = new QLabel(QStringLiteral("🔒"), direita);
    lblSenhaIcon->setObjectName(QStringLiteral("lblSenhaIcon"));
    lblMostrarSenha = new QLabel(direita);
    lblMostrarSenha->setObjectName(QStringLiteral("lblMostrarSenha"));
    ld->addWidget(linhaEntrada(direita, lblSenhaIcon, edtSenha, lblMostrarSenha));

    auto* lblEmpresa = new QLabel(QStringLiteral("EMPRESA"), direita);
    lblEmpresa->setObjectName(QStringLiteral("lblEmpresa"));
    cbxEmpresa = new QComboBox(direita);
    cbxEmpresa->setObjectName(QStringLiteral("cbxEmpresa"));
    ld->addWidget(linhaEntrada(direita, lblEmpresa, cbxEmpresa));

    lblEsqueceuSenha = new QLabel(QStringLiteral("Esqueceu a senha?"), direita);
    lblEsqueceuSenha->setObjectName(QStringLiteral("lblEsqueceuSenha"));
    lblEsqueceuSenha->setStyleSheet(QStringLiteral("color: #FF8C00;"));
    ld->addWidget(lblEsqueceuSenha, 0, Qt::AlignRight);
    ld->addStretch();

    auto* botoes = new QHBoxLayout();
    btnEntrar = new QPushButton(QStringLiteral("ENTRAR"), direita);
    btnEntrar->setObjectName(QStringLiteral("btnEntrar"));
    btnEntrar->setStyleSheet(QStringLiteral("background: #5585FF; color: white; font-weight: bold; padding: 10px;"));
    // Push buttons in a QDialog are auto-default, which lets Enter in another control click them.
    // Enter is handled in eventFilter and keyPressEvent instead.
    btnEntrar->setAutoDefault(false);
    btnCancelar = new QPushButton(QStringLiteral("CANCELAR"), direita);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->setStyleSheet(QStringLiteral("background: #E0E0E0; padding: 10px;"));
    btnCancelar->setAutoDefault(false);
    botoes->addWidget(btnEntrar, 1);
    botoes->addWidget(btnCancelar, 1);
    ld->addLayout(botoes);
    root->addWidget(direita, 1);

    lblNomeSistema->setText(QStringLiteral("Zorv ERP Fiscal"));
    lblBemVindo->setText(QStringLiteral("Bem-vindo ao Zorv ERP Fiscal"));
    lblVersao->setText(QStringLiteral("Versão 6.0"));
    lblTitulo->setText(QStringLiteral("Acesso ao Sistema"));
    lblSubtitulo->setText(QStringLiteral("Digite suas credenciais para continuar"));

    connect(btnEntrar, &QPushButton::clicked, this, &TfrmLogin::btnEntrarClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TfrmLogin::btnCancelarClick);
    // The close button takes the same path as CANCELAR, so it also drops the sessions and asks for
    // confirmation.
    connect(btnFechar, &QPushButton::clicked, this, &TfrmLogin::btnCancelarClick);
    // The edits are filtered for Enter. The two labels are filtered because a QLabel has no
    // clicked signal: their clicks and the hover underline are picked out of the raw events.
    edtUsuario->installEventFilter(this);
    edtSenha->installEventFilter(this);
    lblMostrarSenha->installEventFilter(this);
    lblEsqueceuSenha->installEventFilter(this);

    // A failure in the final set-up is reported and kept inside the constructor, so the dialog is
    // still created.
    try {
        ConfigurarComponentes();
    } catch (const std::exception& e) {
        aviso(QStringLiteral("Erro ao inicializar formulário: ") + zorv::messageOf(e));
    }
}

TfrmLogin::~TfrmLogin()
{
    // The test keeps a dialog that is destroyed late from clearing the pointer to a newer one.
    if (frmLogin == this) frmLogin = nullptr;
}

// Runs at the end of the constructor, because it needs the finished controls and the fixed size.
void TfrmLogin::ConfigurarComponentes()
{
    // Centres on the screen area free of task bars. With a free area of 1920 x 1080 at the origin
    // the centres are (959, 539) and (499, 299), so the window goes to (460, 240). Without a
    // primary screen the position is left to the system.
    if (const QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
    edtSenha->setEchoMode(QLineEdit::Password);
    edtSenha->setStyleSheet(QStringLiteral("lineedit-password-character: %1;").arg(kBolinha.unicode()));
    lblMostrarSenha->setText(kOlho);
    for (QWidget* w :
         {static_cast<QWidget*>(btnEntrar), static_cast<QWidget*>(btnCancelar), static_cast<QWidget*>(lblMostrarSenha),
          static_cast<QWidget*>(lblEsqueceuSenha), static_cast<QWidget*>(btnFechar)})
        w->setCursor(Qt::PointingHandCursor);
}

// Fills the combo with one item per company: the text is what the operator sees, the item data is
// the number the login uses. Company 3 reads like "(3) LOJA CENTRO (RECIFE)". Exceptions of the
// query go up to showEvent.
void TfrmLogin::CarregarEmpresas()
{
    // showEvent runs at each showing; without this the companies would be listed twice the second
    // time.
    cbxEmpresa->clear();
    Query q(conexao(),
            QStringLiteral(
                "SELECT COALESCE(EMPRESA, 1) AS ID,  '(' ||CAST(EMPRESA AS  VARCHAR(10) ) || ') ' || "
                "TRIM(COALESCE(EMP_NOME, '')) || ' (' || TRIM(COALESCE(EMP_CIDADE,'')) || ')' AS DADOS FROM VIEW_EMPRESA"));
    q.open();
    while (q.next()) cbxEmpresa->addItem(q.value(QStringLiteral("DADOS")).toString(), q.value(QStringLiteral("ID")).toInt());
    // Qt selects the first item added to an empty combo. Clearing the selection forces a real
    // choice, which ValidarCampos checks.
    cbxEmpresa->setCurrentIndex(-1);
}

// Prepares a fresh attempt at each showing. The combo must be filled before the last company is
// looked up in it.
void TfrmLogin::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    try {
        CarregarEmpresas();
        TInfFile ini(zorv::DataRoot::configFile());
        if (ini.ArquivoINIExiste()) {
            const int codigo = ini.CarregarUltimaEmpresa().CodigoEmpresa;
            // findData gives -1 for a company that is no longer listed, which leaves nothing
            // selected rather than a wrong company.
            cbxEmpresa->setCurrentIndex(cbxEmpresa->findData(codigo));
        }
        // Leaves the combo alone, so the preselected company survives.
        LimparCampos();
        edtUsuario->setFocus();
    } catch (const std::exception& ex) {
        aviso(QStringLiteral("Erro ao exibir formulário: ") + zorv::messageOf(ex));
    }
}

// Hides the password again as well as emptying it; the flag, the echo mode and the eye must change
// together, or the next click on the eye would show the opposite state.
void TfrmLogin::LimparCampos()
{
    edtUsuario->clear();
    edtSenha->clear();
    FSenhaVisivel = false;
    edtSenha->setEchoMode(QLineEdit::Password);
    lblMostrarSenha->setText(kOlho);
}

// Receives the keys that the focused control and eventFilter did not use up.
void TfrmLogin::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        // QDialog would reject at once on Esc; this way the operator is asked first.
        btnCancelarClick();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return; // no default button
    QDialog::keyPressEvent(e);
}

// Returning true ends the event here; the rest goes on to the widget through the base class.
bool TfrmLogin::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (enter && o == edtUsuario) {
            // With an empty user name the focus stays where it is, and Enter is used up either
            // way.
            if (!edtUsuario->text().trimmed().isEmpty()) edtSenha->setFocus();
            return true;
        }
        if (enter && o == edtSenha) {
            // Calls the handler directly, not through the button, so a disabled button does not
            // stop this path; the handler checks that itself.
            btnEntrarClick();
            return true;
        }
    } else if (e->type() == QEvent::MouseButtonRelease) {
        if (o == lblMostrarSenha) {
            lblMostrarSenhaClick();
            return true;
        }
        if (o == lblEsqueceuSenha) {
            aviso(QStringLiteral("Entre em contato com o administrador do sistema para recuperar sua senha."));
            return true;
        }
    } else if (o == lblEsqueceuSenha && (e->type() == QEvent::Enter || e->type() == QEvent::Leave)) {
        QFont f = lblEsqueceuSenha->font();
        // Underlines the text like a link while the mouse is over it; Leave sets the underline
        // back to false.
        f.setUnderline(e->type() == QEvent::Enter);
        lblEsqueceuSenha->setFont(f);
    }
    return QDialog::eventFilter(o, e);
}

void TfrmLogin::lblMostrarSenhaClick()
{
    FSenhaVisivel = !FSenhaVisivel;
    edtSenha->setEchoMode(FSenhaVisivel ? QLineEdit::Normal : QLineEdit::Password);
    lblMostrarSenha->setText(FSenhaVisivel ? kOlhoAberto : kOlho);
}

// The sessions end before the question is asked, so answering no leaves the dialog open with
// nobody logged in.
void TfrmLogin::btnCancelarClick()
{
    if (SessaoUsuario) SessaoUsuario->EncerrarSessao();
    if (SessaoEmpresa) SessaoEmpresa->LimparSessao();
    ConfirmarSaida();
}

void TfrmLogin::ConfirmarSaida()
{
    if (TSistemaMensagens::Confirmar(QStringLiteral("Deseja realmente sair do sistema?"), QStringLiteral("Confirmação"))) {
        // Ends the dialog without OK; the main window then ends the program.
        reject();
    }
}

// Gives 0 when nothing is selected, which ValidarCampos refuses together with negative numbers.
int TfrmLogin::EmpresaSelecionadaNoCombo() const
{
    return cbxEmpresa->currentIndex() < 0 ? 0 : cbxEmpresa->currentData().toInt();
}

// Stops at the first failing check, so one message appears and the focus goes to the field it
// names.
bool TfrmLogin::ValidarCampos()
{
    if (edtUsuario->text().trimmed().isEmpty()) {
        aviso(QStringLiteral("Por favor, informe seu usuário"));
        edtUsuario->setFocus();
        return false;
    }
    // Trimming is for this test alone: a password of nothing but spaces is refused, while
    // ValidarLogin gets the text exactly as typed.
    if (edtSenha->text().trimmed().isEmpty()) {
        aviso(QStringLiteral("Por favor, informe sua senha"));
        edtSenha->setFocus();
        return false;
    }
    if (EmpresaSelecionadaNoCombo() <= 0) {
        aviso(QStringLiteral("Por favor, selecione uma empresa"));
        cbxEmpresa->setFocus();
        return false;
    }
    // Counts without the outer spaces: "ana" passes, " an " has two characters and is refused.
    if (edtUsuario->text().trimmed().size() < 3) {
        aviso(QStringLiteral("O usuário deve ter pelo menos 3 caracteres"));
        edtUsuario->setFocus();
        return false;
    }
    return true;
}

// Runs one login attempt from start to end; also called for Enter in the password field.
void TfrmLogin::btnEntrarClick()
{
    // Keeps a second attempt from starting while one is running, since Enter in the password field
    // reaches this method even with the button disabled.
    if (!btnEntrar->isEnabled()) return;
    if (!ValidarCampos()) return;
    btnEntrar->setEnabled(false);
    btnEntrar->setText(QStringLiteral("ENTRANDO..."));
    bool ok = false;
    try {
        FEmpresaID = EmpresaSelecionadaNoCombo();
        ok = ValidarLogin(edtUsuario->text(), edtSenha->text());
        if (ok) TInfFile(zorv::DataRoot::configFile()).GravarUltimaEmpresa(FEmpresaID, QString());
    } catch (const std::exception& e) {
        aviso(QStringLiteral("Erro ao validar usuário: ") + zorv::messageOf(e));
        ok = false;
    }
    // Put back on success and failure alike. The wait inside ValidarLogin may also have replaced
    // the caption with its countdown.
    btnEntrar->setEnabled(true);
    btnEntrar->setText(QStringLiteral("ENTRAR"));
    if (ok) {
        accept();
    } else {
        // The user name and the company stay, so that after a refusal just the password has to be
        // typed again.
        edtSenha->clear();
        edtSenha->setFocus();
    }
}

// Returns true only with both sessions open and the transaction committed. The refusals of the
// password check, and exceptions, are reported here, so the caller needs no message for a false
// result.
bool TfrmLogin::ValidarLogin(const QString& AUsuario, const QString& ASenha)
{
    using S = TLoginUsuario::TSituacao;
    TLoginUsuario login(conexao());
    // The wait before a password of the last active administrator, after many wrong ones: the
    // window stays painted and the button counts the seconds down; no key or click is taken
    // meanwhile (the button is disabled and the loop leaves user input out).
    login.DefinirEspera([this](int ms) {
        QEventLoop espera;
        // The countdown reads its own deadline: a timer's remaining time may run past its
        // interval by the timer's slack and would show a second more than was asked.
        const QDeadlineTimer prazo(ms, Qt::PreciseTimer);
        QTimer fim;
        fim.setSingleShot(true);
        fim.setTimerType(Qt::PreciseTimer);
        QObject::connect(&fim, &QTimer::timeout, &espera, &QEventLoop::quit);
        QTimer segundo;
        const auto mostrar = [this, &prazo] {
            // Rounds up to whole seconds: 2300 ms left gives 3299 / 1000 = 3, exactly 3000 ms also
            // gives 3, and 0 gives 0.
            btnEntrar->setText(QStringLiteral("AGUARDE %1 s...").arg((prazo.remainingTime() + 999) / 1000));
        };
        QObject::connect(&segundo, &QTimer::timeout, btnEntrar, mostrar);
        fim.start(ms);
        segundo.start(1000);
        // The first tick comes a second later, so the caption is set once by hand before the loop
        // starts.
        mostrar();
        // Returns when fim fires. The timers and the deadline are locals used by reference, so
        // they must live until then.
        espera.exec(QEventLoop::ExcludeUserInputEvents);
    });
    TLoginUsuario::TResultado r;
    try {
        r = login.Verificar(AUsuario, ASenha);
    } catch (const std::exception& e) {
        aviso(zorv::messageOf(e));
        return false;
    }
    // Every result but Valida ends the attempt here, before a session is opened.
    switch (r.Situacao) {
    case S::NaoEncontrado: aviso(QStringLiteral("Usuário não encontrado")); return false;
    case S::Inativo: aviso(QStringLiteral("Usuário inativo. Contate o administrador")); return false;
    case S::Bloqueado:
        aviso(QStringLiteral("Usuário bloqueado por excesso de tentativas.\r\nContate o administrador"));
        return false;
    case S::SenhaIncorreta:
        // Set when this very attempt caused the block; the operator then gets both messages, the
        // block first.
        if (r.Bloqueou)
            aviso(QStringLiteral("Usuário bloqueado após %1 tentativas.\r\nContate o administrador.")
                      .arg(TLoginUsuario::kTentativasBloqueio));
        aviso(QStringLiteral("Senha incorreta"));
        return false;
    case S::Valida: break;
    }
    // The sessions report their own failures; a login without the chosen company does not go
    // through. What the login writes is one transaction: one forced write to the disk, and
    // nothing left behind by a login that does not go through.
    FUsuarioID = r.UsuarioID;
    try {
        zorv::db::TransactionGuard t(conexao());
        // The user session comes first, and a company session that fails takes it down again. Both
        // failures return before the commit and set FUsuarioID back to 0.
        if (!SessaoUsuario || !SessaoUsuario->IniciarSessao(FUsuarioID, r.Nome, AUsuario, FEmpresaID)) {
            FUsuarioID = 0;
            return false;
        }
        if (!SessaoEmpresa || !SessaoEmpresa->DefinirEmpresaAtiva(FEmpresaID)) {
            SessaoUsuario->EncerrarSessao();
            FUsuarioID = 0;
            return false;
        }
        // Has its own handler so that a failure here does not reach the outer one, which would end
        // the sessions: it is logged as a warning and the login is still committed.
        try {
            login.ConcluirLogin(r, ASenha);
        } catch (const std::exception& e) {
            // The user is in; the marks of the login are written at the next one.
            TGerenciadorLog::LogarSistema(FUsuarioID, QStringLiteral("LOGIN"), QStringLiteral("LOGIN"),
                                          QStringLiteral("ERRO_ATUALIZAR_ACESSO"), zorv::messageOf(e), TNivelLog::nlWarn);
        }
        t.commit();
    } catch (const std::exception& e) {
        // Sessions live in memory outside the transaction, so they have to be undone by hand when
        // the transaction fails.
        if (SessaoUsuario && SessaoUsuario->EstaLogado()) SessaoUsuario->EncerrarSessao();
        if (SessaoEmpresa) SessaoEmpresa->LimparSessao();
        FUsuarioID = 0;
        aviso(QStringLiteral("Erro ao validar usuário: ") + zorv::messageOf(e));
        return false;
    }
    return true;
}
