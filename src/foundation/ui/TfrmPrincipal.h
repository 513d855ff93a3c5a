#pragma once
// The main window: tool bar, the tabbed work area, status bar, the hourly and update-check
// timers, the start-up it runs when created and the orderly shut-down.
#include <QList>
#include <QMainWindow>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <typeinfo>

class QAction;
class QKeyEvent;
struct TAcaoPrincipal;
struct TContextoOperacao;
namespace zorv::db {
class Connection;
} // namespace zorv::db
class QLabel;
class QMenu;
class QTabWidget;
class QTimer;
class QToolButton;
class TInfFile;
class TdmConexao;

// A window class the work area opens: its exact C++ type (one tab per type), its class name
// ("TFrmCadClientes") and how to build it under a parent. TClasseFormulario::De<TFrmCadClientes>().
struct TClasseFormulario {
    std::type_index Tipo;
    std::function<QWidget*(QWidget* parent)> Criar;
    QString Nome;

    template <class T>
    static TClasseFormulario De()
    {
        return {std::type_index(typeid(T)), [](QWidget* parent) -> QWidget* { return new T(parent); }, NomeDoTipo(typeid(T))};
    }
    // A C++ class name without its namespaces ("TFrmCadGrupos").
    static QString NomeDoTipo(const std::type_info& ATipo);
};

// What the main window creates from the subsystems above the foundation. The program's main()
// fills it before creating the window (src/app/Wiring.cpp); a slot left empty is skipped.
struct TModulosPrincipal {
    std::function<QObject*(QObject* owner)> CriarDmNFe;
    std::function<QObject*(QObject* owner)> CriarDmDashboard;
    // The dashboard window docked in the "Dashboard" tab; it has an invokable AtualizarGrafico().
    std::function<QWidget*(QWidget* parent)> CriarFrmDashboard;
    // The first-company register, shown modally with a new row; true when it was saved.
    std::function<bool()> CadastrarEmpresa;

    // The NF-e list's actions on a note, each a modal window under parent working on the
    // connection and context given; true when the list should be read again. Empty: the
    // function is not available in this version.
    //   EditarNFe: the entry window, a new note (aVenda 0) or the note aVenda;
    //   CancelarNFe, CartaCorrecaoNFe: the cancellation and the correction letter of aVenda;
    //   InutilizarNFe: the voiding of a range of numbers.
    std::function<bool(QWidget* parent, zorv::db::Connection& aConexao, const TContextoOperacao& aContexto, int aVenda)>
        EditarNFe;
    std::function<bool(QWidget* parent, zorv::db::Connection& aConexao, const TContextoOperacao& aContexto, int aVenda)>
        CancelarNFe;
    std::function<bool(QWidget* parent, zorv::db::Connection& aConexao, const TContextoOperacao& aContexto, int aVenda)>
        CartaCorrecaoNFe;
    std::function<bool(QWidget* parent, zorv::db::Connection& aConexao, const TContextoOperacao& aContexto)> InutilizarNFe;

    // The windows the main window's actions open, by class name. A window is registered the
    // day it is built, which enables its action (TAcaoPrincipal.cpp says which action opens
    // which class); an action whose class is not registered is shown disabled.
    std::map<QString, TClasseFormulario> Janelas;
    template <class T>
    void RegistrarJanela()
    {
        TClasseFormulario c = TClasseFormulario::De<T>();
        Janelas.insert_or_assign(c.Nome, std::move(c));
    }
    const TClasseFormulario* Janela(const QString& AClasse) const;
    // The registered window AClasse built under parent and set up, for a window of another
    // subsystem that opens it itself (the sale window opens the receivables so); null when it
    // is not registered.
    QWidget* CriarJanela(const QString& AClasse, QWidget* parent) const;

    // The dialogs a window of one subsystem opens from another's, by class name, each modal
    // under parent and true when it did its work (the cash window opens the point of sale's
    // register opening, closing, bleed and supply so).
    std::map<QString, std::function<bool(QWidget* parent)>> Dialogos;
    // Runs the dialog AClasse; one not registered throws "Não disponível nesta versão".
    bool ExecutarDialogo(const QString& AClasse, QWidget* parent) const;
};

