/*
 * Runs the register's sale window: it opens, restores, fills, pays, concludes and discards one
 * sale at a time. Keys and buttons mostly enter through Executar, which lets one action run at a
 * time and shows its errors; the action then changes the database through FModulo or FVenda and
 * reads the datasets again for the screen. VendaAtual(), built on FVendaIniciada and FVendaCodigo,
 * says which sale is open, and FPagamentoIniciado locks its items. FormShow must load the
 * terminal's settings before recovery, contingency and new sales use them. Slow work runs on
 * another thread with its own connection or with copies of the device settings.
 */
#include "pos/ui/TFrmPDV.h"

#include "domain/TErrosDominio.h"
#include "domain/TItensVenda.h"
#include "domain/TPastasNFCe.h"
#include "foundation/TAcaoPrincipal.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TInfFile.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TEsperaTela.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "foundation/ui/TUtilitarios.h"
#include "foundation/ui/TfrmPrincipal.h"
#include "lookup/TIDBEditDialog.h"
#include "orders/TImportacaoPedido.h"
#include "platform/core/DataRoot.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Dataset.h"
#include "platform/db/LikePattern.h"
#include "platform/db/TextSearch.h"
#include "platform/devices/ReceiptPrinter.h"
#include "platform/fiscal/Certificate.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/Modal.h"
#include "platform/ui/ModalHost.h"
#include "platform/ui/Widgets.h"
#include "platform/ui/WorkerRun.h"
#include "pos/TConclusaoVendaPDV.h"
#include "pos/TDescontoItemPDV.h"
#include "pos/TEnvioContingencias.h"
#include "pos/TModuloPDV.h"
#include "pos/TPagamentoPDV.h"
#include "pos/TRecuperacaoPDV.h"
#include "pos/TTextosPDV.h"
#include "pos/TVendaPDV.h"
#include "pos/ui/TFrmBuscaPreco.h"
#include "pos/ui/TFrmCPFCNPJ.h"
#include "pos/ui/TFrmConsVendedor.h"
#include "pos/ui/TFrmDescontoVenda.h"
#include "pos/ui/TFrmExcluirItem.h"
#include "pos/ui/TFrmFechamentoCaixa.h"
#include "pos/ui/TFrmInformarPesoManual.h"
#include "pos/ui/TFrmManutencaoNFCePDV.h"
#include "pos/ui/TFrmPesqProdutoAvancado.h"
#include "pos/ui/TFrmPgtoPDV.h"
#include "pos/ui/TFrmRemoveProduto.h"
#include "pos/ui/TFrmSangria.h"
#include "pos/ui/TSessaoPDV.h"
#include "pos/ui/TfrmAberturaCaixa.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>
#include <map>

using zorv::Money;
using zorv::db::Dataset;
using zorv::db::Value;

// Both globals are set by the window's constructor and cleared by its destructor, so they are null
// while no sale window exists.
TFrmPDV* FrmPDV = nullptr;
TModuloPDV* ModuloPDV = nullptr;

namespace {

// The sales refused for want of a certificate, kept with their items and payments while the
// owner sets the certificate up (or the terminal as non-fiscal) and comes back to them: leaving
// the window keeps such a sale, and restoring it keeps its payments.
QSet<int>& vendasSemCertificado()
{
    // A function static, so the set outlives the window: a sale kept on leaving is still known
    // when the window opens again. It lives in memory alone. After the program restarts such a
    // sale is restored like another pending one, and RestaurarVenda clears its payments unless the
    // document has a key.
    static QSet<int> vendas;
    return vendas;
}

const QString kAtencao = QStringLiteral("ATENÇÃO");
const QString kBalanca = QStringLiteral("Balança");
const QString kConfirmacao = QStringLiteral("Confirmação");
const QString kStatusCaixa = QStringLiteral("Status do Caixa");
const QString kPagamentoIniciado = QStringLiteral("Pagamento já foi iniciado");
const QString kAguardandoBalanca = QStringLiteral("Aguardando leitura da balança...");
const QString kColoqueNaBalanca = QStringLiteral("Coloque produto na balança. E pressione / ");
const QString kExcluaPagamentos = QStringLiteral("Exclua todos pagamentos realizados antes de cancelar item.\r\n\r\n"
                                                 "Dica: pressione F5 para abrir tela de pagamentos.");

// How long the scale may take to give a weight.
constexpr int EsperaBalancaMs = 10000;
// The pause in typing after which the description search runs.
constexpr int PausaPesquisaMs = 250;

// Without a company session an empty record stands in, so callers read fields without testing
// SessaoEmpresa themselves.
const TDadosEmpresa& empresa()
{
    static const TDadosEmpresa vazia;
    return SessaoEmpresa ? SessaoEmpresa->DadosEmpresa() : vazia;
}

QString terminal()
{
    return SessaoEmpresa ? SessaoEmpresa->TerminalAtual().NOME : QString();
}
// Zero stands for no operator; CheckOperador relies on it to refuse work at the register.
int usuario()
{
    return SessaoUsuario ? SessaoUsuario->UsuarioID() : 0;
}
// Compares with the given word, not with a fixed yes. The first argument is trimmed and put in
// upper case but valor is not, so valor has to be written in capitals, as "FISCAL" and "NAO" are.
bool ehSim(const QString& s, const char* valor)
{
    return s.trimmed().toUpper() == QLatin1String(valor);
}

// A whole quantity is shown without decimals and a fraction with three: 2 stays 2, while 2.5 gets
// three decimal places. A weighed product gets three places even when the weight is whole.
QString formatarQuantidade(Money q, bool pesado)
{
    if (pesado || q.rounded(0) != q) return q.format(3);
    return q.format(0);
}

// The sale window's buttons never take the focus from the product box.
QPushButton* botao(QWidget* pai, QBoxLayout* l, const char* nome, const QString& texto)
{
    return zorv::ui::pushButton(pai, nome, texto, l, false);
}

QLabel* rotulo(QWidget* pai, const char* nome, const QString& texto = {})
{
    auto* l = new QLabel(texto, pai);
    l->setObjectName(QString::fromLatin1(nome));
    return l;
}

// A bottom box: caption above, value below in a large font.
QLabel* caixaValor(QWidget* pai, QHBoxLayout* l, const QString& titulo, const char* nome)
{
    auto* g = new QGroupBox(titulo, pai);
    auto* v = new QVBoxLayout(g);
    QLabel* valor = rotulo(g, nome, QStringLiteral("0"));
    valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = valor->font();
    f.setPointSize(20);
    f.setBold(true);
    valor->setFont(f);
    v->addWidget(valor);
    l->addWidget(g, 1);
    return valor;
}

// What a rule refused, told once its posting is undone: its own text under its title (an
// error box when it has none). A failure that is no refusal is logged under the routine's name.
void mostrarRecusa(const std::exception& e, const QString& aRotina)
{
    if (const auto* d = dynamic_cast<const TErroDominio*>(&e)) {
        if (d->Titulo().isEmpty())
            TSistemaMensagens::Erro(d->message());
        else
            TSistemaMensagens::Informar(d->message(), d->Titulo());
        return;
    }
    TUtilitarios::TratarErroSQL(aRotina, e);
}

// The tax engine's complaints about what was just written.
void mostrarAvisos(const QStringList& aAvisos)
{
    for (const QString& a : aAvisos) TSistemaMensagens::Erro(a);
}

} // namespace

// The gate for actions. While one runs FOcupado is above zero and a second call returns at once,
// which matters because dialogs and wait boxes keep handling events. Errors end here: zorv::Abort
// is silent, since ReabrirTabela has told its reason before throwing it, and other exceptions are
// shown. The counter is lowered and the entry gets the focus back on each of those paths.
template <typename F>
void TFrmPDV::Executar(F&& aAcao)
{
    if (FOcupado > 0) return;
    ++FOcupado;
    try {
        // The rules work in the session as it is now (a company row reloaded, another user).
        FModulo->DefinirContexto(ContextoDaSessao());
        aAcao();
    } catch (const zorv::Abort&) {
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(zorv::messageOf(e));
    }
    --FOcupado;
    FocarCodigo();
}

