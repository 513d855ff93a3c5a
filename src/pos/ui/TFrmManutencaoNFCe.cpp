/*
 * Lists the documents of the point of sale in a grid and runs the operations on the selected one.
 * Tab, customer, period, search text and sort column all lead to MontarFiltro, which queries
 * through TManutencaoNFCe, keeps the result in FLinhas and fills the grid in the same order, so a
 * grid row is an index into FLinhas. The button handlers check the user's right, take the row from
 * LinhaAtual, prepare the settings on the screen's thread and give the slow work to
 * ExecutarForaDaTela. Those that can change documents end by rebuilding the list.
 */
#include "pos/ui/TFrmManutencaoNFCe.h"

#include "foundation/ui/TGradeDocumentos.h"

#include "domain/TEmailVendaPDV.h"
#include "domain/TServicos.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "foundation/ui/TUtilitarios.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Widgets.h"
#include "platform/ui/WorkerRun.h"
#include "pos/TEnvioContingencias.h"
#include "pos/TModuloPDV.h"
#include "pos/ui/TFrmNFCeCancelar.h"
#include "pos/ui/TSessaoPDV.h"

#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

using zorv::Money;

namespace {

const QString kFormulario = QStringLiteral("FrmManutencaoNFCe");
// The grid's titles as the window opens, and as a title click sets them (the clicked one with
// ">> " before it).
const char* const kTitulos[] = {"Número", "Dt. Emissão", "Cliente", "Chave", "Protocolo", "Total", "Situação"};
const char* const kTitulosClicados[] = {"Número", "Dt.Emissão", "Cliente", "Chave", "Protocolo", "Total", "Situação"};
// Indexed by grid column. "Situação", column 6, has no entry, so ClicarTitulo ignores it and
// MontarFiltro bounds Idx to 0..5.
const TColunaNFCe kColunas[] = {TColunaNFCe::Numero, TColunaNFCe::Emissao,   TColunaNFCe::Cliente,
                                TColunaNFCe::Chave,  TColunaNFCe::Protocolo, TColunaNFCe::Total};
// The order must follow TAbaNFCe: MontarFiltro casts the tab's index to that enum, and FormShow
// casts the enum back to pick a tab. A title moved here alone would show another tab's documents.
const char* const kAbas[] = {"Transmitidos", "Duplicidade", "Inutilizados", "Gravados",
                             "OFF Line",     "Cancelados",  "Denegado",     "Não Fiscais"};
} // namespace

