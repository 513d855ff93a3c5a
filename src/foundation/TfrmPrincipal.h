#pragma once
// The main window: tool bar, the tabbed work area, status bar, the hourly and update-check
// timers, the start-up it runs when created and the orderly shut-down.
#include <QMainWindow>
#include <functional>
#include <memory>

class QLabel;
class QTabWidget;
class QTimer;
class QToolButton;
class TInfFile;
class TdmConexao;

// What the main window creates from the subsystems above the foundation. The program's main()
// fills it before creating the window; a slot left empty is skipped.
struct TModulosPrincipal {
    std::function<QObject*(QObject* owner)> CriarDmNFe;
    std::function<QObject*(QObject* owner)> CriarDmDashboard;
    // The dashboard window docked in the "Dashboard" tab; it has an invokable AtualizarGrafico().
    std::function<QWidget*(QWidget* parent)> CriarFrmDashboard;
    // The first-company register, shown modally with a new row; true when it was saved.
    std::function<bool()> CadastrarEmpresa;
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
    void AtualizarBancoDados();
    bool VerificarEmpresaCadastrada();
    QWidget* CriarAba(const QString& titulo);
    void CriarAbaDashboard();
    void AtualizarStatusConexao();
    void FecharSplash();
    void PrimeiraExibicao();
    bool RealizarLogin();
    void FinalizarSistema();
    void Timer2Timer();
    void Timer3Timer();
    void VerificarAtualizacao();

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
    bool FPrimeiraExibicaoFeita = false;
    bool FEncerrado = false;
    bool FFinalizando = false;
    int FCodigoSaida = 0;
};

extern TfrmPrincipal* frmPrincipal;
