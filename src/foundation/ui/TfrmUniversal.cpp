#include "TfrmUniversal.h"

#include "TEsperaTela.h"
#include "TSistemaMensagens.h"
#include "TfrmPrincipal.h"
#include "foundation/TConexaoPrograma.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Widgets.h"
#include "platform/ui/WindowKeys.h"
#include "platform/ui/WorkerRun.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QTextEdit>

#include <optional>

#include <typeinfo>

namespace {

// The window's key preview: every key pressed in a window's controls goes to the window's
// FormKeyDown first. Installed once on the application.
//
// A key that is also a shortcut of the main window is offered to the docked window it is
// pressed in before the shortcut runs: when the window uses it (a register's F5 saves), the
// main window's action does not run and the key goes no further.
class PreviaTeclas : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        const QEvent::Type tipo = evento->type();
        if ((tipo != QEvent::KeyPress && tipo != QEvent::ShortcutOverride) || !objeto->isWidgetType()) return false;
        auto* alvo = static_cast<QWidget*>(objeto);
        auto* tecla = static_cast<QKeyEvent*>(evento);
        if (tipo == QEvent::KeyPress && m_usada) {
            const bool mesma = tecla->keyCombination() == *m_usada;
            m_usada.reset();
            if (mesma) return true; // used already while it was offered as a shortcut
        }
        if (alvo->window()->windowType() == Qt::Popup) return false; // lists and menus keep their keys
        TfrmUniversal* janela = nullptr;
        for (QWidget* w = alvo; w; w = w->parentWidget()) {
            if (auto* u = qobject_cast<TfrmUniversal*>(w)) {
                janela = u;
                break;
            }
            if (w->isWindow()) break; // a dialog of its own is not the window's
        }
        if (!janela || !janela->isEnabled()) return false;
        if (tecla->key() == Qt::Key_Delete && editaTexto(alvo)) return false;
        if (tipo == QEvent::ShortcutOverride) {
            if (!frmPrincipal || alvo->window() != frmPrincipal || !frmPrincipal->EhAtalhoPrincipal(tecla)) return false;
            // Offered to the window once, from the control that has the focus; on the event's
            // way up through the control's parents the answer stands.
            if (alvo == QApplication::focusWidget()) {
                QKeyEvent pressionada(QEvent::KeyPress, tecla->key(), tecla->modifiers(), tecla->text(), tecla->isAutoRepeat(),
                                      tecla->count());
                if (janela->TratarTecla(&pressionada)) {
                    tecla->accept();
                    m_usada = tecla->keyCombination();
                    return true;
                }
            }
            // Not the window's: a Ctrl key runs the main window's shortcut, whatever the control
            // would do with it (a text box moves its cursor on Ctrl+E under X11), except the
            // clipboard's keys, which a control that edits text keeps. Other keys (a lookup
            // box's F8) stay with a control that claims them.
            if (!tecla->modifiers().testFlag(Qt::ControlModifier)) return false;
            return !teclaDeTexto(tecla);
        }
        return janela->TratarTecla(tecla);
    }

private:
    static bool teclaDeTexto(const QKeyEvent* tecla)
    {
        for (const QKeySequence::StandardKey k : {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Undo,
                                                  QKeySequence::Redo, QKeySequence::SelectAll})
            if (tecla->matches(k)) return true;
        return false;
    }
    static bool editaTexto(QWidget* w)
    {
        if (auto* e = qobject_cast<QLineEdit*>(w)) return !e->isReadOnly();
        if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return !e->isReadOnly();
        if (auto* e = qobject_cast<QTextEdit*>(w)) return !e->isReadOnly();
        if (auto* e = qobject_cast<QAbstractSpinBox*>(w)) return !e->isReadOnly();
        if (auto* c = qobject_cast<QComboBox*>(w)) return c->isEditable();
        return false;
    }

    std::optional<QKeyCombination> m_usada;
};

void instalarPreviaTeclas()
{
    static QPointer<PreviaTeclas> previa;
    zorv::ui::installDialogFunctionKeys();
    if (previa || !qApp) return;
    previa = new PreviaTeclas(qApp);
    qApp->installEventFilter(previa);
}

} // namespace

TfrmUniversal::TfrmUniversal(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Formulário Universal"));
    resize(900, 537);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    instalarPreviaTeclas();
}

TfrmUniversal::~TfrmUniversal() = default;

void TfrmUniversal::CriarFormulario()
{
    if (FCriado || FCriando) return;
    FCriando = true;
    // A window without a name gets its class name without the leading T, as a form would.
    if (objectName().isEmpty()) {
        QString nome = NomeClasse();
        if (nome.size() > 1 && nome.startsWith(u'T')) nome.remove(0, 1);
        setObjectName(nome);
    }
    FormCreate();
    FCriando = false;
    FCriado = true;
}

