/*
 * Runs the window that lists electronic invoices by tab, customer, period and search text, and
 * starts the actions on the selected one. User input ends in MontarFiltro, which reads FLinhas
 * again and fills the grid; LinhaAtual then maps the current grid row back to FLinhas, and the
 * button handlers work from that entry. Handlers check the user's right first, then whatever else
 * the action requires, and pass the work to a module or to ExecutarForaDaTela with its own
 * connection. The first showing finishes work left from earlier runs before the list is read. A
 * small dialog at the end shows the authority's answer about a note.
 */
#include "invoices/ui/TFrmNotaFiscal.h"

#include "foundation/ui/TGradeDocumentos.h"

#include "domain/TCancelamentoEmCurso.h"
#include "domain/TEmailVendaPDV.h"
#include "domain/TServicos.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "foundation/ui/TUtilitarios.h"
#include "foundation/ui/TfrmPrincipal.h"
#include "invoices/TEmissaoNFe.h"
#include "invoices/TEventosNFe.h"
#include "invoices/TdmNFe.h"

#include "platform/core/Exceptions.h"
#include "platform/report/Danfe.h"
#include "platform/ui/Modal.h"
#include "platform/ui/PrintPreview.h"
#include "platform/ui/Widgets.h"
#include <QDir>

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using zorv::Money;

namespace {

// What the list tells after recording the events the database had missed.
QString eventosConcluidos(int aQuantidade)
{
    return QStringLiteral("%1 evento(s) registrado(s) na SEFAZ concluído(s) no banco de dados.").arg(aQuantidade);
}

const QString kFormulario = QStringLiteral("FrmNotaFiscal");
const QString kIndisponivel = QStringLiteral("Função não disponível nesta versão.");
// The titles as the list first shows them, and as a click on a title resets them.
const char* const kTitulosIniciais[] = {"Número", "Dt. Emissão", "Dt. Saída", "Cliente", "Chave", "Protocolo", "Total"};
// Position is the link between these titles, kColunas and the grid's columns: index 3 is "Cliente"
// here, TColunaDocumento::Cliente below and the customer cell in MontarFiltro. A column added or
// moved in one must change in the others, and in the bounds 6 and 7 used with them.
const char* const kTitulos[] = {"Número", "Dt.Emissão", "Dt.Saída", "Cliente", "Chave", "Protocolo", "Total"};
const TColunaDocumento kColunas[] = {TColunaDocumento::Numero,  TColunaDocumento::Emissao, TColunaDocumento::Saida,
                                     TColunaDocumento::Cliente, TColunaDocumento::Chave,   TColunaDocumento::Protocolo,
                                     TColunaDocumento::Total};

} // namespace