TFrmManutencaoNFCe::TFrmManutencaoNFCe(QWidget* parent) : TfrmUniversal(parent)
{
    setObjectName(QStringLiteral("FrmManutencaoNFCe"));
    setWindowTitle(QStringLiteral("NFCe"));
    resize(1100, 680);
    auto* v = new QVBoxLayout(this);

    TabSet1 = new QTabBar(this);
    TabSet1->setObjectName(QStringLiteral("TabSet1"));
    // The tabs are added before currentChanged is connected further down; adding the first one
    // makes it current and would otherwise run a query while the window is half built.
    for (const char* a : kAbas) TabSet1->addTab(QString::fromUtf8(a));
    // A click on a tab leaves the keyboard focus where it was, so the cashier can go on typing in
    // the search box.
    TabSet1->setFocusPolicy(Qt::NoFocus);
    v->addWidget(TabSet1);

    auto* topo = new QHBoxLayout();
    topo->addWidget(new QLabel(QStringLiteral("Selecione Cliente:"), this));
    cbCliente = new QComboBox(this);
    cbCliente->setObjectName(QStringLiteral("cbCliente"));
    topo->addWidget(cbCliente, 1);
    v->addLayout(topo);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    GridVendas = new QTableWidget(0, 7, this);
    GridVendas->setObjectName(QStringLiteral("GridVendas"));
    GridVendas->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridVendas->setSelectionMode(QAbstractItemView::SingleSelection);
    GridVendas->verticalHeader()->hide();
    GridVendas->horizontalHeader()->setStretchLastSection(true);
    GridItens = new QTableWidget(0, 7, this);
    GridItens->setObjectName(QStringLiteral("GridItens"));
    GridItens->setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("Código de Barras"), QStringLiteral("Descrição"),
                                          QStringLiteral("Qtd"), QStringLiteral("Und"), QStringLiteral("Preço"),
                                          QStringLiteral("Valor Total")});
    GridItens->verticalHeader()->hide();
    PageControl->addTab(GridVendas, QStringLiteral("Vendas"));
    PageControl->addTab(GridItens, QStringLiteral("Itens"));
    v->addWidget(PageControl, 1);

    // Sets lblChave and lblTotal, which hold no widget until here; MontarFiltro and MostrarItens
    // write to both.
    CriarRodapeDocumentos(this, v, lblChave, lblTotal);

    auto* botoes = new QHBoxLayout();
    // Six buttons, the period and the search share the row: close together, they fit 1024 px.
    botoes->setSpacing(2);
    // Buttons enter the row in the order of the calls, which is why the period and the search box
    // are created between BtnRecuperar and BtnSair.
    auto botao = [this, botoes](const char* nome, const char* texto) {
        return zorv::ui::pushButton(this, nome, QString::fromUtf8(texto), botoes, false);
    };
    BtnCancelar = botao("BtnCancelar", "F2 | Cancelar");
    BtnImprimir = botao("BtnImprimir", "F6 | Imprimir");
    BtnEmail = botao("BtnEmail", "F7 | Email");
    BtnTransmitir = botao("BtnTransmitir", "F5 | Transmitir");
    BtnInutilizar = botao("BtnInutilizar", "F3 | Inutilizar");
    BtnRecuperar = botao("BtnRecuperar", "F4 | Recuperar");
    CriarPeriodoDocumentos(this, botoes, maskInicio, maskFim, btnFiltrar);
    GrupoLocalizar = new QGroupBox(QStringLiteral("F8 | Localizar "), this);
    auto* ll = new QHBoxLayout(GrupoLocalizar);
    ll->setContentsMargins(4, 2, 4, 2);
    edtLoc = new QLineEdit(GrupoLocalizar);
    edtLoc->setObjectName(QStringLiteral("edtLoc"));
    edtLoc->setMaxLength(35);
    ll->addWidget(edtLoc);
    botoes->addWidget(GrupoLocalizar);
    BtnSair = botao("BtnSair", "Sair | Esc.");
    v->addLayout(botoes);

    // Delays the search until typing pauses, since each start() begins the 300 ms again: keys at
    // 0, 100 and 200 ms give one query, at 500 ms.
    TimerBusca = new QTimer(this);
    TimerBusca->setSingleShot(true);
    TimerBusca->setInterval(300);
    // Needs the seven columns of GridVendas. With Idx still 0 the window opens with ">> Número".
    DefinirTitulos();

    connect(BtnCancelar, &QPushButton::clicked, this, &TFrmManutencaoNFCe::BtnCancelarClick);
    connect(BtnImprimir, &QPushButton::clicked, this, &TFrmManutencaoNFCe::BtnImprimirClick);
    connect(BtnEmail, &QPushButton::clicked, this, &TFrmManutencaoNFCe::BtnEmailClick);
    connect(BtnTransmitir, &QPushButton::clicked, this, &TFrmManutencaoNFCe::BtnTransmitirClick);
    connect(BtnInutilizar, &QPushButton::clicked, this, &TFrmManutencaoNFCe::BtnInutilizarClick);
    connect(BtnRecuperar, &QPushButton::clicked, this, &TFrmManutencaoNFCe::BtnRecuperarClick);
    connect(BtnSair, &QPushButton::clicked, this, &TfrmUniversal::actSairExecute);
    connect(btnFiltrar, &QPushButton::clicked, this, &TFrmManutencaoNFCe::MontarFiltro);
    connect(TabSet1, &QTabBar::currentChanged, this, [this] { MontarFiltro(); });
    // The signal activated comes from the user's choice and not from code, so CarregarClientes can
    // fill the box and set its index without running the query.
    connect(cbCliente, &QComboBox::activated, this, [this] { MontarFiltro(); });
    connect(GridVendas->horizontalHeader(), &QHeaderView::sectionClicked, this, &TFrmManutencaoNFCe::ClicarTitulo);
    connect(GridVendas, &QTableWidget::currentCellChanged, this, [this] { MostrarItens(); });
    // Forces capitals. Typing "a" sets "A", which fires this signal again with the text already in
    // capitals, and that second pass starts the timer; without the return the timer would be
    // started twice. A text already in capitals goes straight to the timer.
    connect(edtLoc, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (t.toUpper() != t) {
            edtLoc->setText(t.toUpper());
            return;
        }
        TimerBusca->start();
    });
    connect(TimerBusca, &QTimer::timeout, this, &TFrmManutencaoNFCe::MontarFiltro);
}

TFrmManutencaoNFCe::~TFrmManutencaoNFCe() = default;