bool TfrmUniversal::event(QEvent* e)
{
    if (e->type() == QEvent::Polish && !FCriado) CriarFormulario();
    // About to be freed (deleteLater, the way a window closes): its controls let go of the
    // focus now, while every part of the window is still there to hear of it.
    if (e->type() == QEvent::DeferredDelete) zorv::ui::releaseBeforeDelete(this);
    return QWidget::event(e);
}

void TfrmUniversal::FormCreate()
{
    try {
        FTipoFormulario = TTipoFormulario::tfCadastro;
        FCodigoFuncionalidade.clear();
        FUsuarioLogado = ObterUsuarioLogado();
        ConfigurarFormulario();
        InicializarComponentes();
    } catch (const std::exception& e) {
        const QString msg = zorv::messageOf(e);
        RegistrarErro(QStringLiteral("ERRO_ABRIR_FORMULARIO"), msg);
        try {
            TSistemaMensagens::TratarErro(e, QStringLiteral("FormCreate - ") + ObterNomeFormulario(), true);
        } catch (...) {
            TSistemaMensagens::Erro(QStringLiteral("Erro ao abrir formulário: ") + msg);
        }
    }
}

void TfrmUniversal::Inicializar(TTipoFormulario ATipoFormulario, const QString& ACodigoFuncionalidade)
{
    FTipoFormulario = ATipoFormulario;
    FCodigoFuncionalidade = ACodigoFuncionalidade;
    FUsuarioLogado = ObterUsuarioLogado();
    ConfigurarFormulario();
    InicializarComponentes();
}

void TfrmUniversal::ConfigurarFormulario()
{
    try {
        if (!isWindow()) return; // docked: the tab decides
        auto centralizar = [this] {
            if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
        };
        switch (FTipoFormulario) {
        case TTipoFormulario::tfCadastro: centralizar(); break;
        case TTipoFormulario::tfProcesso:
            centralizar();
            setWindowFlags((windowFlags() & ~Qt::WindowMinMaxButtonsHint) | Qt::Dialog);
            break;
        case TTipoFormulario::tfDashboard: setWindowState(windowState() | Qt::WindowMaximized); break;
        case TTipoFormulario::tfConsulta: break;
        }
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("ERRO_CONFIGURAR_FORMULARIO"), zorv::messageOf(e));
    }
}

int TfrmUniversal::ObterUsuarioLogado()
{
    try {
        if (SessaoUsuario && SessaoUsuario->EstaLogado()) return SessaoUsuario->UsuarioID();
    } catch (...) {}
    return 0;
}

bool TfrmUniversal::TemPermissaoFormulario(const QString& ACodigoFormulario, const QString& ATipoPermissao)
{
    if (ACodigoFormulario.isEmpty()) return true;
    if (!SessaoUsuario || !SessaoUsuario->EstaLogado()) return false;
    if (SessaoUsuario->EhAdministrador()) return true;
    const QString tipo = ATipoPermissao.trimmed().toUpper();
    QString permissao;
    if (tipo == u"VISUALIZAR" || tipo == u"VER")
        permissao = QStringLiteral("PODE_VISUALIZAR");
    else if (tipo == u"INCLUIR" || tipo == u"NOVO")
        permissao = QStringLiteral("PODE_INCLUIR");
    else if (tipo == u"ALTERAR" || tipo == u"EDITAR")
        permissao = QStringLiteral("PODE_ALTERAR");
    else if (tipo == u"EXCLUIR" || tipo == u"DELETAR")
        permissao = QStringLiteral("PODE_EXCLUIR");
    else if (tipo == u"IMPRIMIR")
        permissao = QStringLiteral("PODE_IMPRIMIR");
    else
        return false;
    return SessaoUsuario->TemPermissao(ACodigoFormulario, permissao);
}

bool TfrmUniversal::TemPermissao(const QString& ATipoPermissao)
{
    try {
        return TemPermissaoFormulario(FCodigoFuncionalidade, ATipoPermissao);
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("ERRO_VERIFICAR_PERMISSAO"), zorv::messageOf(e));
        return false;
    }
}

bool TfrmUniversal::ConferirPermissao(const QString& ATipoPermissao, const QString& AAcao)
{
    if (TemPermissao(ATipoPermissao)) return true;
    ExibirMensagem(QStringLiteral("Você não tem permissão para %1.").arg(AAcao), QStringLiteral("ERRO"));
    return false;
}

void TfrmUniversal::AvisarSemAcesso()
{
    ExibirMensagem(QStringLiteral("Você não tem permissão para acessar esta tela."), QStringLiteral("ERRO"));
}