TFrmNotaFiscal::TFrmNotaFiscal(QWidget* parent) : TfrmUniversal(parent)
{
    setObjectName(QStringLiteral("FrmNotaFiscal"));
    setWindowTitle(QStringLiteral("Nota Fiscal Eletrônica - NFe"));
    resize(1100, 680);
    // The preview is held in a replaceable function, so another can be put in its place after
    // construction. BtnImprimirClick tests it before the call, and an empty one shows nothing.
    MostrarDanfe = [this](const zorv::report::PagedDocument& d) {
        zorv::ui::showPrintPreview(d, this, QStringLiteral("Documento PDF"));
    };
    auto* v = new QVBoxLayout(this);

    // The company and the customer each on a line of their own, the large mark beside both: a
    // legal name shows whole, and no customer's name widens the window past the screen.
    auto* topo = new QGridLayout();
    topo->addWidget(new QLabel(QStringLiteral("Empresa:"), this), 0, 0);
    edtEmpresa = new QLineEdit(this);
    edtEmpresa->setObjectName(QStringLiteral("edtEmpresa"));
    edtEmpresa->setReadOnly(true);
    topo->addWidget(edtEmpresa, 0, 1);
    topo->addWidget(new QLabel(QStringLiteral("Selecione Cliente:"), this), 1, 0);
    cbCliente = new QComboBox(this);
    cbCliente->setObjectName(QStringLiteral("cbCliente"));
    zorv::ui::compactCombo(cbCliente);
    topo->addWidget(cbCliente, 1, 1);
    auto* marca = new QLabel(QStringLiteral("NF-e"), this);
    marca->setStyleSheet(QStringLiteral("color: #a0a0a0; font-size: 28pt; font-weight: bold;"));
    topo->addWidget(marca, 0, 2, 2, 1);
    topo->setColumnStretch(1, 1);
    v->addLayout(topo);

    TabSet1 = new QTabBar(this);
    TabSet1->setObjectName(QStringLiteral("TabSet1"));
    // Tabs are added in the order of the enum's values, so a tab's index is its TAbaNFe. Aba() and
    // the jump to "Cancelada" after a cancellation convert between the two with a plain cast.
    for (int a = 0; a <= int(TAbaNFe::RejeitadaPendente); ++a) TabSet1->addTab(TListaNFe::TituloDaAba(TAbaNFe(a)));
    // Without focus on the tab bar, a click on a tab leaves the keyboard where it was, for
    // instance in the search box.
    TabSet1->setFocusPolicy(Qt::NoFocus);
    v->addWidget(TabSet1);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setTabPosition(QTabWidget::East);
    GridVendas = new QTableWidget(0, 7, this);
    GridVendas->setObjectName(QStringLiteral("GridVendas"));
    GridVendas->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridVendas->setSelectionMode(QAbstractItemView::SingleSelection);
    GridVendas->verticalHeader()->hide();
    GridVendas->horizontalHeader()->setStretchLastSection(true);
    GridItens = new QTableWidget(0, 7, this);
    GridItens->setObjectName(QStringLiteral("GridItens"));
    GridItens->setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("Código de Barras"), QStringLiteral("Descrição"),
                                          QStringLiteral("Qtd"), QStringLiteral("Und."), QStringLiteral("Preço"),
                                          QStringLiteral("Valor Total")});
    GridItens->verticalHeader()->hide();
    GridItens->horizontalHeader()->setStretchLastSection(true);
    PageControl->addTab(GridVendas, QStringLiteral("Vendas"));
    PageControl->addTab(GridItens, QStringLiteral("Itens"));
    v->addWidget(PageControl, 1);

    // lblChave and lblTotal must be set from here on: MostrarItens writes the key of the current
    // note to the first, and MontarFiltro the sum of the listed rows to the second.
    CriarRodapeDocumentos(this, v, lblChave, lblTotal);

    auto* botoes = new QHBoxLayout();
    auto botao = [this, botoes](const char* nome, const char* texto) {
        return zorv::ui::pushButton(this, nome, QString::fromUtf8(texto), botoes, false);
    };
    BtnNovo = botao("BtnNovo", "F2 | Novo");
    BtnAlterar = botao("BtnAlterar", "F3 | Alterar");
    BtnCancelar = botao("BtnCancelar", "F4 | Cancelar");
    BtnInutilizar = botao("BtnInutilizar", "F5 | Inutilizar");
    BtnImprimir = botao("BtnImprimir", "F7 | Imprimir");
    BtnCCe = botao("BtnCCe", "F8 | CCe");
    BtnEmail = botao("BtnEmail", "F9 | Email");
    BtnReenviar = botao("BtnReenviar", "F12 | Reenviar");
    // Has to come before the connections below, which use btnFiltrar and both date fields.
    CriarPeriodoDocumentos(this, botoes, maskInicio, maskFim, btnFiltrar);
    GrupoLocalizar = new QGroupBox(QStringLiteral("F8 | Localizar "), this);
    GrupoLocalizar->setObjectName(QStringLiteral("GrupoLocalizar"));
    auto* ll = new QHBoxLayout(GrupoLocalizar);
    edtLoc = new QLineEdit(GrupoLocalizar);
    edtLoc->setObjectName(QStringLiteral("edtLoc"));
    edtLoc->setMaxLength(35);
    // Sends the box's key presses through eventFilter, where Up and Down are taken for the list.
    edtLoc->installEventFilter(this);
    ll->addWidget(edtLoc);
    botoes->addWidget(GrupoLocalizar);
    BtnSair = botao("BtnSair", "Sair | Esc.");
    v->addLayout(botoes);

    // The list is read again once the typing pauses, not on every key.
    TimerBusca = new QTimer(this);
    TimerBusca->setSingleShot(true);
    TimerBusca->setInterval(250);
    // Needs GridVendas to exist, since the titles go straight to its header.
    DefinirTitulos();

    connect(BtnNovo, &QPushButton::clicked, this, &TFrmNotaFiscal::BtnNovoClick);
    connect(BtnAlterar, &QPushButton::clicked, this, &TFrmNotaFiscal::BtnAlterarClick);
    connect(BtnCancelar, &QPushButton::clicked, this, &TFrmNotaFiscal::BtnCancelarClick);
    connect(BtnInutilizar, &QPushButton::clicked, this, &TFrmNotaFiscal::BtnInutilizarClick);
    connect(BtnImprimir, &QPushButton::clicked, this, &TFrmNotaFiscal::BtnImprimirClick);
    connect(BtnCCe, &QPushButton::clicked, this, &TFrmNotaFiscal::BtnCCeClick);
    connect(BtnEmail, &QPushButton::clicked, this, &TFrmNotaFiscal::BtnEmailClick);
    connect(BtnReenviar, &QPushButton::clicked, this, &TFrmNotaFiscal::BtnReenviarClick);
    connect(BtnSair, &QPushButton::clicked, this, &TfrmUniversal::actSairExecute);
    connect(btnFiltrar, &QPushButton::clicked, this, &TFrmNotaFiscal::MontarFiltro);
    // Connected after the tabs were added, because QTabBar emits currentChanged when its first tab
    // goes in, and that would read the list during construction. The buttons are set before the
    // list is read.
    connect(TabSet1, &QTabBar::currentChanged, this, [this] {
        AtualizarBotoes();
        MontarFiltro();
    });
    // activated comes from a choice by the user, not from changes made in code, so
    // CarregarClientes can clear and fill the box without reading the list again.
    connect(cbCliente, &QComboBox::activated, this, [this] { MontarFiltro(); });
    connect(GridVendas->horizontalHeader(), &QHeaderView::sectionClicked, this, &TFrmNotaFiscal::ClicarTitulo);
    // Moving sideways within a row keeps the same note, so its items are read again only when the
    // row changes.
    connect(GridVendas, &QTableWidget::currentCellChanged, this, [this](int linha, int, int anterior) {
        if (linha != anterior) MostrarItens();
    });
    // Text with small letters is replaced by its capitals, and that setText fires this same
    // handler again. Typing "ab" gives "AB" and returns; the second call finds nothing to change
    // and starts the timer. Without the return the first pass would start it as well.
    connect(edtLoc, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (t.toUpper() != t) {
            edtLoc->setText(t.toUpper());
            return;
        }
        TimerBusca->start();
    });
    // textEdited is not emitted by setText, so the dates filled in by FormCreate and FormShow
    // start no search. qOverload picks the start() without arguments, which keeps the 250 ms
    // interval and restarts a count already running.
    for (QLineEdit* e : {maskInicio, maskFim}) connect(e, &QLineEdit::textEdited, TimerBusca, qOverload<>(&QTimer::start));
    connect(TimerBusca, &QTimer::timeout, this, &TFrmNotaFiscal::MontarFiltro);
}

TFrmNotaFiscal::~TFrmNotaFiscal() = default;