// The module comes first because the grids take its datasets further down. The widgets are then
// built from top to bottom, and the signals are connected once the buttons and panels they name
// exist.
TFrmPDV::TFrmPDV(QWidget* parent) : TfrmUniversal(parent)
{
    FrmPDV = this;
    setObjectName(QStringLiteral("FrmPDV"));
    setWindowTitle(QStringLiteral("PDV"));
    setFocusPolicy(Qt::ClickFocus); // a click beside the controls leaves the keys with the window

    FModulo = new TModuloPDV(dmConexao->DBConexao, ContextoDaSessao(), this);
    ModuloPDV = FModulo;
    FVenda = std::make_unique<TVendaPDV>(dmConexao->DBConexao);
    FInfFile = std::make_unique<TInfFile>(zorv::DataRoot::path(QStringLiteral("Binarios/Zorv.ini")));
    // The product an entry names.
    FQryProduto = new Dataset(&dmConexao->DBConexao, this);
    FQryProduto->setSql(QStringLiteral("SELECT P.* FROM CAD_PRODUTOS P WHERE P.CODIGO = :CODIGO AND P.EMPRESA = :EMP"));

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    // ---- top bar ----
    auto* topo = new QWidget(this);
    topo->setObjectName(QStringLiteral("PnlTopo"));
    topo->setAutoFillBackground(true);
    QPalette pt = topo->palette();
    pt.setColor(QPalette::Window, QColor(33, 37, 41));
    pt.setColor(QPalette::WindowText, Qt::white);
    topo->setPalette(pt);
    auto* ht = new QHBoxLayout(topo);
    ht->addWidget(rotulo(topo, "imgLogo", QStringLiteral("Zorv")));
    lblTipoDFe = rotulo(topo, "lblTipoDFe", QStringLiteral("VENDA"));
    ht->addWidget(lblTipoDFe);
    lblEmpresa = rotulo(topo, "lblEmpresa");
    QFont fe = lblEmpresa->font();
    fe.setPointSize(22);
    fe.setBold(true);
    lblEmpresa->setFont(fe);
    lblEmpresa->setAlignment(Qt::AlignCenter);
    ht->addWidget(lblEmpresa, 1);
    // Two hidden boxes hold what was typed ahead of a product. EditQtde is the pending quantity,
    // "1" by default; EditValorVenda is the pending price, and empty means the product's own
    // price. InformarQuantidade and InformarPreco fill them, AdicionarItem and AdicionarProduto
    // use them up.
    EditQtde = new QLineEdit(QStringLiteral("1"), topo);
    EditQtde->setObjectName(QStringLiteral("EditQtde"));
    EditQtde->hide();
    EditValorVenda = new QLineEdit(topo);
    EditValorVenda->setObjectName(QStringLiteral("EditValorVenda"));
    EditValorVenda->hide();
    QPushButton* btnMinimizar = botao(topo, ht, "btnMinimizar", QStringLiteral("_"));
    QPushButton* btnFechar = botao(topo, ht, "btnFechar", QStringLiteral("X"));
    btnFechar->setToolTip(QStringLiteral("Encerrar o sistema"));
    raiz->addWidget(topo);

    auto* meio = new QHBoxLayout();
    raiz->addLayout(meio, 1);

    // ---- left menu with its three folding panels ----
    PnlMenuLateral = new QWidget(this);
    PnlMenuLateral->setObjectName(QStringLiteral("PnlMenuLateral"));
    auto* vm = new QVBoxLayout(PnlMenuLateral);
    QPushButton* btnNovaVenda = botao(PnlMenuLateral, vm, "btnNovaVenda", QStringLiteral("F3 - Nova Venda"));
    QPushButton* btnVendedor = botao(PnlMenuLateral, vm, "btnVendedor", QStringLiteral("F2 - Vendedor"));
    QPushButton* btnBuscaAvancada = botao(PnlMenuLateral, vm, "btnBuscaAvancada", QStringLiteral("F8 - Busca Avançada"));
    QPushButton* btnImportar = botao(PnlMenuLateral, vm, "btnImportar", QStringLiteral("F12 - Importar"));
    QPushButton* btnCancelarVenda = botao(PnlMenuLateral, vm, "btnCancelarVenda", QStringLiteral("F6 - Cancelar Venda"));
    QPushButton* btnConcluir = botao(PnlMenuLateral, vm, "btnConcluirVenda", QStringLiteral("F5 - Concluir Venda"));
    // The member painel is the address of the window's own pointer, filled in the loop, so that
    // PnlCaixa, PnlClientes and PnlProdutos are usable afterwards by name.
    struct Painel {
        const char* cabecalho;
        const char* nome;
        QWidget** painel;
        std::vector<std::pair<const char*, const char*>> botoes;
    };
    const Painel paineis[] = {
        {"Caixa",
         "PnlCaixa",
         &PnlCaixa,
         {{"btnAbreCaixa", "Abrir | Fechar | Shilf+A"},
          {"btnResumoCaixa", "Resumo Caixa | F7"},
          {"btnSangria", "Sangria"},
          {"btnSuprimento", "Suprimento | F10"},
          {"btnAbrirGaveta", "Abrir Gaveta | Shilf+G"},
          {"btnReimprimir", "Reimprimir NFCe | Shilf+I"}}},
        {"Clientes",
         "PnlClientes",
         &PnlClientes,
         {{"btnInformarCPF", "Informar CPF | F9"},
          {"btnCadClientes", "Cad. Clientes | Shilf+C"},
          {"btnReceberConta", "Receber Conta | Shilf+R"}}},
        {"Produtos",
         "PnlProdutos",
         &PnlProdutos,
         {{"btnDeletaItem", "Deleta Item | F4"},
          {"btnDeletaLeitor", "Deleta P/ Leitor | F11"},
          {"btnDescItem", "Desc. Item | Shilf+D"},
          {"btnBuscaPreco", "Busca Preço | Shilf+L"}}},
    };
    // The buttons are found again by object name when they are connected below. The names there
    // must match this table exactly: looking up an unknown one in the map would insert a null
    // button and the action would be left without its click.
    std::map<QString, QPushButton*> acoes;
    QStringList teclasPaineis; // the panels' actions that have a key, as their buttons say it
    // A caption with "|" counts as an action with a key and is repeated in the strip of keys under
    // the sale. "Sangria" has no bar, so it has a button but no label there.
    for (const Painel& p : paineis) {
        for (const auto& par : p.botoes)
            if (QString::fromUtf8(par.second).contains(u'|')) teclasPaineis << QString::fromUtf8(par.second);
        QPushButton* cab = botao(PnlMenuLateral, vm, p.nome, QString::fromUtf8(p.cabecalho));
        // The header button is renamed because the panel itself takes p.nome: for the first entry
        // the button becomes btnCaixa and the panel PnlCaixa.
        cab->setObjectName(QStringLiteral("btn") + QString::fromUtf8(p.cabecalho));
        auto* painel = new QWidget(PnlMenuLateral);
        painel->setObjectName(QString::fromLatin1(p.nome));
        auto* vp = new QVBoxLayout(painel);
        for (const auto& [nome, texto] : p.botoes)
            acoes[QString::fromLatin1(nome)] = botao(painel, vp, nome, QString::fromUtf8(texto));
        painel->hide();
        vm->addWidget(painel);
        *p.painel = painel;
        connect(cab, &QPushButton::clicked, this, [this, painel] { MostrarPainel(painel); });
    }
    vm->addStretch(1);
    QPushButton* btnSair = botao(PnlMenuLateral, vm, "btnSair", QStringLiteral("Sair"));
    meio->addWidget(PnlMenuLateral);

    // ---- centre: entry, items under the search, the four boxes ----
    auto* centro = new QVBoxLayout();
    auto* gbEntrada = new QGroupBox(QStringLiteral(" Código | Código de Barras | Descrição | Referência "), this);
    auto* ve = new QVBoxLayout(gbEntrada);
    EdtProdutoP = new QLineEdit(gbEntrada);
    EdtProdutoP->setObjectName(QStringLiteral("EdtProdutoP"));
    EdtProdutoP->setMaxLength(40);
    QFont fp = EdtProdutoP->font();
    fp.setPointSize(22);
    EdtProdutoP->setFont(fp);
    ve->addWidget(EdtProdutoP);
    centro->addWidget(gbEntrada);

    auto* camadas = new QWidget(this);
    auto* gl = new QGridLayout(camadas);
    gl->setContentsMargins(0, 0, 0, 0);
    GridItens = new zorv::ui::DataGrid(camadas);
    GridItens->setObjectName(QStringLiteral("GridItens"));
    GridPesquisa = new zorv::ui::DataGrid(camadas);
    GridPesquisa->setObjectName(QStringLiteral("GridPesquisa"));
    // Both grids share one cell. The search list lies over the items while it is visible, and
    // hiding it brings the items back without any change of layout.
    gl->addWidget(GridItens, 0, 0);
    gl->addWidget(GridPesquisa, 0, 0);
    centro->addWidget(camadas, 1);
    // The grids stay tied to these two datasets for the life of the window. Later code closes,
    // binds and opens the same objects, and does not replace them.
    GridItens->setDataset(&FModulo->QryVendaItem);
    GridItens->setColumns({{QStringLiteral("ITEM"), QStringLiteral("ITEM"), 0},
                           {QStringLiteral("CODIGOBARRA"), QStringLiteral("CÓDIGO")},
                           {QStringLiteral("DESCRICAO"), QStringLiteral("DESCRIÇÃO")},
                           {QStringLiteral("QUANTIDADE"), QStringLiteral("QTD"), 3},
                           {QStringLiteral("UND"), QStringLiteral("UND")},
                           {QStringLiteral("VLR_UNIT"), QStringLiteral("VL. UNIT"), 2},
                           {QStringLiteral("VLR_TOTAL"), QStringLiteral("VL. TOTAL"), 2}});
    GridPesquisa->setDataset(&FModulo->QryPesqProd);
    GridPesquisa->setColumns({{QStringLiteral("REFERENCIA"), QStringLiteral("Referencia")},
                              {QStringLiteral("DESCRICAO"), QStringLiteral("DESCRIÇÃO")},
                              {QStringLiteral("ESTOQUESALDO"), QStringLiteral("Estoque"), 3},
                              {QStringLiteral("PRC_VENDA"), QStringLiteral("Preço de Venda"), 2}});
    // The description takes what the numbers and codes leave.
    GridItens->stretchColumn(2);
    GridPesquisa->stretchColumn(1);
    for (zorv::ui::DataGrid* g : {GridItens, GridPesquisa}) {
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // The grids do not take the keyboard, so scanned digits go on reaching the entry after a
        // click on a row. The arrow keys are handled in eventFilter, which moves the dataset
        // instead.
        g->setFocusPolicy(Qt::NoFocus);
    }
    GridPesquisa->hide();

    auto* caixas = new QHBoxLayout();
    lblQtde = caixaValor(this, caixas, QStringLiteral("Qtd"), "lblQtde");
    lblPrecoUnit = caixaValor(this, caixas, QStringLiteral("Preço"), "lblPrecoUnit");
    lblTotalItem = caixaValor(this, caixas, QStringLiteral("Total do Item"), "lblTotalItem");
    lblValorTotal = caixaValor(this, caixas, QStringLiteral("Total "), "lblValorTotal");
    centro->addLayout(caixas);
    // The keys of the folded panels stay in sight: F4 removes an item even when "Produtos" is
    // closed, and the operator reads it here.
    PnlTeclas = new QWidget(this);
    PnlTeclas->setObjectName(QStringLiteral("PnlTeclas"));
    auto* fluxo = new zorv::ui::FlowLayout(PnlTeclas, 6);
    fluxo->setContentsMargins(0, 4, 0, 0);
    for (const QString& t : teclasPaineis) {
        QLabel* tecla = rotulo(PnlTeclas, "lblTecla", t);
        tecla->setFrameShape(QFrame::StyledPanel);
        tecla->setContentsMargins(4, 1, 4, 1);
        fluxo->addWidget(tecla);
    }
    centro->addWidget(PnlTeclas);
    meio->addLayout(centro, 1);

    // ---- status bar ----
    auto* barra = new QHBoxLayout();
    lbCaixa = rotulo(this, "lbCaixa");
    lbUsuario = rotulo(this, "lbUsuario");
    lbVendedor = rotulo(this, "lbVendedor");
    lbStatus = rotulo(this, "lbStatus");
    lbStatus->setAlignment(Qt::AlignCenter);
    lbDataHora = rotulo(this, "lbDataHora");
    // Each part of the bar apart from the next by a line, so two texts never run together.
    const auto separador = [this] {
        auto* linha = new QFrame(this);
        linha->setObjectName(QStringLiteral("sepBarraStatus"));
        linha->setFrameShape(QFrame::VLine);
        linha->setFrameShadow(QFrame::Sunken);
        return linha;
    };
    barra->setSpacing(8);
    barra->addWidget(lbCaixa);
    barra->addWidget(separador());
    barra->addWidget(lbUsuario);
    barra->addWidget(separador());
    barra->addWidget(lbVendedor);
    barra->addWidget(lbStatus, 1);
    barra->addWidget(separador());
    barra->addWidget(lbDataHora);
    raiz->addLayout(barra);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] {
        lbDataHora->setText(QStringLiteral("Data/Hora: ")
                            + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
    });
    Timer1->start();
    // Fires once, a second after FormShow starts it, so the certificate notice comes after the
    // window's other start-up work.
    Timer2 = new QTimer(this);
    Timer2->setSingleShot(true);
    Timer2->setInterval(1000);
    connect(Timer2, &QTimer::timeout, this, [this] { VerificarVencimentoCertificado(); });
    // Started again at each change of the text, so the search runs 250 ms after the last one. The
    // text is checked once more on firing, as an empty entry has nothing to search.
    FTimerPesquisa = new QTimer(this);
    FTimerPesquisa->setSingleShot(true);
    FTimerPesquisa->setInterval(PausaPesquisaMs);
    connect(FTimerPesquisa, &QTimer::timeout, this, [this] {
        if (!EdtProdutoP->text().trimmed().isEmpty()) PesquisarProduto(vPesquisa);
    });

    // ---- actions ----
    const auto ligar = [this](QPushButton* b, auto acao, QWidget* esconder = nullptr, bool todos = true) {
        connect(b, &QPushButton::clicked, this, [this, acao, esconder, todos] {
            if (esconder)
                esconder->hide();
            else if (todos)
                EsconderPaineis();
            Executar(acao);
        });
    };
    ligar(btnNovaVenda, [this] { NovaVenda(); });
    ligar(btnVendedor, [this] { SelecionarVendedor(); });
    ligar(btnBuscaAvancada, [this] { PesquisaAvancada(); });
    ligar(btnImportar, [this] { ImportarPedidoVenda(); });
    ligar(btnCancelarVenda, [this] { ConfirmarCancelamento(); });
    ligar(btnConcluir, [this] { ConcluirVenda(); });
    ligar(
        acoes[QStringLiteral("btnAbreCaixa")], [this] { AbrirFecharCaixa(); }, PnlCaixa);
    ligar(acoes[QStringLiteral("btnResumoCaixa")], [this] { ResumoCaixa(); });
    ligar(acoes[QStringLiteral("btnSangria")], [this] { SangriaSuprimento(true); });
    ligar(acoes[QStringLiteral("btnSuprimento")], [this] { SangriaSuprimento(false); });
    ligar(
        acoes[QStringLiteral("btnAbrirGaveta")], [this] { AbrirGaveta(); }, PnlCaixa);
    ligar(acoes[QStringLiteral("btnReimprimir")], [this] { MostrarVendasEmitidas(); });
    ligar(acoes[QStringLiteral("btnInformarCPF")], [this] { IdentificarCliente(); });
    ligar(
        acoes[QStringLiteral("btnCadClientes")], [this] { CadastroClientes(); }, PnlClientes);
    ligar(acoes[QStringLiteral("btnReceberConta")], [this] { ContasReceber(); });
    ligar(acoes[QStringLiteral("btnDeletaItem")], [this] { ExcluirItem(); });
    ligar(acoes[QStringLiteral("btnDeletaLeitor")], [this] { RemoverItemLeitor(); });
    ligar(acoes[QStringLiteral("btnDescItem")], [this] { DescontoItem(); });
    ligar(acoes[QStringLiteral("btnBuscaPreco")], [this] { BuscaPreco(); });
    // Connected without Executar on purpose of its check: SairPDV and FormCloseQuery give up while
    // FOcupado is above zero, and inside Executar it would be 1, so the window could not be left.
    connect(btnSair, &QPushButton::clicked, this, [this] { SairPDV(); });
    connect(btnFechar, &QPushButton::clicked, this, [this] { SairPDV(); });
    connect(btnMinimizar, &QPushButton::clicked, this, [this] { window()->showMinimized(); });

    zorv::ui::upperCase(EdtProdutoP);
    connect(EdtProdutoP, &QLineEdit::textChanged, this, [this](const QString& t) {
        const QString texto = t.trimmed();
        // The quantity typed before the code ("3*") stays pending whatever code follows, a
        // scanned EAN-13 as well, until the item is added or "-" clears it; the "Qtd" box shows
        // what will be sold.
        if (!texto.contains(u'*')) lblQtde->setText(EditQtde->text());
        GridPesquisa->hide();
        FLinhaEscolhida = false;
        // Splits the text at the first star. "3*789" has the star at index 1, so vPosicao is 2 and
        // vPesquisa is "789". Without a star indexOf gives -1, vPosicao is 0 and the whole trimmed
        // text is searched.
        const int estrela = texto.indexOf(u'*');
        vPosicao = estrela + 1;
        vPesquisa = estrela >= 0 ? texto.mid(estrela + 1).trimmed() : texto;
        // The search waits for a pause: a scanner's burst of digits ends in Enter before it.
        if (texto.isEmpty())
            FTimerPesquisa->stop();
        else
            FTimerPesquisa->start();
    });
    // A row clicked in the search list is the cashier's choice: Enter sells it; a double click
    // sells it at once.
    connect(GridPesquisa, &QAbstractItemView::clicked, this, [this] {
        // A mouse click does not pass through the key handlers, so it has to test for a running
        // action itself.
        if (Ocupado()) return;
        FLinhaEscolhida = true;
        FocarCodigo();
    });
    connect(GridPesquisa, &QAbstractItemView::doubleClicked, this, [this] {
        if (Ocupado()) return;
        FLinhaEscolhida = true;
        Executar([this] { AdicionarItem(); });
    });
    // The filter sees a key before the entry does, which is how "*", "+", "-" and "/" act as
    // commands and are not typed into the text.
    EdtProdutoP->installEventFilter(this);

    // No sale is open yet, so the entry starts disabled and grey; IniciarVenda turns it on.
    HabilitarCampoCodigo(false);
}

