/*
 * Lists a company's sales orders by period, status tab and search text, and starts entering,
 * changing, viewing, cancelling, printing or mailing the selected one. The tabs, column titles,
 * filter button and search box lead to FiltrarPedidos, which builds the query from the widgets
 * plus idx and vOrdem, reloads QryPedido and sums the total. The actions take their order from the
 * current row of QryPedido, and those that may change it read the list again afterwards. Buttons
 * and function keys call the same act...Execute methods, so the checks on rights and status sit
 * there and not in the buttons.
 */
#include "TFrmPedidoVendas.h"
#include "platform/ui/Widgets.h"

#include "TFrmCadPedidoVenda.h"
#include "TFrmEmail.h"
#include "TFrmRelatorioPedido.h"
#include "orders/TPedidoVendaDados.h"

#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TGradeDocumentos.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "platform/core/DataRoot.h"
#include "platform/db/Dataset.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Modal.h"
#include "platform/ui/ModalHost.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

using zorv::Money;
using zorv::db::Connection;
using zorv::db::Dataset;

namespace {

const QString kFormulario = QStringLiteral("FrmPedidoVendas");
// The four columns the list is searched and ordered by, then whether the order was finalised
// (an order still being entered is not offered to the sale window nor to the NF-e).
const char* const kTitulos[] = {"Nº Pedido", "Dt. Emissão", "Cliente", "Total", "Finalizado"};
// Same order as kTitulos: one index picks both title and field, and it is also the value kept in
// idx and passed to the query as Indice. A new column needs an entry in both arrays, a new
// kColunas and a width in FormShow.
const char* const kCampos[] = {"CODIGO", "DATA_PEDIDO", "CLIENTE_NOME", "VLR_TOTAL", "FINALIZADO"};
constexpr int kColunas = 5;

// Message box titled like the window that holds pai; with a null pai the title is empty.
void caixa(QWidget* pai, const QString& texto)
{
    zorv::ui::messageBox(QMessageBox::Information, pai ? pai->window()->windowTitle() : QString(), texto, QMessageBox::Ok,
                         QMessageBox::NoButton, pai);
}

} // namespace