void TFrmNotaFiscal::FormCreate()
{
    TfrmUniversal::FormCreate();
    Inicializar(TTipoFormulario::tfConsulta, kFormulario);
    const QDate hoje = QDate::currentDate();
    // The period opens as the current month up to today: on 17 March it runs from 1 March to 17
    // March.
    maskInicio->setText(TFormatos::TextoData(QDate(hoje.year(), hoje.month(), 1)));
    maskFim->setText(TFormatos::TextoData(hoje));
    if (SessaoEmpresa) edtEmpresa->setText(SessaoEmpresa->DadosEmpresa().RAZAO_SOCIAL.trimmed());
    edtEmpresa->setCursorPosition(0); // the name from its start
    // The engine configured from the company as the list opens. A company whose NF-e is not
    // set up still gets its list: each fiscal action configures the engine again and says why
    // it cannot go on.
    if (dmNFe) {
        try {
            dmNFe->SetCertificados(ContextoDaSessao());
        } catch (const std::exception& e) {
            TSistemaMensagens::LogarExcecao(e, QStringLiteral("Lista de NF-e: NF-e não configurada"));
        }
    }
}

// Built anew for each call from the session as it is at that moment, so nothing of the context is
// kept between calls. dmConexao must exist by then.
TListaNFe TFrmNotaFiscal::Regras() const
{
    return TListaNFe(dmConexao->DBConexao, ContextoDaSessao());
}

// The rights are applied at each showing, the rest at the first one. Rights set whether a button
// is enabled, while AtualizarBotoes sets by tab whether it is visible; the two are independent,
// and FormKeyDown looks at the enabled state alone.
void TFrmNotaFiscal::FormShow()
{
    BtnNovo->setEnabled(PodeIncluir());
    BtnAlterar->setEnabled(PodeAlterar());
    BtnCCe->setEnabled(PodeAlterar());
    BtnReenviar->setEnabled(PodeAlterar());
    BtnCancelar->setEnabled(PodeExcluir());
    BtnInutilizar->setEnabled(PodeExcluir());
    BtnImprimir->setEnabled(PodeImprimir());
    BtnEmail->setEnabled(PodeImprimir());
    if (FMostrado) return;
    // Set before the work below, so a showing that arrives while one of those steps has a message
    // open returns above instead of starting them again.
    FMostrado = true;
    // Both completions come before the list is read, so that it already shows what they recorded.
    // The customers come before it too, since MontarFiltro takes the customer code from the box.
    ConcluirEventosPendentes();
    ConcluirNFeAutorizadas();
    CarregarClientes();
    const QDate hoje = QDate::currentDate();
    maskInicio->setText(TFormatos::TextoData(QDate(hoje.year(), hoje.month(), 1)));
    maskFim->setText(TFormatos::TextoData(hoje));
    // Called directly because the current tab has not changed here, so the tab bar's signal does
    // not run them.
    AtualizarBotoes();
    MontarFiltro();
    // MontarFiltro picks the first row when no earlier note is found, so the opening position on
    // the last row is set here. The change of row loads that note's items through the grid's
    // signal; with a single row they are loaded already.
    if (GridVendas->rowCount() > 0) GridVendas->selectRow(GridVendas->rowCount() - 1);
    edtLoc->setFocus();
}

// Once per run of the program, before the first list: cancellations and correction letters the
// authority registered while the program was killed (or the database failed) are recorded from
// their saved answers, and the notes this terminal's cancellations left marked stand again.
// Nothing is asked of the authority.
void TFrmNotaFiscal::ConcluirEventosPendentes()
{
    // Static, so shared by all windows of this class. It is raised before the work, which means a
    // failure is not tried again by the next window; BtnReenviarClick calls the same
    // ConcluirPendentes whenever the user asks for it.
    static bool concluido = false;
    if (concluido) return;
    concluido = true;
    TConfigEventosNFe eventos;
    try {
        eventos.Contexto = ContextoDaSessao();
        eventos.WebServices = ConfiguracaoWebServices();
    } catch (const std::exception&) {
        return; // no NF-e set up (certificate, module): nothing can have been registered
    }
    try {
        // The work is skipped only if both signs are missing: a saved event file and a mark left
        // by this terminal. The empty path is tested first because QDir takes an empty path as the
        // current directory, and the search would then look there.
        const QString pasta = eventos.WebServices.saveDir;
        // Nothing saved to record and no cancellation this terminal left marked: nothing to do.
        if ((pasta.isEmpty() || QDir(pasta).entryList({QStringLiteral("11011*-procEventoNFe*.xml")}, QDir::Files).isEmpty())
            && TCancelamentoEmCurso::Pendentes(dmConexao->DBConexao, eventos.Contexto.IDEmpresa(), eventos.Contexto.Terminal)
                   == 0)
            return;
        int concluidas = 0;
        // The work uses the connection handed to it, not the window's own. The count comes back
        // through the captured variable, which is read right after, so this relies on the call
        // returning once the work has ended.
        ExecutarForaDaTela(QStringLiteral("NF-e"), QStringLiteral("Aguarde... concluindo eventos registrados na SEFAZ."),
                           [&](zorv::db::Connection& c) { concluidas = TEventosNFe(c, eventos).ConcluirPendentes(); });
        if (concluidas > 0) TSistemaMensagens::Informar(eventosConcluidos(concluidas), QStringLiteral("NF-e"));
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(QStringLiteral("Não foi possível concluir os eventos pendentes da NF-e: ") + zorv::messageOf(e));
    }
}