// The globals are cleared only when they still point to this window and its module, so a window
// created later keeps its own registration.
TFrmPDV::~TFrmPDV()
{
    if (FrmPDV == this) FrmPDV = nullptr;
    if (ModuloPDV == FModulo) ModuloPDV = nullptr;
}

// Built from the session at each call, so a change of operator or terminal is picked up the next
// time. Code that runs on another thread gets a copy taken beforehand.
TContextoVenda TFrmPDV::Contexto() const
{
    return {empresa().EMPRESA, terminal(), usuario(), SessaoUsuario ? SessaoUsuario->NomeUsuario() : QString()};
}

// Zero when no sale has been started here, whatever FVendaCodigo holds. Callers read zero or less
// as nothing to work on.
int TFrmPDV::VendaAtual() const
{
    return FVendaIniciada ? FVendaCodigo : 0;
}

// The base class runs first. MontarSQLPesquisa has to run before the first search, since
// PesquisarProduto builds its query from the vSql it stores.
void TFrmPDV::FormCreate()
{
    TfrmUniversal::FormCreate();
    DefinirCodigoFormulario(objectName()); // its rights: the FORMULARIO row of its name
    lblEmpresa->setText(empresa().NOME_FANTASIA.trimmed());
    MontarSQLPesquisa();
    FVendaIniciada = FPagamentoIniciado = FLeituraPeso = false;
    FItemID = 0;
    EdtProdutoP->clear();
}

// The order carries the dependencies. The module gets the session's context, then the register is
// read, and GetInformacoes decides whether the terminal is fiscal, which EnviarContingencias and
// the certificate check test later. Printer and certificate are set up before the recovery takes
// its settings from the module.
void TFrmPDV::FormShow()
{
    try {
        CriarPastasNFCe();
    } catch (const std::exception& e) {
        // A failure to create the folders is logged without a box, and the window goes on opening.
        RegistrarErro(QStringLiteral("PASTAS_NFCE"), zorv::messageOf(e));
    }
    FModulo->DefinirContexto(ContextoDaSessao());
    CheckTblMovimento();
    GetInformacoes();
    try {
        FModulo->ConfigurarImpressora();
        const QString aviso = FModulo->SetCertificado();
        if (!aviso.isEmpty()) TSistemaMensagens::Informar(aviso, QStringLiteral("Certificado digital"));
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(zorv::messageOf(e));
    }
    RecuperarPendencias();
    EnviarContingencias();
    Timer2->start();
    FocarCodigo();
}

// Settles sales left unfinished earlier, on a separate thread with its own connection. The
// settings and the context are taken here first, so the work does not touch the session. An
// exception joins the failures in r, which are logged one by one; the operator sees a box only if
// the result has a message.
void TFrmPDV::RecuperarPendencias()
{
    const TConfigNFCe config = TConfigNFCe::DoModulo(*FModulo, FModulo->Contexto().DadosTerminal, empresa().EMPRESA);
    const TContextoVenda contexto = Contexto();
    TResultadoRecuperacao r;
    const QString titulo = QStringLiteral("Recuperando vendas");
    try {
        ExecutarForaDaTela(titulo, QStringLiteral("Verificando vendas pendentes..."),
                           [&](zorv::db::Connection& propria) { r = TRecuperacaoPDV(propria, config).Recuperar(contexto); });
    } catch (const std::exception& e) {
        r.Falhas << zorv::messageOf(e);
    }
    for (const QString& f : r.Falhas) RegistrarErro(QStringLiteral("RECUPERACAO_VENDAS"), f);
    const QString mensagem = r.Mensagem();
    if (!mensagem.isEmpty()) TSistemaMensagens::Informar(mensagem, titulo);
}

void TFrmPDV::EnviarContingencias()
{
    if (!FTipoVendaFiscal) return;
    // The sender is created once and connected once. Connecting at each call would log the same
    // error several times after a few sales, because this method also runs after each concluded
    // sale.
    if (!FEnvio) {
        FEnvio = new TEnvioContingencias(this);
        connect(FEnvio, &TEnvioContingencias::Terminado, this, [this](int, int, const QStringList& erros) {
            for (const QString& e : erros) RegistrarErro(QStringLiteral("NFCE_CONTINGENCIA"), e);
        });
    }
    // Hands over the connection's parameters, not the screen's open connection.
    FEnvio->Iniciar(dmConexao->DBConexao.params(),
                    TConfigNFCe::DoModulo(*FModulo, FModulo->Contexto().DadosTerminal, empresa().EMPRESA));
}

// The register is read again so that the list belongs to the one open now; without one the number
// passed is 0. The lambda captures this window, which is sound because the list is modal and gone
// before the method returns.
void TFrmPDV::MostrarVendasEmitidas()
{
    CheckTblMovimento();
    const Dataset& m = FModulo->QryMovimento;
    const int caixa = m.isActive() && !m.isEmpty() ? m.value(QStringLiteral("ID")).toInt() : 0;
    TContextoOperacao contexto = ContextoDaSessao();
    TFrmManutencaoNFCePDV lista(
        dmConexao->DBConexao, contexto, caixa, FTipoVendaFiscal, FNaturezaFiscal,
        TConfigNFCe::DoModulo(*FModulo, FModulo->Contexto().DadosTerminal, empresa().EMPRESA),
        [this](const QString& t, const QString& x, const std::function<void(zorv::db::Connection&)>& w) {
            ExecutarForaDaTela(t, x, w);
        },
        window());
    zorv::ui::execModal(lista);
    FocarCodigo();
}

// Drops a sale through the recovery rules and says whether it left the window. Without an access
// key the work is local and quick; with one the authority is asked first, off the screen's thread.
// An exception or a refusal returns false and leaves the sale as the current one.
bool TFrmPDV::DescartarVenda(int aVenda)
{
    const TContextoVenda contexto = Contexto();
    TResultadoDescarte r;
    try {
        if (FVenda->Chave(aVenda).isEmpty()) {
            // Nothing to ask the authority: on the screen's connection.
            r = TRecuperacaoPDV(dmConexao->DBConexao, TConfigNFCe()).Descartar(contexto, aVenda);
        } else {
            const TConfigNFCe config = TConfigNFCe::DoModulo(*FModulo, FModulo->Contexto().DadosTerminal, empresa().EMPRESA);
            ExecutarForaDaTela(
                QStringLiteral("Cancelar Venda"), QStringLiteral("Consultando a NFC-e na SEFAZ..."),
                [&](zorv::db::Connection& propria) { r = TRecuperacaoPDV(propria, config).Descartar(contexto, aVenda); });
        }
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(QStringLiteral("Erro ao cancelar venda: ") + zorv::messageOf(e), QStringLiteral("Erro"));
        return false;
    }
    // Refused is the one result that keeps the sale. The other three close it here, including the
    // case where the authority turns out to have authorised the document and the sale ends
    // concluded instead of discarded.
    switch (r.Acao) {
    case TAcaoDescarte::Recusada: TSistemaMensagens::Erro(r.Mensagem, QStringLiteral("Erro ao cancelar venda")); return false;
    case TAcaoDescarte::Concluida: TSistemaMensagens::Informar(r.Mensagem, QStringLiteral("NFC-e autorizada")); break;
    case TAcaoDescarte::RetidaParaInutilizar: TSistemaMensagens::Informar(r.Mensagem, QStringLiteral("Cancelar Venda")); break;
    case TAcaoDescarte::Excluida: break;
    }
    EncerrarVenda();
    return true;
}

void TFrmPDV::MontarSQLPesquisa()
{
    vSql = FModulo->QryPesqProd.sql();
    if (!empresa().PermiteEstoqueNegativo())
        vSql.replace(QStringLiteral("/*where*/"), QStringLiteral(" AND (PRO.ESTOQUESALDO>0) /*where*/"));
}

void TFrmPDV::ConfigurarBalanca()
{
    FModulo->ConfigurarBalanca(TInfFile::GetConfigBalanca());
}

// Reads the terminal's kind and the company's document, and derives the label: fiscal with NFCE
// gives NFC-e, fiscal with another document stays VENDA, and a non-fiscal terminal is PDV whatever
// the document. An empty document type counts as NFCE. A scale that fails to set up is told and
// the rest still runs.
void TFrmPDV::GetInformacoes()
{
    try {
        ConfigurarBalanca();
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(zorv::messageOf(e), kBalanca);
    }
    const TDadosTerminal t = SessaoEmpresa ? SessaoEmpresa->TerminalAtual() : TDadosTerminal();
    FTipoVendaFiscal = ehSim(t.PDVTIPOFISCAL, "FISCAL");
    FNaturezaFiscal = empresa().SATNFCE.trimmed().toUpper();
    if (FNaturezaFiscal.isEmpty()) FNaturezaFiscal = QStringLiteral("NFCE");
    QString tipo = QStringLiteral("VENDA");
    if (FNaturezaFiscal == u"NFCE" && FTipoVendaFiscal) tipo = QStringLiteral("NFC-e");
    if (!FTipoVendaFiscal) tipo = QStringLiteral("PDV");
    lblTipoDFe->setText(tipo);
    // The register and the operator are written to the status bar for NFC-e and PDV; a window
    // labelled VENDA leaves both blank.
    if (tipo != u"VENDA") {
        MostrarCaixa();
        lbUsuario->setText(QStringLiteral("Usuário: ") + (SessaoUsuario ? SessaoUsuario->NomeUsuario() : QString()));
    }
    setWindowTitle(tipo);
}

void TFrmPDV::MostrarCaixa()
{
    // The label's text serves as the state here, so GetInformacoes must have set lblTipoDFe before
    // this is called.
    if (lblTipoDFe->text() == u"VENDA") return;
    const Dataset& m = FModulo->QryMovimento;
    lbCaixa->setText(QStringLiteral("Caixa: ")
                     + (m.isActive() && !m.isEmpty() ? m.value(QStringLiteral("DADOS")).toString() : QString()));
}

// Turns the product entry on or off with its colour and then settles the focus. Both parts are
// needed: a disabled entry cannot hold the focus, and FocarCodigo gives it to the window so that
// the keys go on working.
void TFrmPDV::HabilitarCampoCodigo(bool aHabilitar)
{
    EdtProdutoP->setEnabled(aHabilitar);
    QPalette p = EdtProdutoP->palette();
    p.setColor(QPalette::Base, aHabilitar ? palette().color(QPalette::Base) : QColor(128, 128, 128));
    EdtProdutoP->setPalette(p);
    FocarCodigo();
}

void TFrmPDV::FocarCodigo()
{
    // Also reached from the constructor, where the window is not visible yet and must not be
    // activated.
    if (!isVisible()) return;
    if (!window()->isActiveWindow()) window()->activateWindow();
    // Without an open sale the entry is off and the window itself takes the keys (F3, Shift+A):
    // they work from the start, without a click first.
    if (EdtProdutoP->isEnabled())
        EdtProdutoP->setFocus();
    else
        setFocus(Qt::OtherFocusReason);
}

void TFrmPDV::MostrarPainel(QWidget* aPainel)
{
    // Read before everything is folded. Afterwards the panel would be hidden in any case, and a
    // click on the header of an open panel would open it again instead of closing it.
    const bool mostrar = !aPainel->isVisible();
    EsconderPaineis();
    aPainel->setVisible(mostrar);
}

void TFrmPDV::EsconderPaineis()
{
    for (QWidget* p : {PnlCaixa, PnlClientes, PnlProdutos}) p->hide();
}

void TFrmPDV::Status(const QString& aTexto)
{
    lbStatus->setText(aTexto);
}

void TFrmPDV::Inerte(const QString& aJanela)
{
    Status(aJanela + QStringLiteral(": não disponível nesta versão."));
}

// ---- checks ---------------------------------------------------------------------------------

void TFrmPDV::CheckTblMovimento()
{
    // Reads the operator's register again for this company and terminal; the ID parameter takes
    // the user, not a register number. The dataset stays open for callers, empty when there is no
    // row.
    Dataset& m = FModulo->QryMovimento;
    m.close();
    m.bind(QStringLiteral("EMPRESA"), empresa().EMPRESA)
        .bind(QStringLiteral("ID"), usuario())
        .bind(QStringLiteral("NOME_TERMINAL"), terminal());
    m.open();
}

// Mind the sense: true means the register is open and work may go on, false means it is closed and
// the operator was told. A missing row counts as closed, as does a status other than ABERTO.
// FSituacaoCaixa follows the answer.
bool TFrmPDV::CheckCaixaFechado()
{
    CheckTblMovimento();
    const Dataset& m = FModulo->QryMovimento;
    if (m.isEmpty() || m.value(QStringLiteral("STATUS")).toString().trimmed() != u"ABERTO") {
        TSistemaMensagens::Informar(QStringLiteral("Caixa está fechado: Abra o Caixa"), kStatusCaixa);
        FSituacaoCaixa = QStringLiteral("FECHADO");
        return false;
    }
    FSituacaoCaixa = QStringLiteral("ABERTO");
    return true;
}