void TFrmManutencaoNFCe::FormCreate()
{
    TfrmUniversal::FormCreate();
    Inicializar(TTipoFormulario::tfConsulta, kFormulario);
    const QDate hoje = QDate::currentDate();
    maskInicio->setText(QDate(hoje.year(), hoje.month(), 1).toString(QStringLiteral("dd/MM/yyyy")));
    maskFim->setText(hoje.toString(QStringLiteral("dd/MM/yyyy")));
}

// Built anew for each call, so it works with the session's context of that moment. It uses the
// screen's connection; work done off the screen's thread must build its own on the connection it
// is handed, as BtnInutilizarClick does.
TManutencaoNFCe TFrmManutencaoNFCe::Regras() const
{
    return TManutencaoNFCe(dmConexao->DBConexao, ContextoDaSessao());
}

// Rights and the terminal's kind are read again on each call. What follows the FMostrado test runs
// once, so showing the window again keeps the user's tab, filters and selection.
void TFrmManutencaoNFCe::FormShow()
{
    // Blanks and case don't count: " fiscal " is a fiscal terminal. Without a company session the
    // result is false, and the window behaves as on a non-fiscal terminal.
    FTipoVendaFiscal = SessaoEmpresa && SessaoEmpresa->TerminalAtual().PDVTIPOFISCAL.trimmed().toUpper() == u"FISCAL";
    BtnCancelar->setEnabled(PodeExcluir());
    BtnInutilizar->setEnabled(PodeExcluir());
    BtnTransmitir->setEnabled(PodeAlterar());
    BtnRecuperar->setEnabled(PodeAlterar());
    BtnImprimir->setEnabled(PodeImprimir());
    BtnEmail->setEnabled(PodeImprimir());
    if (FMostrado) return;
    FMostrado = true;
    CarregarClientes();
    const QDate hoje = QDate::currentDate();
    maskInicio->setText(QDate(hoje.year(), hoje.month(), 1).toString(QStringLiteral("dd/MM/yyyy")));
    maskFim->setText(hoje.toString(QStringLiteral("dd/MM/yyyy")));
    // If the count fails, the error is told and this stays 0: the window still opens, on
    // "Transmitidos" and without the notice.
    int pendentes = 0;
    try {
        pendentes = Regras().ContarContingencias();
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(zorv::messageOf(e));
    }
    const int aba = pendentes > 0 ? int(TAbaNFCe::OffLine) : int(TAbaNFCe::Transmitidos);
    // Exactly one query runs here. Setting the index that is already current emits no signal, so
    // the list is built directly; any other index reaches MontarFiltro through currentChanged.
    if (TabSet1->currentIndex() == aba)
        MontarFiltro();
    else
        TabSet1->setCurrentIndex(aba);
    // MontarFiltro picks the first row when no sale was selected before; the first showing moves
    // to the last one, and the change of cell loads its items.
    if (GridVendas->rowCount() > 0) GridVendas->selectRow(GridVendas->rowCount() - 1);
    edtLoc->setFocus();
    // Told last, when the "OFF Line" tab and its rows are already loaded behind the message.
    if (pendentes > 0)
        TSistemaMensagens::Informar(QStringLiteral("Existem NFC-e OFFline emitidos em data anterior!\r\nSegundo normativa: É "
                                                   "necessário transmiti-los\r\nem no máximo 24 horas após emissão."),
                                    QStringLiteral("NFC-e OFFline"));
}

void TFrmManutencaoNFCe::CarregarClientes()
{
    cbCliente->clear();
    // Added before the query, with code 0 for no particular customer, so the box still has this
    // choice when reading the customers fails.
    cbCliente->addItem(QStringLiteral("<TODOS OS CLIENTES>"), 0);
    try {
        for (const auto& [codigo, nome] : Regras().Clientes()) cbCliente->addItem(nome, codigo);
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(zorv::messageOf(e));
    }
    cbCliente->setCurrentIndex(0);
}

// Marks the title of column Idx, so Idx must be set before the call. Both title arrays hold seven
// entries, one per grid column.
void TFrmManutencaoNFCe::DefinirTitulos(bool aClicado)
{
    QStringList t;
    for (int i = 0; i < 7; ++i)
        t << (i == Idx ? QStringLiteral(">> ") : QString()) + QString::fromUtf8(aClicado ? kTitulosClicados[i] : kTitulos[i]);
    GridVendas->setHorizontalHeaderLabels(t);
}

