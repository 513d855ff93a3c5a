#pragma once
// The base of every module window: its form code for the permission checks, the set-up by
// window type, Esc to close, freeing on close, and the two log hooks that write the operator,
// the program module and the window's name into the system's log.
//
// A window is a QWidget, so the main window can dock it in a tab of its work area
// (TfrmPrincipal::AbrirFormulario) or show it modally inside a dialog
// (TfrmPrincipal::AbrirFormularioModal, zorv::ui::ModalHost). It is freed when it closes
// (Qt::WA_DeleteOnClose: deleteLater). Closing it the window's own way (FecharJanela: Esc,
// the Sair buttons) closes the tab it is docked in, window and tab together, through a queued
// request to the main window; outside a tab it just closes.
//
// Construction and set-up are two steps, as C++ runs no overrides inside a base constructor:
// the descendant's constructor builds its controls and queries (what a form design holds), then
// CriarFormulario() runs FormCreate once. The main window's openers and Criar<T>() call it; a
// window shown in any other way runs it when it is first polished (before its first showing).
//
// Keys: the window sees its keys before its controls (FormKeyDown), except Del in a control
// that edits text, which stays with the control. Docked in the main window, it also sees a key
// of one of the main window's shortcuts before the shortcut runs; a Ctrl key it does not use
// runs the main window's action, whatever the focused control would do with it, except the
// clipboard's keys (copy, cut, paste, undo, redo, select all) in a control that edits text;
// another key it does not use goes to a control that claims it, else to the main window's action.
// A dialog's function keys come before its controls' too (zorv::ui::installDialogFunctionKeys).
#include <QString>
#include <QWidget>

#include <functional>

#include <utility>

namespace zorv::db {
class Connection;
} // namespace zorv::db

class QKeyEvent;

enum class TTipoFormulario { tfCadastro, tfConsulta, tfProcesso, tfDashboard };

class TfrmUniversal : public QWidget {
    Q_OBJECT
public:
    explicit TfrmUniversal(QWidget* parent = nullptr);
    ~TfrmUniversal() override;

    // Builds a window and runs its set-up.
    template <class T, class... Args>
    static T* Criar(Args&&... args)
    {
        T* w = new T(std::forward<Args>(args)...);
        w->CriarFormulario();
        return w;
    }

    // Runs FormCreate, once.
    void CriarFormulario();
    bool FormularioCriado() const { return FCriado; }

    // Stores the window type and the form code, takes the logged operator, and runs
    // ConfigurarFormulario and InicializarComponentes.
    void Inicializar(TTipoFormulario ATipoFormulario, const QString& ACodigoFuncionalidade);

    // The operator's right of a kind on this window's form code: "VISUALIZAR"/"VER",
    // "INCLUIR"/"NOVO", "ALTERAR"/"EDITAR", "EXCLUIR"/"DELETAR", "IMPRIMIR". An empty form code
    // and an administrator pass every check; nobody logged in and any other kind fail.
    bool TemPermissao(const QString& ATipoPermissao);
    bool PodeVisualizar() { return TemPermissao(QStringLiteral("VISUALIZAR")); }
    bool PodeIncluir() { return TemPermissao(QStringLiteral("INCLUIR")); }
    bool PodeAlterar() { return TemPermissao(QStringLiteral("ALTERAR")); }
    bool PodeExcluir() { return TemPermissao(QStringLiteral("EXCLUIR")); }
    bool PodeImprimir() { return TemPermissao(QStringLiteral("IMPRIMIR")); }

    // The same check for a form code, without a window: what the main window asks before it
    // opens an action's window, and what TemPermissao asks with the window's own code.
    static bool TemPermissaoFormulario(const QString& ACodigoFormulario, const QString& ATipoPermissao);

    // The operator's right of a kind on this window; without it shows "Você não tem permissão
    // para <AAcao>." and is false. For the buttons and keys of a window that writes.
    bool ConferirPermissao(const QString& ATipoPermissao, const QString& AAcao);

    // True once the window refused to show for want of the view right (it is closing).
    bool AcessoNegado() const { return FAcessoNegado; }

