/*
 * Runs the main window from start-up to shutdown. Inicializar goes through steps announced on the
 * splash: formats, INI file, connection, database update, company check, timer and dashboard tab.
 * The first showing then queues PrimeiraExibicao, which closes the splash, runs the login and arms
 * the update check. A start that cannot go on sets FCodigoSaida and calls ForcarFechamento; like a
 * confirmed close, that runs FinalizarSistema to end the sessions, disconnect and flush the log.
 * FEncerrado records that this was done, so closeEvent does not ask again.
 */
#include "TfrmPrincipal.h"

#include "TFrmAtualizaBanco.h"
#include "TFrmAvisoSistema.h"
#include "TFrmSplash.h"
#include "TSistemaMensagens.h"
#include "TfrmLogin.h"
#include "domain/schema/TVerificacaoBanco.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TInfFile.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "platform/core/DataRoot.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Translations.h"
#include "platform/ui/WorkerRun.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// The living main window, or null. The callback given to the message dialogs reads it each time it
// runs.
TfrmPrincipal* frmPrincipal = nullptr;

namespace {

// White captions on the dark bars; a button whose action cannot run is drawn dimmed.
const QString kEstiloBotao = QStringLiteral("QToolButton { color: white; border: none; } "
                                            "QToolButton:disabled { color: #a8b4c0; }");

// A flat tool button with a one- or two-line caption ("Contas a/Receber").
QToolButton* botao(QWidget* parent, const QString& nome, const QString& legenda, bool grande)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(nome);
    // The slash marks the line break, so a caption cannot show a slash of its own: "Emissão/NF-e"
    // becomes two lines.
    b->setText(QString(legenda).replace(u'/', u'\n'));
    b->setAutoRaise(true);
    // The mark ConfigurarSpeedButtons looks for; a button without it gets no hover colours.
    b->setProperty("zorvSpeedButton", true);
    // A large button is as wide as its longest caption line needs, never narrower than 85.
    if (grande) b->setFixedSize(std::max(85, b->fontMetrics().size(Qt::TextShowMnemonic, b->text()).width() + 6), 58);
    b->setStyleSheet(kEstiloBotao);
    return b;
}

// The hover colours of a button drawn with its palette (the message dialog's): navy under the
// mouse, white again when it leaves.
class CoresPassagem : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* AObjeto, QEvent* AEvento) override
    {
        if (AEvento->type() == QEvent::Enter || AEvento->type() == QEvent::Leave) {
            // The filter is installed on QAbstractButton objects alone, so the object is a widget.
            auto* b = static_cast<QWidget*>(AObjeto);
            QPalette p = b->palette();
            p.setColor(QPalette::ButtonText, AEvento->type() == QEvent::Enter ? QColor(0, 0, 0x80) : QColor(Qt::white));
            b->setPalette(p);
        }
        // The event is only watched; the button still has to handle it itself.
        return false;
    }
};

} // namespace

// Holds the hooks through which the business modules plug into this window. A function-local
// static exists from its first use, so the hooks can be filled before any window is created. Each
// hook is tested before it is called, and an empty one means that part is left out.
TModulosPrincipal& TfrmPrincipal::Modulos()
{
    static TModulosPrincipal modulos;
    return modulos;
}

int& TfrmPrincipal::PausaEtapaMs()
{
    static int pausa = 300;
    return pausa;
}

TfrmPrincipal::TfrmPrincipal(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmPrincipal"));
    frmPrincipal = this;
    MontarJanela();
    CriarAcoes();
    // Every message dialog gets the main window's hover colours on its buttons.
    TFrmAvisoSistema::DefinirConfiguradorBotoes([](QWidget* AJanela) {
        // Goes through the global instead of capturing this, so the callback holds no pointer to a
        // destroyed window.
        if (frmPrincipal) frmPrincipal->ConfigurarSpeedButtons(AJanela);
    });
}

TfrmPrincipal::~TfrmPrincipal()
{
    // A window that is no longer the current one must not take away the callback of its successor.
    if (frmPrincipal == this) {
        frmPrincipal = nullptr;
        TFrmAvisoSistema::DefinirConfiguradorBotoes({});
    }
}