// Runs the query with the window's present filters and refills the grid, the total and the items.
// It can be called at any moment after construction, and it keeps the selected sale when that sale
// is still in the result.
void TFrmManutencaoNFCe::MontarFiltro()
{
    // This call already reads the search text, so a search still waiting in the timer would only
    // repeat the same query.
    TimerBusca->stop();
    TFiltroNFCe f;
    f.Aba = TAbaNFCe(qBound(0, TabSet1->currentIndex(), int(TAbaNFCe::NaoFiscais)));
    f.Cliente = cbCliente->currentData().toInt();
    f.De = DataDigitada(maskInicio);
    f.Ate = DataDigitada(maskFim);
    f.Coluna = kColunas[qBound(0, Idx, 5)];
    f.Busca = edtLoc->text();
    f.Descendente = FDescendente;
    // Must be read before FLinhas is replaced: the current row is an index into the old list and
    // would point to a different sale in the new one.
    const int atual = VendaAtual();
    try {
        FLinhas = Regras().Listar(f);
    } catch (const std::exception& e) {
        // The old rows no longer match the filters on screen; emptying the list leaves an empty
        // grid, a zero total and no row for the buttons to act on.
        FLinhas.clear();
        TSistemaMensagens::Erro(QStringLiteral("Erro ao executar consulta: ") + zorv::messageOf(e));
    }
    // Resizing and selecting would fire currentCellChanged and load items for passing rows,
    // perhaps while the grid is half filled. The signals stay blocked to the end, hence the direct
    // call of MostrarItens below.
    const QSignalBlocker bloqueio(GridVendas);
    GridVendas->setRowCount(int(FLinhas.size()));
    Money total;
    // With rows, the first is the default and the loop replaces it when it meets the sale selected
    // before; -1 on an empty list selects nothing.
    int selecionar = FLinhas.isEmpty() ? -1 : 0;
    for (int i = 0; i < FLinhas.size(); ++i) {
        const TLinhaNFCe& l = FLinhas[i];
        // A non-fiscal sale ("PDV") shows its sale code in this column, the other rows their
        // document number.
        GridVendas->setItem(i, 0, CelulaDocumento(QString::number(l.TipoNF == u"PDV" ? l.Codigo : l.Numero)));
        GridVendas->setItem(i, 1, CelulaDocumento(l.Emissao.toString(QStringLiteral("dd/MM/yyyy"))));
        GridVendas->setItem(i, 2, CelulaDocumento(l.Cliente));
        GridVendas->setItem(i, 3, CelulaDocumento(l.Chave));
        GridVendas->setItem(i, 4, CelulaDocumento(l.Protocolo));
        GridVendas->setItem(i, 5, CelulaDocumento(l.Total.format(2), true));
        GridVendas->setItem(i, 6, CelulaDocumento(l.Operacao == u"CANCELADO" ? l.Operacao : l.SituacaoSefaz));
        // Sums whatever the tab lists, cancelled rows included, so on "Cancelados" the footer
        // shows the cancelled amount.
        total += l.Total;
        if (l.Codigo == atual) selecionar = i;
    }
    lblTotal->setText(total.format(2));
    if (selecionar >= 0) GridVendas->selectRow(selecionar);
    MostrarItens();
}

// The pointer leads into FLinhas and ends with the next MontarFiltro; code that rebuilds the list
// or needs the row for longer must copy it first. Null when no row is current or the grid's row
// lies outside the list.
const TLinhaNFCe* TFrmManutencaoNFCe::LinhaAtual() const
{
    const int r = GridVendas->currentRow();
    return r >= 0 && r < FLinhas.size() ? &FLinhas[r] : nullptr;
}

int TFrmManutencaoNFCe::VendaAtual() const
{
    const TLinhaNFCe* l = LinhaAtual();
    return l ? l->Codigo : 0;
}

void TFrmManutencaoNFCe::MostrarItens()
{
    const TLinhaNFCe* l = LinhaAtual();
    lblChave->setText(l ? l->Chave : QString());
    // Emptied before the query, so a failed read leaves no items of the sale shown before.
    GridItens->setRowCount(0);
    if (!l) return;
    try {
        MostrarItensDocumento(GridItens, Regras().Itens(l->Codigo));
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(zorv::messageOf(e));
    }
}

// A second click on the same title turns the order round, another title starts ascending. From the
// opening state (Idx 0, ascending), a click on "Número" gives descending, one on "Cliente" then
// gives ascending by customer, and a further one on "Cliente" descending.
void TFrmManutencaoNFCe::ClicarTitulo(int aColuna)
{
    if (aColuna < 0 || aColuna > 5) return;
    FDescendente = aColuna == Idx ? !FDescendente : false;
    Idx = aColuna;
    DefinirTitulos(true);
    GrupoLocalizar->setTitle(QStringLiteral("F5 | Localizar <<") + QString::fromUtf8(kTitulosClicados[aColuna])
                             + QStringLiteral(">> "));
    MontarFiltro();
    // For the issue date the cursor goes to the start of the period, for the other columns to the
    // search text.
    if (aColuna == 1)
        maskInicio->setFocus();
    else
        edtLoc->setFocus();
}