// Once per run of the program, before the first list: notes the authority authorised while the
// database missed the posting that records it (a failure, a kill) are closed and booked from
// their saved authorised documents, then printed and mailed. Nothing is asked of the authority.
void TFrmNotaFiscal::ConcluirNFeAutorizadas()
{
    // Works like the flag in ConcluirEventosPendentes: one attempt for the whole run, even if it
    // fails.
    static bool concluido = false;
    if (concluido) return;
    concluido = true;
    TConfigEmissaoNFe config;
    TConfigDocumentosNFe documentos;
    try {
        config.Contexto = ContextoDaSessao();
        config.WebServices = ConfiguracaoWebServices();
        // A ConfiguracaoDocumentos function set on the window takes the place of the settings from
        // TdmNFe. Either way the context is then overwritten, so the posting and the documents
        // work for the same company and session.
        documentos = ConfiguracaoDocumentos ? ConfiguracaoDocumentos() : TdmNFe::ConfiguracaoDocumentos(dmNFe, config.Contexto);
        documentos.Contexto = config.Contexto;
    } catch (const std::exception&) {
        return; // no NF-e set up: nothing can have been authorised
    }
    const QString pasta = config.WebServices.saveDir;
    // An empty folder name must stop here, since QDir would read it as the current directory.
    // Without any saved authorised document the waiting window is not opened at all.
    if (pasta.isEmpty() || QDir(pasta).entryList({QStringLiteral("*-procNFe*.xml")}, QDir::Files).isEmpty()) return;
    // Declared outside the try so that the lines of notes already finished survive an exception.
    // If the third note throws, the user still reads the messages of the first two, followed by
    // the error.
    QStringList linhas;
    try {
        ExecutarForaDaTela(
            QStringLiteral("NF-e"), QStringLiteral("Aguarde... concluindo NF-e autorizadas pela SEFAZ."),
            [&](zorv::db::Connection& c) {
                for (const TResultadoNFe& r : TEmissaoNFe(c, config).ConcluirAutorizadas()) {
                    linhas << r.Mensagem;
                    // Runs after ConcluirAutorizadas has returned its results. Failures in
                    // printing or mailing come back as texts in the result and are added to the
                    // lines, so the loop goes on to the next note.
                    const TResultadoDocumentosNFe d = TDocumentosNFe(c, documentos).Concluir(r.Venda);
                    if (!d.ErroImpressao.isEmpty())
                        linhas << QStringLiteral("O DANFE da NF-e nº %1 não foi impresso: %2").arg(r.Numero).arg(d.ErroImpressao);
                    linhas << d.ErrosEmail << d.Avisos;
                }
            });
    } catch (const std::exception& e) {
        linhas << QStringLiteral("Não foi possível concluir as NF-e autorizadas: ") + zorv::messageOf(e);
    }
    if (!linhas.isEmpty()) TSistemaMensagens::Informar(linhas.join(QStringLiteral("\r\n\r\n")), QStringLiteral("NF-e"));
}

void TFrmNotaFiscal::CarregarClientes()
{
    cbCliente->clear();
    // The first entry carries code 0, and MontarFiltro passes that as the customer. It is added
    // before the query, so if reading the customers fails the box still has a valid choice and the
    // list can be read.
    cbCliente->addItem(QStringLiteral("<Todos os clientes>"), 0);
    try {
        for (const auto& [codigo, nome] : Regras().Clientes()) cbCliente->addItem(nome, codigo);
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(zorv::messageOf(e));
    }
    cbCliente->setCurrentIndex(0);
}

void TFrmNotaFiscal::DefinirTitulos()
{
    const char* const* titulos = FTituloClicado ? kTitulos : kTitulosIniciais;
    QStringList t;
    // The sort column is marked in its title: with Idx at 3 the fourth one reads ">> Cliente". An
    // Idx outside 0 to 6 marks none.
    for (int i = 0; i < 7; ++i) t << (i == Idx ? QStringLiteral(">> ") : QString()) + QString::fromUtf8(titulos[i]);
    GridVendas->setHorizontalHeaderLabels(t);
}

TAbaNFe TFrmNotaFiscal::Aba() const
{
    // QTabBar gives -1 when it has no current tab; the bound turns that into the first tab, so the
    // cast yields a value of the enum.
    return TAbaNFe(qBound(0, TabSet1->currentIndex(), int(TAbaNFe::RejeitadaPendente)));
}

// Shows for the current tab the actions that apply to its notes. On Cancelada, for example, of the
// seven buttons set here just BtnInutilizar and BtnImprimir remain; BtnNovo and BtnSair are left
// as they are. Hiding does not switch off the function key, so the handlers have to make their own
// checks.
void TFrmNotaFiscal::AtualizarBotoes()
{
    using A = TAbaNFe;
    const A a = Aba();
    const auto em = [a](std::initializer_list<A> abas) { return std::find(abas.begin(), abas.end(), a) != abas.end(); };
    BtnAlterar->setVisible(em({A::Aberta, A::SemValorFiscal, A::RejeitadaPendente}));
    BtnCancelar->setVisible(em({A::Transmitida, A::SemValorFiscal, A::RejeitadaPendente}));
    BtnCCe->setVisible(em({A::Transmitida, A::SemValorFiscal}));
    BtnEmail->setVisible(em({A::Transmitida, A::SemValorFiscal}));
    BtnInutilizar->setVisible(em({A::Transmitida, A::Cancelada, A::Contingencia, A::SemValorFiscal, A::RejeitadaPendente}));
    BtnImprimir->setVisible(em({A::Transmitida, A::Cancelada, A::Contingencia, A::SemValorFiscal}));
    BtnReenviar->setVisible(em({A::Aberta, A::RejeitadaPendente}));
}

