/*
 * Shows the login window and carries a login from the typed fields to an active user session and
 * company session. btnEntrarClick checks the fields and stores the chosen company, ValidarLogin
 * then asks the database whether the user exists, is active and is not blocked, and ValidarSenha
 * compares the password and starts both sessions. Wrong passwords are counted in CAD_USUARIO until
 * the user is blocked, while database failures are reported separately and do not count. The
 * database connection must be open before the window is shown, because showing it already loads
 * the companies.
 */
#include "TfrmLogin.h"

#include "TGerenciadorLog.h"
#include "TSenhaUsuario.h"
#include "TInfFile.h"
#include "TSessaoEmpresa.h"
#include "TSessaoUsuario.h"
#include "TSistemaMensagens.h"
#include "TdmConexao.h"
#include "platform/core/DataRoot.h"
#include "platform/db/Query.h"
#include "platform/ui/Modal.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using zorv::db::Query;

// Points to the login window while one exists; the constructor sets it and the destructor clears
// it.
TfrmLogin* frmLogin = nullptr;

namespace {

const QChar kBolinha(0x25CF);
const QString kOlho = QStringLiteral("👁");
const QString kOlhoAberto = QStringLiteral("👁🗨");

void aviso(const QString& texto)
{
    zorv::ui::messageBox(QMessageBox::Information, QStringLiteral("Zorv"), texto);
}

// dmConexao must already exist whenever the form runs a query.
zorv::db::Connection& conexao() { return dmConexao->DBConexao; }

// A check that could not read the user: its message is shown as it is.
class FalhaConsulta : public zorv::DatabaseError {
public:
    using zorv::DatabaseError::DatabaseError;
};

// Builds one input row: an optional icon, the field, and an optional widget at the right. The
// layout moves the given widgets into the panel, which then owns them. Only the field has a
// stretch factor, so it takes up the spare width.
QWidget* linhaEntrada(QWidget* parent, QLabel* icone, QWidget* campo, QLabel* direita = nullptr)
{
    auto* panel = new QWidget(parent);
    panel->setAttribute(Qt::WA_StyledBackground);
    // The style has no selector, so it also applies to the widgets placed inside the panel.
    panel->setStyleSheet(QStringLiteral("background: #E8E8E8; border: 1px solid #C8C8C8;"));
    auto* l = new QHBoxLayout(panel);
    l->setContentsMargins(8, 4, 8, 4);
    if (icone) l->addWidget(icone);
    l->addWidget(campo, 1);
    if (direita) l->addWidget(direita);
    return panel;
}

} // namespace

TfrmLogin::TfrmLogin(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    setObjectName(QStringLiteral("frmLogin"));
    frmLogin = this;
    setFixedSize(1000, 600);
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* esquerda = new QWidget(this);
    // The window is 1000 pixels wide with no outer margins or spacing, so the right side gets the
    // remaining 600.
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
    // The window is frameless and has no title bar, so it needs its own close button. It is
    // connected to the same slot as btnCancelar.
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
    // Push buttons in a QDialog are auto-default and would react to Enter. That is turned off here
    // because eventFilter decides what Enter does in the text fields.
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
    connect(btnFechar, &QPushButton::clicked, this, &TfrmLogin::btnCancelarClick);
    edtUsuario->installEventFilter(this);
    edtSenha->installEventFilter(this);
    // A QLabel has no clicked signal, so the two clickable labels report their mouse events
    // through eventFilter.
    lblMostrarSenha->installEventFilter(this);
    lblEsqueceuSenha->installEventFilter(this);

    // An exception leaving the constructor would skip the destructor, and frmLogin would keep
    // pointing to a destroyed object. The message is shown instead and the window stays usable.
    try {
        ConfigurarComponentes();
    } catch (const std::exception& e) {
        aviso(QStringLiteral("Erro ao inicializar formulário: ") + zorv::messageOf(e));
    }
}

TfrmLogin::~TfrmLogin()
{
    if (frmLogin == this) frmLogin = nullptr;
}