bool TFrmPDV::CheckOperador()
{
    if (usuario() == 0) {
        TSistemaMensagens::Informar(QStringLiteral("Caixa sem operador(a)... Informe operador(a) de caixa."), kStatusCaixa);
        return false;
    }
    return true;
}

// Opens the register if the operator has none and closes it otherwise. FSituacaoCaixa is emptied
// first, then set from what was read, and changed only when the dialog reports that it did its
// work. The register is read again at the end so the status bar shows the result.
void TFrmPDV::AbrirFecharCaixa()
{
    PnlCaixa->hide();
    FSituacaoCaixa.clear();
    if (!CheckOperador()) return;
    CheckTblMovimento();
    const bool aberto = !FModulo->QryMovimento.isEmpty();
    FSituacaoCaixa = aberto ? QStringLiteral("ABERTO") : QStringLiteral("FECHADO");
    // A sale still open belongs to this session: the register closes after it ends.
    if (aberto && (FVendaIniciada || FVenda->BuscarVendaPendente(Contexto()) > 0)) {
        TSistemaMensagens::Informar(
            QStringLiteral("Existe uma venda em aberto.\rConclua ou cancele a venda antes de fechar o caixa."), kStatusCaixa);
        return;
    }
    // The closing dialog reads the register's totals itself.
    if (aberto) {
        if (TFrmFechamentoCaixa::Executar(window())) FSituacaoCaixa = QStringLiteral("FECHADO");
    } else if (TfrmAberturaCaixa::Executar(window())) {
        FSituacaoCaixa = QStringLiteral("ABERTO");
    }
    CheckTblMovimento();
    MostrarCaixa();
}

// True runs the withdrawal dialog and false the supply one. If the dialog did nothing, the
// register is not read again.
void TFrmPDV::SangriaSuprimento(bool aSangria)
{
    if (!CheckOperador()) return;
    // The dialog finds the operator's open register here itself and says when there is none.
    const bool feito = aSangria ? TFrmSangria::Executar(window()) : TFrmSuprimento::Executar(window());
    if (!feito) return;
    CheckTblMovimento();
    MostrarCaixa();
}

// Does nothing, without a message, on a non-fiscal terminal, without a company session, or when
// the terminal says NAO. The printer's settings are copied so that the other thread does not read
// the module's.
void TFrmPDV::AbrirGaveta()
{
    if (!FTipoVendaFiscal || !SessaoEmpresa || ehSim(SessaoEmpresa->TerminalAtual().ABRIRGAVETA, "NAO")) return;
    FModulo->ConfigurarImpressora();
    const zorv::devices::ReceiptPrinterSettings impressora = FModulo->Impressora;
    zorv::ui::runOffScreenThread(window(), [&] { zorv::devices::ReceiptPrinter::openDrawer(impressora); });
}

// Warns when the certificate file has 30 days or less left, an expired one included. With 31 days
// nothing appears. It returns silently without a file, on a non-fiscal terminal, or when the file
// cannot be opened, which is logged.
void TFrmPDV::VerificarVencimentoCertificado()
{
    Timer2->stop();
    const QString arquivo = empresa().NFE_CERTIFICADO_LOCAL.trimmed();
    if (arquivo.isEmpty() || !FTipoVendaFiscal || !QFileInfo::exists(arquivo)) return;
    zorv::fiscal::Certificate certificado;
    try {
        certificado = zorv::fiscal::Certificate::fromPfxFile(arquivo, FModulo->MotorNFCe.CertificadoSenha);
    } catch (const std::exception& e) {
        // A file that does not open was told when the engine was configured.
        RegistrarErro(QStringLiteral("CERTIFICADO_VENCIMENTO"), zorv::messageOf(e));
        return;
    }
    const QDateTime vence = certificado.notAfter().toLocalTime();
    const qint64 dias = QDate::currentDate().daysTo(vence.date());
    if (dias > 30) return;
    // The sign is written apart from the padded number, so that two digits are kept: 5 days give
    // "05" and an expiry three days ago gives "-03".
    const QString textoDias =
        (dias < 0 ? QStringLiteral("-") : QString()) + QStringLiteral("%1").arg(std::abs(dias), 2, 10, QLatin1Char('0'));
    TSistemaMensagens::Informar(QStringLiteral("O certificado digital vencerá em: ") + textoDias + QStringLiteral(" dias.")
                                    + u'\r' + QStringLiteral("Pro Favor, programe-se para atualizálo até a tada de ")
                                    + vence.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) + u'\r'
                                    + QStringLiteral("para não prejudicar o processo de emissão de notas fiscais."),
                                QStringLiteral("Vncimento do certificado digital"));
}

// ---- the sale -------------------------------------------------------------------------------

void TFrmPDV::VerificarCertificado()
{
    // A warning and no more: the sale goes on, and the conclusion is where the missing certificate
    // counts. It appears when an NFC-e terminal has neither a certificate file nor a serial
    // number.
    if (FTipoVendaFiscal && FNaturezaFiscal == u"NFCE" && empresa().NFE_CERTIFICADO_LOCAL.trimmed().isEmpty()
        && empresa().NFE_CERTIFICADO_NUMSERIE.trimmed().isEmpty())
        TSistemaMensagens::Informar(
            QStringLiteral("Não há Certificado Digital configurado no Zorv (retaguarda).\rNão será "
                           "possivel concluir a NFC-e. \r\n\r\n")
                + TNFCeService::OrientacaoSemCertificado(SessaoEmpresa ? SessaoEmpresa->TerminalAtual().NOME : QString()),
            QStringLiteral("Certificado Digital"));
}

// Takes the operator from a closed register to an open sale in one go: if the register is closed
// the opening dialog appears, and the check is repeated afterwards instead of trusting the
// dialog's answer. A sale already started makes the call end without a message.
void TFrmPDV::NovaVenda()
{
    VerificarCertificado();
    if (!CheckCaixaFechado()) {
        // The register opened here lets the sale start at once.
        if (!CheckOperador() || !TfrmAberturaCaixa::Executar(window())) return;
        CheckTblMovimento();
        MostrarCaixa();
        if (!CheckCaixaFechado()) return;
    }
    if (!CheckOperador() || FVendaIniciada) return;
    if (FPagamentoIniciado) {
        TSistemaMensagens::Informar(
            QStringLiteral("Pagamento já foi iniciado.\rConclua essa venda primeiro e depois faça outra."));
        return;
    }
    IniciarVenda(false);
}

// Brings a sales order in as a new sale. The checks come first, then the search, the reading of
// the order and a question with its data; a sale is created only after the operator agrees. Items
// are written in one posting with the order's own side, so the two cannot disagree.
void TFrmPDV::ImportarPedidoVenda()
{
    VerificarCertificado();
    if (!CheckCaixaFechado() || !CheckOperador()) return;
    const QString titulo = QStringLiteral("Importação de Pedido");
    if (FVendaIniciada) {
        TSistemaMensagens::Informar(
            QStringLiteral("Venda já foi iniciada. Conclua ou cancele a venda atual antes de\rimportar um "
                           "novo Pedido de Venda."),
            titulo);
        return;
    }
    if (FPagamentoIniciado) {
        TSistemaMensagens::Informar(
            QStringLiteral("Pagamento já foi iniciado. Conclua ou cancele a venda atual antes\rde importar "
                           "um novo Pedido de Venda."),
            titulo);
        return;
    }
    // The company's orders that can be imported, newest first.
    TIDBEditDialog procurar(this);
    procurar.hide();
    procurar.SetConnection(&dmConexao->DBConexao);
    procurar.SetConnectionDialog(&dmConexao->DBConexao);
    procurar.DialogCaption = QStringLiteral("Pesquisa");
    procurar.SQLdbCampoParametro = QStringLiteral("CODIGO");
    procurar.SearchQuery = {QStringLiteral("SELECT * FROM VIEW_PEDIDOSVENDAS V"),
                            QStringLiteral("WHERE"),
                            TImportacaoPedido::CondicaoImportavel(QStringLiteral("V")),
                            QStringLiteral("AND"),
                            QStringLiteral("%WHERE%"),
                            QStringLiteral("ORDER BY V.DATA_PEDIDO DESC")};
    procurar.AdditionalWhere = QStringLiteral("V.EMPRESA = %1").arg(empresa().EMPRESA);
    auto& campos = procurar.SearchDialogFieldList();
    campos.Add(QStringLiteral("CODIGO"), QStringLiteral("V.CODIGO"), QStringLiteral("PEDIDO:"), 10, {}, 0, ftInteger, true,
               scEqual);
    campos.Add(QStringLiteral("CLIENTE_NOME"), QStringLiteral("V.CLIENTE_NOME"), QStringLiteral("CLIENTE:"), 40, {}, 0, ftString,
               true, scContains);
    campos.Add(QStringLiteral("DATA_PEDIDO"), QStringLiteral("V.DATA_PEDIDO"), QStringLiteral("DATA:"), 12, {}, 0, ftDate, true,
               scEqual);
    campos.Add(QStringLiteral("DATA_ENTREGA"), QStringLiteral("V.DATA_ENTREGA"), QStringLiteral("DATA ENTREGA:"), 12, {}, 0,
               ftDate, true, scEqual);
    campos.Add(QStringLiteral("QTDE_TOTAL"), QStringLiteral("V.QTDE_TOTAL"), QStringLiteral("QTDE TOTAL:"), 10,
               QStringLiteral("###,##0"), 0, ftFloat, false, scEqual);
    campos.Add(QStringLiteral("VLR_TOTAL"), QStringLiteral("V.VLR_TOTAL"), QStringLiteral("VALOR TOTAL:"), 12,
               QStringLiteral("###,##0.00"), 0, ftFloat, false, scEqual);
    campos.Add(QStringLiteral("STATUS"), QStringLiteral("V.STATUS"), QStringLiteral("FATURADO:"), 10, {}, 0, ftString, false,
               scEqual);
    if (!procurar.Execute()) {
        // Left without an order: say which open orders the search does not offer, and why.
        QString aviso;
        try {
            // This notice is extra help, so a failure to read it is dropped and the method just
            // ends.
            aviso = TImportacaoPedido::AvisoNaoFinalizados(dmConexao->DBConexao, empresa().EMPRESA);
        } catch (const std::exception&) {}
        if (!aviso.isEmpty()) TSistemaMensagens::Informar(aviso, titulo);
        return;
    }
    const int codigo = procurar.ResultFieldAsInteger(QStringLiteral("CODIGO"), 0);
    if (codigo <= 0) return;
    const QString tituloPedido = QStringLiteral("Importação de Pedido [%1]").arg(codigo);
    TPedidoImportavel p;
    try {
        // Only a refused order is caught here, to tell it under the order's title. Another failure
        // goes up to Executar, and no sale has been created yet.
        p = TImportacaoPedido::Ler(dmConexao->DBConexao, empresa().EMPRESA, codigo);
    } catch (const EPedidoRecusado& e) {
        TSistemaMensagens::Informar(e.message(), tituloPedido);
        return;
    }
    if (p.Itens.empty()) {
        TSistemaMensagens::Informar(QStringLiteral("Não há itens no pedido de venda."), tituloPedido);
        return;
    }
    const QString pergunta =
        QStringLiteral("PEDIDO.......: %1\rDATA.........: %2\rDATA ENTREGA.: %3\rCLIENTE......: %4\r"
                       "VALOR TOTAL..: %5")
            .arg(codigo)
            .arg(p.Data.toString(QStringLiteral("dd/MM/yyyy")), p.DataEntrega.toString(QStringLiteral("dd/MM/yyyy")),
                 p.ClienteNome, p.Totais.Liquido.format(2));
    if (!TSistemaMensagens::Perguntar(pergunta, QStringLiteral("Importar Pedido de Venda"))) return;
    // With true a pending sale is not offered for restoring but discarded to make room. If that
    // discard is refused no sale starts, and the test on VendaAtual() below stops the import.
    IniciarVenda(true);
    const int venda = VendaAtual();
    if (venda <= 0) return;
    TDadosPedidoPDV dados{codigo, p.Cliente, p.ClienteCNPJ, p.Vendedor, p.FormaPagto};
    std::vector<TLinhaPedidoPDV> linhas;
    for (const TItemPedido& i : p.Itens) linhas.push_back({i.Referencia, i.Qtde, i.VlrUnit, i.Desconto});
    // The order's side and the sale's items in one posting: refused, nothing of it stays and the
    // new sale is left open and empty.
    QStringList avisos;
    bool feito = false;
    try {
        // The lambda marks the order as imported inside the module's posting. Run outside it, a
        // refusal of the items could leave the order taken without a sale holding its products.
        avisos = FModulo->ImportarPedido(
            venda, dados, linhas, [&] { TImportacaoPedido::Importar(dmConexao->DBConexao, empresa().EMPRESA, codigo, venda); });
        feito = true;
    } catch (const EPedidoRecusado& e) {
        TSistemaMensagens::Informar(e.message(), tituloPedido);
    } catch (const std::exception& e) {
        mostrarRecusa(e, QStringLiteral("ImportarPedidoVenda"));
    }
    mostrarAvisos(avisos);
    // Done after a refusal too, so the screen shows what the database really holds: the imported
    // items, or the empty sale.
    AbrirItens();
    CalcularTotais();
    if (!feito) return;
    // IniciarVenda loaded customer 1; the order's customer takes its place in memory once the
    // import has succeeded.
    if (p.Cliente > 0) mCliente.GetByID(dmConexao->DBConexao, p.Cliente);
    TSistemaMensagens::Informar(QStringLiteral("Pedido importado com sucesso. \r\nConclua o pagamento da venda."), tituloPedido);
}