TFrmPedidoVendas::TFrmPedidoVendas(QWidget* parent) : TfrmUniversal(parent)
{
    setObjectName(QStringLiteral("FrmPedidoVendas"));
    setWindowTitle(QStringLiteral("Cadastro de Pedido Venda"));
    resize(1000, 640);

    // The connection may be null here when dmConexao does not exist yet, which is why the methods
    // that query test Conexao() first.
    QryPedido = new Dataset(Conexao(), this);
    QryPedido->setObjectName(QStringLiteral("QryPedido"));

    auto* v = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout();
    topo->addWidget(new QLabel(QStringLiteral("Empresa:"), this));
    edtEmpresa = new QLineEdit(this);
    edtEmpresa->setObjectName(QStringLiteral("edtEmpresa"));
    edtEmpresa->setReadOnly(true);
    // Display only, so it is kept out of the focus chain that Tab and Enter walk through.
    edtEmpresa->setFocusPolicy(Qt::NoFocus);
    topo->addWidget(edtEmpresa, 1);
    auto* titulo = new QLabel(QStringLiteral("Pedido"), this);
    QFont f = titulo->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 6);
    titulo->setFont(f);
    topo->addWidget(titulo);
    v->addLayout(topo);

    TabStatus = new QTabBar(this);
    TabStatus->setObjectName(QStringLiteral("TabStatus"));
    TabStatus->addTab(QStringLiteral("Aberto"));
    TabStatus->addTab(QStringLiteral("Faturado"));
    TabStatus->addTab(QStringLiteral("Cancelado"));
    // Clicking a tab leaves the keyboard focus where it was, normally in the search box.
    TabStatus->setFocusPolicy(Qt::NoFocus);
    v->addWidget(TabStatus);

    GridPedidos = new zorv::ui::DataGrid(this);
    GridPedidos->setObjectName(QStringLiteral("GridPedidos"));
    GridPedidos->setDataset(QryPedido);
    GridPedidos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DefinirTitulos();
    v->addWidget(GridPedidos, 1);
    lblTotal = new QLabel(QStringLiteral("TOTAL  | 0,00"), this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    lblTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    v->addWidget(lblTotal);

    auto* rodape = new QHBoxLayout();
    auto botao = [this, rodape](const char* nome, const char* texto) {
        return zorv::ui::pushButton(this, nome, QString::fromUtf8(texto), rodape, false);
    };
    btnNovo = botao("btnNovo", "F2 | Novo");
    btnAlterar = botao("btnAlterar", "F3 | Alterar");
    btnCancelar = botao("btnCancelar", "F4 | Cancelar");
    btnAtualizar = botao("btnAtualizar", "F5 | Atualizar");
    btnVisualizar = botao("btnVisualizar", "F6 | Vizualizar");
    btnImprimir = botao("btnImprimir", "F7 | Imprimir");
    // The e-mail button has a panel of its own because actEmailExecute disables the panel while
    // the mail window is open, and the F9 key tests that same panel.
    PnlEmail = new QWidget(this);
    PnlEmail->setObjectName(QStringLiteral("PnlEmail"));
    auto* le = new QHBoxLayout(PnlEmail);
    le->setContentsMargins(0, 0, 0, 0);
    btnEmail = new QPushButton(QStringLiteral("F9 | Email"), PnlEmail);
    btnEmail->setObjectName(QStringLiteral("btnEmail"));
    // Inside a dialog, an auto-default button could be pressed by Enter, which this form uses to
    // go to the next field.
    btnEmail->setAutoDefault(false);
    le->addWidget(btnEmail);
    rodape->addWidget(PnlEmail);
    btnSair = botao("btnSair", "Sair | Esc.");
    rodape->addStretch(1);
    v->addLayout(rodape);
    // The period and the search on a line of their own, so the foot fits a 1024-pixel screen
    // with the e-mail button shown.
    auto* filtros = new QHBoxLayout();

    // The call fills in maskInicio, maskFim and btnFiltrar, so it must come before the connects
    // below and before FormCreate writes the dates.
    GrupoPeriodo = CriarPeriodoDocumentos(this, filtros, maskInicio, maskFim, btnFiltrar);

    GrupoLocalizar = new QGroupBox(QStringLiteral("F8 | Localizar "), this);
    auto* ll = new QHBoxLayout(GrupoLocalizar);
    edtLoc = new QLineEdit(GrupoLocalizar);
    edtLoc->setObjectName(QStringLiteral("edtLoc"));
    edtLoc->setMaxLength(35);
    ll->addWidget(edtLoc);
    filtros->addWidget(GrupoLocalizar, 1);
    v->addLayout(filtros);

    TimerBusca = new QTimer(this);
    TimerBusca->setObjectName(QStringLiteral("TimerBusca"));
    // Single shot, restarted by each change of the text: three keys typed 100 ms apart cause one
    // query, 300 ms after the last of them.
    TimerBusca->setSingleShot(true);
    TimerBusca->setInterval(300);

    connect(btnNovo, &QPushButton::clicked, this, &TFrmPedidoVendas::actNovoExecute);
    connect(btnAlterar, &QPushButton::clicked, this, &TFrmPedidoVendas::actAlterarExecute);
    connect(btnCancelar, &QPushButton::clicked, this, &TFrmPedidoVendas::actCancelarExecute);
    connect(btnAtualizar, &QPushButton::clicked, this, &TFrmPedidoVendas::actAtualizarExecute);
    connect(btnVisualizar, &QPushButton::clicked, this, &TFrmPedidoVendas::actVisualizarExecute);
    connect(btnImprimir, &QPushButton::clicked, this, &TFrmPedidoVendas::actImprimirExecute);
    connect(btnEmail, &QPushButton::clicked, this, &TFrmPedidoVendas::actEmailExecute);
    connect(btnSair, &QPushButton::clicked, this, &TfrmUniversal::actSairExecute);
    connect(btnFiltrar, &QPushButton::clicked, this, &TFrmPedidoVendas::FiltrarPedidos);
    // Connected after the tabs were added: adding the first tab makes it current and emits this
    // signal, which would run the query before the search box and the dates exist.
    connect(TabStatus, &QTabBar::currentChanged, this, [this] { FiltrarPedidos(); });
    connect(GridPedidos->horizontalHeader(), &QHeaderView::sectionClicked, this, &TFrmPedidoVendas::ClicarTitulo);
    connect(edtLoc, &QLineEdit::textChanged, this, [this](const QString& t) {
        // Searches are made in capitals. Setting the capital text fires this handler again, and
        // that inner call starts the timer, so the outer one returns: typing "a" sets "A", and
        // only the pass with "A" gets to the timer.
        const QString maiusculas = t.toUpper();
        if (maiusculas != t) {
            edtLoc->setText(maiusculas);
            return;
        }
        // Read again once the typing pauses.
        TimerBusca->start();
    });
    connect(TimerBusca, &QTimer::timeout, this, &TFrmPedidoVendas::FiltrarPedidos);
    // Lets eventFilter see the keys before the search box does, for the arrows and the digit
    // check.
    edtLoc->installEventFilter(this);
}