void TfrmLogin::ConfigurarComponentes()
{
    // Centres the window on the screen area free of task bars. With a free area of 1920 x 1040 at
    // the origin, the centres are (959, 519) and (499, 299), so the window moves to (460, 220).
    if (const QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
    edtSenha->setEchoMode(QLineEdit::Password);
    // The style property takes the mask character as a Unicode number; 0x25CF is 9679 in decimal.
    edtSenha->setStyleSheet(QStringLiteral("lineedit-password-character: %1;").arg(kBolinha.unicode()));
    lblMostrarSenha->setText(kOlho);
    // The casts give the braced list a single element type, since the members are pointers to
    // different widget classes.
    for (QWidget* w : {static_cast<QWidget*>(btnEntrar), static_cast<QWidget*>(btnCancelar),
                       static_cast<QWidget*>(lblMostrarSenha), static_cast<QWidget*>(lblEsqueceuSenha),
                       static_cast<QWidget*>(btnFechar)})
        w->setCursor(Qt::PointingHandCursor);
}

void TfrmLogin::CarregarEmpresas()
{
    // The list is loaded at each showing, so the old entries must go first or they would appear
    // twice.
    cbxEmpresa->clear();
    // In SQL, joining text with NULL gives NULL, so the name and city fall back to empty text.
    // Company 3 named "Loja Centro" in Recife reads "(3) Loja Centro (Recife)", with the number 3
    // kept as the item's data.
    Query q(conexao(), QStringLiteral(
                           "SELECT COALESCE(EMPRESA, 1) AS ID,  '(' ||CAST(EMPRESA AS  VARCHAR(10) ) || ') ' || "
                           "TRIM(COALESCE(EMP_NOME, '')) || ' (' || TRIM(COALESCE(EMP_CIDADE,'')) || ')' AS DADOS FROM VIEW_EMPRESA"));
    q.open();
    while (q.next()) cbxEmpresa->addItem(q.value(QStringLiteral("DADOS")).toString(), q.value(QStringLiteral("ID")).toInt());
    // Qt selects the first item added to an empty combo box by itself; this removes that choice so
    // that no company is picked by accident.
    cbxEmpresa->setCurrentIndex(-1);
}

// Prepares the form at every showing: companies are reloaded, the last one used is selected again,
// and the user name and password are emptied.
void TfrmLogin::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    try {
        CarregarEmpresas();
        TInfFile ini(zorv::DataRoot::configFile());
        if (ini.ArquivoINIExiste()) {
            const int codigo = ini.CarregarUltimaEmpresa().CodigoEmpresa;
            // findData gives -1 when the remembered company is no longer in the list. Nothing is
            // selected then, and ValidarCampos asks for a company.
            cbxEmpresa->setCurrentIndex(cbxEmpresa->findData(codigo));
        }
        LimparCampos();
        edtUsuario->setFocus();
    } catch (const std::exception& ex) {
        aviso(QStringLiteral("Erro ao exibir formulário: ") + zorv::messageOf(ex));
    }
}

void TfrmLogin::LimparCampos()
{
    edtUsuario->clear();
    edtSenha->clear();
    // The flag, the echo mode and the icon must change together, or the next click on the eye
    // would show the wrong state.
    FSenhaVisivel = false;
    edtSenha->setEchoMode(QLineEdit::Password);
    lblMostrarSenha->setText(kOlho);
}