// Uses the screen's connection and may show a message about the certificate, so the handlers call
// it before they leave the screen's thread and pass the finished settings to the work. Settings
// placed in ConfigNFCe win and skip the company's setup.
TConfigNFCe TFrmManutencaoNFCe::Configuracao()
{
    if (ConfigNFCe) return *ConfigNFCe;
    // The engine as the sale window sets it up, from the company and this terminal.
    const TContextoOperacao contexto = ContextoDaSessao();
    TModuloPDV modulo(dmConexao->DBConexao, contexto);
    // Certificate and printer are set on the module first, because DoModulo takes the settings
    // from it. A certificate notice is told but does not stop the operation.
    const QString aviso = modulo.SetCertificado();
    if (!aviso.isEmpty()) TSistemaMensagens::Informar(aviso, QStringLiteral("Certificado digital"));
    modulo.ConfigurarImpressora();
    return TConfigNFCe::DoModulo(modulo, contexto.DadosTerminal, contexto.IDEmpresa());
}

void TFrmManutencaoNFCe::BtnCancelarClick()
{
    if (!ConferirPermissao(QStringLiteral("EXCLUIR"), QStringLiteral("cancelar"))) return;
    const TLinhaNFCe* l = LinhaAtual();
    if (!l) {
        TSistemaMensagens::Informar(QStringLiteral("Selecione uma venda válida"), QStringLiteral("Cancelamento"));
        return;
    }
    // The settings go in as a function, so they are built when the cancelling asks for them and
    // not before. ExecutarForaDaTela is passed the same way, which lets the cancelling use this
    // window's wait box.
    CancelarVendaListada(
        this, dmConexao->DBConexao, ContextoDaSessao(), *l, [this] { return Configuracao(); },
        [this](const QString& t, const QString& x, const std::function<void(zorv::db::Connection&)>& w) {
            ExecutarForaDaTela(t, x, w);
        },
        TOrigemCancelamento::Retaguarda);
    MontarFiltro();
}

void TFrmManutencaoNFCe::BtnTransmitirClick()
{
    if (!ConferirPermissao(QStringLiteral("ALTERAR"), QStringLiteral("transmitir"))) return;
    const TLinhaNFCe* l = LinhaAtual();
    if (!l) return;
    // A copy, because the row is still needed after several waits and messages, while the pointer
    // lasts only until the list is rebuilt.
    const TLinhaNFCe linha = *l;
    const QString documentoFiscal = QStringLiteral("Documento Fiscal");
    // The checks go from the local file to the network to the row's own state; the first that
    // fails tells its reason and ends the sending.
    if (!VerificarXML(linha)) return;
    const TConfigNFCe config = Configuracao();
    bool online = false;
    try {
        // Returns when the work is done: "online" is captured by reference and read right below. A
        // check supplied in the settings replaces the general one.
        ExecutarForaDaTela(documentoFiscal, QStringLiteral("Aguarde... verificando a conexão de internet."),
                           [&](zorv::db::Connection&) {
                               online = config.VerificarInternet ? config.VerificarInternet() : TServicos::CheckInternet();
                           });
    } catch (const std::exception& e) {
        // A check that throws is logged and leaves "online" false, so the user gets the same
        // notice as without internet.
        RegistrarErro(QStringLiteral("NFCE_INTERNET"), zorv::messageOf(e));
    }
    if (!online) {
        TSistemaMensagens::Informar(QStringLiteral("Não a conexão de internet"), documentoFiscal);
        return;
    }
    if (const QString recusa = TManutencaoNFCe::RecusaReenvio(linha); !recusa.isEmpty()) {
        TSistemaMensagens::Informar(recusa, documentoFiscal);
        return;
    }
    // Only a fiscal terminal sends; any other rebuilds the list.
    if (FTipoVendaFiscal) {
        const TDadosEmpresa empresa = SessaoEmpresa->DadosEmpresa();
        TEnvioContingencias::TResultado r;
        try {
            // The number is padded to six digits for the title: 123 shows as "000123".
            ExecutarForaDaTela(QStringLiteral("NFC-e: ") + QString::number(linha.Numero).rightJustified(6, QLatin1Char('0'))
                                   + QStringLiteral(" emitida em modo off-line."),
                               QStringLiteral("Aguarde... reenviando NFC-e."), [&](zorv::db::Connection& c) {
                                   r = TEnvioContingencias::Enviar(c, config, empresa, linha.Codigo);
                               });
        } catch (const std::exception& e) {
            // An exception joins the errors the sending itself reported, so both reach the user in
            // one message and the list is still rebuilt.
            r.Erros << zorv::messageOf(e);
        }
        if (!r.Erros.isEmpty()) TSistemaMensagens::Informar(r.Erros.join(QStringLiteral("\r\n")), documentoFiscal);
    }
    MontarFiltro();
}