// Creates a sale, or brings back the pending one if the operator wants it. Refusing the offer
// discards the pending sale, and if the discard fails no new one is made, so one operator at one
// terminal does not pile up open sales here. What was pending in the entry is cleared in both
// cases.
void TFrmPDV::IniciarVenda(bool aImportacao)
{
    if (FVendaIniciada) return;
    mCliente.Limpar();
    FItemID = 0;
    const int pendente = FVenda->BuscarVendaPendente(Contexto());
    EdtProdutoP->clear();
    EditValorVenda->clear();
    EditQtde->setText(QStringLiteral("1"));
    if (pendente > 0) {
        if (!aImportacao
            && TSistemaMensagens::Confirmar(QStringLiteral("Venda Pendente\rHá uma venda pendente...\r Deseja restaurar?"),
                                            kConfirmacao)) {
            // Code and flag are set before RestaurarVenda, because the methods it calls ask
            // VendaAtual() and would get 0 otherwise.
            FVendaCodigo = pendente;
            FVendaIniciada = true;
            RestaurarVenda();
            HabilitarCampoCodigo(true);
            CalcularTotais();
            // The restored sale's current item may still lack its weight, and the cashier is told
            // at once.
            VerificarPesagem();
            return;
        }
        if (!DescartarVenda(pendente)) return;
    }
    mCliente.GetByID(dmConexao->DBConexao, 1);
    const Dataset& m = FModulo->QryMovimento;
    const int caixa = m.isActive() && !m.isEmpty() ? m.value(QStringLiteral("ID")).toInt() : 0;
    const int codigo = FVenda->CriarVenda(Contexto(), caixa, FTipoVendaFiscal, FNaturezaFiscal);
    // Both fields must be set before the two reads that follow: ReabrirTabela looks for this code
    // and AbrirItens binds it, and with the flag down they would work with 0.
    FVendaCodigo = codigo;
    FVendaIniciada = true;
    ReabrirTabela();
    AbrirItens();
    HabilitarCampoCodigo(true);
    if (!FTipoVendaFiscal) mNumeroNFCe = codigo;
    FPagamentoIniciado = false;
    AtualizarPainel();
}

// Loads the pending sale back into the window: its row, whether money was received, its items and
// its customer. Payment counts as started when VALORRECEBIDO is above zero, and LimparPagamentos
// at the end takes that state back when the payments may go.
void TFrmPDV::RestaurarVenda()
{
    ReabrirTabela();
    const Dataset& v = FModulo->QryVenda;
    FPagamentoIniciado = !v.isEmpty() && v.value(QStringLiteral("VALORRECEBIDO")).toMoney() > Money();
    AbrirItens();
    const int cliente = v.isEmpty() ? 0 : v.value(QStringLiteral("ID_CLIENTE")).toInt();
    if (cliente > 0) {
        mCliente.Limpar();
        mCliente.GetByID(dmConexao->DBConexao, cliente);
    }
    // A sale that waited for a certificate comes back as it was left, ready for F5. So does a
    // sale whose document has a key: the authority may hold it authorised with its payments (a
    // card's NSU among them), and they stay until the authority answers for that key, at the
    // conclusion or at a discard.
    if (!vendasSemCertificado().contains(FVendaCodigo) && FVenda->Chave(FVendaCodigo).isEmpty()) LimparPagamentos();
}

// The flag goes down only if the payments were really deleted. When the deletion fails the items
// stay locked, which keeps them in step with payments still recorded.
void TFrmPDV::LimparPagamentos()
{
    try {
        TPagamentoPDV::LimparPagamentosVenda(dmConexao->DBConexao, VendaAtual());
        FPagamentoIniciado = false;
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(QStringLiteral("Erro ao excluir pagamentos: ") + zorv::messageOf(e));
    }
    ReabrirTabela();
}

void TFrmPDV::ConfirmarCancelamento()
{
    if (!FVendaIniciada) return;
    if (TSistemaMensagens::Confirmar(QStringLiteral("Cancelar Venda\rDeseja cancelar venda atual?"), kConfirmacao))
        CancelarVenda();
}

// Works for a sale open in the window and also for one merely pending in the database, the case
// when the window is closed without restoring it. Nothing to cancel counts as success, so the
// closing can go on.
bool TFrmPDV::CancelarVenda()
{
    const int venda = FVendaIniciada ? VendaAtual() : FVenda->BuscarVendaPendente(Contexto());
    if (venda <= 0) return true;
    return DescartarVenda(venda);
}

// Clears the window's state after a sale has been concluded or discarded; it does not touch the
// database. AtualizarPainel comes last because it needs FVendaIniciada already false to leave the
// four boxes at zero.
void TFrmPDV::EncerrarVenda()
{
    FModulo->QryVenda.close();
    FModulo->QryVendaItem.close();
    HabilitarCampoCodigo(false);
    mCliente.Limpar();
    lbStatus->clear();
    lbVendedor->clear();
    FVendaIniciada = false;
    FVendaCodigo = 0;
    FPagamentoIniciado = false;
    FItemID = 0;
    AtualizarPainel();
}

// Reads the pending sales of this terminal, operator and company again and returns to the current
// one. If its row is gone the operator is told and zorv::Abort ends the action, so that no later
// step works on another sale's row. With no sale open there is nothing to find and the search is
// skipped.
void TFrmPDV::ReabrirTabela()
{
    Dataset& v = FModulo->QryVenda;
    const int antes = VendaAtual();
    v.close();
    v.bind(QStringLiteral("NOME_TERMINAL"), terminal())
        .bind(QStringLiteral("ID_USUARIO"), usuario())
        .bind(QStringLiteral("EMPRESA"), empresa().EMPRESA);
    v.open();
    if (antes > 0 && !v.locate(QStringLiteral("CODIGO"), Value(antes))) {
        TSistemaMensagens::Erro(QStringLiteral("Venda não encontrada após reabrir tabela"), QStringLiteral("Erro"));
        throw zorv::Abort();
    }
}

void TFrmPDV::AbrirItens()
{
    Dataset& i = FModulo->QryVendaItem;
    i.close();
    i.bind(QStringLiteral("ID"), VendaAtual());
    i.open();
    // The last row becomes the current one and gives FItemID, from which AdicionarProduto counts
    // on: after items 1 to 3 it is 3 and the next item gets 4. An empty sale gives 0, so the first
    // item is 1.
    i.last();
    FItemID = i.isEmpty() ? 0 : i.value(QStringLiteral("ITEM")).toInt();
}

// The totals are written first and the sale's row read afterwards; the other way round the boxes
// would show the old values.
void TFrmPDV::CalcularTotais()
{
    const int venda = VendaAtual();
    if (venda > 0) FVenda->CalcularTotais(venda);
    ReabrirTabela();
    AtualizarPainel();
}

// Starts from zeros so that each early return leaves a coherent panel. The total comes from the
// sale's row, the other three from the current item, which follows the arrow keys and need not be
// the last. A sale without product value, or an item with status C, shows its total alone.
void TFrmPDV::AtualizarPainel()
{
    lblQtde->setText(QStringLiteral("0"));
    lblPrecoUnit->setText(QStringLiteral("0,00"));
    lblTotalItem->setText(QStringLiteral("0,00"));
    lblValorTotal->setText(QStringLiteral("0,00"));
    const Dataset& v = FModulo->QryVenda;
    const Dataset& i = FModulo->QryVendaItem;
    if (!FVendaIniciada || !v.isActive() || v.isEmpty()) return;
    lblValorTotal->setText(QStringLiteral("R$ ") + v.value(QStringLiteral("TOTAL_NF")).toMoney().format(2));
    if (!i.isActive() || i.isEmpty()) return;
    if (v.value(QStringLiteral("VALOR_PRODUTOS")).toMoney() > Money() && i.value(QStringLiteral("STATUS")).toString() != u"C") {
        lblQtde->setText(formatarQuantidade(i.value(QStringLiteral("QUANTIDADE")).toMoney(),
                                            TVendaPDV::EhBalanca(i.value(QStringLiteral("BALANCA")))));
        lblPrecoUnit->setText(i.value(QStringLiteral("VLR_UNIT")).toMoney().format(2));
        lblTotalItem->setText(i.value(QStringLiteral("VLR_TOTAL")).toMoney().format(2));
    }
}

// ---- items ----------------------------------------------------------------------------------

void TFrmPDV::PesquisarProduto(const QString& aTexto)
{
    ++FPesquisasExecutadas;
    // Keeps the whole text of the entry, not the part that was searched, because AdicionarItem
    // compares it with the entry to learn whether the list on screen answers what is typed now.
    FUltimaPesquisa = EdtProdutoP->text();
    FLinhaEscolhida = false;
    Dataset& q = FModulo->QryPesqProd;
    q.close();
    // A character no description holds (an emoji pasted): nothing to find, nothing to say.
    if (!zorv::db::storableText(aTexto)) {
        GridPesquisa->hide();
        return;
    }
    // What is typed matches itself ("%" and "_" are no wildcards); the patterns are sized for
    // the text escaped.
    constexpr int kDescricao = 120;
    constexpr int kReferencia = 19;
    // Starts again from the stored text, since replacing the mark in the dataset's own SQL would
    // use it up with the first search.
    QString sql = vSql;
    // The description matches anywhere in the text, the reference and the barcode from their
    // start. Typing 789 finds a barcode beginning with 789 and a description with 789 in the
    // middle, but not a barcode ending in it.
    sql.replace(QStringLiteral("/*where*/"),
                QStringLiteral(" AND ((PRO.DESCRICAO LIKE CAST(:DESCRICAO AS VARCHAR(%1))%3) or (PRO.REFERENCIA LIKE "
                               "CAST(:REF AS VARCHAR(%2))%3) or (CB.COD_BARRAS LIKE CAST(:REF AS VARCHAR(%2))%3)) "
                               "ORDER BY PRO.DESCRICAO")
                    .arg(zorv::db::likePatternLength(kDescricao))
                    .arg(zorv::db::likePatternLength(kReferencia))
                    .arg(QLatin1String(zorv::db::LikeEscape)));
    // Case and accents ignored: "biscoito maca" finds "BISCOITO MAÇÃ".
    sql =
        zorv::db::searchableComparisons(zorv::db::searchableComparisons(sql, QStringLiteral("DESCRICAO")), QStringLiteral("REF"));
    // What was typed travels in parameters, so the SQL text normally stays the same from one
    // search to the next and is set again only when it differs.
    if (q.sql() != sql) q.setSql(sql);
    q.bind(QStringLiteral("EMP"), empresa().EMPRESA)
        .bind(QStringLiteral("DESCRICAO"), zorv::db::likeContains(aTexto.toUpper().left(kDescricao)))
        .bind(QStringLiteral("REF"), zorv::db::likeStartsWith(aTexto.toUpper().left(kReferencia)));
    q.open();
    GridPesquisa->show();
    GridPesquisa->raise();
}

bool TFrmPDV::VerificarPesagem()
{
    const Dataset& i = FModulo->QryVendaItem;
    // True also stands for nothing to check. Only the current item is looked at: a product sold by
    // weight whose quantity is still zero stops the next item and the conclusion until it has been
    // weighed.
    if (!FVendaIniciada || !i.isActive() || i.isEmpty()) return true;
    if (TVendaPDV::EhBalanca(i.value(QStringLiteral("BALANCA"))) && i.value(QStringLiteral("QUANTIDADE")).toMoney() <= Money()) {
        Status(kColoqueNaBalanca);
        TSistemaMensagens::Informar(QStringLiteral("Produto [") + i.value(QStringLiteral("DESCRICAO")).toString().trimmed()
                                        + QStringLiteral("] ainda não foi pesado na balança"),
                                    kBalanca);
        return false;
    }
    return true;
}

// Zero means no weight, whether the sale is missing or the dialog was cancelled; callers test for
// a value above zero.
Money TFrmPDV::InformarPesoManual()
{
    if (!FVendaIniciada) return Money();
    TFrmInformarPesoManual d(this);
    if (zorv::ui::execModal(d) != QDialog::Accepted) return Money();
    return TVendaPDV::PesoInformado(d.EditPeso->text());
}

// Leaves the product's row in FQryProduto, where PrecoItem, AdicionarProduto and PesarItem read it
// afterwards. Opening another product in between would change the price and the item being sold.
bool TFrmPDV::CarregarProduto(int aProduto)
{
    FQryProduto->close();
    FQryProduto->bind(QStringLiteral("CODIGO"), aProduto).bind(QStringLiteral("EMP"), empresa().EMPRESA);
    FQryProduto->open();
    return !FQryProduto->isEmpty();
}