class TfrmPrincipal : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmPrincipal(QWidget* parent = nullptr);
    ~TfrmPrincipal() override;

    static TModulosPrincipal& Modulos();
    // The pause after each announced start-up step (300 ms; tests shorten it).
    static int& PausaEtapaMs();

    // The start-up. False when it ended the program (ForcarFechamento): the window must not
    // be shown, and CodigoSaida() tells the exit status.
    bool Inicializar();
    int CodigoSaida() const { return FCodigoSaida; }
    bool Encerrado() const { return FEncerrado; }

    void ForcarFechamento();
    // The end on a termination signal: the session closed, the database detached, the logs
    // written, as a normal close does, without asking anything.
    void EncerrarPorSinal();
    void AtualizarInfoSistema();
    void ConfigurarSpeedButtons(QWidget* AParent);

    QTabWidget* PageControl() const { return FPageControl; }
    QWidget* Dashboard() const { return FDashboard; }
    QObject* DmNFe() const { return FDmNFe; }
    QObject* DmDashboard() const { return FDmDashboard; }
    TInfFile* InfFile() const { return FInfFile.get(); }
    QTimer* Timer2() const { return FTimer2; }
    QTimer* Timer3() const { return FTimer3; }
    QString TextoStatus() const;
    QString TextoEmpresa() const;
    QString TextoUsuario() const;

    // True in the maintenance window of the hourly timer: 02:00:00 to 02:05:00 inclusive.
    static bool HorarioManutencao(const QTime& t);

    // ---- The tabbed work area (TfrmPrincipalAbas.cpp) ----
    // Opens a window class in a tab of PageControl, one tab per class (opening again activates
    // the tab); a failure is logged and shown as "Erro ao abrir <title>: <message>".
    void AbrirFormulario(const TClasseFormulario& AClasse, const QString& ATitulo);
    template <class T>
    void AbrirFormulario(const QString& ATitulo)
    {
        AbrirFormulario(TClasseFormulario::De<T>(), ATitulo);
    }
    // Opens a window class modally in a dialog owned by the main window; the window is freed
    // afterwards in every case. Returns the dialog's result. A failure while it is shown is
    // logged and shown; a failure building it is not caught.
    int AbrirFormularioModal(const TClasseFormulario& AClasse, const QString& ATitulo);
    template <class T>
    int AbrirFormularioModal(const QString& ATitulo)
    {
        return AbrirFormularioModal(TClasseFormulario::De<T>(), ATitulo);
    }
    // The opening itself (failures propagate); returns the window, new or found.
    QWidget* AbrirFormularioEmAba(const TClasseFormulario& AClasse, int AImagem = 0);
    // Closes a tab: its window is asked (close query) and freed with the tab. The Dashboard
    // tab is never closed.
    void FecharAba(QWidget* Aba);
    // With TodasExcetoEssa: closes every tab but Aba and the Dashboard.
    void FecharAba(QWidget* Aba, bool TodasExcetoEssa);
    // A docked window's request to close its tab (WM_FECHAR_ABA): runs after the caller's
    // handler has returned (queued), then WMFecharAba.
    void SolicitarFecharAba(QWidget* Aba);
    void WMFecharAba(QWidget* Aba);
    // Undocks the window of a tab into a window of its own; its tab is hidden.
    void DesacoplarFormulario(QWidget* Aba);
    // The active tab changed: caption, an undocked window shown, the dashboard redrawn.
    void PageControlChange();
    // Back within the screen (maximised again when it was) when a window that was wider or
    // taller than the screen made the main window grow while its tab was open.
    void VoltarParaATela();
    // The tab a window is docked in; null when it is not docked in PageControl.
    QWidget* AbaDoFormulario(const QWidget* AJanela) const;
    // The window of a tab, docked or undocked; null when none.
    QWidget* FormularioDaAba(const QWidget* Aba) const;
    QWidget* TabDashboard() const { return FTabDashboard; }
    QMenu* PopupMenuPrincipal() const { return FPopupMenuPrincipal; }
    void mnuFecharClick();
    void mnuFecharTodasClick();
    void mnuFecharTodasExcetoEssaClick();
    void mnuDesacoplarFormularioClick();

    // ---- Actions and menus (TfrmPrincipalAcoes.cpp) ----
    // ActionList1: one action per entry of AcoesPrincipal(), named after it, in its order. An
    // action runs while the main window or a window docked in one of its tabs has the focus,
    // never inside a modal window. A docked window's own use of a key comes first, then the
    // focused control's (copy in a text edit, the search key of a lookup edit), then the
    // main window's shortcut.
    const QList<QAction*>& ActionList1() const { return FActionList1; }
    // The action of a name ("AcCliente", "Sair1"); null when none.
    QAction* Acao(const QString& ANome) const;
    // True when the key is the shortcut of one of the main window's own actions.
    bool EhAtalhoPrincipal(const QKeyEvent* AEvento) const;
    // The point of sale: the warning on contingency NFC-e not yet transmitted, then the PDV
    // window, modal and full screen; it is freed when it closes.
    void AbrirPDV();
    // "&Sair" (Alt+F4): closes the main window, which asks first.
    void Sair1Click();