TFrmPedidoVendas::~TFrmPedidoVendas() = default;

Connection* TFrmPedidoVendas::Conexao() const
{
    // Points at the connection inside the global data module, which this form does not own; null
    // while there is no module.
    return dmConexao ? &dmConexao->DBConexao : nullptr;
}

int TFrmPedidoVendas::Empresa() const
{
    // Without a session or a selected company, the orders of company 1 are used.
    return SessaoEmpresa && SessaoEmpresa->EmpresaSelecionada() ? SessaoEmpresa->DadosEmpresa().EMPRESA : 1;
}

void TFrmPedidoVendas::FormCreate()
{
    TfrmUniversal::FormCreate();
    Inicializar(TTipoFormulario::tfCadastro, kFormulario);
    // The leading space is part of the value: ClicarTitulo and FiltrarPedidos compare vOrdem with
    // " ASC" and " DESC" exactly.
    vOrdem = QStringLiteral(" ASC");
    const QDate hoje = QDate::currentDate();
    // The period starts as the current month up to today: on the 17th it runs from the 1st to the
    // 17th. FiltrarPedidos reads both dates as text, so they must be filled before the first
    // query.
    maskInicio->setText(QDate(hoje.year(), hoje.month(), 1).toString(QStringLiteral("dd/MM/yyyy")));
    maskFim->setText(hoje.toString(QStringLiteral("dd/MM/yyyy")));
}

void TFrmPedidoVendas::AvisarSemAcesso()
{
    ExibirMensagem(QStringLiteral("Você não tem permissão para acessar este cadastro."), QStringLiteral("ERRO"));
}

void TFrmPedidoVendas::FormShow()
{
    // The rights are applied again on each show. The function keys do not pass through these
    // buttons, so the actions test the rights themselves.
    btnNovo->setEnabled(PodeIncluir());
    btnAlterar->setEnabled(PodeAlterar());
    btnCancelar->setEnabled(PodeExcluir());
    edtEmpresa->setText(SessaoEmpresa && SessaoEmpresa->EmpresaSelecionada() ? SessaoEmpresa->DadosEmpresa().RAZAO_SOCIAL
                                                                             : QString());
    // The widths and the first query belong to the first show; later ones keep the columns, the
    // filter and the rows as the user left them.
    if (!FMostrado) {
        FMostrado = true;
        if (const QScreen* tela = QGuiApplication::primaryScreen()) {
            const int largura = tela->geometry().width();
            // Percentages of the screen width, one for each column: on a screen 1920 pixels wide
            // the customer column gets 34%, or 653 pixels, and the order number 154.
            const int proporcoes[] = {8, 8, 34, 10, 8};
            for (int i = 0; i < kColunas && i < GridPedidos->horizontalHeader()->count(); ++i)
                GridPedidos->setColumnWidth(i, qRound(largura * proporcoes[i] / 100.0));
        }
        FiltrarPedidos();
    }
    edtLoc->setFocus();
}