// Turns the entry into an item in three stages: find the product, settle the quantity or weight,
// then hand both to AdicionarProduto. The quantity comes from the entry itself, from what was
// typed before the star, or from the scale, in that order.
void TFrmPDV::AdicionarItem()
{
    if (!FVendaIniciada) {
        TSistemaMensagens::Informar(QStringLiteral("Inicie uma nova venda, pressionando F3"), kAtencao);
        return;
    }
    const QString texto = EdtProdutoP->text().trimmed();
    // A search still waiting must not fire later and open its list over the items after the
    // product has been sold.
    FTimerPesquisa->stop();
    if (texto.isEmpty()) return;
    // What was typed names a product exactly (barcode, reference, code), or else a row of the
    // search does: the one the cashier chose in the list, or the only one a text (not a code)
    // found. A code of an inactive product, or digits that name no product, sell nothing: the
    // cashier is told, and no other product is sold in its place.
    TProdutoEntrada p = FVenda->ProdutoExato(vPesquisa, empresa().EMPRESA, FModulo->MascaraBalanca);
    if (!p) {
        const bool codigo = p.Situacao != TSituacaoCodigo::Texto;
        // Enter may come before the search has run. It runs now, so that the rows counted below
        // belong to the text typed and not to an earlier one.
        if (!codigo && FUltimaPesquisa != EdtProdutoP->text()) PesquisarProduto(vPesquisa);
        const Dataset& q = FModulo->QryPesqProd;
        const int linhas = q.isActive() ? q.recordCount() : 0;
        // A code that named no active product is refused here unless the cashier has picked a row
        // himself. Falling back to the only row found is reserved for text.
        if (codigo && !(FLinhaEscolhida && linhas > 0)) {
            EdtProdutoP->clear();
            GridPesquisa->hide();
            TSistemaMensagens::Informar(p.Mensagem() + QStringLiteral("\rNada foi adicionado à venda."), p.Titulo());
            return;
        }
        if (linhas > 1 && !FLinhaEscolhida) {
            // Several products and none chosen: the list stays open, the text typed in the
            // entry, and nothing is sold until the cashier picks one (arrows or a click).
            GridPesquisa->show();
            GridPesquisa->raise();
            return;
        }
        if (linhas > 0) {
            // The row of the search becomes an entry as if its code had been exact. Its values are
            // copied now because the entry is cleared and the list hidden before they are used.
            p = TProdutoEntrada();
            p.Situacao = TSituacaoCodigo::Ativo;
            p.Codigo = q.value(QStringLiteral("CODIGO")).toInt();
            p.Referencia = q.value(QStringLiteral("REFERENCIA")).toString();
        }
    }
    FLinhaEscolhida = false;
    EdtProdutoP->clear();
    GridPesquisa->hide();
    if (!p) return;
    // The item before this one must have its weight first; otherwise the new row would become the
    // current one and the check would no longer see the one left at zero.
    if (!VerificarPesagem()) return;

    if (!CarregarProduto(p.Codigo)) {
        TSistemaMensagens::Informar(QStringLiteral("Produto \"%1\" informado não existe.").arg(p.Referencia.trimmed()));
        return;
    }
    // A product without a price is refused as it is named, before a weight is asked or the
    // stock moves (the item's rule, which the posting checks again).
    try {
        TItensVenda::VerificarPrecoItem(*FQryProduto, PrecoItem());
    } catch (const std::exception& e) {
        mostrarRecusa(e, QStringLiteral("AdicionarItem"));
        return;
    }
    // A quantity found in the entry itself counts as a weight and wins over the one typed ahead.
    // Otherwise the text of EditQtde applies, and one that does not parse or is not above zero
    // becomes 1.
    Money quantidade = p.Quantidade;
    bool pesado = quantidade > Money();
    if (!pesado) {
        quantidade = Money::tryParse(EditQtde->text().trimmed()).value_or(Money());
        if (quantidade <= Money()) quantidade = Money(1);
    }
    // The typed quantity serves one product; it is back to 1 even if the weighing below is given
    // up.
    EditQtde->setText(QStringLiteral("1"));
    if (!pesado && !FLeituraPeso && TVendaPDV::EhBalanca(FQryProduto->value(QStringLiteral("BALANCA")))) {
        Status(kAguardandoBalanca);
        quantidade = Money();
        ConfigurarBalanca();
        if (FModulo->Balanca.configured()) {
            // The thread reads through a copy of the scale, so the module's own object can be set
            // up again meanwhile.
            zorv::devices::Scale balanca = FModulo->Balanca;
            Money lido;
            zorv::ui::runOffScreenThread(window(), [&] { lido = balanca.readWeight(EsperaBalancaMs); });
            // The scale reports its faults as values that are not positive, which PesarItem
            // translates into messages. Here they simply leave the quantity at zero, and the item
            // is refused below.
            if (lido > Money()) quantidade = lido;
        } else {
            Status(kColoqueNaBalanca);
            quantidade = InformarPesoManual();
        }
        // No weight, no item: nothing leaves the stock for a quantity of zero.
        if (quantidade <= Money()) {
            Status(QStringLiteral("Peso não informado: item não adicionado."));
            EditValorVenda->clear();
            return;
        }
        pesado = true;
    }
    AdicionarProduto(quantidade, pesado || FLeituraPeso);
}

// A price typed with "+" wins when it is above zero: 9 typed against a list price of 12 sells at
// 9. An empty, unreadable or non-positive one gives the price in FQryProduto, so a product must
// have been loaded before.
Money TFrmPDV::PrecoItem() const
{
    const Money informado = Money::tryParse(EditValorVenda->text().trimmed()).value_or(Money());
    return informado > Money() ? informado : FQryProduto->value(QStringLiteral("PRC_VENDA")).toMoney();
}

// Checks the product and posts it as the sale's next item. The cheap refusals come first (NCM,
// taxes for an NFC-e, stock), and the stock moves only in RegistrarItem, after they have passed.
void TFrmPDV::AdicionarProduto(Money aQuantidade, bool aPesado)
{
    // Runs on each way out, a refusal included: the quantity and the price typed for this product
    // must not reach the next one, and the entry gets the focus for the next scan.
    const auto fim = qScopeGuard([this] {
        EditQtde->setText(QStringLiteral("1"));
        EditValorVenda->clear();
        FModulo->QryVendaItem.last();
        AtualizarPainel();
        FocarCodigo();
    });
    const Dataset& produto = *FQryProduto;
    TItensVenda regras(dmConexao->DBConexao, ContextoDaSessao());
    try {
        regras.VerificarNCMProduto(produto);
    } catch (const std::exception& e) {
        mostrarRecusa(e, QStringLiteral("AdicionarProduto"));
        return;
    }
    // A product its NFC-e could not carry is refused as it enters, before the stock moves and
    // the payments are taken, never first at the conclusion.
    if (FTipoVendaFiscal && FNaturezaFiscal == u"NFCE") {
        const QString falta = FModulo->VerificarTributacaoProduto(produto);
        if (!falta.isEmpty()) {
            TSistemaMensagens::Atencao(falta, QStringLiteral("Tributação do Produto"));
            return;
        }
    }
    try {
        regras.VerificarEstoqueItem(produto, aQuantidade);
    } catch (const std::exception& e) {
        mostrarRecusa(e, QStringLiteral("AdicionarProduto"));
        return;
    }
    const Money unitario = PrecoItem();
    const int venda = VendaAtual();
    // The number is worked out here but FItemID moves on only after the posting succeeded. A
    // refused item thus leaves no gap: with FItemID at 3, a failed item 4 is followed by another
    // attempt at 4.
    const int item = FItemID + 1;
    // The stock exit, the item row with its taxes and the sale's totals: one posting. What it
    // refused is told once it is undone, so no row of the product waits on the cashier.
    TResultadoItem r;
    try {
        r = FModulo->RegistrarItem(venda, item, aQuantidade, produto, aPesado, unitario, usuario(), QStringLiteral("PDV"));
    } catch (const std::exception& e) {
        // One box: a refusal of the item's rules in its own words; the stock exit that failed,
        // or a failure of the database, as the stock's message (its detail in the log).
        const auto* recusa = dynamic_cast<const TErroDominio*>(&e);
        // A stock error is left out of the plain refusals although it may be one of them, so that
        // it gets the stock message below.
        if (recusa && !dynamic_cast<const TErroEstoque*>(&e)) {
            mostrarRecusa(e, QStringLiteral("RegistrarItemVenda"));
        } else {
            TUtilitarios::TratarErroSQL(QStringLiteral("RegistrarItemVenda"), e);
            TSistemaMensagens::Informar(QStringLiteral("Erro ao atualizar estoque. Tente novamente."), QStringLiteral("PDV"));
        }
        return;
    }
    mostrarAvisos(r.Avisos);
    FItemID = item;
    // The list takes the new row alone; the sale row is read again for its totals.
    FModulo->AbrirItem(venda, item);
    ReabrirTabela();
    Status(QString());
}

// Takes the entry as the quantity of the next product. Up to six characters are accepted, so
// 123456 passes and a 13-digit barcode followed by a star does not become a quantity. An invalid
// text puts the quantity back to 1.
void TFrmPDV::InformarQuantidade()
{
    const QString t = EdtProdutoP->text().trimmed();
    const auto q = Money::tryParse(t);
    // Cleared before the new quantity is written: the change of text copies the old EditQtde to
    // the box, and the lines below then overwrite both.
    EdtProdutoP->clear();
    if (t.size() < 7 && q && *q > Money()) {
        EditQtde->setText(t);
        lblQtde->setText(t);
    } else {
        EditQtde->setText(QStringLiteral("1"));
        TSistemaMensagens::Informar(QStringLiteral("Quantidade inválida."), kAtencao);
    }
}

// The text is kept as typed and not checked here; PrecoItem ignores it later unless it reads as an
// amount above zero.
void TFrmPDV::InformarPreco()
{
    EditValorVenda->setText(EdtProdutoP->text().trimmed());
    lblPrecoUnit->setText(EditValorVenda->text());
    EdtProdutoP->clear();
}

// Forgets what is pending for the next product: the text, the price and the quantity, the last two
// in their hidden boxes. The sale's items are not touched.
void TFrmPDV::LimparEntrada()
{
    EdtProdutoP->clear();
    EditValorVenda->clear();
    EditQtde->setText(QStringLiteral("1"));
    lblQtde->setText(QStringLiteral("1"));
}

// Weighs the current item again and posts it with the new weight. The item number, the product and
// the unit price are taken from the row first, so the price agreed when it was sold is kept even
// if the product's price has changed.
void TFrmPDV::PesarItem()
{
    Dataset& i = FModulo->QryVendaItem;
    if (!FVendaIniciada || !i.isActive() || i.isEmpty()) return;
    if (!TVendaPDV::EhBalanca(i.value(QStringLiteral("BALANCA")))) {
        TSistemaMensagens::Informar(QStringLiteral("Peso não se aplica a esse produto."), kBalanca);
        return;
    }
    const int item = i.value(QStringLiteral("ITEM")).toInt();
    const int produto = i.value(QStringLiteral("ID_PRODUTO")).toInt();
    const Money unitario = i.value(QStringLiteral("VLR_UNIT")).toMoney();
    ConfigurarBalanca();
    Money peso;
    if (FModulo->Balanca.configured()) {
        Status(kAguardandoBalanca);
        zorv::devices::Scale balanca = FModulo->Balanca;
        zorv::ui::runOffScreenThread(window(), [&] { peso = balanca.readWeight(EsperaBalancaMs); });
        if (peso <= Money()) {
            static const std::map<int, QString> mensagens = {
                {zorv::devices::Scale::TimeOut,
                 QStringLiteral("TimeOut (coloque o produto sobre a Balança)\r\nTente nova leitura do peso.")},
                {zorv::devices::Scale::Sobrecarga, QStringLiteral("Sobrecarga de Peso.")},
                {zorv::devices::Scale::NaoRecebido, QStringLiteral("Peso não foi recebido.")},
                {zorv::devices::Scale::Negativo, QStringLiteral("Peso Negativo.")},
                {zorv::devices::Scale::Instavel, QStringLiteral("Peso Instável.\r\nTente nova leitura do peso.")},
            };
            Status(QString());
            // A fault code comes as a whole Money value, and dividing by the scaled form of 1
            // gives it back as an integer: Money(-2) becomes -2. That integer is looked up in the
            // table; a value without an entry ends the weighing without a box.
            const auto m = mensagens.find(int(peso.scaled() / Money(1).scaled()));
            if (m != mensagens.end()) TSistemaMensagens::Informar(m->second, kBalanca);
            return;
        }
    } else {
        peso = InformarPesoManual();
        if (peso <= Money()) return;
    }
    // The weighed item replaces the current one: its stock comes back, the new weight leaves
    // with its taxes, in one posting; what it refused is told once it is undone.
    const int venda = VendaAtual();
    bool feito = false;
    // Loaded again because FQryProduto may hold another product by now. If it is gone, feito stays
    // false and the operator reads that the weight was not registered.
    if (CarregarProduto(produto)) {
        try {
            const TResultadoItem r = FModulo->PesarItem(venda, item, peso, *FQryProduto, unitario);
            feito = true;
            mostrarAvisos(r.Avisos);
        } catch (const TErroDominio& e) {
            mostrarRecusa(e, QString());
        } catch (const std::exception& e) {
            TSistemaMensagens::Erro(QStringLiteral("Erro ao pesar item: ") + zorv::messageOf(e));
        }
    }
    Status(QString());
    AbrirItens();
    CalcularTotais();
    // Written after the reads, since the status was cleared just before them and this text has to
    // be the one that stays.
    if (!feito) Status(QStringLiteral("Peso não registrado: o item ficou como estava."));
}