void TfrmUniversal::ExibirMensagem(const QString& AMensagem, const QString& ATipo)
{
    try {
        const QString tipo = ATipo.toUpper();
        const QString titulo = TituloMensagens();
        if (tipo == u"ERRO")
            TSistemaMensagens::Erro(AMensagem, titulo);
        else if (tipo == u"AVISO")
            TSistemaMensagens::Avisar(AMensagem, titulo);
        else if (tipo == u"SUCESSO")
            TSistemaMensagens::Sucesso(AMensagem, titulo);
        else if (tipo == u"ATENCAO")
            TSistemaMensagens::Atencao(AMensagem, titulo);
        else
            TSistemaMensagens::Informar(AMensagem, titulo);
    } catch (...) {
        try {
            TSistemaMensagens::Erro(AMensagem, QString());
        } catch (...) {}
    }
}

QString TfrmUniversal::NomeClasse() const
{
    return TClasseFormulario::NomeDoTipo(typeid(*this));
}

QString TfrmUniversal::TituloMensagens() const
{
    // The caption the user reads on the window (its tab); the component's name is no title.
    const QString legenda = windowTitle().trimmed();
    return legenda.isEmpty() ? ObterNomeFormulario() : legenda;
}

QString TfrmUniversal::ObterNomeFormulario() const
{
    try {
        return objectName().isEmpty() ? NomeClasse() : objectName();
    } catch (...) {
        return QStringLiteral("FormularioDesconhecido");
    }
}

QString TfrmUniversal::ObterModuloSistema()
{
    try {
        QString nome = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        if (nome.toLower().contains(QStringLiteral(".exe"))) nome.chop(4);
        return nome;
    } catch (...) {
        return QStringLiteral("SistemaDesconhecido");
    }
}

void TfrmUniversal::RegistrarOperacao(const QString& ATabela, const QString& AOperacao, int ARegistroID,
                                      const QString& AValoresAntigos, const QString& AValoresNovos)
{
    try {
        TGerenciadorLog::LogarOperacao(ObterUsuarioLogado(), ATabela, AOperacao, ARegistroID, AValoresAntigos, AValoresNovos);
    } catch (...) {}
}

void TfrmUniversal::RegistrarErro(const QString& AAcao, const QString& ADetalhes)
{
    try {
        TGerenciadorLog::LogarSistema(ObterUsuarioLogado(), ObterModuloSistema(), ObterNomeFormulario(), AAcao, ADetalhes,
                                      TNivelLog::nlCritico);
    } catch (...) {}
}

void TfrmUniversal::FecharJanela()
{
    if (frmPrincipal) {
        if (QWidget* aba = frmPrincipal->AbaDoFormulario(this)) {
            frmPrincipal->SolicitarFecharAba(aba);
            return;
        }
    }
    Close();
}

bool TfrmUniversal::TratarTecla(QKeyEvent* AEvento)
{
    try {
        return FormKeyDown(AEvento);
    } catch (const zorv::Abort&) {
        return true;
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("ERRO_TECLA_ATALHO"), zorv::messageOf(e));
        return true;
    }
}

bool TfrmUniversal::FormKeyDown(QKeyEvent* AEvento)
{
    if (AEvento->key() == Qt::Key_Escape && AEvento->modifiers() == Qt::NoModifier) {
        try {
            FecharJanela();
        } catch (...) {}
        return true;
    }
    return false;
}

void TfrmUniversal::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!FCriado) CriarFormulario();
    if (e->spontaneous() || FAcessoNegado) return;
    if (!PodeVisualizar()) {
        FAcessoNegado = true;
        AvisarSemAcesso();
        // After the showing has finished: the window (and its tab or dialog) goes away.
        QMetaObject::invokeMethod(this, &TfrmUniversal::FecharJanela, Qt::QueuedConnection);
        return;
    }
    FormShow();
}

void TfrmUniversal::closeEvent(QCloseEvent* e)
{
    bool pode = true;
    try {
        pode = FormCloseQuery();
    } catch (const std::exception& ex) {
        RegistrarErro(QStringLiteral("ERRO_FECHAR_FORMULARIO"), zorv::messageOf(ex));
    }
    if (!pode) {
        e->ignore();
        return;
    }
    // Freed on close: WA_DeleteOnClose hands the window to deleteLater.
    setAttribute(Qt::WA_DeleteOnClose);
    e->accept();
}

void TfrmUniversal::ExecutarForaDaTela(const QString& titulo, const QString& texto,
                                       const std::function<void(zorv::db::Connection&)>& trabalho)
{
    const zorv::db::ConnectionParams params = programa::conexao().params();
    EsperarForaDaTela(this, titulo, texto, [&](zorv::ui::WorkStatus&) {
        zorv::db::Connection propria;
        propria.open(params);
        trabalho(propria);
    });
}