// Returns APode unchanged and shows the refusal when it is false, so a caller can test and leave
// in one line. AAcao completes the sentence, as in "alterar pedidos".
bool TFrmPedidoVendas::Permitir(bool APode, const QString& AAcao)
{
    if (APode) return true;
    ExibirMensagem(QStringLiteral("Você não tem permissão para %1.").arg(AAcao), QStringLiteral("ERRO"));
    return false;
}

// Rebuilds the columns so that the one in idx carries the order mark: with idx 2 the third title
// reads ">> Cliente". It must run again after each change of idx.
void TFrmPedidoVendas::DefinirTitulos()
{
    QList<zorv::db::DatasetModel::Column> colunas;
    for (int i = 0; i < kColunas; ++i) {
        const QString t = QString::fromUtf8(kTitulos[i]);
        colunas << zorv::db::DatasetModel::Column{QString::fromLatin1(kCampos[i]), i == idx ? QStringLiteral(">> ") + t : t,
                                                  i == 3 ? 2 : -1};
    }
    // The widths the user set stay as they are.
    QList<int> larguras;
    // Read before setColumns and put back after it; on the first call there may be no columns yet,
    // and then nothing is put back.
    for (int i = 0; i < GridPedidos->horizontalHeader()->count(); ++i) larguras << GridPedidos->columnWidth(i);
    GridPedidos->setColumns(colunas);
    for (int i = 0; i < larguras.size() && i < kColunas; ++i) GridPedidos->setColumnWidth(i, larguras[i]);
}

// Status of the selected row as the list last read it, trimmed and in capitals for comparing with
// the pedido:: constants; empty when the list is closed or has no rows. Another user may have
// changed the order since.
QString TFrmPedidoVendas::StatusAtual() const
{
    return QryPedido->isActive() && !QryPedido->isEmpty()
               ? QryPedido->value(QStringLiteral("STATUS")).toString().trimmed().toUpper()
               : QString();
}

// Number of the selected order, or 0 when the list is closed or empty; callers treat 0 or less as
// nothing selected.
int TFrmPedidoVendas::PedidoAtual() const
{
    return QryPedido->isActive() && !QryPedido->isEmpty() ? QryPedido->value(QStringLiteral("CODIGO")).toInt() : 0;
}

void TFrmPedidoVendas::FiltrarPedidos()
{
    // A search still waiting on the timer is dropped, since this read already takes the current
    // text.
    TimerBusca->stop();
    if (!Conexao()) return;
    TPedidoVendaDados::TFiltroLista filtro;
    filtro.Empresa = Empresa();
    filtro.Inicio = maskInicio->text();
    filtro.Fim = maskFim->text();
    filtro.Indice = idx;
    filtro.Busca = edtLoc->text();
    filtro.Aba = TabStatus->currentIndex();
    filtro.Descendente = vOrdem == u" DESC";
    const TPedidoVendaDados::TConsultaLista consulta = TPedidoVendaDados::ConsultaLista(filtro);
    // Each refusal returns before the dataset is closed, so a wrong date leaves the previous rows
    // and total on the screen.
    switch (consulta.Falha) {
    case TPedidoVendaDados::TFalhaFiltro::PeriodoVazio: TSistemaMensagens::Informar(consulta.Mensagem); return;
    case TPedidoVendaDados::TFalhaFiltro::DataPeriodo: caixa(this, consulta.Mensagem); return;
    case TPedidoVendaDados::TFalhaFiltro::DataBusca:
        caixa(this, consulta.Mensagem);
        edtLoc->setFocus();
        return;
    case TPedidoVendaDados::TFalhaFiltro::Nenhuma: break;
    }
    // Taken before close(), after which there is no current row; it is used below to select the
    // same order in the new list.
    const int atual = PedidoAtual();
    try {
        vSql = consulta.Sql;
        QryPedido->close();
        QryPedido->setSql(consulta.Sql);
        // The user's values go in as parameters, after the SQL that names them is set and before
        // the query opens.
        for (const auto& [nome, valor] : consulta.Parametros) QryPedido->bind(nome, valor);
        QryPedido->open();
        Money total;
        // Adds up the rows by index, without moving the current one. Money keeps the sum exact
        // where floating point would gather rounding errors.
        for (int i = 0; i < QryPedido->recordCount(); ++i)
            total += QryPedido->valueAt(i, QryPedido->fieldIndex(QStringLiteral("VLR_TOTAL"))).toMoney();
        lblTotal->setText(QStringLiteral("TOTAL  | ") + total.format(2));
        if (atual > 0) QryPedido->locate(QStringLiteral("CODIGO"), atual);
    } catch (const std::exception& e) {
        // If the query fails after close(), the dataset may stay closed; PedidoAtual and
        // StatusAtual test isActive() for that case.
        caixa(this, QStringLiteral("Erro ao executar consulta: ") + zorv::messageOf(e));
    }
}