// Builds the fixed frame: toolbars on top, the tabs in the middle, the status bar below. It
// creates both timers but starts neither.
void TfrmPrincipal::MontarJanela()
{
    setWindowTitle(QStringLiteral("Zorv 6.0 - Sistema ERP"));
    setStyleSheet(QStringLiteral("QMainWindow { background: white; }"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* panelTop = new QWidget(central);
    panelTop->setObjectName(QStringLiteral("PanelTop"));
    panelTop->setAttribute(Qt::WA_StyledBackground);
    // The #PanelTop selector limits the colour to this panel; without it the sheet would cascade
    // to the child widgets.
    panelTop->setStyleSheet(QStringLiteral("#PanelTop { background: #005a9e; }"));
    auto* topLayout = new QVBoxLayout(panelTop);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);

    auto* principal = new QWidget(panelTop);
    principal->setObjectName(QStringLiteral("PanelToolbarPrincipal"));
    // The groups wrap to a second row on a narrow screen (a 1024-pixel point of sale) rather
    // than running off it.
    auto* rowMain = new zorv::ui::FlowLayout(principal);
    rowMain->setContentsMargins(4, 0, 4, 0);
    // Each button is a pair of object name and caption, with a slash where the caption breaks. The
    // names are plain ASCII and read as Latin-1, the captions hold accents and are read as UTF-8.
    const struct Secao {
        const char* titulo;
        std::vector<std::pair<const char*, const char*>> botoes;
    } secoes[] = {
        {"VENDAS",
         {{"BtnPDV", "PDV"},
          {"BtnNFe", "Emissão/NF-e"},
          {"BtnManutNFCe", "Manutenção/NFC-e"},
          {"BtnPedidoVenda", "Pedido de/Vendas"}}},
        {"CADASTROS", {{"BtnCliente", "Clientes"}, {"BtnProduto", "Produtos"}, {"BtnFornecedor", "Fornecedores"}}},
        {"FINANCEIRO",
         {{"BtnContaReceber", "Contas a/Receber"},
          {"BtnContaPagar", "Contas a/Pagar"},
          {"BtnCaixa", "Movimento/Caixa"},
          {"BtnBanco", "Movimento/Bancário"}}},
        {"RELATÓRIOS", {{"BtnDemonstrativo", "Demonstrativo/Faturamento"}, {"BtnRelatorioReceber", "Relatório/Receber"}}},
    };
    for (const Secao& s : secoes) {
        // Caption, buttons and separator line share one widget, so the flow layout moves a section
        // to the next row as a whole.
        auto* grupo = new QWidget(principal);
        auto* linha = new QHBoxLayout(grupo);
        linha->setContentsMargins(0, 0, 0, 0);
        auto* box = new QWidget(grupo);
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(2, 2, 2, 2);
        v->setSpacing(2);
        auto* cap = new QLabel(QString::fromUtf8(s.titulo), box);
        cap->setStyleSheet(QStringLiteral("color: lightgray; font-weight: bold;"));
        v->addWidget(cap);
        auto* h = new QHBoxLayout();
        for (const auto& [nome, legenda] : s.botoes)
            h->addWidget(botao(box, QString::fromLatin1(nome), QString::fromUtf8(legenda), true));
        v->addLayout(h);
        linha->addWidget(box);
        auto* sep = new QFrame(grupo);
        sep->setFrameShape(QFrame::VLine);
        sep->setStyleSheet(QStringLiteral("color: gray;"));
        linha->addWidget(sep);
        rowMain->addWidget(grupo);
    }
    topLayout->addWidget(principal);

    auto* secundaria = new QWidget(panelTop);
    secundaria->setObjectName(QStringLiteral("PanelToolbarSecundaria"));
    secundaria->setAttribute(Qt::WA_StyledBackground);
    secundaria->setStyleSheet(QStringLiteral("#PanelToolbarSecundaria { background: #8c8c8c; }"));
    auto* rowSec = new QHBoxLayout(secundaria);
    rowSec->setContentsMargins(4, 0, 4, 0);
    const std::pair<const char*, const char*> secBotoes[] = {{"BtnEntradaXML", "Entrada XML"},
                                                             {"BtnTabelaPreco", "Tabela de Preços"},
                                                             {"BtnBalancoEstoque", "Balanço Estoque"},
                                                             {"BtnCofre", "Cofre"},
                                                             {"BtnVendasCartao", "Vendas Cartão"}};
    for (const auto& [nome, legenda] : secBotoes)
        rowSec->addWidget(botao(secundaria, QString::fromLatin1(nome), QString::fromUtf8(legenda), false));
    rowSec->addStretch();
    topLayout->addWidget(secundaria);
    layout->addWidget(panelTop);

    auto* conteudo = new QWidget(central);
    conteudo->setObjectName(QStringLiteral("PanelConteudo"));
    auto* contLayout = new QVBoxLayout(conteudo);
    contLayout->setContentsMargins(0, 0, 0, 0);
    FPageControl = new QTabWidget(conteudo);
    FPageControl->setObjectName(QStringLiteral("PageControl"));
    contLayout->addWidget(FPageControl);
    // The stretch of 1 hands the tabs all the height that the toolbars and the status bar do not
    // need.
    layout->addWidget(conteudo, 1);

    auto* status = new QWidget(central);
    status->setObjectName(QStringLiteral("PanelStatus"));
    status->setAttribute(Qt::WA_StyledBackground);
    // Makes the labels white; AtualizarStatusConexao gives lblStatus a sheet of its own, which
    // wins over this one.
    status->setStyleSheet(QStringLiteral("#PanelStatus { background: #005a9e; } QLabel { color: white; }"));
    auto* rowStatus = new QHBoxLayout(status);
    rowStatus->setContentsMargins(6, 2, 6, 2);
    LblEmpresa = new QLabel(status);
    // Long names are cut rather than widening the window past a small screen.
    LblEmpresa->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    LblEmpresa->setObjectName(QStringLiteral("LblEmpresa"));
    LblUsuario = new QLabel(status);
    LblUsuario->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    LblUsuario->setObjectName(QStringLiteral("LblUsuario"));
    lblStatus = new QLabel(status);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    rowStatus->addWidget(LblEmpresa);
    rowStatus->addSpacing(20);
    rowStatus->addWidget(LblUsuario);
    rowStatus->addStretch();
    rowStatus->addWidget(lblStatus);
    layout->addWidget(status);
    setCentralWidget(central);

    FTimer2 = new QTimer(this);
    FTimer2->setObjectName(QStringLiteral("Timer2"));
    // Started by PrimeiraExibicao after the login; its first tick stops it.
    FTimer2->setInterval(1000);
    connect(FTimer2, &QTimer::timeout, this, &TfrmPrincipal::Timer2Timer);
    FTimer3 = new QTimer(this);
    FTimer3->setObjectName(QStringLiteral("Timer3"));
    // A starting value that Inicializar replaces with one hour before it starts the timer.
    FTimer3->setInterval(1000);
    connect(FTimer3, &QTimer::timeout, this, &TfrmPrincipal::Timer3Timer);
    FCaptionAplicacao = windowTitle();
    ConfigurarAbas();
}

// Moves the splash one step on. Without a splash there is neither a message nor a pause.
void TfrmPrincipal::AnunciarEtapa(const QString& texto)
{
    if (!FrmSplash) return;
    FrmSplash->ProximaEtapa(texto);
    // Paints at once: the sleep below blocks this thread, so a queued update would not be drawn
    // before it ends.
    FrmSplash->repaint();
    if (PausaEtapaMs() > 0) QThread::msleep(static_cast<unsigned long>(PausaEtapaMs()));
}

// Returns false when the program must not go on; FCodigoSaida is set and the shutdown has run by
// then. The steps depend on their order: the connection needs the INI file, the update needs the
// connection, and the company check needs an up-to-date database.
bool TfrmPrincipal::Inicializar()
{
    try {
        // Nine steps: the eight announced below and the last one, which PrimeiraExibicao
        // announces.
        if (FrmSplash) FrmSplash->IniciarCarregamento(9);
        AnunciarEtapa(QStringLiteral("Configurando interface..."));
        ConfigurarFormatos();
        ConfigurarSpeedButtons(this);
        ConfigurarPageControl();
        // Creates FInfFile, which the free-space check and the connection both read.
        CarregarConfigINI();

        AnunciarEtapa(QStringLiteral("Conectando ao banco de dados..."));
        // This method has already set the exit code and closed down when it returns false.
        if (!InicializarConexao()) return false;

        AnunciarEtapa(QStringLiteral("Atualizando Banco de Dados..."));
        if (!AtualizarBancoDados()) {
            FCodigoSaida = 1;
            ForcarFechamento();
            return false;
        }

        AnunciarEtapa(QStringLiteral("Verificando empresa cadastrada..."));
        // Without a company nobody could log in, so the program ends here, with exit code 0 rather
        // than the 1 of a failed start.
        if (!VerificarEmpresaCadastrada()) {
            FCodigoSaida = 0;
            ForcarFechamento();
            return false;
        }

        AnunciarEtapa(QStringLiteral("Inicializando timers..."));
        // 3600000 ms is one hour.
        FTimer3->setInterval(3600000);
        FTimer3->start();

        AnunciarEtapa(QStringLiteral("Preparando módulos..."));
        CriarAbaDashboard();

        AnunciarEtapa(QStringLiteral("Aplicando configurações..."));
        AtualizarStatusConexao();

        AnunciarEtapa(QStringLiteral("Finalizando..."));
        return true;
    } catch (const std::exception& e) {
        // Logged before the box is shown, so the entry does not wait for the operator to close it.
        TGerenciadorLog::LogarSistema(0, QStringLiteral("SISTEMA"), QStringLiteral("INICIALIZACAO"),
                                      QStringLiteral("ERRO_CRITICO"), zorv::messageOf(e), TNivelLog::nlCritico);
        TSistemaMensagens::TratarErro(e, QStringLiteral("Erro crítico na inicialização"), true);
        FCodigoSaida = 1;
        ForcarFechamento();
        return false;
    }
}

void TfrmPrincipal::ConfigurarFormatos()
{
    // Decimal comma and Brazilian date and time formats for the whole program, and Qt's own
    // buttons and dialogs in Portuguese ("Sim", "Não", "Cancelar").
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // Missing translations are logged as a warning and the start goes on; Qt's own buttons then
    // keep their untranslated captions.
    if (!zorv::ui::installQtTranslations())
        TGerenciadorLog::LogarSistema(
            0, QStringLiteral("SISTEMA"), QStringLiteral("INICIALIZACAO"), QStringLiteral("TRADUCAO_QT"),
            QStringLiteral("Tradução do Qt (qtbase_pt_BR) não encontrada em ") + zorv::ui::qtTranslationsPath(),
            TNivelLog::nlWarn);
}

// Gives hover colours to the marked buttons anywhere below AParent, leaving the others as they
// are. It serves this window and each message dialog. Tool buttons are coloured by style sheet,
// other buttons through their palette by an event filter.
void TfrmPrincipal::ConfigurarSpeedButtons(QWidget* AParent)
{
    if (!AParent) return;
    for (QAbstractButton* b : AParent->findChildren<QAbstractButton*>()) {
        if (!b->property("zorvSpeedButton").toBool()) continue;
        if (qobject_cast<QToolButton*>(b)) {
            // Replaces the whole sheet instead of adding to the present one, so repeated calls do
            // not pile up rules.
            b->setStyleSheet(kEstiloBotao + QStringLiteral(" QToolButton:hover:enabled { color: #000080; }"));
        } else if (!b->property("zorvCoresPassagem").toBool()) {
            // Remembers that the filter is in place; a second call for the same parent would
            // otherwise install another one.
            b->setProperty("zorvCoresPassagem", true);
            // The button is the filter's parent, so the filter is destroyed with it.
            b->installEventFilter(new CoresPassagem(b));
        }
    }
}

void TfrmPrincipal::ConfigurarPageControl()
{
    FPageControl->setDocumentMode(true);
    FPageControl->setUsesScrollButtons(true);
    // On its own tab bar only: the page controls of the windows in the tabs keep their tabs'
    // sizes (a tab bar on the side would get its tabs 25 px long).
    FPageControl->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { height: 25px; }"));
}

void TfrmPrincipal::CarregarConfigINI()
{
    FInfFile = std::make_unique<TInfFile>(zorv::DataRoot::configFile());
    // A first start has no INI file; the defaults are written so that the connection finds
    // settings to read.
    if (!FInfFile->ArquivoINIExiste()) GravarConfigPadrao();
}

void TfrmPrincipal::GravarConfigPadrao()
{
    FInfFile->GravarPadroes();
}

// The window is the parent passed to each module. dmConexao is needed by the steps that follow,
// while the other two depend on a hook being set.
void TfrmPrincipal::CriarDataModules()
{
    dmConexao = new TdmConexao(this);
    if (Modulos().CriarDmNFe) FDmNFe = Modulos().CriarDmNFe(this);
    if (Modulos().CriarDmDashboard) FDmDashboard = Modulos().CriarDmDashboard(this);
}

// Uses two handlers. A zorv::Exception from the space check or the connection is explained to the
// operator, the system is closed and the result is false. Other failures, including those of
// creating the modules, are logged, shown and thrown on to Inicializar.
bool TfrmPrincipal::InicializarConexao()
{
    try {
        CriarDataModules();
        try {
            // Comes before Conectar because the attach itself already needs the room on the disk.
            VerificarEspacoLivre();
            dmConexao->Conectar(*FInfFile);
        } catch (const zorv::Exception& e) {
            TGerenciadorLog::LogarSistema(0, QStringLiteral("SISTEMA"), QStringLiteral("BANCO_DADOS"),
                                          QStringLiteral("ERRO_CONEXAO"), QStringLiteral("Erro ao conectar: ") + e.message(),
                                          TNivelLog::nlCritico);
            // The message says what is wrong and what to do (the engine's text as its detail);
            // installing Firebird is the advice only when the engine itself is missing.
            const auto* erroBanco = dynamic_cast<const zorv::db::Error*>(&e);
            // The cast gives null for an exception that is no database error, such as a full disk,
            // and then no advice about Firebird is added.
            TSistemaMensagens::Erro(QStringLiteral("[Fechando sistema]\r\n") + e.message()
                                        + (erroBanco && erroBanco->isEngineMissing()
                                               ? QStringLiteral("\r\nSugestão: Verifique a instalação do Firebird")
                                               : QString()),
                                    QString());
            // Must be set before ForcarFechamento, which passes it to the event loop.
            FCodigoSaida = 1;
            ForcarFechamento();
            return false;
        }
        AtualizarStatusConexao();
        return true;
    } catch (const std::exception& e) {
        TGerenciadorLog::LogarSistema(0, QStringLiteral("SISTEMA"), QStringLiteral("BANCO_DADOS"), QStringLiteral("ERRO_CONEXAO"),
                                      QStringLiteral("Falha ao conectar ao banco: ") + zorv::messageOf(e), TNivelLog::nlCritico);
        TSistemaMensagens::Erro(
            QStringLiteral("Não foi possível conectar ao banco de dados.\r\nVerifique as configurações de conexão.\r\n\r\nErro: ")
                + zorv::messageOf(e),
            QStringLiteral("Erro Crítico"));
        // Inicializar catches this, sets exit code 1 and closes the system.
        throw;
    }
}

// Returns true when the database is at a version the program can use, even if the check after an
// interrupted update has something to report; that is a warning, not a stop.
bool TfrmPrincipal::AtualizarBancoDados()
{
    // A version that fails is reported by the runner (its two boxes), then here; the program
    // never goes on to the login below the program's version (a damaged file, a full disk).
    // A marker on this computer says when an update here was stopped in the middle; the
    // database is then checked by the engine before anyone works on it.
    const zorv::db::ConnectionParams& params = dmConexao->DBConexao.params();
    TOpcoesAtualizacao opcoes;
    opcoes.Marcador = TVerificacaoBanco::MarcadorAtualizacao(params);
    opcoes.Log = TGerenciadorLog::Registrador();
    const ResultadoAtualizacao r = TFrmAtualizaBanco::Executar(
        dmConexao->DBConexao,
        [](int versao, const QString& descricao) {
            // The version is padded to three digits, so 7 reads as "007".
            if (FrmSplash)
                FrmSplash->AtualizarMensagem(QStringLiteral("Atualizando Banco de Dados... versão %1: %2")
                                                 .arg(versao, 3, 10, QLatin1Char('0'))
                                                 .arg(descricao));
        },
        opcoes);
    if (r.Sucesso) {
        // Reported together with success: an earlier update was stopped midway and this one
        // finished the work.
        if (r.Interrompida) {
            if (FrmSplash)
                FrmSplash->AtualizarMensagem(QStringLiteral("Verificando o banco de dados após uma atualização interrompida..."));
            // The engine reads the whole file: off the screen's thread, the splash still painting.
            TResultadoVerificacao v;
            // The worker takes params, logs and v by reference, so all three must live until the
            // run has ended; v is read after that.
            const QString logs = zorv::DataRoot::logsDir();
            try {
                zorv::ui::runOffScreenThread(FrmSplash ? static_cast<QWidget*>(FrmSplash) : this,
                                             [&] { v = TVerificacaoBanco::VerificarAposInterrupcao(params, logs); });
            } catch (const std::exception& e) {
                // A check that could not run is turned into a message and so takes the same path
                // as one that found something.
                v.Mensagem = QStringLiteral("A verificação do banco de dados não pôde ser feita: ") + zorv::messageOf(e);
            }
            // An empty message means there is nothing to tell the operator.
            if (!v.Mensagem.isEmpty()) {
                TGerenciadorLog::LogarSistema(0, QStringLiteral("SISTEMA"), QStringLiteral("BANCO_DADOS"),
                                              QStringLiteral("VERIFICACAO_BANCO"), v.Mensagem, TNivelLog::nlCritico);
                TSistemaMensagens::Avisar(v.Mensagem, QStringLiteral("Verificação do banco de dados"));
            }
        }
        return true;
    }
    // The caller sets the exit code and closes; here the reason is logged and shown.
    TGerenciadorLog::LogarSistema(0, QStringLiteral("SISTEMA"), QStringLiteral("BANCO_DADOS"), QStringLiteral("ERRO_ATUALIZACAO"),
                                  r.Mensagem, TNivelLog::nlCritico);
    TSistemaMensagens::Erro(QStringLiteral("[Fechando sistema]\r\nO banco de dados não pôde ser atualizado para a versão "
                                           "%1 do sistema, e o sistema não pode ser usado com ele assim.\r\n%2")
                                .arg(TFrmAtualizaBanco::VersaoPrograma, 3, 10, QLatin1Char('0'))
                                .arg(r.Mensagem),
                            QString());
    return false;
}

void TfrmPrincipal::VerificarEspacoLivre()
{
    // The embedded engine maps its lock files from the lock folder and dies (SIGBUS) when the
    // disk has no room for them; the database file grows on its own disk. Both are checked
    // before the attach. A server (REDE) keeps both on its own machine.
    const TDadosBancoDados d = FInfFile->CarregarConfigBancoDados();
    // Spaces and case do not matter: " rede " counts as a server too.
    if (d.TipoConexao.trimmed().toUpper() == u"REDE") return;
    // Checks two folders, since they may be on different disks: the one for the lock files, where
    // the FIREBIRD_LOCK variable wins over the default, and the one of the database file.
    zorv::DataRoot::ensureFreeSpace(
        {qEnvironmentVariable("FIREBIRD_LOCK", zorv::DataRoot::lockDir()), QFileInfo(d.BancoDados).absolutePath()});
}

// Returns true when at least one company exists, offering to register one when there is none. A
// failed query is reported and counts as no company.
bool TfrmPrincipal::VerificarEmpresaCadastrada()
{
    // Uses the shared query, so it closes it before changing the SQL and again after reading,
    // leaving it free for the next user.
    auto contar = [] {
        zorv::db::Dataset* q = dmConexao->QryConsulta;
        q->close();
        q->setSql(QStringLiteral("SELECT COUNT(*) AS TOTAL FROM CONFIG_EMPRESAS"));
        q->open();
        const bool found = q->value(QStringLiteral("TOTAL")).toInt() > 0;
        q->close();
        return found;
    };
    try {
        bool found = contar();
        if (!found
            && TSistemaMensagens::Confirmar(QStringLiteral("Nenhuma empresa cadastrada.\r\nDeseja cadastrar agora?"),
                                            QStringLiteral("Confirmação"))) {
            // Counts again instead of relying on the hook's answer alone. With an empty hook, or a
            // registration given up, the result stays false.
            if (Modulos().CadastrarEmpresa && Modulos().CadastrarEmpresa()) found = contar();
        }
        return found;
    } catch (const std::exception& e) {
        TGerenciadorLog::LogarSistema(0, QStringLiteral("SISTEMA"), QStringLiteral("PRINCIPAL"),
                                      QStringLiteral("ERRO_VERIFICAR_EMPRESA"), zorv::messageOf(e), TNivelLog::nlError);
        TSistemaMensagens::Erro(QStringLiteral("Erro ao verificar empresa: ") + zorv::messageOf(e), QString());
        return false;
    }
}

// The page comes with a layout without margins, so a window added to it fills the whole tab.
QWidget* TfrmPrincipal::CriarAba(const QString& titulo)
{
    const QSignalBlocker bloqueio(FPageControl); // a tab made by code is no change of the user's
    auto* aba = new QWidget(FPageControl);
    auto* l = new QVBoxLayout(aba);
    l->setContentsMargins(0, 0, 0, 0);
    FPageControl->addTab(aba, titulo);
    return aba;
}

// The tab is created and activated even when no dashboard hook is set or the hook returns null; it
// is then simply empty.
void TfrmPrincipal::CriarAbaDashboard()
{
    FTabDashboard = CriarAba(QStringLiteral("Dashboard"));
    FTabDashboard->setObjectName(QStringLiteral("TabDashboard"));
    if (Modulos().CriarFrmDashboard) {
        FDashboard = Modulos().CriarFrmDashboard(FTabDashboard);
        if (FDashboard) {
            FTabDashboard->layout()->addWidget(FDashboard);
            FDashboard->show();
        }
    }
    AtivarAba(FTabDashboard);
}

// Shows the state at the moment of the call. The null test allows a call before the data modules
// exist.
void TfrmPrincipal::AtualizarStatusConexao()
{
    const bool on = dmConexao && dmConexao->EstaConectado();
    lblStatus->setText(on ? QStringLiteral("Status: CONECTADO") : QStringLiteral("Status: DESCONECTADO"));
    lblStatus->setStyleSheet(on ? QStringLiteral("color: white;") : QStringLiteral("color: red;"));
}

QString TfrmPrincipal::TextoStatus() const
{
    return lblStatus->text();
}
QString TfrmPrincipal::TextoEmpresa() const
{
    return LblEmpresa->text();
}
QString TfrmPrincipal::TextoUsuario() const
{
    return LblUsuario->text();
}

void TfrmPrincipal::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // Qt sends a show event again when the window is hidden and shown later; the login and the
    // start steps must run just once.
    if (FPrimeiraExibicaoFeita) return;
    FPrimeiraExibicaoFeita = true;
    // After the window is on screen, as the first showing of the old program.
    QTimer::singleShot(0, this, &TfrmPrincipal::PrimeiraExibicao);
}