// Asks for an item number and cancels that item. Once a payment has started the items are locked,
// as their total would no longer match what was received. Text that is not a number becomes 0, and
// 0 or a number not in the sale ends the method without a change.
void TFrmPDV::ExcluirItem()
{
    Dataset& i = FModulo->QryVendaItem;
    if (!FVendaIniciada || !i.isActive() || i.isEmpty()) return;
    if (FPagamentoIniciado) {
        TSistemaMensagens::Informar(kExcluaPagamentos, kPagamentoIniciado);
        return;
    }
    TFrmExcluirItem d(this);
    d.FQueryItem = &i;
    if (zorv::ui::execModal(d) != QDialog::Accepted) return;
    const int numero = d.EditNumItem->text().trimmed().toInt();
    if (numero == 0 || !i.locate(QStringLiteral("ITEM"), Value(numero))) return;
    CancelarItem(numero);
}

// Serves the F4 dialog and, through a callback, the removal by scanner; the result tells the
// latter whether the item went.
bool TFrmPDV::CancelarItem(int aItem)
{
    const int venda = VendaAtual();
    bool feito = false;
    try {
        // The stock returned once, the row deleted by its key, the rest renumbered and the
        // totals: one posting, undone before anything is told.
        FModulo->CancelarItem(venda, aItem);
        feito = true;
    } catch (const std::exception& e) {
        // One box: the stock that did not return as the item's message (its detail in the
        // log), any other failure with its own text.
        if (dynamic_cast<const TErroEstoque*>(&e)) {
            TUtilitarios::TratarErroSQL(QStringLiteral("CancelarItemVenda"), e);
            TSistemaMensagens::Informar(QStringLiteral("Erro ao estornar estoque do item cancelado."),
                                        QStringLiteral("Cancelamento de Item"));
        } else {
            TSistemaMensagens::Erro(QStringLiteral("Erro ao cancelar item: ") + zorv::messageOf(e));
        }
    }
    // The items left have been renumbered, so FItemID must be read again: after item 2 of 3 is
    // deleted it becomes 2 and the next product is item 3. The reads run after a failure as well.
    AbrirItens();
    CalcularTotais();
    Status(QString());
    VerificarPesagem();
    return feito;
}

void TFrmPDV::RemoverItemLeitor()
{
    Dataset& i = FModulo->QryVendaItem;
    if (!FVendaIniciada || !i.isActive() || i.isEmpty()) return;
    if (FPagamentoIniciado) {
        TSistemaMensagens::Informar(kExcluaPagamentos, kPagamentoIniciado);
        return;
    }
    TFrmRemoveProduto d(this);
    d.FQueryItem = &i;
    // The dialog calls back for each item to remove, while it is still open. CancelarItem reopens
    // the dataset the dialog was given, so the dialog cannot rely on the row it was on before the
    // call.
    d.Remover = [this](int aItem) { return CancelarItem(aItem); };
    zorv::ui::execModal(d);
    AbrirItens();
    CalcularTotais();
}

// ---- concluding -----------------------------------------------------------------------------

void TFrmPDV::ConcluirVenda()
{
    // Leads from the sale to its payment and on to FinalizarVenda. The sale needs a value and its
    // current item a weight before the payment window opens. Giving up there, or accepting it with
    // nothing received, removes the payments and frees the items again.
    if (!FVendaIniciada) return;
    ReabrirTabela();
    const Dataset& v = FModulo->QryVenda;
    // Compared after rounding to cents: a total of 0.004 rounds to zero and is refused.
    if (v.value(QStringLiteral("TOTAL_NF")).toMoney().rounded(2) <= Money()) {
        TSistemaMensagens::Informar(QStringLiteral("Não há valor a receber na venda."), QStringLiteral("Erro na Venda"));
        return;
    }
    if (!VerificarPesagem()) return;
    const int venda = VendaAtual();
    TFrmPgtoPDV pagamento(venda, window());
    FPagamentoIniciado = pagamento.Executar() == QDialog::Accepted;
    if (FPagamentoIniciado && pagamento.Pagamento.FRecebido.rounded(2) <= Money()) {
        FPagamentoIniciado = false;
        TSistemaMensagens::Informar(QStringLiteral("Nenhum valor de pagamento foi informado na tela de recebimento."),
                                    QStringLiteral("Venda não concluída."));
    }
    if (!FPagamentoIniciado) {
        LimparPagamentos();
        return;
    }
    pagamento.Pagamento.GravarNaVenda(dmConexao->DBConexao);
    // The values received have just been written to the sale, and the check that follows and the
    // screen must see them.
    ReabrirTabela();
    // The conclusion refuses it too; told here before the work starts.
    const QString pendencia = TConclusaoVendaPDV::PendenciaPagamento(dmConexao->DBConexao, venda);
    // This return keeps the payments and leaves FPagamentoIniciado true. The operator completes
    // the payment with F5 again, and until then the items cannot be changed.
    if (!pendencia.isEmpty()) {
        TSistemaMensagens::Informar(pendencia, TituloDesfecho(TDesfechoVenda::PagamentoInsuficiente));
        return;
    }
    FinalizarVenda();
}

// Concludes the paid sale on another thread and then deals with the result here. A sale not
// concluded stays open with its payments; a concluded one is closed even when printing, a posting
// or a mail failed, since the document cannot be issued a second time for the same sale.
void TFrmPDV::FinalizarVenda()
{
    const int venda = VendaAtual();
    if (venda <= 0) return;
    // The document, the receipt, the postings and the mails wait on the network and on
    // devices: they run on a thread of their own with an attachment of their own, while the
    // window paints and takes no key.
    if (FTipoVendaFiscal && vendasSemCertificado().contains(venda)) {
        // A certificate set up while the sale waited counts now.
        FModulo->DefinirContexto(ContextoDaSessao());
        try {
            FModulo->SetCertificado();
        } catch (const std::exception& e) {
            // Only logged: if the certificate still cannot be used, the conclusion below reports
            // it as its own outcome.
            RegistrarErro(QStringLiteral("CERTIFICADO"), zorv::messageOf(e));
        }
    }
    // Taken after the certificate was set up again, so it carries the new one, and before the
    // thread starts, so the work does not read the module or the session.
    TConfigConclusao config = TConfigConclusao::DoModulo(*FModulo, Contexto(), FTipoVendaFiscal, FNaturezaFiscal);
    config.Operador = SessaoUsuario ? SessaoUsuario->NomeUsuario() : QString();
    const QString titulo = QStringLiteral("Finalizando Venda");
    TResultadoConclusao r;
    QStringList errosNFCe;
    try {
        // The thread opens its own connection from a copy of the parameters; the screen's
        // connection is not used inside the work.
        const zorv::db::ConnectionParams params = dmConexao->DBConexao.params();
        EsperarForaDaTela(this, titulo, QStringLiteral("Iniciando processamento..."), [&](zorv::ui::WorkStatus& s) {
            zorv::db::Connection propria;
            propria.open(params);
            TConclusaoVendaPDV conclusao(propria, config);
            conclusao.OnStatusChange = [&s](const QString& t) { s.text(t); };
            conclusao.OnNFCeError = [&](const QString& t) { errosNFCe << t; }; // read after the work ends
            r = conclusao.Concluir(venda);
        });
    } catch (const std::exception& e) {
        // An exception is turned into an outcome like the others, so the single path for
        // unfinished sales below tells it and keeps the sale.
        r.Desfecho = TDesfechoVenda::Falha;
        r.Mensagem = QStringLiteral("Erro ao concluir a venda: ") + zorv::messageOf(e);
    }
    for (const QString& e : errosNFCe) TSistemaMensagens::Erro(e, QStringLiteral("Erro NFC-e"));
    // Remembered before the return below. From here on, leaving the window keeps the sale and
    // restoring it keeps its payments, until it is concluded.
    if (r.Desfecho == TDesfechoVenda::SemCertificado) vendasSemCertificado().insert(venda);
    if (!r.Concluida()) {
        if (!r.Mensagem.isEmpty()) {
            // Payments short of the total are told as information, a document the sale cannot
            // carry is a warning; the rest are errors.
            if (r.Desfecho == TDesfechoVenda::PagamentoInsuficiente)
                TSistemaMensagens::Informar(r.Mensagem, TituloDesfecho(r.Desfecho));
            else if (r.Desfecho == TDesfechoVenda::DocumentoRecusado || r.Desfecho == TDesfechoVenda::SemCertificado)
                TSistemaMensagens::Atencao(r.Mensagem, TituloDesfecho(r.Desfecho));
            else
                TSistemaMensagens::Erro(r.Mensagem, TituloDesfecho(r.Desfecho));
        }
        // The work wrote through another connection, so the row is read again before the panel
        // shows it.
        ReabrirTabela();
        AtualizarPainel();
        return;
    }
    vendasSemCertificado().remove(venda);
    // No printer set up on this terminal: the receipt in a preview that prints on a page
    // printer or saves it (a PDF), rather than no receipt at all.
    try {
        if (!r.CupomVisualizar.isEmpty()) TUtilitarios::PDVVisualizar(r.CupomVisualizar);
        // A preview that fails is treated like a printer that failed: it is told as a receipt not
        // printed, on a sale already concluded.
        if (!r.DanfceVisualizar.isEmpty()) VisualizarDanfce(r.DanfceVisualizar, FModulo->DanfceRelatorio, this);
    } catch (const std::exception& e) {
        r.ErroImpressao = zorv::messageOf(e);
    }
    // Concluded: what failed after the document (a posting, a mail, the printer) is logged
    // and said once; the posting and the mails are done again later, never the sale. A receipt
    // not printed is no failed sale: the box says the sale was concluded.
    if (!r.ErroImpressao.isEmpty()) {
        TGerenciadorLog::LogarSistema(
            usuario(), QStringLiteral("SISTEMA"), QStringLiteral("PDV"), QStringLiteral("PDV_IMPRESSAO"),
            QStringLiteral("Venda concluída sem a impressão do cupom: ") + r.ErroImpressao, TNivelLog::nlWarn);
        TSistemaMensagens::Atencao(QStringLiteral("A venda foi concluída, mas o cupom não foi impresso.\r%1\r"
                                                  "Verifique se a impressora está ligada, com papel e na porta configurada.")
                                       .arg(r.ErroImpressao),
                                   QStringLiteral("Venda concluída"));
    }
    for (const QString& f : r.Falhas)
        TGerenciadorLog::LogarSistema(
            usuario(), QStringLiteral("SISTEMA"), QStringLiteral("PDV"), QStringLiteral("PDV_FINAL_STEP"),
            QStringLiteral("Erro durante as etapas finais de conclusão da venda: ") + f, TNivelLog::nlCritico);
    // Each kind in its own box: the posting, each e-mail, the rest.
    for (const TAvisoConclusao& a : r.AvisosFalhas()) TSistemaMensagens::Erro(a.Texto, a.Titulo);
    // Closes the sale in the window first, then gives the contingency sender another run, which
    // may pick up the document just issued offline.
    EncerrarVenda();
    EnviarContingencias();
}

// ---- the dialogs of the keys -----------------------------------------------------------------

void TFrmPDV::SelecionarVendedor()
{
    // Needs an open register and a started sale. The sale's row is read again so that the list
    // opens on the seller it has now.
    if (!CheckCaixaFechado() || !FVendaIniciada) return;
    ReabrirTabela();
    const Dataset& v = FModulo->QryVenda;
    TFrmConsVendedor d(dmConexao->DBConexao, this);
    d.idVendedor = v.isEmpty() ? 0 : v.value(QStringLiteral("ID_VENDEDOR")).toInt();
    // Whatever way the list was closed, its current row is the sale's seller.
    zorv::ui::execModal(d);
    GravarVendedor(d.idVendedor, d.vNome);
}

void TFrmPDV::IdentificarCliente()
{
    if (!FVendaIniciada) return;
    TFrmCPFCNPJ d(this);
    // Cancelled, no document: the sale is left without customer and document.
    AplicarDocumentoCliente(zorv::ui::execModal(d) == QDialog::Accepted ? d.EditDocumento->text() : QString());
}

// Reads what the discount rules need for the current item and lets the operator choose a
// percentage. The writing is left to AplicarDescontoItem, which repeats the checks because it can
// also be called without this dialog.
void TFrmPDV::DescontoItem()
{
    const Dataset& i = FModulo->QryVendaItem;
    if (!FVendaIniciada || !i.isActive() || i.isEmpty()) return;
    if (FPagamentoIniciado) {
        TSistemaMensagens::Informar(QStringLiteral("Pagamento já foi iniciado. Desconto não é mais pertido."));
        return;
    }
    const QString referencia = i.value(QStringLiteral("REFERENCIA_PRODUTO")).toString().trimmed();
    TDescontoItemPDV desconto;
    if (!TDescontoItemPDV::Ler(dmConexao->DBConexao, FModulo->Contexto(), VendaAtual(), i.value(QStringLiteral("ITEM")).toInt(),
                               referencia, desconto)) {
        TSistemaMensagens::Informar(QStringLiteral("Produto \"%1\" do item não está mais no cadastro.").arg(referencia));
        return;
    }
    TFrmDescontoVenda d(desconto, i.value(QStringLiteral("DESCONTO")).toMoney(), this);
    if (zorv::ui::execModal(d) != QDialog::Accepted) return;
    AplicarDescontoItem(d.Percentual());
}