// Reads the list again with the filters on screen and keeps the user on the same note where it is
// still listed. Tab, customer, period, title clicks and the search timer all end here, as do the
// modules that report a change.
void TFrmNotaFiscal::MontarFiltro()
{
    // Drops a search still waiting. If the user types and presses the filter button within 250 ms,
    // the list is read once instead of twice.
    TimerBusca->stop();
    TFiltroNFe f;
    f.Aba = Aba();
    f.Cliente = cbCliente->currentData().toInt();
    f.De = DataDigitada(maskInicio);
    f.Ate = DataDigitada(maskFim);
    f.Coluna = kColunas[qBound(0, Idx, 6)];
    f.Busca = edtLoc->text();
    f.Descendente = FDescendente;
    // Has to be taken before FLinhas is replaced, because VendaAtual looks up the current grid row
    // in it.
    const int atual = VendaAtual();
    try {
        FLinhas = Regras().Listar(f);
    } catch (const std::exception& e) {
        // Emptied before the message appears: while it is open the grid still has its old rows,
        // but LinhaAtual finds no entry for them. Afterwards the grid, total and items are cleared
        // by the same path as an empty result.
        FLinhas.clear();
        TSistemaMensagens::Erro(QStringLiteral("Erro ao executar consulta: ") + zorv::messageOf(e));
    }
    // Keeps currentCellChanged from firing while rows are replaced and selected, which would read
    // items in the middle of the fill. It lasts until the method ends, so MostrarItens is called
    // explicitly at the bottom.
    const QSignalBlocker bloqueio(GridVendas);
    GridVendas->setRowCount(int(FLinhas.size()));
    Money total;
    // With no rows nothing is selected; otherwise the first row is the fallback. If sale 812 was
    // current in row 5 and now comes in row 2, the loop moves the selection to row 2.
    int selecionar = FLinhas.isEmpty() ? -1 : 0;
    for (int i = 0; i < FLinhas.size(); ++i) {
        const TNotaListada& l = FLinhas[i];
        // A note without a number yet shows a blank cell, not 0.
        GridVendas->setItem(i, 0, CelulaDocumento(l.Numero > 0 ? QString::number(l.Numero) : QString()));
        GridVendas->setItem(i, 1, CelulaDocumento(TFormatos::TextoData(l.Emissao)));
        GridVendas->setItem(i, 2, CelulaDocumento(TFormatos::TextoData(l.Saida)));
        GridVendas->setItem(i, 3, CelulaDocumento(l.Cliente));
        GridVendas->setItem(i, 4, CelulaDocumento(l.Chave));
        GridVendas->setItem(i, 5, CelulaDocumento(l.Protocolo));
        GridVendas->setItem(i, 6, CelulaDocumento(l.Total.format(2), true));
        total += l.Total;
        if (l.Codigo == atual) selecionar = i;
    }
    lblTotal->setText(total.format(2));
    if (selecionar >= 0) GridVendas->selectRow(selecionar);
    MostrarItens();
}

// Grid row i stands for FLinhas[i], which holds as long as the order comes from the query and the
// grid is not sorted by itself. The result is null when no row is current or the row is past the
// end of the list. The pointer is good until MontarFiltro replaces FLinhas, so callers copy what
// they need before anything that may reload it.
const TNotaListada* TFrmNotaFiscal::LinhaAtual() const
{
    const int r = GridVendas->currentRow();
    return r >= 0 && r < FLinhas.size() ? &FLinhas[r] : nullptr;
}

// Gives 0 for no selection, the same value that BtnNovoClick passes to the editor for a new note.
int TFrmNotaFiscal::VendaAtual() const
{
    const TNotaListada* l = LinhaAtual();
    return l ? l->Codigo : 0;
}

void TFrmNotaFiscal::MostrarItens()
{
    const TNotaListada* l = LinhaAtual();
    lblChave->setText(l ? l->Chave : QString());
    // Cleared before the query, so a failed read leaves an empty grid and not the items of the
    // note shown before.
    GridItens->setRowCount(0);
    if (!l) return;
    try {
        MostrarItensDocumento(GridItens, Regras().Itens(l->Codigo));
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(zorv::messageOf(e));
    }
}

// A click on the current sort column turns its direction round; a click on another one sorts it
// ascending. With Idx 3 ascending, clicking column 3 gives descending, and then clicking column 0
// gives ascending by number.
void TFrmNotaFiscal::ClicarTitulo(int aColuna)
{
    if (aColuna < 0 || aColuna > 6) return;
    // Compares with the old Idx, so it must run before Idx takes the new column.
    FDescendente = aColuna == Idx ? !FDescendente : false;
    Idx = aColuna;
    FTituloClicado = true;
    DefinirTitulos();
    GrupoLocalizar->setTitle(QStringLiteral("F5 | Localizar <<") + QString::fromUtf8(kTitulos[aColuna]) + QStringLiteral(">> "));
    edtLoc->setFixedWidth(GridVendas->columnWidth(aColuna) + 50);
    MontarFiltro();
    // For the two date columns the keyboard goes to the start of the period, for the others to the
    // search text.
    if (aColuna == 1 || aColuna == 2)
        maskInicio->setFocus();
    else
        edtLoc->setFocus();
}

// Asks the list's rules whether the cash register refuses the operation, and shows the refusal.
// When the query throws, the exception's message is taken as the refusal text.
bool TFrmNotaFiscal::CaixaAberto()
{
    QString recusa;
    try {
        recusa = Regras().RecusaCaixa();
    } catch (const std::exception& e) {
        recusa = zorv::messageOf(e);
    }
    if (recusa.isEmpty()) return true;
    TSistemaMensagens::Avisar(recusa);
    return false;
}

bool TFrmNotaFiscal::VerificarArquivoXML(const TNotaListada& aLinha)
{
    const QString recusa = TListaNFe::RecusaArquivoXML(aLinha);
    if (recusa.isEmpty()) return true;
    TSistemaMensagens::Erro(recusa);
    return false;
}

// Common path for the actions that open a module. An empty function means the module is not
// installed, and the user is told so. The called function returns whether the list has to be read
// again.
void TFrmNotaFiscal::ExecutarModulo(QPushButton* aBotao, const std::function<bool()>& aChamada)
{
    if (!aChamada) {
        TSistemaMensagens::Informar(kIndisponivel, QStringLiteral("NF-e"));
        return;
    }
    // While the module is open its button is disabled, which also stops its function key, because
    // FormKeyDown tests isEnabled.
    aBotao->setEnabled(false);
    // Starts as true so that the list is also read after an exception: the module may have changed
    // something before it failed.
    bool atualizar = true;
    try {
        atualizar = aChamada();
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(zorv::messageOf(e));
    }
    aBotao->setEnabled(true);
    if (atualizar) MontarFiltro();
}