// A splash that fails to close is logged and nothing more, so it does not keep the login from
// appearing.
void TfrmPrincipal::FecharSplash()
{
    try {
        if (FrmSplash) {
            FrmSplash->close();
            delete FrmSplash;
        }
    } catch (const std::exception& e) {
        TGerenciadorLog::LogarSistema(0, QStringLiteral("SISTEMA"), QStringLiteral("SPLASH"), QStringLiteral("ERRO_FECHAR"),
                                      QStringLiteral("Erro ao fechar splash: ") + zorv::messageOf(e), TNivelLog::nlWarn);
    }
}

// Second half of the start, run from the event loop once the window is up. An exception anywhere
// in it ends the program with exit code 1.
void TfrmPrincipal::PrimeiraExibicao()
{
    try {
        if (FrmSplash) {
            // The ninth and last step promised to IniciarCarregamento.
            FrmSplash->ProximaEtapa(QStringLiteral("Finalizando carregamento..."));
            FrmSplash->FinalizarCarregamento(QStringLiteral("Sistema pronto!"));
            if (PausaEtapaMs() > 0) QThread::msleep(static_cast<unsigned long>(PausaEtapaMs()));
            // Closed before the login so that it cannot cover the dialog.
            FecharSplash();
        }
        // RealizarLogin has already asked the program to end, so nothing more may be started.
        if (!RealizarLogin()) return;
        dmConexao->InicializarTerminal();
        // The update check runs about two seconds after the first showing: a one-second delay
        // arms its one-second timer.
        QTimer::singleShot(1000, this, [this] { FTimer2->start(); });
        // Called by name through Qt's meta-object system, so this file needs no knowledge of the
        // dashboard's class. The method must keep this name and stay invokable.
        if (FDashboard) QMetaObject::invokeMethod(FDashboard, "AtualizarGrafico");
        // Emitted after a successful login only.
        Q_EMIT PrimeiraExibicaoConcluida();
    } catch (const std::exception& e) {
        TGerenciadorLog::LogarSistema(0, QStringLiteral("SISTEMA"), QStringLiteral("PRINCIPAL"),
                                      QStringLiteral("ERRO_INICIALIZACAO"), zorv::messageOf(e), TNivelLog::nlError);
        TSistemaMensagens::TratarErro(e, QStringLiteral("Erro na inicialização"), true);
        FCodigoSaida = 1;
        ForcarFechamento();
    }
}