void TFrmPedidoVendas::ClicarTitulo(int AColuna)
{
    // The last column, Finalizado, is shown but cannot be searched or ordered by.
    if (AColuna < 0 || AColuna > 3) return;
    {
        // The old text belongs to the previous column, so it is cleared; with signals blocked this
        // does not start the search timer, and the list is read once, at the end.
        const QSignalBlocker bloqueio(edtLoc);
        edtLoc->clear();
    }
    // Worked out before idx changes, because it compares the old column with the clicked one. From
    // column 0 ascending, a click on 0 gives descending and another gives ascending again; a click
    // on column 2 starts ascending whatever the order was.
    vOrdem = AColuna != idx || vOrdem != u" ASC" ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    idx = AColuna;
    DefinirTitulos();
    const QString titulo = QString::fromUtf8(kTitulos[AColuna]);
    // By issue date the period fields do the searching, so the search box is hidden and the focus
    // goes to the first date.
    if (AColuna == 1) {
        GrupoLocalizar->hide();
        maskInicio->setFocus();
    } else {
        GrupoLocalizar->show();
        edtLoc->setFocus();
    }
    GrupoLocalizar->setTitle(QStringLiteral("F6 | Localizar <<") + titulo + QStringLiteral(">> "));
    // The box follows the width of the chosen column plus 50 pixels: a 200-pixel column gives 250.
    edtLoc->setFixedWidth(GridPedidos->columnWidth(AColuna) + 50);
    FiltrarPedidos();
}

// Runs the order window in one of its modes and returns when it closes. AModo is a TModoPedido
// passed as int; APedido is 0 for a new order.
void TFrmPedidoVendas::AbrirPedido(int AModo, int APedido)
{
    zorv::ui::ModalHost host(window());
    auto* janela = TfrmUniversal::Criar<TFrmCadPedidoVenda>(&host);
    // The mode and the order number must be set before the window is shown.
    janela->Configurar(TModoPedido(AModo), APedido);
    host.setContent(janela);
    // Optional hook that receives the configured window just before execModal blocks, the last
    // point at which a caller can reach into it.
    if (AntesDeMostrarPedido) AntesDeMostrarPedido(*janela);
    zorv::ui::execModal(host);
}

void TFrmPedidoVendas::actNovoExecute()
{
    if (!Permitir(PodeIncluir(), QStringLiteral("incluir pedidos"))) return;
    btnNovo->setEnabled(false);
    try {
        AbrirPedido(int(TModoPedido::Novo), 0);
    } catch (...) {
        // The button is restored and the list read on failure too, because the order may have been
        // saved before the exception; the exception then goes on to the caller.
        btnNovo->setEnabled(true);
        actAtualizarExecute();
        throw;
    }
    // Clicks queued meanwhile are delivered while the button is still disabled, and so are ignored
    // instead of opening a second new order.
    QCoreApplication::processEvents();
    btnNovo->setEnabled(true);
    actAtualizarExecute();
}