void TFrmNotaFiscal::BtnNovoClick()
{
    if (!ConferirPermissao(QStringLiteral("INCLUIR"), QStringLiteral("incluir NF-e"))) return;
    if (!CaixaAberto()) return;
    const auto& modulo = TfrmPrincipal::Modulos().EditarNFe;
    // The lambda may hold modulo by reference because ExecutarModulo calls it before returning.
    // Sale 0 asks for a new note; BtnAlterarClick passes the code of an existing one to the same
    // module.
    ExecutarModulo(BtnNovo, modulo ? std::function<bool()>(
                                [this, &modulo] { return modulo(this, dmConexao->DBConexao, ContextoDaSessao(), 0); })
                                   : std::function<bool()>());
}

void TFrmNotaFiscal::BtnAlterarClick()
{
    const TNotaListada* l = LinhaAtual();
    if (!l) return;
    if (!ConferirPermissao(QStringLiteral("ALTERAR"), QStringLiteral("alterar NF-e"))) return;
    if (!CaixaAberto()) return;
    if (const QString recusa = TListaNFe::RecusaAlteracao(*l); !recusa.isEmpty()) {
        TSistemaMensagens::Avisar(recusa);
        return;
    }
    // A copy of the code, so that the lambda does not depend on the list entry while the editor is
    // open.
    const int venda = l->Codigo;
    const auto& modulo = TfrmPrincipal::Modulos().EditarNFe;
    ExecutarModulo(BtnAlterar, modulo ? std::function<bool()>([this, &modulo, venda] {
                       return modulo(this, dmConexao->DBConexao, ContextoDaSessao(), venda);
                   })
                                      : std::function<bool()>());
}

void TFrmNotaFiscal::BtnCancelarClick()
{
    const TNotaListada* l = LinhaAtual();
    if (!l) return;
    if (!ConferirPermissao(QStringLiteral("EXCLUIR"), QStringLiteral("cancelar NF-e"))) return;
    if (!CaixaAberto() || !VerificarArquivoXML(*l)) return;
    const int venda = l->Codigo;
    const auto& modulo = TfrmPrincipal::Modulos().CancelarNFe;
    bool cancelada = false;
    ExecutarModulo(BtnCancelar, modulo ? std::function<bool()>([this, &modulo, venda, &cancelada] {
                       // The one result does two jobs: returned, it tells ExecutarModulo to read
                       // the list again; kept in cancelada, it decides on the query below. An
                       // exception leaves cancelada false.
                       return cancelada = modulo(this, dmConexao->DBConexao, ContextoDaSessao(), venda);
                   })
                                       : std::function<bool()>());
    // After a cancellation, what the authority holds of the note.
    if (cancelada) {
        // The list has been read again by now, so l may no longer be used and the note is looked
        // up by its code.
        for (int i = 0; i < FLinhas.size(); ++i)
            if (FLinhas[i].Codigo == venda) GridVendas->selectRow(i);
        if (VendaAtual() != venda) {
            // The note left this tab: find it under "Cancelada".
            TabSet1->setCurrentIndex(int(TAbaNFe::Cancelada));
            for (int i = 0; i < FLinhas.size(); ++i)
                if (FLinhas[i].Codigo == venda) GridVendas->selectRow(i);
        }
        // Customer, period and search text still apply on the other tab, so the note may not be
        // there. The query then does not run, since it would ask about whichever row is current.
        if (VendaAtual() == venda) ConsultarSituacaoSEFAZ();
    }
}

// Works on numbering and not on a note, so it needs no selected row and passes no sale code.
void TFrmNotaFiscal::BtnInutilizarClick()
{
    if (!ConferirPermissao(QStringLiteral("EXCLUIR"), QStringLiteral("inutilizar numeração"))) return;
    if (!CaixaAberto()) return;
    const auto& modulo = TfrmPrincipal::Modulos().InutilizarNFe;
    ExecutarModulo(BtnInutilizar, modulo ? std::function<bool()>(
                                      [this, &modulo] { return modulo(this, dmConexao->DBConexao, ContextoDaSessao()); })
                                         : std::function<bool()>());
}

// Requires the note's XML as a cancellation does, and leaves the decision to reload the list to
// the module's result.
void TFrmNotaFiscal::BtnCCeClick()
{
    const TNotaListada* l = LinhaAtual();
    if (!l) return;
    if (!ConferirPermissao(QStringLiteral("ALTERAR"), QStringLiteral("emitir carta de correção"))) return;
    if (!CaixaAberto() || !VerificarArquivoXML(*l)) return;
    const int venda = l->Codigo;
    const auto& modulo = TfrmPrincipal::Modulos().CartaCorrecaoNFe;
    ExecutarModulo(BtnCCe, modulo ? std::function<bool()>(
                               [this, &modulo, venda] { return modulo(this, dmConexao->DBConexao, ContextoDaSessao(), venda); })
                                  : std::function<bool()>());
}

// Printing asks for the right and the XML but not for an open cash register, as it changes no
// sale.
void TFrmNotaFiscal::BtnImprimirClick()
{
    const TNotaListada* l = LinhaAtual();
    if (!l) return;
    if (!ConferirPermissao(QStringLiteral("IMPRIMIR"), QStringLiteral("imprimir"))) return;
    if (!VerificarArquivoXML(*l)) return;
    // A full copy, because the row is used while the document is built and again in the error
    // text.
    const TNotaListada linha = *l;
    try {
        zorv::report::DanfeSettings ajustes;
        if (dmNFe) {
            // Must come before DANFE is read, so that the copied settings are those prepared for
            // printing. Without dmNFe the default settings serve.
            dmNFe->ConfigurarDANFEParaImpressao();
            ajustes = dmNFe->DANFE;
        }
        QString erro;
        const auto danfe = TListaNFe::Danfe(linha, ajustes, erro);
        // A document that cannot be built comes back empty with the reason in erro; exceptions
        // take the separate path below.
        if (!danfe) {
            TSistemaMensagens::Erro(erro);
            return;
        }
        if (MostrarDanfe) MostrarDanfe(*danfe);
    } catch (const std::exception& e) {
        // typeid on the reference gives the class actually thrown, not std::exception, so the
        // message names the real kind of error.
        TSistemaMensagens::Erro(QStringLiteral("Erro ao gerar PDF do DANFE\r\nDetalhes: ") + zorv::messageOf(e)
                                + QStringLiteral("\r\nClasse: ") + TClasseFormulario::NomeDoTipo(typeid(e))
                                + QStringLiteral("\r\n\r\nNFe: ") + QString::number(linha.Numero));
    }
}