// Returns true with a user logged in. Where it returns false, the program has been told to end
// with exit code 0, since giving up the login is no error.
bool TfrmPrincipal::RealizarLogin()
{
    // A session that is already open skips the dialog.
    if (SessaoUsuario && SessaoUsuario->EstaLogado()) return true;
    int resultado = QDialog::Rejected;
    {
        // The inner block destroys the dialog, with the password edit in it, before the start goes
        // on.
        TfrmLogin login;
        resultado = zorv::ui::execModal(login);
    }
    if (resultado != QDialog::Accepted) {
        FCodigoSaida = 0;
        ForcarFechamento();
        return false;
    }
    // An accepted dialog should have left a company active; the rest of the program depends on it,
    // so it is checked again here.
    if (SessaoEmpresa && SessaoEmpresa->EmpresaSelecionada()) {
        AtualizarInfoSistema();
        return true;
    }
    TSistemaMensagens::Erro(QStringLiteral("Nenhuma empresa foi selecionada!"), QString());
    // The user session alone must not stay open without a company.
    if (SessaoUsuario) SessaoUsuario->EncerrarSessao();
    if (SessaoEmpresa) SessaoEmpresa->LimparSessao();
    FCodigoSaida = 0;
    ForcarFechamento();
    return false;
}

// Rewrites both labels from the sessions. Its errors are shown and not passed on, so a label
// cannot undo a finished login.
void TfrmPrincipal::AtualizarInfoSistema()
{
    try {
        LblUsuario->setText(SessaoUsuario && SessaoUsuario->EstaLogado()
                                ? QStringLiteral("Usuário: ") + SessaoUsuario->NomeUsuario()
                                : QStringLiteral("Usuário: Não logado"));
        LblEmpresa->setText(SessaoEmpresa && SessaoEmpresa->EmpresaSelecionada()
                                ? QStringLiteral("Empresa: ") + SessaoEmpresa->DadosEmpresa().RAZAO_SOCIAL
                                : QStringLiteral("Empresa: Nenhuma selecionada"));
    } catch (const std::exception& e) {
        TSistemaMensagens::TratarErro(e, QStringLiteral("Erro ao atualizar informações do sistema"), true);
    }
}