// Puts the chosen product in the entry and sells nothing yet. Setting the text acts like typing:
// the search list may open, and Enter adds the product.
void TFrmPDV::PesquisaAvancada()
{
    if (!FVendaIniciada) return;
    if (FPagamentoIniciado) {
        TSistemaMensagens::Informar(kExcluaPagamentos, kPagamentoIniciado);
        return;
    }
    TFrmPesqProdutoAvancado d(dmConexao->DBConexao, empresa().EMPRESA, !empresa().PermiteEstoqueNegativo(), this);
    if (zorv::ui::execModal(d) != QDialog::Accepted) return;
    // The entry names the product chosen by its reference, which Enter adds exactly; by its
    // description only when it has none.
    const QString texto = d.vReferencia.trimmed().isEmpty() ? d.vDescricao.trimmed() : d.vReferencia.trimmed();
    if (!texto.isEmpty()) EdtProdutoP->setText(texto);
}

void TFrmPDV::BuscaPreco()
{
    TFrmBuscaPreco d(dmConexao->DBConexao, empresa().EMPRESA, this);
    zorv::ui::execModal(d);
}

// Summarises the operator's day at the current register; without an open one the number passed is
// 0.
void TFrmPDV::ResumoCaixa()
{
    CheckTblMovimento();
    const Dataset& m = FModulo->QryMovimento;
    const int caixa = m.isActive() && !m.isEmpty() ? m.value(QStringLiteral("ID")).toInt() : 0;
    const QStringList linhas =
        TTextosPDV::ResumoCaixa(dmConexao->DBConexao, empresa().EMPRESA, usuario(), caixa, QDate::currentDate());
    TUtilitarios::ImprimirDiversos(QStringLiteral(">> RESUMO FINANCEIRO <<"), linhas.join(QLatin1Char('\n')));
}

// A window of another subsystem (registered in the main window's table), modal over the sale.
static void AbrirJanelaRegistrada(QWidget* aJanela, const QString& aClasse)
{
    // The host wraps the window so that a form made for the main window can run modally here.
    zorv::ui::ModalHost host(aJanela);
    QWidget* janela = TfrmPrincipal::Modulos().CriarJanela(aClasse, &host);
    // Thrown, not shown: the callers run inside Executar, which puts the text in an error box.
    if (!janela) throw zorv::InvalidOperation(QString::fromUtf8(kAcaoIndisponivel));
    host.setContent(janela);
    zorv::ui::execModal(host);
}

// Shift+R and the panel's button lead here; the window belongs to another subsystem and is created
// by its registered class name.
void TFrmPDV::ContasReceber()
{
    AbrirJanelaRegistrada(window(), QStringLiteral("TFrmContaReceber"));
}

void TFrmPDV::CadastroClientes()
{
    AbrirJanelaRegistrada(window(), QStringLiteral("TFrmCadClientes"));
}

// ---- customer, seller, discount ---------------------------------------------------------------

void TFrmPDV::AplicarDocumentoCliente(const QString& aDocumento)
{
    // Ties a customer to the sale by document. An empty document skips the search and leaves the
    // record blank, which removes the customer from the sale. A document that finds nobody is
    // still passed on, so it can stay on the sale without a name.
    const int venda = VendaAtual();
    if (venda <= 0) return;
    const QString documento = aDocumento.trimmed();
    TClienteRecord cliente;
    if (!documento.isEmpty()) cliente.GetCliente(dmConexao->DBConexao, documento);
    // The sale's receivables go with its customer: refused, the sale keeps the one it had.
    try {
        FModulo->DefinirCliente(venda, cliente.IDCliente, documento);
    } catch (const TErroDominio& e) {
        mostrarRecusa(e, QStringLiteral("SQLUpdateVendaIDCliente"));
        return;
    } catch (const std::exception& e) {
        // The failure is logged under its routine and thrown again with the text for the operator,
        // which Executar shows. The lines after it do not run, so mCliente keeps the old customer.
        throw zorv::Exception(TUtilitarios::TratarErroSQL(QStringLiteral("SQLUpdateVendaIDCliente"), e));
    }
    // Replaced only after the database accepted the change, so the window and the sale agree on
    // the customer.
    mCliente = cliente;
    QString status;
    if (!documento.isEmpty()) status = QStringLiteral("[CPF foi informado pelo Cliente]");
    if (!mCliente.Nome.isEmpty()) status = QStringLiteral("CLIENTE: ") + mCliente.Nome;
    Status(status);
    ReabrirTabela();
}

// Stores the seller on the sale, then shows the name. The label comes second so that a failed
// posting, which throws past it, does not leave a seller on screen that the sale lacks.
void TFrmPDV::GravarVendedor(int aVendedor, const QString& aNome)
{
    const int venda = VendaAtual();
    if (venda <= 0) return;
    FModulo->DefinirVendedor(venda, aVendedor);
    lbVendedor->setText(QStringLiteral("Vendedor:") + aNome);
    ReabrirTabela();
}

// Writes the discount, rounded to two places, for the current item. The item's number is taken
// before the items are read again, because that read moves to the last row.
void TFrmPDV::AplicarDescontoItem(Money aPercentual)
{
    Dataset& i = FModulo->QryVendaItem;
    if (!FVendaIniciada || !i.isActive() || i.isEmpty()) return;
    if (FPagamentoIniciado) {
        TSistemaMensagens::Informar(QStringLiteral("Pagamento já foi iniciado. Desconto não é mais pertido."));
        return;
    }
    const int venda = VendaAtual();
    const int item = i.value(QStringLiteral("ITEM")).toInt();
    // The discount, the item's taxes and the sale's totals: one posting, told once it is done
    // or undone.
    QStringList avisos;
    try {
        FModulo->AplicarDescontoItem(venda, item, i.value(QStringLiteral("REFERENCIA_PRODUTO")).toString(),
                                     aPercentual.rounded(2), &avisos);
    } catch (const std::exception& e) {
        mostrarRecusa(e, QStringLiteral("SQLUpdateDescontoItem"));
    }
    mostrarAvisos(avisos);
    AbrirItens();
    // Goes back to the discounted item so that the panel, refreshed by CalcularTotais, shows its
    // new values. FItemID is not affected: AbrirItens has already set it from the last row.
    i.locate(QStringLiteral("ITEM"), Value(item));
    CalcularTotais();
}

// ---- leaving --------------------------------------------------------------------------------

void TFrmPDV::SairPDV()
{
    if (Ocupado()) return;
    FecharJanela();
}

// Decides whether the window may close. With no pending sale it may; a sale waiting for a
// certificate is kept as it is after a question; another pending sale is cancelled first, and if
// the discard is refused the window stays open.
bool TFrmPDV::FormCloseQuery()
{
    if (Ocupado()) return false;
    const int pendente = FVenda->BuscarVendaPendente(Contexto());
    if (pendente <= 0) return true;
    if (vendasSemCertificado().contains(pendente))
        return TSistemaMensagens::Confirmar(
            QStringLiteral("Sair do PDV\rA venda %1 aguarda o certificado digital e fica pendente com os seus itens e "
                           "pagamentos: ela é restaurada quando o PDV for aberto de novo.\rDeseja sair do PDV?")
                .arg(pendente),
            kConfirmacao);
    if (!TSistemaMensagens::Confirmar(QStringLiteral("Existe uma Venda pendente tem certeza que deseja SAIR DO PDV?\rSua venda "
                                                     "atual sera CANCELADA"),
                                      kConfirmacao))
        return false;
    // Raised by hand because this does not come through Executar. The discard may wait on the
    // authority while events are handled, and the counter keeps keys and clicks from starting
    // something on a sale that is going away.
    ++FOcupado;
    const bool cancelada = CancelarVenda();
    --FOcupado;
    return cancelada;
}

// ---- keys -----------------------------------------------------------------------------------

bool TFrmPDV::FormKeyDown(QKeyEvent* AEvento)
{
    // While an action runs, every key is dropped: a second F5 or Enter starts nothing.
    if (Ocupado()) return true;
    // The keypad flag is removed so that a key of the numeric block counts as one without
    // modifiers.
    const Qt::KeyboardModifiers mods = AEvento->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ShiftModifier) {
        // While a product's name is being typed in the entry, Shift with a letter types the
        // capital letter ("AGUA"); with the entry empty the letter is the window's key.
        const bool letra = (AEvento->key() >= Qt::Key_A && AEvento->key() <= Qt::Key_Z)
                           || (!AEvento->text().isEmpty() && AEvento->text().at(0).isLetter());
        // False passes the key on to the entry. With "AG" typed, Shift+A writes a letter; with the
        // entry empty the same keys open or close the register.
        if (letra && EdtProdutoP->hasFocus() && !EdtProdutoP->text().isEmpty()) return false;
        switch (AEvento->key()) {
        case Qt::Key_A: Executar([this] { AbrirFecharCaixa(); }); return true;
        case Qt::Key_C: Executar([this] { CadastroClientes(); }); return true;
        case Qt::Key_D: Executar([this] { DescontoItem(); }); return true;
        case Qt::Key_I: Executar([this] { MostrarVendasEmitidas(); }); return true;
        case Qt::Key_L: Executar([this] { BuscaPreco(); }); return true;
        case Qt::Key_R: Executar([this] { ContasReceber(); }); return true;
        default: return false;
        }
    }
    // Combinations with Ctrl or Alt are left to the controls and do not reach the table of plain
    // keys below.
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) return false;
    switch (AEvento->key()) {
    // Not run through Executar, since leaving is refused while an action counts as running.
    case Qt::Key_Escape: SairPDV(); return true;
    case Qt::Key_Delete: LimparEntrada(); return true;
    case Qt::Key_F2: Executar([this] { SelecionarVendedor(); }); return true;
    case Qt::Key_F3: Executar([this] { NovaVenda(); }); return true;
    case Qt::Key_F4: Executar([this] { ExcluirItem(); }); return true;
    case Qt::Key_F5: Executar([this] { ConcluirVenda(); }); return true;
    case Qt::Key_F6: Executar([this] { ConfirmarCancelamento(); }); return true;
    case Qt::Key_F7: Executar([this] { ResumoCaixa(); }); return true;
    case Qt::Key_F8: Executar([this] { PesquisaAvancada(); }); return true;
    case Qt::Key_F9: Executar([this] { IdentificarCliente(); }); return true;
    case Qt::Key_F10: SangriaSuprimento(false); return true;
    case Qt::Key_F11: Executar([this] { RemoverItemLeitor(); }); return true;
    case Qt::Key_F12: Executar([this] { ImportarPedidoVenda(); }); return true;
    default: return false;
    }
}

// Turns the keys of the product entry into commands before the entry sees them. Returning true
// swallows the key, so a command character does not appear in the text; what is not handled goes
// to the base class and is typed as usual.
bool TFrmPDV::eventFilter(QObject* AObjeto, QEvent* AEvento)
{
    if (AObjeto == EdtProdutoP && AEvento->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(AEvento);
        // A scanner can send a second code while the first product is still being posted; its keys
        // are dropped here.
        if (Ocupado()) return true;
        FLeituraPeso = false;
        const QString texto = k->text();
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Enter on an empty entry is swallowed without an action.
            if (!EdtProdutoP->text().trimmed().isEmpty()) Executar([this] { AdicionarItem(); });
            return true;
        }
        // Compared by the character produced, not by key code, so the main keyboard and the
        // numeric block both work.
        if (texto == u"*") {
            Executar([this] { InformarQuantidade(); });
            return true;
        }
        if (texto == u"+") {
            Executar([this] { InformarPreco(); });
            return true;
        }
        if (texto == u"-") {
            Executar([this] { LimparEntrada(); });
            return true;
        }
        if (texto == u"/") {
            Executar([this] { PesarItem(); });
            return true;
        }
        if (k->key() == Qt::Key_Delete) {
            LimparEntrada();
            return true;
        }
        if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
            const bool sobe = k->key() == Qt::Key_Up;
            // The arrows move through the list on top: the search rows while they are visible, the
            // sale's items otherwise. Since the grids do not take the focus, the dataset is moved
            // directly.
            Dataset& d = GridPesquisa->isVisible() ? FModulo->QryPesqProd : FModulo->QryVendaItem;
            if (d.isActive()) sobe ? d.prior() : d.next();
            // Moved to in the search list: the row is the cashier's choice.
            if (&d == &FModulo->QryPesqProd && d.isActive() && !d.isEmpty()) FLinhaEscolhida = true;
            // Moving through the items changes which one the boxes describe, and also the one that
            // weighing and discount act on.
            if (&d == &FModulo->QryVendaItem) AtualizarPainel();
            FocarCodigo();
            return true;
        }
    }
    return TfrmUniversal::eventFilter(AObjeto, AEvento);
}
