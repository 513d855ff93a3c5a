#pragma once
// The main window's actions (ActionList1), its main menu (MainMenu1) and the tool-bar buttons
// bound to actions, as data. TfrmPrincipal builds its QActions, menus and bindings from them.
//
// Each action opens one window class, named by its class name ("TFrmCadClientes"). The
// windows are built above the foundation and reach the main window through
// TfrmPrincipal::Modulos().Janelas, filled by src/app/Wiring.cpp; an action whose class is
// not registered there is shown disabled with the tooltip "Não disponível nesta versão".
#include <QKeyCombination>

#include <vector>

// How an action opens its window: docked in a tab (TfrmPrincipal::AbrirFormulario), modally
// (AbrirFormularioModal), as the point of sale (AbrirPDV), or not at all (no handler: the
// action is always disabled).
enum class TModoAbertura { maAba, maModal, maPDV, maSemHandler };

struct TAcaoPrincipal {
    const char* Nome; // "AcCliente": the QAction's object name
    const char* Categoria; // "Cadastros"
    const char* Legenda; // "Clientes"
    QKeyCombination Atalho; // Ctrl+C; combined 0 when none
    const char* Classe; // "TFrmCadClientes"; null without a handler
    TModoAbertura Modo;
    const char* Titulo; // the title of "Erro ao abrir %s: %s"
    // The form code of the window (its FORMULARIO row): the action opens nothing for an
    // operator without its view right. Every action whose window is built names one, the
    // code the window itself checks.
    const char* Formulario = nullptr;
};

// ActionList1, in its order.
const std::vector<TAcaoPrincipal>& AcoesPrincipal();
// The action of a name; null when none.
const TAcaoPrincipal* AcaoPrincipal(const char* ANome);

// One item of MainMenu1.
struct TItemMenuPrincipal {
    enum TTipo {
        imAcao, // bound to the action named in Texto: its caption, shortcut and state
        imSeparador,
        imSubmenu, // a sub-menu captioned Texto, holding Itens
        imSimples, // a plain item captioned Texto, without action or handler (does nothing)
        imSair // "&Sair" (Alt+F4): closes the main window
    };
    TTipo Tipo;
    const char* Texto = nullptr;
    std::vector<TItemMenuPrincipal> Itens = {};
};

struct TMenuPrincipal {
    const char* Legenda; // "&Sistema"
    bool Visivel; // "F&iscal" is hidden
    std::vector<TItemMenuPrincipal> Itens;
};

// MainMenu1's menus, left to right.
const std::vector<TMenuPrincipal>& MenusPrincipal();

// The tool-bar buttons and their actions.
struct TBotaoPrincipal {
    const char* Botao; // "BtnPDV"
    const char* Acao; // "AcPDV"
};
const std::vector<TBotaoPrincipal>& BotoesPrincipal();

// The tooltip of an action that cannot run in this version.
inline constexpr const char* kAcaoIndisponivel = "Não disponível nesta versão";