// Both ends belong to the window: 02:00:00 and 02:05:00 count, 02:05:01 does not.
bool TfrmPrincipal::HorarioManutencao(const QTime& t)
{
    return t >= QTime(2, 0, 0) && t <= QTime(2, 5, 0);
}

void TfrmPrincipal::Timer3Timer()
{
    if (!HorarioManutencao(QTime::currentTime())) return;
    // Stopped before the work, so no further tick starts the maintenance again.
    FTimer3->stop();
    try {
        TGerenciadorLog::ExecutarManutencao();
    } catch (const std::exception& e) {
        TGerenciadorLog::LogarSistema(0, QStringLiteral("SISTEMA"), QStringLiteral("MANUTENCAO"), QStringLiteral("ERRO"),
                                      QStringLiteral("Falha: ") + zorv::messageOf(e), TNivelLog::nlError);
    }
}

void TfrmPrincipal::Timer2Timer()
{
    // Turns the repeating timer into a single shot: the update check runs once, even if it takes
    // longer than the interval.
    FTimer2->stop();
    try {
        VerificarAtualizacao();
    } catch (...) {}
}

// Asks before closing, unless the shutdown was already forced or done.
void TfrmPrincipal::closeEvent(QCloseEvent* e)
{
    // ForcarFechamento and EncerrarPorSinal set this; a question here would hold up a program that
    // is already ending.
    if (FEncerrado) {
        e->accept();
        return;
    }
    try {
        if (!TSistemaMensagens::Confirmar(
                QStringLiteral("Deseja sair do sistema?\r\nO sistema será fechado, certifique de salvar suas alterações."),
                QStringLiteral("Confirmação"))) {
            // The refused close event keeps the window and the program running.
            e->ignore();
            return;
        }
        FinalizarSistema();
    } catch (const std::exception& ex) {
        TGerenciadorLog::LogarSistema(0, QStringLiteral("SISTEMA"), QStringLiteral("PRINCIPAL"), QStringLiteral("ERRO_FINALIZAR"),
                                      QStringLiteral("Erro ao finalizar aplicação: ") + zorv::messageOf(ex),
                                      TNivelLog::nlCritico);
    }
    // Also reached after an exception above, so a failing question or log does not leave a window
    // that cannot be closed.
    FinalizarSistema();
    FEncerrado = true;
    e->accept();
}