    // A message box of the system's message service chosen by kind: "ERRO", "AVISO",
    // "SUCESSO", "ATENCAO", anything else information; titled with TituloMensagens.
    void ExibirMensagem(const QString& AMensagem, const QString& ATipo);
    // The title of the window's messages: its caption ("Cadastro de Produtos"), or
    // ObterNomeFormulario when it has none.
    QString TituloMensagens() const;

    // The window's object name, or its class name when it has none.
    QString ObterNomeFormulario() const;
    // The executable's file name without folder (and without ".exe").
    static QString ObterModuloSistema();
    // The window's C++ class name without namespaces ("TFrmCadGrupos").
    QString NomeClasse() const;

    // The operations' log line (TGerenciadorLog::LogarOperacao) for the logged operator.
    // Never throws.
    virtual void RegistrarOperacao(const QString& ATabela, const QString& AOperacao, int ARegistroID,
                                   const QString& AValoresAntigos, const QString& AValoresNovos);
    // A system log line at level CRITICO with the operator, module and window name. Never throws.
    virtual void RegistrarErro(const QString& AAcao, const QString& ADetalhes);

    // Closes the window its own way: docked in a tab of the main window, asks the main window
    // (queued) to close that tab, which frees the window with it; otherwise Close().
    void FecharJanela();
    // Closes the window (its close query may refuse); freed afterwards. False when refused.
    bool Close() { return close(); }

    const QString& CodigoFuncionalidade() const { return FCodigoFuncionalidade; }
    TTipoFormulario TipoFormulario() const { return FTipoFormulario; }
    int UsuarioLogado() const { return FUsuarioLogado; }

    // Runs a key through FormKeyDown as the window's key preview does; true when it was used.
    bool TratarTecla(QKeyEvent* AEvento);

    // Runs `trabalho` on a thread of its own with an attachment of its own to the program's
    // database, under the wait box (`titulo`, `texto`), while the window paints and takes no
    // key; rethrows what it throws. For whatever waits on the network, a device or a long loop.
    void ExecutarForaDaTela(const QString& titulo, const QString& texto,
                            const std::function<void(zorv::db::Connection&)>& trabalho);

public Q_SLOTS:
    void actSairExecute() { FecharJanela(); }

protected:
    // Set-up by window type (tfCadastro: centred; tfProcesso: centred, dialog border;
    // tfDashboard: maximised; tfConsulta: nothing). Applies to a window shown on its own.
    virtual void ConfigurarFormulario();
    virtual void InicializarComponentes() {}
    // The window's creation: type tfCadastro, empty form code, the logged operator, then
    // ConfigurarFormulario and InicializarComponentes. A failure is logged and shown; the
    // window is still created.
    virtual void FormCreate();
    // Each showing of the window.
    // Each showing of the window, once the operator's view right on its form code is
    // confirmed. Without the right the window says so (AvisarSemAcesso), closes itself, and
    // FormShow never runs.
    virtual void FormShow() {}
    // Tells the operator that the window may not open: "Você não tem permissão para acessar
    // esta tela." (ERRO).
    virtual void AvisarSemAcesso();
    // Gives the window its form code (its rights' key) from FormCreate, without the rest of
    // Inicializar.
    void DefinirCodigoFormulario(const QString& ACodigo) { FCodigoFuncionalidade = ACodigo; }
    // A key pressed anywhere in the window, before its controls. True when used (the control
    // does not get it). A key the window does not use must have no effect here: the same key
    // may come again while it travels up to the window. Esc closes (FecharJanela).
    virtual bool FormKeyDown(QKeyEvent* AEvento);
    // Whether the window may close now (the close query); true by default.
    virtual bool FormCloseQuery() { return true; }

    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

    QString FCodigoFuncionalidade;
    TTipoFormulario FTipoFormulario = TTipoFormulario::tfCadastro;
    int FUsuarioLogado = 0;

private:
    static int ObterUsuarioLogado();
    bool FCriado = false;
    bool FCriando = false;
    bool FAcessoNegado = false;
};