bool TFrmManutencaoNFCe::VerificarXML(const TLinhaNFCe& aLinha)
{
    if (!aLinha.Arquivo.isEmpty() && QFileInfo::exists(aLinha.Arquivo)) return true;
    TSistemaMensagens::Erro(QStringLiteral("Arquivo XML não foi encontrado.\r\nArquivo: \r\n")
                            + (aLinha.Arquivo.isEmpty() ? QStringLiteral("<não encontrado>") : aLinha.Arquivo));
    return false;
}

void TFrmManutencaoNFCe::BtnRecuperarClick()
{
    if (FLinhas.isEmpty()) return;
    if (!ConferirPermissao(QStringLiteral("ALTERAR"), QStringLiteral("recuperar"))) return;
    BtnRecuperar->setEnabled(false);
    // Runs on every exit from here on, so an early return or an exception can't leave the button
    // disabled; the list is rebuilt even when nothing was recovered.
    const auto reabilitar = qScopeGuard([this] {
        BtnRecuperar->setEnabled(true);
        MontarFiltro();
    });
    QList<int> vendas;
    // "Yes" takes the listed rows that PodeRecuperar accepts, "No" just the selected one under the
    // same test. Codes are collected here so that the work does not touch FLinhas from the other
    // thread.
    if (TSistemaMensagens::Confirmar(QStringLiteral("Deseja recuperar todas?"), QStringLiteral("Confirmação"))) {
        for (const TLinhaNFCe& l : FLinhas)
            if (TManutencaoNFCe::PodeRecuperar(l)) vendas << l.Codigo;
    } else if (const TLinhaNFCe* l = LinhaAtual(); l && TManutencaoNFCe::PodeRecuperar(*l)) {
        vendas << l->Codigo;
    }
    if (vendas.isEmpty()) return;
    const TConfigNFCe config = Configuracao();
    const int pausa = PausaConsultaMs;
    QStringList avisos;
    int autorizadas = 0;
    try {
        ExecutarForaDaTela(QStringLiteral("Recuperar NFC-e"), QStringLiteral("Aguarde... consultando a SEFAZ."),
                           [&](zorv::db::Connection& c) {
                               TNFCeService servico(c, config);
                               for (int i = 0; i < vendas.size(); ++i) {
                                   // Paced: the authority refuses queries in quick succession (excessive use).
                                   if (i > 0) QThread::msleep(pausa);
                                   if (servico.ConsultarVenda(vendas[i]) == TSituacaoChave::Autorizada)
                                       ++autorizadas;
                                   else if (!servico.MensagemFinal.isEmpty())
                                       avisos << servico.MensagemFinal;
                               }
                           });
    } catch (const std::exception& e) {
        // An exception ends the loop, leaving the later sales unasked; authorisations counted
        // until then stay in the summary.
        avisos << zorv::messageOf(e);
    }
    QString texto = QStringLiteral("NFC-e consultadas: %1\r\nAutorizadas: %2").arg(vendas.size()).arg(autorizadas);
    if (!avisos.isEmpty()) texto += QStringLiteral("\r\n\r\n") + avisos.join(QStringLiteral("\r\n"));
    TSistemaMensagens::Informar(texto, QStringLiteral("Recuperar"));
}