void TFrmNotaFiscal::BtnEmailClick()
{
    const TNotaListada* l = LinhaAtual();
    if (!l) return;
    if (!ConferirPermissao(QStringLiteral("IMPRIMIR"), QStringLiteral("enviar e-mail"))) return;
    if (!VerificarArquivoXML(*l)) return;
    // Company and mail settings are gathered before the work starts, and the work takes just
    // these, the sale code and its own connection. A failure to send can arrive in two ways: as an
    // exception, shown here, or as a result that MensagemEmail turns into text.
    const TDadosEmpresa empresa = SessaoEmpresa->DadosEmpresa();
    const TEnvioEmailNF envio = TUtilitarios::ConfiguracaoEmail(empresa);
    const int venda = l->Codigo;
    TResultadoEmail r = TResultadoEmail::Desligado;
    try {
        ExecutarForaDaTela(
            QStringLiteral("Enviando NF-e"), TdmNFe::TextoStatus(zorv::fiscal::ws::Activity::Mailing),
            [&](zorv::db::Connection& c) { r = TServicos::EnviarEmailVenda(c, empresa, venda, envio, true, false); });
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(QStringLiteral("Não foi possível enviar o e-mail: ") + zorv::messageOf(e),
                                QStringLiteral("E-Mail"));
        return;
    }
    const TUtilitarios::TMensagemEmail m = TUtilitarios::MensagemEmail(r, false);
    TSistemaMensagens::Informar(m.Texto, m.Titulo);
}

// Settings placed in WebServices are returned untouched and dmNFe is not needed. Otherwise the
// certificates are set again from the current session before the configuration is read. The
// exception for a missing dmNFe is a quiet "not set up" for the two completions at first showing,
// but a visible message in BtnReenviarClick and ConsultarSituacaoSEFAZ.
zorv::fiscal::ws::Settings TFrmNotaFiscal::ConfiguracaoWebServices()
{
    if (WebServices) return *WebServices;
    if (!dmNFe) throw zorv::InvalidOperation(QStringLiteral("O módulo de NF-e não foi iniciado."));
    dmNFe->SetCertificados(ContextoDaSessao());
    return dmNFe->Configuracao();
}

// Sends the pending notes in one go and gathers the outcome in a single message. It works on what
// is pending, not on the selected row.
void TFrmNotaFiscal::BtnReenviarClick()
{
    if (!ConferirPermissao(QStringLiteral("ALTERAR"), QStringLiteral("transmitir NF-e"))) return;
    QStringList linhas;
    try {
        TConfigEmissaoNFe config;
        config.Contexto = ContextoDaSessao();
        config.WebServices = ConfiguracaoWebServices();
        TConfigEventosNFe eventos;
        eventos.Contexto = config.Contexto;
        eventos.WebServices = config.WebServices;
        std::vector<TResultadoNFe> resultados;
        int concluidas = 0;
        TEmailVendaPDV::TResultado emails;
        TConfigDocumentosNFe documentos =
            ConfiguracaoDocumentos ? ConfiguracaoDocumentos() : TdmNFe::ConfiguracaoDocumentos(dmNFe, config.Contexto);
        documentos.Contexto = config.Contexto;
        QStringList errosDocumentos, avisosDocumentos;
        // Cancellations and letters the authority registered but the database missed are
        // finished first, from their saved answers; the mails the server did not take before
        // go last.
        ExecutarForaDaTela(
            QStringLiteral("NF-e pendentes"), QStringLiteral("Aguarde... reenviando NF-e pendentes."),
            [&](zorv::db::Connection& c) {
                concluidas = TEventosNFe(c, eventos).ConcluirPendentes();
                resultados = TEmissaoNFe(c, config).EnviarPendentes();
                // Printed and mailed once: each note this run authorised.
                for (const TResultadoNFe& r : resultados) {
                    // Skips notes that were not closed and notes closed before. Of three results,
                    // one closed now, one rejected and one with JaFechada, the first alone is
                    // printed and mailed here.
                    if (!r.Fechada() || r.JaFechada) continue;
                    const TResultadoDocumentosNFe d = TDocumentosNFe(c, documentos).Concluir(r.Venda);
                    if (!d.ErroImpressao.isEmpty())
                        errosDocumentos
                            << QStringLiteral("O DANFE da NF-e nº %1 não foi impresso: %2").arg(r.Numero).arg(d.ErroImpressao);
                    errosDocumentos << d.ErrosEmail;
                    avisosDocumentos << d.Avisos;
                }
                TEmailVendaPDV email(c, config.Contexto.Empresa, documentos.Email);
                email.Documento = QStringLiteral("nota fiscal");
                emails = email.Enviar();
            });
        // From here the work has ended and the texts are put together in the order it ran. If the
        // work throws, none of these lines exist yet and the message holds the error alone.
        if (concluidas > 0) linhas << eventosConcluidos(concluidas);
        for (const TResultadoNFe& r : resultados) {
            linhas << r.Mensagem;
            // The contingency is the user's choice, asked in the note's own window.
            if (r.TipoEmissaoSVC > 0)
                linhas.last() += QStringLiteral("\r\nPara emiti-la em contingência, abra a nota (F3 - Alterar) e transmita-a.");
        }
        if (resultados.empty()) linhas << QStringLiteral("Nenhuma NF-e pendente de envio.");
        // Document errors are both recorded and shown; the warnings are shown without being
        // recorded.
        for (const QString& e : errosDocumentos) RegistrarErro(QStringLiteral("NFE_DOCUMENTOS"), e);
        linhas << errosDocumentos << avisosDocumentos;
        if (emails.Enviados > 0) linhas << QStringLiteral("E-mails pendentes enviados: %1.").arg(emails.Enviados);
        if (!emails.Erros.isEmpty())
            linhas << QStringLiteral("E-mails que continuam pendentes:\r\n") + emails.Erros.join(QStringLiteral("\r\n"));
    } catch (const std::exception& e) {
        linhas << zorv::messageOf(e);
    }
    TSistemaMensagens::Informar(linhas.join(QStringLiteral("\r\n\r\n")), QStringLiteral("NF-e pendentes"));
    // Also runs after an error, since some notes may have changed state before it.
    MontarFiltro();
}