// Ends the sessions while the database is still connected, then disconnects, and flushes the log
// last so that it includes failures of the earlier steps. It can run more than once on the way
// out, so each step has to bear repeating.
void TfrmPrincipal::FinalizarSistema()
{
    // Runs one step behind its own handler: a step that throws is logged under the given action
    // and the next one still runs.
    auto passo = [](const char* acao, const std::function<void()>& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            TGerenciadorLog::LogarSistema(0, QStringLiteral("SISTEMA"), QStringLiteral("FECHAMENTO"), QString::fromLatin1(acao),
                                          zorv::messageOf(e), TNivelLog::nlError);
        }
    };
    try {
        passo("ERRO_ENCERRAR_SESSAO", [] {
            if (SessaoUsuario && SessaoUsuario->EstaLogado()) SessaoUsuario->EncerrarSessao();
        });
        passo("ERRO_LIMPAR_EMPRESA", [] {
            if (SessaoEmpresa) SessaoEmpresa->LimparSessao();
        });
        passo("ERRO_DESCONECTAR", [] {
            if (dmConexao) dmConexao->Desconectar();
        });
        try {
            TGerenciadorLog::FlushLogs();
        } catch (const std::exception& e) {
            // The log itself has just failed, so the message goes to Qt's warning output instead.
            qWarning("ERRO_FLUSH_LOG: %s", e.what());
        }
    } catch (const std::exception& e) {
        TGerenciadorLog::LogarSistema(0, QStringLiteral("SISTEMA"), QStringLiteral("LIMPEZA"), QStringLiteral("ERRO_CRITICO"),
                                      zorv::messageOf(e), TNivelLog::nlCritico);
    }
}

// Shuts down without a question and without asking the event loop to exit; that is left to the
// caller.
void TfrmPrincipal::EncerrarPorSinal()
{
    FinalizarSistema();
    FEncerrado = true;
}

// Closes the system without asking. The caller sets FCodigoSaida first and returns right
// afterwards, because QCoreApplication::exit only asks the loop to end and the code behind the
// call goes on running.
void TfrmPrincipal::ForcarFechamento()
{
    FinalizarSistema();
    FEncerrado = true;
    // Before the message loop runs (a failed start-up) the caller ends the program with
    // CodigoSaida(); asking a loop that is not running to exit would make every later loop of
    // the process return at once.
    if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(FCodigoSaida);
}