void TfrmLogin::keyPressEvent(QKeyEvent* e)
{
    // QDialog would close at once on Escape. Going through btnCancelarClick clears the sessions
    // and asks for confirmation first.
    if (e->key() == Qt::Key_Escape) {
        btnCancelarClick();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;   // no default button
    QDialog::keyPressEvent(e);
}

// Handles Enter in the two text fields and the mouse events of the two labels. Returning true ends
// the event here; everything else goes on to QDialog.
bool TfrmLogin::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (enter && o == edtUsuario) {
            // With an empty user name the focus stays where it is, but the key is still consumed.
            if (!edtUsuario->text().trimmed().isEmpty()) edtSenha->setFocus();
            return true;
        }
        if (enter && o == edtSenha) {
            // Called directly and not through the button, which is why btnEntrarClick itself
            // checks whether the button is enabled.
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
        // Underlines the label while the mouse is over it. The event is not consumed, so the
        // normal handling still runs.
        QFont f = lblEsqueceuSenha->font();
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

// Both sessions are cleared before the question is asked, so after a "no" the dialog stays open
// with neither of them active.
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

// Returns 0 when nothing is selected, which ValidarCampos treats as a missing company.
int TfrmLogin::EmpresaSelecionadaNoCombo() const
{
    return cbxEmpresa->currentIndex() < 0 ? 0 : cbxEmpresa->currentData().toInt();
}

// Stops at the first problem, shows one message and puts the focus on the field concerned. The
// minimum length comes last, so a two-letter user name is reported only once a password and a
// company are given.
bool TfrmLogin::ValidarCampos()
{
    if (edtUsuario->text().trimmed().isEmpty()) {
        aviso(QStringLiteral("Por favor, informe seu usuário"));
        edtUsuario->setFocus();
        return false;
    }
    // Trimming serves only this test: a password of spaces alone is refused, but otherwise the
    // text is passed on exactly as typed.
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
    if (edtUsuario->text().trimmed().size() < 3) {
        aviso(QStringLiteral("O usuário deve ter pelo menos 3 caracteres"));
        edtUsuario->setFocus();
        return false;
    }
    return true;
}

void TfrmLogin::btnEntrarClick()
{
    // Enter in the password field gets here even while the button is disabled, and message boxes
    // keep handling events. This check stops a second login from starting inside the first.
    if (!btnEntrar->isEnabled()) return;
    if (!ValidarCampos()) return;
    btnEntrar->setEnabled(false);
    btnEntrar->setText(QStringLiteral("ENTRANDO..."));
    bool ok = false;
    try {
        // Must be set before ValidarLogin, because ValidarSenha starts both sessions with this
        // company.
        FEmpresaID = EmpresaSelecionadaNoCombo();
        ok = ValidarLogin(edtUsuario->text(), edtSenha->text());
        // The company is remembered only after a good login, so a failed attempt does not change
        // the next preselection.
        if (ok) TInfFile(zorv::DataRoot::configFile()).GravarUltimaEmpresa(FEmpresaID, QString());
    } catch (const std::exception& e) {
        aviso(QStringLiteral("Erro ao validar usuário: ") + zorv::messageOf(e));
        // Needed because saving the company can fail after ok has already become true.
        ok = false;
    }
    // Reached after success, refusal and exception alike, so the button cannot stay disabled.
    btnEntrar->setEnabled(true);
    btnEntrar->setText(QStringLiteral("ENTRAR"));
    if (ok) {
        accept();
    } else {
        // The user name is kept, so only the password has to be typed again.
        edtSenha->clear();
        edtSenha->setFocus();
    }
}

// Runs the checks from the user's existence to the password and shows the reason for a refusal.
// The password is compared only for an existing, active and unblocked user, so attempts on a
// blocked account do not raise its counter further.
bool TfrmLogin::ValidarLogin(const QString& AUsuario, const QString& ASenha)
{
    try {
        if (!UsuarioExiste(AUsuario)) {
            aviso(QStringLiteral("Usuário não encontrado"));
            return false;
        }
        if (!UsuarioAtivo(AUsuario)) {
            aviso(QStringLiteral("Usuário inativo. Contate o administrador"));
            return false;
        }
        if (UsuarioBloqueado(AUsuario)) {
            aviso(QStringLiteral("Usuário bloqueado por excesso de tentativas.\r\nContate o administrador"));
            return false;
        }
        switch (ValidarSenha(AUsuario, ASenha)) {
        case ResultadoSenha::Valida:
            // Since each good login sets the counter back to 0, the limit applies to wrong
            // passwords in a row.
            ZerarTentativas(AUsuario);
            return true;
        case ResultadoSenha::Erro:
            // The failure was already shown; it is not a wrong password and does not count.
            return false;
        case ResultadoSenha::Incorreta:
            // Counted before the message appears. On the attempt that blocks the user, the
            // blocking message comes first and "Senha incorreta" follows.
            RegistrarTentativaFalha(AUsuario);
            aviso(QStringLiteral("Senha incorreta"));
            return false;
        }
    } catch (const FalhaConsulta& e) {
        // These errors already say which check failed, so they are shown without the general
        // prefix used below.
        aviso(e.message());
    } catch (const std::exception& e) {
        aviso(QStringLiteral("Erro ao validar usuário: ") + zorv::messageOf(e));
    }
    return false;
}

// The checks below raise on a database error (the caller reports it) instead of answering
// for a user they could not read: a database that is down must never look like an unknown,
// inactive or blocked user.
bool TfrmLogin::UsuarioExiste(const QString& AUsuario)
{
    try {
        // Names are compared in upper case on both sides, as in the other statements that look up
        // USERNAME, so "Maria" and "MARIA" are the same login.
        Query q(conexao(), QStringLiteral("SELECT COUNT(*) AS TOTAL FROM CAD_USUARIO  WHERE UPPER(USERNAME) = UPPER(:USERNAME)"));
        q.bind(QStringLiteral("USERNAME"), AUsuario).exec();
        return q.value(QStringLiteral("TOTAL")).toInt() > 0;
    } catch (const std::exception& e) {
        throw FalhaConsulta(QStringLiteral("Erro ao verificar usuário: ") + zorv::messageOf(e));
    }
}

bool TfrmLogin::UsuarioAtivo(const QString& AUsuario)
{
    try {
        Query q(conexao(), QStringLiteral("SELECT ATIVO FROM CAD_USUARIO  WHERE UPPER(USERNAME) = UPPER(:USERNAME)"));
        q.bind(QStringLiteral("USERNAME"), AUsuario).exec();
        // A missing row or any value other than "SIM", including NULL, counts as inactive.
        return q.hasRow() && q.value(QStringLiteral("ATIVO")).toString() == u"SIM";
    } catch (const std::exception& e) {
        throw FalhaConsulta(QStringLiteral("Erro ao verificar status do usuário: ") + zorv::messageOf(e));
    }
}

bool TfrmLogin::UsuarioBloqueado(const QString& AUsuario)
{
    try {
        Query q(conexao(), QStringLiteral("SELECT BLOQUEADO FROM CAD_USUARIO WHERE UPPER(USERNAME) = UPPER(:USERNAME)"));
        q.bind(QStringLiteral("USERNAME"), AUsuario).exec();
        // A missing row counts as blocked, so a user deleted between two checks is refused. A NULL
        // value counts as not blocked.
        return !q.hasRow() || q.value(QStringLiteral("BLOQUEADO")).toString() == u"SIM";
    } catch (const std::exception& e) {
        throw FalhaConsulta(QStringLiteral("Erro ao verificar bloqueio: ") + zorv::messageOf(e));
    }
}

// Finds the row whose password matches, then starts the user session and after it the company
// session. Valida is returned only when both are active; any failure other than a mismatch gives
// Erro, which ValidarLogin does not count as an attempt.
TfrmLogin::ResultadoSenha TfrmLogin::ValidarSenha(const QString& AUsuario, const QString& ASenha)
{
    try {
        // Every row of that login name is tried (names made before they had to be unique).
        Query q(conexao(), QStringLiteral("SELECT CODIGO, NOME, SENHA FROM CAD_USUARIO WHERE UPPER(USERNAME) = UPPER(:USERNAME) "
                                          "ORDER BY CODIGO"));
        q.bind(QStringLiteral("USERNAME"), AUsuario).open();
        bool achou = false;
        QString armazenada;
        // The order of the condition matters: once a row matches, next() is not called again, so
        // the query still stands on that row when CODIGO and NOME are read below.
        while (!achou && q.next()) {
            armazenada = q.value(QStringLiteral("SENHA")).toString();
            achou = TSenhaUsuario::Confere(ASenha, armazenada);
        }
        if (!achou) return ResultadoSenha::Incorreta;
        FUsuarioID = q.value(QStringLiteral("CODIGO")).toInt();
        const QString nome = q.value(QStringLiteral("NOME")).toString();
        q.close();
        // This has to happen during the login, because the typed password is needed to make the
        // new hash.
        if (TSenhaUsuario::PrecisaAtualizar(armazenada)) AtualizarSenhaAntiga(FUsuarioID, ASenha);
        if (!SessaoUsuario || !SessaoUsuario->IniciarSessao(FUsuarioID, nome, AUsuario, FEmpresaID)) {
            // Set back to 0 so that a refused login leaves no user number behind.
            FUsuarioID = 0;
            return ResultadoSenha::Erro;
        }
    } catch (const std::exception& e) {
        aviso(QStringLiteral("Erro ao validar senha: ") + zorv::messageOf(e));
        return ResultadoSenha::Erro;
    }
    // The company session reports its own failures; a login without the chosen company does
    // not go through.
    if (!SessaoEmpresa || !SessaoEmpresa->DefinirEmpresaAtiva(FEmpresaID)) {
        // The user session was started above and must be ended, or a user would remain logged in
        // without a company. SessaoUsuario cannot be null here, because that case has already
        // returned.
        SessaoUsuario->EncerrarSessao();
        FUsuarioID = 0;
        return ResultadoSenha::Erro;
    }
    // Done only after both sessions have started. A failure shows a message but does not undo the
    // login.
    RegistrarUltimoAcesso(FUsuarioID);
    return ResultadoSenha::Valida;
}

// A password stored with the old reversible cipher is replaced by its hash at the first good
// login. A failure here never stops the login: the old text stays and is replaced next time.
void TfrmLogin::AtualizarSenhaAntiga(int AUsuarioID, const QString& ASenha)
{
    try {
        zorv::db::TransactionGuard t(conexao());
        // Updates by CODIGO and not by login name: several rows may share a name, and only the one
        // whose password matched may receive this hash.
        conexao().execute(QStringLiteral("UPDATE CAD_USUARIO SET SENHA = :SENHA WHERE CODIGO = :CODIGO"),
                          {{QStringLiteral("SENHA"), TSenhaUsuario::Gerar(ASenha)}, {QStringLiteral("CODIGO"), AUsuarioID}});
        t.commit();
    } catch (const std::exception& e) {
        TGerenciadorLog::LogarSistema(AUsuarioID, QStringLiteral("LOGIN"), QStringLiteral("LOGIN"), QStringLiteral("ERRO_ATUALIZAR_SENHA"),
                                      zorv::messageOf(e), TNivelLog::nlWarn);
    }
}

void TfrmLogin::RegistrarUltimoAcesso(int AUsuarioID)
{
    try {
        zorv::db::TransactionGuard t(conexao());
        // The date comes from the database engine and not from the program's own clock.
        conexao().execute(QStringLiteral("UPDATE CAD_USUARIO SET   DATA_ULTIMO_ACESSO = CURRENT_DATE,   ONLINE = 'SIM' WHERE CODIGO = :CODIGO"),
                          {{QStringLiteral("CODIGO"), AUsuarioID}});
        t.commit();
    } catch (const std::exception& e) {
        aviso(QStringLiteral("Erro ao atualizar último acesso: ") + zorv::messageOf(e));
    }
}

void TfrmLogin::ZerarTentativas(const QString& AUsuario)
{
    // A failure is ignored so that a correct password still lets the user in; the old count then
    // stays until a later reset.
    try {
        zorv::db::TransactionGuard t(conexao());
        conexao().execute(QStringLiteral("UPDATE CAD_USUARIO SET TENTATIVAS_LOGIN = 0 WHERE UPPER(USERNAME) = UPPER(:USERNAME)"),
                          {{QStringLiteral("USERNAME"), AUsuario}});
        t.commit();
    } catch (const std::exception&) {
    }
}

// Adds one failed attempt and blocks the user at the limit. Counting, reading back and blocking
// share one transaction, so they are saved together.
void TfrmLogin::RegistrarTentativaFalha(const QString& AUsuario)
{
    try {
        zorv::db::TransactionGuard t(conexao());
        const zorv::db::Params p{{QStringLiteral("USERNAME"), AUsuario}};
        // A NULL counter is taken as 0, so the first failure gives 1 and not NULL.
        conexao().execute(QStringLiteral("UPDATE CAD_USUARIO SET   TENTATIVAS_LOGIN = COALESCE(TENTATIVAS_LOGIN, 0) + 1 "
                                         "WHERE UPPER(USERNAME) = UPPER(:USERNAME)"),
                          p);
        // Read in the same transaction, so the value already includes the increment just made.
        const int tentativas = conexao()
                                   .scalar(QStringLiteral("SELECT COALESCE(TENTATIVAS_LOGIN, 0) AS TENTATIVAS FROM CAD_USUARIO "
                                                          "WHERE UPPER(USERNAME) = UPPER(:USERNAME)"),
                                           p)
                                   .toInt();
        // Starting from 0, the first two wrong passwords give 1 and 2 and pass this test; the
        // third gives 3 and sets BLOQUEADO, which UsuarioBloqueado finds at the next login.
        if (tentativas > 2) {
            conexao().execute(QStringLiteral("UPDATE CAD_USUARIO SET   BLOQUEADO = 'SIM',   DATA_BLOQUEIO = CURRENT_DATE "
                                             "WHERE UPPER(USERNAME) = UPPER(:USERNAME)"),
                              p);
            aviso(QStringLiteral("Usuário bloqueado após ") + QStringLiteral("3") + QStringLiteral(" tentativas.") + QStringLiteral("\r\n")
                  + QStringLiteral("Contate o administrador."));
        }
        t.commit();
    } catch (const std::exception& e) {
        // ValidarLogin still reports the wrong password after this message, so a failed count does
        // not let the user in.
        aviso(QStringLiteral("Erro ao registrar tentativa: ") + zorv::messageOf(e));
    }
}