Q_SIGNALS:
    // The first showing finished (login, terminal, dashboard).
    void PrimeiraExibicaoConcluida();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void MontarJanela();
    void AnunciarEtapa(const QString& texto);
    void ConfigurarFormatos();
    void ConfigurarPageControl();
    void CarregarConfigINI();
    void GravarConfigPadrao();
    bool InicializarConexao();
    void CriarDataModules();
    bool AtualizarBancoDados();
    // Refuses (zorv::InOutError) a data root or database disk too full for the engine.
    void VerificarEspacoLivre();
    bool VerificarEmpresaCadastrada();
    QWidget* CriarAba(const QString& titulo);
    void CriarAbaDashboard();
    // Draws the dashboard again (AtualizarGrafico); a failure is logged and shown.
    void AtualizarDashboard();
    void AtualizarStatusConexao();
    void FecharSplash();
    void PrimeiraExibicao();
    bool RealizarLogin();
    void FinalizarSistema();
    void Timer2Timer();
    void Timer3Timer();
    void VerificarAtualizacao();
    void ConfigurarAbas();
    QWidget* LocalizarAbaFormulario(std::type_index ATipo) const;
    int ContarFormulariosClasse(std::type_index ATipo) const;
    void NumerarAbas(std::type_index ATipo);
    void CriarAcoes();
    void ExecutarAcao(const TAcaoPrincipal& AAcao);
    // Builds a window class and shows it modally: a plain window inside a dialog owned by the
    // main window, a dialog as it is; full screen and borderless for the PDV. Freed afterwards
    // in every case. A failure building it propagates; a failure while it is shown is logged
    // and shown with ATituloErro ("Erro ao abrir %s: %s"), or propagates when that is null.
    int ExibirModal(const TClasseFormulario& AClasse, bool ATelaCheia, const QString* ATituloErro);
    // Makes a page active by code: PageControlChange does not run.
    void AtivarAba(QWidget* Aba);

    std::unique_ptr<TInfFile> FInfFile;
    QWidget* FDashboard = nullptr;
    QWidget* FTabDashboard = nullptr;
    QObject* FDmNFe = nullptr;
    QObject* FDmDashboard = nullptr;
    QString FCaptionAplicacao;
    QTabWidget* FPageControl = nullptr;
    QLabel* LblEmpresa = nullptr;
    QLabel* LblUsuario = nullptr;
    QLabel* lblStatus = nullptr;
    QTimer* FTimer2 = nullptr;
    QTimer* FTimer3 = nullptr;
    QMenu* FPopupMenuPrincipal = nullptr;
    QList<QAction*> FActionList1;
    bool FAtivandoAba = false;
    bool FPrimeiraExibicaoFeita = false;
    bool FEncerrado = false;
    bool FFinalizando = false;
    int FCodigoSaida = 0;
};

extern TfrmPrincipal* frmPrincipal;