void TFrmPedidoVendas::actAlterarExecute()
{
    const int pedido = PedidoAtual();
    if (pedido <= 0 || !Conexao()) return;
    if (!Permitir(PodeAlterar(), QStringLiteral("alterar pedidos"))) return;
    // The order as it is now, not as the list read it.
    TPedidoVendaDados::TSituacao s;
    try {
        s = TPedidoVendaDados::LerSituacao(*Conexao(), Empresa(), pedido);
    } catch (const std::exception& e) {
        caixa(this, zorv::messageOf(e));
        actAtualizarExecute();
        return;
    }
    // The local variable pedido does not hide the namespace here: a name before :: is looked up
    // only among namespaces, types and templates.
    if (s.Status == pedido::Faturado) {
        caixa(this, QStringLiteral("Não é possível alterar Pedido Faturado!"));
        return;
    }
    if (s.Status == pedido::Cancelado) {
        caixa(this, QStringLiteral("Não é possível alterar Pedido Cancelado!"));
        return;
    }
    // VendaImportada holds the number of the sale that took this order, shown in the message; zero
    // or less lets the change go on.
    if (s.VendaImportada > 0) {
        caixa(this, QStringLiteral("O pedido %1 foi importado na venda %2: não pode mais ser alterado.")
                        .arg(pedido)
                        .arg(s.VendaImportada));
        return;
    }
    btnAlterar->setEnabled(false);
    try {
        AbrirPedido(int(TModoPedido::Alterar), pedido);
    } catch (...) {
        btnAlterar->setEnabled(true);
        actAtualizarExecute();
        throw;
    }
    // Plain true is enough, since the right to change was tested above; actVisualizarExecute does
    // not test it and has to ask PodeAlterar().
    btnAlterar->setEnabled(true);
    actAtualizarExecute();
}

// Viewing asks for no right and accepts an order in any status. The list is not read again
// afterwards.
void TFrmPedidoVendas::actVisualizarExecute()
{
    const int pedido = PedidoAtual();
    if (pedido <= 0) return;
    // Both buttons that open this order are disabled while it is being viewed.
    btnAlterar->setEnabled(false);
    btnVisualizar->setEnabled(false);
    try {
        AbrirPedido(int(TModoPedido::Visualizar), pedido);
    } catch (...) {
        btnAlterar->setEnabled(PodeAlterar());
        btnVisualizar->setEnabled(true);
        throw;
    }
    btnAlterar->setEnabled(PodeAlterar());
    btnVisualizar->setEnabled(true);
}

void TFrmPedidoVendas::actCancelarExecute()
{
    const int pedido = PedidoAtual();
    if (pedido <= 0 || !Conexao()) return;
    if (!Permitir(PodeExcluir(), QStringLiteral("cancelar pedidos"))) return;
    const QString faturado = QStringLiteral("Pedido de Venda está FATURADO, não pode mais ser cancelado!");
    const QString cancelado = QStringLiteral("Pedido de Venda já está CANCELADO!");
    // A first check on the row as listed, which saves a pointless question. Cancelar gives the
    // final answer from the database, and its JaFaturado and JaCancelado results reuse these two
    // texts.
    const QString status = StatusAtual();
    if (status == pedido::Faturado) {
        caixa(this, faturado);
        return;
    }
    if (status == pedido::Cancelado) {
        caixa(this, cancelado);
        return;
    }
    // No is the default button, so a stray Enter does not cancel the order.
    if (zorv::ui::messageBox(QMessageBox::Question, QStringLiteral("Confirmação"),
                             QStringLiteral("Tem certeza que CANCELAR PEDIDO?"), QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::No, this)
        != QMessageBox::Yes)
        return;
    TContextoPedido contexto;
    contexto.Empresa = Empresa();
    // The user's name goes along with the cancellation; it is empty when there is no user session.
    contexto.Usuario = SessaoUsuario ? SessaoUsuario->NomeUsuario() : QString();
    try {
        const TPedidoVendaDados::TResultadoCancelamento r = TPedidoVendaDados::Cancelar(*Conexao(), contexto, pedido);
        switch (r.Resultado) {
        case TPedidoVendaDados::TCancelamento::Cancelado: caixa(this, QStringLiteral("Pedido Cancelado Com Sucesso!")); break;
        case TPedidoVendaDados::TCancelamento::JaFaturado: caixa(this, faturado); break;
        case TPedidoVendaDados::TCancelamento::JaCancelado: caixa(this, cancelado); break;
        case TPedidoVendaDados::TCancelamento::Importado:
            caixa(this, QStringLiteral("Pedido de Venda importado na venda %1, não pode ser cancelado!").arg(r.Venda));
            break;
        case TPedidoVendaDados::TCancelamento::NaoEncontrado:
            caixa(this, QStringLiteral("Pedido %1 não encontrado.").arg(pedido));
            break;
        }
    } catch (const std::exception& e) {
        caixa(this, QStringLiteral("Erro ao cancelar pedido: ") + zorv::messageOf(e));
    }
    // Read again whatever the result was: a refusal often means that the listed status was out of
    // date.
    FiltrarPedidos();
}