void TFrmManutencaoNFCe::BtnEmailClick()
{
    if (!ConferirPermissao(QStringLiteral("IMPRIMIR"), QStringLiteral("enviar e-mail"))) return;
    const TLinhaNFCe* l = LinhaAtual();
    if (!l) return;
    if (const QString recusa = TManutencaoNFCe::RecusaEmail(*l); !recusa.isEmpty()) {
        TSistemaMensagens::Informar(recusa, QStringLiteral("Documento Fiscal"));
        return;
    }
    const TDadosEmpresa empresa = SessaoEmpresa->DadosEmpresa();
    const TEnvioEmailNF envio = TUtilitarios::ConfiguracaoEmail(empresa);
    // The work gets the sale's code by itself and not the row pointer.
    const int venda = l->Codigo;
    TEmailVendaPDV::TResultado r;
    try {
        ExecutarForaDaTela(QStringLiteral("Email"), QStringLiteral("Aguarde... enviando e-mail."),
                           [&](zorv::db::Connection& c) { r = TEmailVendaPDV(c, empresa, envio).EnviarDaVenda(venda, false); });
    } catch (const std::exception& e) {
        r.Erros << zorv::messageOf(e);
    }
    // Warnings and errors share one message, and the confirmation appears when both are empty.
    QStringList texto = r.Avisos + r.Erros;
    if (texto.isEmpty()) texto << QStringLiteral("E-mail enviado.");
    TSistemaMensagens::Informar(texto.join(QStringLiteral("\r\n")), QStringLiteral("Email"));
}

void TFrmManutencaoNFCe::BtnImprimirClick()
{
    if (!ConferirPermissao(QStringLiteral("IMPRIMIR"), QStringLiteral("imprimir"))) return;
    const TLinhaNFCe* l = LinhaAtual();
    if (!l) return;
    // The terminal's kind of receipt: a non-fiscal terminal prints the text receipt, an NFC-e
    // row's too; a fiscal one the DANFCe (a non-fiscal sale, which has no document, its text
    // receipt).
    if (!FTipoVendaFiscal || l->TipoNF == u"PDV") {
        TTextosPDV::TContexto c;
        c.IdCaixa = l->IdCaixa;
        c.Operador = SessaoUsuario ? SessaoUsuario->NomeUsuario() : QString();
        MostrarCupom(dmConexao->DBConexao, l->Codigo, c, false);
        return;
    }
    if (!VerificarXML(*l)) return;
    // The file can exist and still refuse to open, so opening is tested separately and told with
    // the same message.
    QFile f(l->Arquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        TSistemaMensagens::Erro(QStringLiteral("Arquivo XML não foi encontrado.\r\nArquivo: \r\n") + l->Arquivo);
        return;
    }
    const QByteArray xml = f.readAll();
    // Passed both to the printing and to the preview's layout, so that paper and screen agree on
    // whether the sale is cancelled.
    const bool cancelada = l->Operacao.trimmed().toUpper() == QLatin1String("CANCELADO");
    const TConfigNFCe config = Configuracao();
    QString erro;
    QByteArray visualizar;
    try {
        ExecutarForaDaTela(QStringLiteral("Imprimir"), QStringLiteral("Aguarde... imprimindo DANFCe."),
                           [&](zorv::db::Connection& c) {
                               TNFCeService servico(c, config);
                               // The returned text is the error, empty on success.
                               // DanfceVisualizar is copied out because the service lives only
                               // inside this work, and the preview must open on the screen's
                               // thread.
                               erro = servico.ImprimirDANFCe(xml, true, cancelada);
                               visualizar = servico.DanfceVisualizar;
                           });
        // No printer on this terminal: the DANFCe in the preview (page printer or PDF).
        if (!visualizar.isEmpty()) {
            zorv::report::DanfceSettings layout = config.DanfceRelatorio;
            layout.cancelled = cancelada;
            VisualizarDanfce(visualizar, layout, this);
        }
    } catch (const std::exception& e) {
        erro = zorv::messageOf(e);
    }
    if (!erro.isEmpty()) TSistemaMensagens::Erro(QStringLiteral("Falha na impressão do DANFCe: ") + erro);
}