// Asks the authority about the current note and shows the answer. BtnCancelarClick selects the
// cancelled note first, because the key is taken from the current row.
void TFrmNotaFiscal::ConsultarSituacaoSEFAZ()
{
    const TNotaListada* l = LinhaAtual();
    if (!l || !VerificarArquivoXML(*l)) return;
    const QString chave = l->Chave;
    zorv::fiscal::ws::QueryResult r;
    try {
        // The settings are obtained before the work starts, so a missing configuration is reported
        // without opening the waiting window. The query needs no database and ignores the
        // connection it is given.
        const zorv::fiscal::ws::Settings s = ConfiguracaoWebServices();
        ExecutarForaDaTela(QStringLiteral("Situação da Nota Fiscal na SEFAZ"), QStringLiteral("Aguarde... consultando a SEFAZ."),
                           [&](zorv::db::Connection&) { r = TListaNFe::ConsultarSituacao(s, chave); });
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(zorv::messageOf(e));
        return;
    }
    TFrmNotaFiscalSituacaoSEFAZ janela(this);
    janela.MemoDados->setPlainText(TListaNFe::TextoSituacao(r).join(u'\n'));
    zorv::ui::execModal(janela);
}

bool TFrmNotaFiscal::FormKeyDown(QKeyEvent* e)
{
    // Keys with a modifier go to the base class, so Alt+F4 does not start a cancellation as F4
    // does.
    if (e->modifiers() == Qt::NoModifier) {
        // A key runs its button while the button is enabled, on whatever tab.
        const auto rodar = [](QPushButton* b, void (TFrmNotaFiscal::*acao)(), TFrmNotaFiscal* j) {
            if (b->isEnabled()) (j->*acao)();
            // The key counts as handled even when the button is disabled, so a refused F4 does not
            // go on to the base class.
            return true;
        };
        switch (e->key()) {
        case Qt::Key_F2: return rodar(BtnNovo, &TFrmNotaFiscal::BtnNovoClick, this);
        case Qt::Key_F3: return rodar(BtnAlterar, &TFrmNotaFiscal::BtnAlterarClick, this);
        case Qt::Key_F4: return rodar(BtnCancelar, &TFrmNotaFiscal::BtnCancelarClick, this);
        case Qt::Key_F5: return rodar(BtnInutilizar, &TFrmNotaFiscal::BtnInutilizarClick, this);
        case Qt::Key_F7: return rodar(BtnImprimir, &TFrmNotaFiscal::BtnImprimirClick, this);
        case Qt::Key_F8: return rodar(BtnCCe, &TFrmNotaFiscal::BtnCCeClick, this);
        case Qt::Key_F9: return rodar(BtnEmail, &TFrmNotaFiscal::BtnEmailClick, this);
        case Qt::Key_F12: return rodar(BtnReenviar, &TFrmNotaFiscal::BtnReenviarClick, this);
        default: break;
        }
    }
    return TfrmUniversal::FormKeyDown(e);
}

bool TFrmNotaFiscal::eventFilter(QObject* o, QEvent* e)
{
    // Up and Down in the search box move the list.
    if (o == edtLoc && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) && GridVendas->rowCount() > 0) {
            // The bound keeps the step inside the list: Up on row 0 gives -1 and stays at 0, Down
            // on row 4 of five gives 5 and stays at 4. With no current row, -1, Down goes to row
            // 0.
            const int r = qBound(0, GridVendas->currentRow() + (k->key() == Qt::Key_Up ? -1 : 1), GridVendas->rowCount() - 1);
            GridVendas->selectRow(r);
            // Consumes the key, so the focus and the typed text stay in the search box while the
            // new row loads its items through the grid's signal.
            return true;
        }
    }
    return TfrmUniversal::eventFilter(o, e);
}

// A read-only text window for the authority's answer. The caller fills MemoDados before running
// it; lines are not wrapped, and both scroll bars stay visible so that long ones can be read.
TFrmNotaFiscalSituacaoSEFAZ::TFrmNotaFiscalSituacaoSEFAZ(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("FrmNotaFiscalSituacaoSEFAZ"));
    setWindowTitle(QStringLiteral("Situação da Nota Fiscal na SEFAZ"));
    resize(890, 440);
    auto* v = new QVBoxLayout(this);
    auto* titulo = new QLabel(QStringLiteral("Situação da Nota Fiscal na SEFAZ"), this);
    titulo->setStyleSheet(QStringLiteral("font-weight: bold;"));
    v->addWidget(titulo);
    MemoDados = new QPlainTextEdit(this);
    MemoDados->setObjectName(QStringLiteral("MemoDados"));
    MemoDados->setReadOnly(true);
    MemoDados->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoDados->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoDados->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    v->addWidget(MemoDados, 1);
    btnSair = new QPushButton(QStringLiteral("Sair"), this);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    // Buttons in a QDialog are auto-default otherwise, and Enter would press this one and close
    // the window.
    btnSair->setAutoDefault(false);
    auto* b = new QHBoxLayout();
    b->addStretch(1);
    b->addWidget(btnSair);
    v->addLayout(b);
    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);
}