void TFrmPedidoVendas::actAtualizarExecute()
{
    btnAtualizar->setEnabled(false);
    const int pedido = PedidoAtual();
    FiltrarPedidos();
    if (pedido > 0 && QryPedido->isActive()) QryPedido->locate(QStringLiteral("CODIGO"), pedido);
    btnAtualizar->setEnabled(true);
}

void TFrmPedidoVendas::actImprimirExecute()
{
    const int pedido = PedidoAtual();
    if (pedido <= 0 || !Conexao()) {
        caixa(this, QStringLiteral("Sem dados para imprimir."));
        return;
    }
    try {
        // The report is loaded from the database by order number, not from the row in the list,
        // which holds only summary fields.
        const TFrmRelatorioPedido relatorio(TPedidoVendaDados::CarregarRelatorio(*Conexao(), Empresa(), pedido));
        relatorio.Visualizar(this);
    } catch (const std::exception& e) {
        caixa(this, QStringLiteral("Erro ao gerar o relatório: ") + zorv::messageOf(e));
    }
}

void TFrmPedidoVendas::actEmailExecute()
{
    const int pedido = PedidoAtual();
    if (pedido <= 0 || !Conexao()) return;
    const QString status = StatusAtual();
    if (status == pedido::Cancelado) {
        TSistemaMensagens::Avisar(QStringLiteral("Pedido se encontra Cancelado, não pode mais ser enviado por emial."));
        return;
    }
    if (status == pedido::Faturado) {
        TSistemaMensagens::Avisar(QStringLiteral("Pedido se encontra Faturado, não pode mais ser enviado por email."));
        return;
    }
    // The attachment: the order's report written as "PEDIDO.PDF" in the attachments' folder,
    // which (with the file) only the user who runs the program can read.
    const QString pasta = zorv::DataRoot::path(QStringLiteral("Anexos"));
    // The name is fixed, so the file holds the last order mailed and the next one writes over it.
    const QString anexo = pasta + QStringLiteral("/PEDIDO.PDF");
    try {
        // The folder must exist before its permissions are set; the owner's execute bit is what
        // allows entering it.
        QDir().mkpath(pasta);
        QFile::setPermissions(pasta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        zorv::report::writePdf(TFrmRelatorioPedido(TPedidoVendaDados::CarregarRelatorio(*Conexao(), Empresa(), pedido)), anexo);
        // Set after writing, since the first time there is no file before that.
        QFile::setPermissions(anexo, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    } catch (const std::exception& e) {
        caixa(this, QStringLiteral("Erro ao gerar o relatório: ") + zorv::messageOf(e));
        // Without the attachment the mail window is not opened.
        return;
    }
    // Blocks the button and, through the test in FormKeyDown, the F9 key until the mail window
    // closes.
    PnlEmail->setEnabled(false);
    const TDadosEmpresa empresa = SessaoEmpresa ? SessaoEmpresa->DadosEmpresa() : TDadosEmpresa();
    TFrmEmail email(window());
    email.vNome = empresa.RAZAO_SOCIAL;
    email.vTipo = QStringLiteral("NFE");
    email.vTituloAnexo = QStringLiteral("PEDIDO N.%1").arg(pedido);
    email.AnexaArquivo = true;
    email.edtEmail->setText(empresa.EMAIL.toLower());
    email.EdtAssunto->setText(QStringLiteral("PEDIDO  N.%1").arg(pedido));
    // Built from the subject, so the subject must be set first: order 12 gives "SEGUE EM ANEXO
    // PEDIDO  N.12".
    email.edtMensagem->setText(QStringLiteral("SEGUE EM ANEXO ") + email.EdtAssunto->text());
    email.LstAnexo->addItem(anexo);
    // Optional hook, called once the fields and the attachment are filled in and before the window
    // blocks.
    if (AntesDeMostrarEmail) AntesDeMostrarEmail(email);
    zorv::ui::execModal(email);
    PnlEmail->setEnabled(true);
}

bool TFrmPedidoVendas::FormKeyDown(QKeyEvent* AEvento)
{
    // Combinations with Ctrl or Alt are left to the base class; otherwise Alt+F4 would be taken
    // for F4 and start a cancellation.
    if (AEvento->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return TfrmUniversal::FormKeyDown(AEvento);
    switch (AEvento->key()) {
    case Qt::Key_F2: actNovoExecute(); return true;
    case Qt::Key_F3: actAlterarExecute(); return true;
    case Qt::Key_F4: actCancelarExecute(); return true;
    case Qt::Key_F5: actAtualizarExecute(); return true;
    case Qt::Key_F6: actVisualizarExecute(); return true;
    case Qt::Key_F7: actImprimirExecute(); return true;
    case Qt::Key_F9:
        // The key counts as handled even while the panel is disabled, so it does not reach the
        // base class.
        if (PnlEmail->isEnabled()) actEmailExecute();
        return true;
    case Qt::Key_F8:
        if (idx == 1 || idx == 2)
            maskInicio->setFocus();
        else
            edtLoc->setFocus();
        return true;
    case Qt::Key_Return:
    // Enter moves to the next field, as Tab does.
    case Qt::Key_Enter: focusNextChild(); return true;
    default: break;
    }
    return TfrmUniversal::FormKeyDown(AEvento);
}

bool TFrmPedidoVendas::eventFilter(QObject* AObjeto, QEvent* AEvento)
{
    if (AObjeto == edtLoc && AEvento->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(AEvento);
        const int tecla = k->key();
        // Up and Down move through the orders while the focus stays in the search box; returning
        // true keeps the keys from the box, even with the list closed.
        if (tecla == Qt::Key_Up) {
            if (QryPedido->isActive()) QryPedido->prior();
            return true;
        }
        if (tecla == Qt::Key_Down) {
            if (QryPedido->isActive()) QryPedido->next();
            return true;
        }
        if (idx == 0 || idx == 3) {
            // The number and total modes take digits (and the total a comma) only.
            const bool controle = tecla == Qt::Key_Backspace || tecla == Qt::Key_Tab || tecla == Qt::Key_Return
                                  || tecla == Qt::Key_Enter || tecla == Qt::Key_Escape || tecla == Qt::Key_Delete
                                  || tecla == Qt::Key_Left || tecla == Qt::Key_Right || tecla == Qt::Key_Home
                                  || tecla == Qt::Key_End || (tecla >= Qt::Key_F1 && tecla <= Qt::Key_F12);
            const QString t = k->text();
            const bool digito = t.size() == 1 && t[0].isDigit();
            // In the total mode "12,5" can be typed; in the number mode the comma is dropped.
            const bool virgula = idx == 3 && t == u",";
            // Returning true swallows the key, so the text does not change and no search starts.
            if (!controle && !digito && !virgula) return true;
        }
    }
    return TfrmUniversal::eventFilter(AObjeto, AEvento);
}