void TFrmManutencaoNFCe::BtnInutilizarClick()
{
    if (!ConferirPermissao(QStringLiteral("EXCLUIR"), QStringLiteral("inutilizar"))) return;
    TFrmInutilizarNFCe dialogo(this);
    // The series of the selected row; the company's NFC-e series when the row has none that
    // is a number (a non-fiscal sale's "PDV", an empty list).
    const TLinhaNFCe* l = LinhaAtual();
    QString serie = l ? l->Serie.trimmed() : QString();
    bool numerica = false;
    // Called for its flag alone: "1" passes, while "PDV" and an empty text fail and fall back to
    // the company's series, then to "1".
    serie.toInt(&numerica);
    if (!numerica) serie = SessaoEmpresa->DadosEmpresa().NFCE_SERIE.trimmed();
    dialogo.edtSerie->setText(serie.isEmpty() ? QStringLiteral("1") : serie);
    dialogo.edtAno->setText(QString::number(QDate::currentDate().year()));
    dialogo.edtJustificativa->setText(QStringLiteral("QUEBRA DE SEQUÊNCIA DE NUMERAÇÃO"));
    // Settings and context are taken once, before the dialog opens, and serve each press of "Ok".
    // The handler may capture them by reference because execModal returns only after the dialog
    // has closed.
    const TConfigNFCe config = Configuracao();
    const TContextoOperacao contexto = ContextoDaSessao();
    QObject::connect(dialogo.btnOk, &QPushButton::clicked, &dialogo, [&] {
        TResultadoNFCe r;
        const int serieN = dialogo.edtSerie->text().toInt(), inicial = dialogo.edtInicial->text().toInt(),
                  final_ = dialogo.edtFinal->text().toInt();
        const QString justificativa = dialogo.edtJustificativa->text();
        // Too short a reason is refused here, before the authority is contacted, and the dialog
        // stays open with what was typed.
        if (justificativa.size() < 15) {
            TSistemaMensagens::Atencao(QStringLiteral("Justificativa de Inutilização deve ter mais de 15 caracteres!"));
            return;
        }
        try {
            ExecutarForaDaTela(QStringLiteral("Inutilizar NFC-e"), QStringLiteral("Aguarde... inutilizando numeração."),
                               [&](zorv::db::Connection& c) {
                                   TNFCeService servico(c, config);
                                   r = TManutencaoNFCe(c, contexto).Inutilizar(servico, serieN, inicial, final_, justificativa);
                               });
        } catch (const std::exception& e) {
            // The result's Ok must start out false for this path to be told as an error, so an
            // exception needs to fill in just the message.
            r.Mensagem = zorv::messageOf(e);
        }
        if (r.Ok) {
            TSistemaMensagens::Informar(r.Mensagem, r.Titulo);
            // Success closes the dialog; a refusal leaves it open with the numbers in place for
            // another try.
            dialogo.accept();
        } else {
            TSistemaMensagens::Erro(r.Mensagem, r.Titulo);
        }
    });
    zorv::ui::execModal(dialogo);
    MontarFiltro();
}

// The keys call the handlers directly and so pass by a disabled button, which is why the handlers
// check the right themselves. With a modifier held, or on other keys, the base class decides.
bool TFrmManutencaoNFCe::FormKeyDown(QKeyEvent* e)
{
    if (e->modifiers() == Qt::NoModifier) {
        switch (e->key()) {
        case Qt::Key_F2: BtnCancelarClick(); return true;
        case Qt::Key_F3: BtnInutilizarClick(); return true;
        case Qt::Key_F4: BtnRecuperarClick(); return true;
        case Qt::Key_F5: BtnTransmitirClick(); return true;
        case Qt::Key_F6: BtnImprimirClick(); return true;
        case Qt::Key_F7: BtnEmailClick(); return true;
        case Qt::Key_F8: edtLoc->setFocus(); return true;
        default: break;
        }
    }
    return TfrmUniversal::FormKeyDown(e);
}

// Builds the fields and wires "Cancelar"; the caller fills in the defaults and connects btnOk,
// since the voiding needs the window's settings and context.
TFrmInutilizarNFCe::TFrmInutilizarNFCe(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmInutilizarNFCe"));
    setWindowTitle(QStringLiteral("Inutilizar NFC-e"));
    auto* f = new QFormLayout(this);
    auto edit = [&](const char* nome, const char* rotulo) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        f->addRow(QString::fromUtf8(rotulo), e);
        return e;
    };
    edtAno = edit("edtAno", "Ano:");
    edtAno->setReadOnly(true);
    edtSerie = edit("edtSerie", "Série:");
    edtInicial = edit("edtInicial", "Numeração Inicial:");
    edtFinal = edit("edtFinal", "Numeração Final:");
    edtModelo = edit("edtModelo", "Modelo:");
    edtModelo->setText(QStringLiteral("65"));
    edtModelo->setReadOnly(true);
    edtJustificativa = edit("edtJustificativa", "Justificativa:");
    // The upper limit of nine digits fits an int, which the caller's toInt relies on. An empty
    // field is still possible and reads as 0.
    for (QLineEdit* e : {edtSerie, edtInicial, edtFinal}) e->setValidator(new QIntValidator(0, 999999999, e));
    auto* b = new QHBoxLayout();
    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    // Keeps Enter in a field from pressing a button, so voiding takes a deliberate press of "Ok".
    for (QPushButton* p : {btnOk, btnCancelar}) p->setAutoDefault(false);
    b->addStretch(1);
    b->addWidget(btnOk);
    b->addWidget(btnCancelar);
    f->addRow(b);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}
