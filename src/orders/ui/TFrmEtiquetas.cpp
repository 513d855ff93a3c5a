/*
 * Keeps a queue of product labels for one company and terminal, and prints it. The window has two
 * pages: the product page adds products to the queue, and the queue page lists, searches, clears
 * and prints it. The queue lives in the database, so each change is written through
 * TEtiquetasDados and then shown by running CarregarFila again. Printing takes two steps:
 * btnImprimirClick fills the layout panel, and btnConfirmarClick builds labels from the rows
 * loaded in QryImpressao.
 */
#include "TFrmEtiquetas.h"

#include "TFrmConfigEtiqueta.h"
#include "TImpressaoEtiquetas.h"
#include "TJanelasEtiqueta.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TdmConexao.h"
#include "orders/TEtiquetasDados.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Dataset.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Modal.h"
#include "platform/ui/ModalHost.h"
#include "platform/ui/Widgets.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace zorv;
using zorv::ui::named;

TFrmEtiquetas::TFrmEtiquetas(QWidget* parent) : TfrmUniversal(parent)
{
    // The name doubles as the form code that FormCreate passes to Inicializar.
    setObjectName(QStringLiteral("FrmEtiquetas"));
    setWindowTitle(QStringLiteral("Impressão de Etiquetas"));
    db::Connection* conexao = dmConexao ? &dmConexao->DBConexao : nullptr;
    QryImpressao = new db::Dataset(conexao, this);
    QryImpressao->setObjectName(QStringLiteral("QryImpressao"));
    QryProdutos = new db::Dataset(conexao, this);
    QryProdutos->setObjectName(QStringLiteral("QryProdutos"));

    auto* layout = new QVBoxLayout(this);
    PageControl1 = named<QStackedWidget>(QStringLiteral("PageControl1"), this);
    layout->addWidget(PageControl1);

    // ---- Lista de Impressão ----
    TabImpressao = named<QWidget>(QStringLiteral("TabImpressao"), PageControl1);
    auto* lFila = new QVBoxLayout(TabImpressao);
    auto* busca = new QHBoxLayout();
    cbBuscaFila = named<QComboBox>(QStringLiteral("cbBuscaFila"), TabImpressao);
    // CarregarFila casts the chosen index straight to TBuscaFila, so the order of these texts must
    // match the order of that enum.
    cbBuscaFila->addItems(
        {QStringLiteral("Código"), QStringLiteral("Cód. Barra"), QStringLiteral("Descrição"), QStringLiteral("Grupo")});
    edtLocalizar = named<QLineEdit>(QStringLiteral("edtLocalizar"), TabImpressao);
    edtLocalizar->setMaxLength(35);
    ui::upperCase(edtLocalizar);
    busca->addWidget(new QLabel(QStringLiteral("F5 | Localizar "), TabImpressao));
    busca->addWidget(cbBuscaFila);
    busca->addWidget(edtLocalizar, 1);
    lFila->addLayout(busca);
    GridImpressao = named<ui::DataGrid>(QStringLiteral("GridImpressao"), TabImpressao);
    GridImpressao->setDataset(QryImpressao);
    GridImpressao->setSelectionMode(QAbstractItemView::ExtendedSelection);
    GridImpressao->setColumns({{QStringLiteral("CODIGO"), QStringLiteral("Código >>")},
                               {QStringLiteral("REFERENCIA"), QStringLiteral("Referência")},
                               {QStringLiteral("CODIGO_BARRA"), QStringLiteral("Cód. Barra")},
                               {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição")},
                               {QStringLiteral("GRUPO"), QStringLiteral("Grupo")},
                               {QStringLiteral("QTD"), QStringLiteral("Qtd")}});
    lFila->addWidget(GridImpressao, 1);
    auto* bFila = new QHBoxLayout();
    btnPesquisar = named<QPushButton>(QStringLiteral("btnPesquisar"), TabImpressao, QStringLiteral("F2 | Pesquisar"));
    btnImprimir = named<QPushButton>(QStringLiteral("btnImprimir"), TabImpressao, QStringLiteral("F4 | Imprimir"));
    btnLimpar = named<QPushButton>(QStringLiteral("btnLimpar"), TabImpressao, QStringLiteral("F3 | Limpar"));
    btnConfiguracoes = named<QPushButton>(QStringLiteral("btnConfiguracoes"), TabImpressao, QStringLiteral("Configurações"));
    btnSairImpressao = named<QPushButton>(QStringLiteral("btnSairImpressao"), TabImpressao, QStringLiteral("Sair | Esc."));
    for (QPushButton* b : {btnPesquisar, btnImprimir, btnLimpar, btnConfiguracoes}) bFila->addWidget(b);
    bFila->addStretch();
    bFila->addWidget(btnSairImpressao);
    lFila->addLayout(bFila);
    PageControl1->addWidget(TabImpressao);

    // The layout panel, over the queue page while a layout is chosen.
    PanelEtiqueta = named<QFrame>(QStringLiteral("PanelEtiqueta"), TabImpressao);
    PanelEtiqueta->setFrameShape(QFrame::Box);
    PanelEtiqueta->setAutoFillBackground(true);
    auto* lPanel = new QVBoxLayout(PanelEtiqueta);
    lPanel->addWidget(new QLabel(QStringLiteral("Selecione a Etiqueta"), PanelEtiqueta));
    cbEtiqueta = named<QComboBox>(QStringLiteral("cbEtiqueta"), PanelEtiqueta);
    lPanel->addWidget(cbEtiqueta);
    auto* bPanel = new QHBoxLayout();
    btnConfirmar = named<QPushButton>(QStringLiteral("btnConfirmar"), PanelEtiqueta, QStringLiteral("Confirmar"));
    btnSairPanel = named<QPushButton>(QStringLiteral("btnSairPanel"), PanelEtiqueta, QStringLiteral("Sair"));
    bPanel->addWidget(btnConfirmar);
    bPanel->addWidget(btnSairPanel);
    lPanel->addLayout(bPanel);
    // This size also enters the centring done in btnImprimirClick.
    PanelEtiqueta->resize(360, 130);
    PanelEtiqueta->hide();

    // ---- Lista de Produtos ----
    TabProdutos = named<QWidget>(QStringLiteral("TabProdutos"), PageControl1);
    auto* lProd = new QVBoxLayout(TabProdutos);
    auto* buscaProd = new QHBoxLayout();
    edtQuantidade = named<QLineEdit>(QStringLiteral("edtQuantidade"), TabProdutos, QStringLiteral("1"));
    // While typing, the validator stops 10000 but lets an empty box and "0" stand as unfinished
    // input, so btnAdicionarClick tests the quantity again.
    edtQuantidade->setValidator(new QIntValidator(1, 9999, edtQuantidade));
    edtQuantidade->setMaximumWidth(80);
    cbBuscaProduto = named<QComboBox>(QStringLiteral("cbBuscaProduto"), TabProdutos);
    // The index is cast to TBuscaProduto, so these texts must keep that enum's order; the
    // digits-only rule below also relies on "Código" standing at bpCodigo.
    cbBuscaProduto->addItems({QStringLiteral("Todos"), QStringLiteral("Código"), QStringLiteral("Referência"),
                              QStringLiteral("Cód. Barra"), QStringLiteral("Descrição"), QStringLiteral("Grupo")});
    edtLocalizarProduto = named<QLineEdit>(QStringLiteral("edtLocalizarProduto"), TabProdutos);
    edtLocalizarProduto->setMaxLength(35);
    ui::upperCase(edtLocalizarProduto);
    buscaProd->addWidget(new QLabel(QStringLiteral("F8 | Quantidade"), TabProdutos));
    buscaProd->addWidget(edtQuantidade);
    buscaProd->addWidget(new QLabel(QStringLiteral("F7 | Localizar "), TabProdutos));
    buscaProd->addWidget(cbBuscaProduto);
    buscaProd->addWidget(edtLocalizarProduto, 1);
    lProd->addLayout(buscaProd);
    GridProdutos = named<ui::DataGrid>(QStringLiteral("GridProdutos"), TabProdutos);
    GridProdutos->setDataset(QryProdutos);
    GridProdutos->setSelectionMode(QAbstractItemView::ExtendedSelection);
    GridProdutos->setColumns({{QStringLiteral("CODIGO"), QStringLiteral("Código >>")},
                              {QStringLiteral("REFERENCIA"), QStringLiteral("Referência")},
                              {QStringLiteral("CODIGO_BARRA"), QStringLiteral("Cód. Barra")},
                              {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição")},
                              {QStringLiteral("GRUPO_SL"), QStringLiteral("Grupo")}});
    lProd->addWidget(GridProdutos, 1);
    auto* bProd = new QHBoxLayout();
    btnAdicionar = named<QPushButton>(QStringLiteral("btnAdicionar"), TabProdutos, QStringLiteral("F6 | Adicionar"));
    btnAdicionarMarcados =
        named<QPushButton>(QStringLiteral("btnAdicionarMarcados"), TabProdutos, QStringLiteral("Adicionar Marcados"));
    btnSairProdutos = named<QPushButton>(QStringLiteral("btnSairProdutos"), TabProdutos, QStringLiteral("Sair | Esc."));
    bProd->addWidget(btnAdicionar);
    bProd->addWidget(btnAdicionarMarcados);
    bProd->addStretch();
    bProd->addWidget(btnSairProdutos);
    lProd->addLayout(bProd);
    PageControl1->addWidget(TabProdutos);
    PageControl1->setCurrentWidget(TabImpressao);

    // The signals are connected after the combo boxes are filled. addItems selects the first entry
    // and emits currentIndexChanged, which would otherwise run a query from inside the
    // constructor.
    connect(btnSairImpressao, &QPushButton::clicked, this, &TfrmUniversal::actSairExecute);
    connect(btnSairProdutos, &QPushButton::clicked, this, &TfrmUniversal::actSairExecute);
    connect(btnPesquisar, &QPushButton::clicked, this, [this] { btnPesquisarClick(); });
    connect(btnImprimir, &QPushButton::clicked, this, [this] { btnImprimirClick(); });
    connect(btnLimpar, &QPushButton::clicked, this, [this] { btnLimparClick(); });
    connect(btnConfiguracoes, &QPushButton::clicked, this, [this] { btnConfiguracoesClick(); });
    connect(btnConfirmar, &QPushButton::clicked, this, [this] { btnConfirmarClick(); });
    connect(btnSairPanel, &QPushButton::clicked, PanelEtiqueta, &QWidget::hide);
    connect(btnAdicionar, &QPushButton::clicked, this, [this] { btnAdicionarClick(false); });
    connect(btnAdicionarMarcados, &QPushButton::clicked, this, [this] { btnAdicionarClick(true); });
    // The list is queried again at each change of the text, with no separate search button.
    connect(edtLocalizar, &QLineEdit::textChanged, this, [this] { CarregarFila(); });
    connect(cbBuscaFila, &QComboBox::currentIndexChanged, this, [this] { CarregarFila(); });
    connect(edtLocalizarProduto, &QLineEdit::textChanged, this, [this] { CarregarProdutos(); });
    connect(cbBuscaProduto, &QComboBox::currentIndexChanged, this, [this] {
        // A product code is digits only.
        edtLocalizarProduto->setValidator(
            cbBuscaProduto->currentIndex() == int(TBuscaProduto::bpCodigo)
                ? new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edtLocalizarProduto)
                : nullptr);
        // A new validator does not remove text already in the box, so letters left from a
        // description search have to be cleared. Clearing a filled box reloads the list through
        // textChanged; the call below covers a box that was already empty and the other kinds of
        // search.
        if (cbBuscaProduto->currentIndex() == int(TBuscaProduto::bpCodigo)) edtLocalizarProduto->clear();
        CarregarProdutos();
    });
    // These two filters are what bring the arrow keys of the boxes to eventFilter.
    edtQuantidade->installEventFilter(this);
    edtLocalizarProduto->installEventFilter(this);
}

// Company 0 stands for having no session.
int TFrmEtiquetas::Empresa() const
{
    return SessaoEmpresa ? SessaoEmpresa->DadosEmpresa().EMPRESA : 0;
}

// Together with the company, this name selects the queue that is loaded, added to and cleared. It
// is empty when there is no data module.
QString TFrmEtiquetas::Terminal() const
{
    return dmConexao ? dmConexao->NomeTerminal : QString();
}

void TFrmEtiquetas::Mensagem(const QString& ATexto, bool AErro)
{
    TJanelasEtiqueta::Mensagem(this, ATexto, AErro);
}

bool TFrmEtiquetas::Permitido(bool APode, const QString& AAcao)
{
    return TJanelasEtiqueta::Permitido(this, APode, AAcao);
}

// Loads the queue page alone; the product query waits until btnPesquisarClick opens its page. A
// failed load is logged and the window opens with no message about it.
void TFrmEtiquetas::FormCreate()
{
    TfrmUniversal::FormCreate();
    Inicializar(TTipoFormulario::tfCadastro, objectName());
    try {
        CarregarFila();
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("ERRO_CARREGAR_FILA"), messageOf(e));
    }
}

void TFrmEtiquetas::AvisarSemAcesso()
{
    TJanelasEtiqueta::AvisarSemAcesso(this);
}

// F2 to F5 belong to the queue page and F6 to F8 to the product page. On the other page a key does
// nothing and returns false without reaching the base class: F6 on the queue page adds nothing.
// Keys with Ctrl or Alt go to the base class before the page is looked at.
bool TFrmEtiquetas::FormKeyDown(QKeyEvent* AEvento)
{
    if (AEvento->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return TfrmUniversal::FormKeyDown(AEvento);
    const bool fila = PageControl1->currentWidget() == TabImpressao;
    switch (AEvento->key()) {
    case Qt::Key_Escape:
        // The first Esc closes the layout panel; with the panel hidden, Esc falls through to the
        // base class.
        if (PanelEtiqueta->isVisible()) {
            PanelEtiqueta->hide();
            return true;
        }
        break;
    case Qt::Key_F2:
        if (fila) btnPesquisarClick();
        return fila;
    case Qt::Key_F3:
        if (fila) btnLimparClick();
        return fila;
    case Qt::Key_F4:
        if (fila) btnImprimirClick();
        return fila;
    case Qt::Key_F5:
        if (fila) edtLocalizar->setFocus();
        return fila;
    case Qt::Key_F6:
        if (!fila) btnAdicionarClick(false);
        return !fila;
    case Qt::Key_F7:
        if (!fila) edtLocalizarProduto->setFocus();
        return !fila;
    case Qt::Key_F8:
        if (!fila) edtQuantidade->setFocus();
        return !fila;
    default: break;
    }
    return TfrmUniversal::FormKeyDown(AEvento);
}

bool TFrmEtiquetas::eventFilter(QObject* AObjeto, QEvent* AEvento)
{
    // Up and Down in the two boxes of the product page move the product list.
    if (AEvento->type() == QEvent::KeyPress && (AObjeto == edtQuantidade || AObjeto == edtLocalizarProduto)) {
        const int tecla = static_cast<QKeyEvent*>(AEvento)->key();
        // Returning true keeps the arrow from the edit box, so the focus stays there and the user
        // can go on typing while moving through the products. With the product query closed the
        // key takes its normal course.
        if ((tecla == Qt::Key_Up || tecla == Qt::Key_Down) && QryProdutos->isActive()) {
            if (tecla == Qt::Key_Up)
                QryProdutos->prior();
            else
                QryProdutos->next();
            return true;
        }
    }
    return TfrmUniversal::eventFilter(AObjeto, AEvento);
}

// Runs the queue query with the current kind of search and text. It serves the first load, the
// search controls and the refresh after adding, clearing or configuring, so the search in force
// survives those refreshes.
void TFrmEtiquetas::CarregarFila()
{
    if (!dmConexao) return;
    TEtiquetasDados::AbrirFila(*QryImpressao, Empresa(), Terminal(), TBuscaFila(cbBuscaFila->currentIndex()),
                               edtLocalizar->text());
}

// The product counterpart of CarregarFila, using its own combo box and text.
void TFrmEtiquetas::CarregarProdutos()
{
    if (!dmConexao) return;
    TEtiquetasDados::AbrirProdutos(*QryProdutos, Empresa(), TBuscaProduto(cbBuscaProduto->currentIndex()),
                                   edtLocalizarProduto->text());
}

void TFrmEtiquetas::btnPesquisarClick()
{
    // The page changes before the query runs, so a failed load still leaves the user on the
    // product page, with the message and the focus in the search box.
    PageControl1->setCurrentWidget(TabProdutos);
    try {
        CarregarProdutos();
    } catch (const std::exception& e) {
        Mensagem(messageOf(e), true);
    }
    edtLocalizarProduto->setFocus();
}

// Adds products to the queue in one of two ways: with AMarcados false, the rows selected in the
// grid; with true, the marked products, which AdicionarMarcados finds without a list from here.
// The quantity applies to the whole call, not to single products.
void TFrmEtiquetas::btnAdicionarClick(bool AMarcados)
{
    // F6 calls this method directly rather than through the button, so the disabled state has to
    // be tested here to refuse a second add while one is running.
    if (!btnAdicionar->isEnabled() || !Permitido(PodeIncluir(), QStringLiteral("incluir registros"))) return;
    if (edtQuantidade->text().trimmed().isEmpty() || edtQuantidade->text().trimmed().toInt() < 1) {
        Mensagem(QStringLiteral("Informe a quantidade"));
        return;
    }
    std::vector<int> produtos;
    if (!AMarcados) {
        // Grid row numbers are used as dataset row numbers, so the grid must show QryProdutos in
        // its own order. selectedRows promises no particular order; sorting makes rows picked as
        // 30, 10, 20 go in as 10, 20, 30.
        for (const QModelIndex& i : GridProdutos->selectionModel()->selectedRows())
            produtos.push_back(QryProdutos->valueAt(i.row(), QryProdutos->fieldIndex(QStringLiteral("CODIGO"))).toInt());
        std::sort(produtos.begin(), produtos.end());
        if (produtos.empty()) {
            Mensagem(QStringLiteral("Selecione pelo menos um produto para adicionar"));
            return;
        }
    }
    // Both buttons stay off until the add has ended. The catch below lets a failed add reach the
    // lines that turn them on again.
    btnAdicionar->setEnabled(false);
    btnAdicionarMarcados->setEnabled(false);
    try {
        const int n = edtQuantidade->text().trimmed().toInt();
        if (AMarcados)
            TEtiquetasDados::AdicionarMarcados(dmConexao->DBConexao, Empresa(), Terminal(), n);
        else
            TEtiquetasDados::AdicionarFila(dmConexao->DBConexao, Empresa(), Terminal(), produtos, n);
        // Reached only when the add succeeded; after a failure the selection is still there when
        // the user returns to the product page.
        GridProdutos->clearSelection();
    } catch (const std::exception& e) {
        // An ArgumentError appears as a notice, other exceptions as errors.
        Mensagem(messageOf(e), !dynamic_cast<const ArgumentError*>(&e));
    }
    btnAdicionar->setEnabled(true);
    btnAdicionarMarcados->setEnabled(true);
    // Runs after a failed add too: the queue page comes up and is read again, showing what the
    // queue really holds.
    PageControl1->setCurrentWidget(TabImpressao);
    try {
        CarregarFila();
    } catch (const std::exception& e) {
        Mensagem(messageOf(e), true);
    }
}

void TFrmEtiquetas::btnLimparClick()
{
    if (!Permitido(PodeExcluir(), QStringLiteral("excluir registros"))) return;
    // "No" is the default button, so pressing Enter at once does not clear the queue.
    if (ui::messageBox(QMessageBox::Question, QStringLiteral("Confirmação"),
                       QStringLiteral("Tem certeza que Deseja Limpar a Impressao?"), QMessageBox::Yes | QMessageBox::No,
                       QMessageBox::No, this)
        != QMessageBox::Yes)
        return;
    try {
        // The search text is not passed on: the call names just the company and terminal, whatever
        // the grid is currently filtered by.
        TEtiquetasDados::LimparFila(dmConexao->DBConexao, Empresa(), Terminal());
        CarregarFila();
    } catch (const std::exception& e) {
        Mensagem(messageOf(e), true);
    }
}

void TFrmEtiquetas::btnConfiguracoesClick()
{
    {
        ui::ModalHost host(this);
        auto* janela = new TFrmConfigEtiqueta(&host);
        janela->CriarFormulario();
        host.setContent(janela);
        ui::execModal(host);
    }
    edtLocalizar->setFocus();
    try {
        CarregarFila();
        // The product list is refreshed only if it was opened before; otherwise its first load is
        // left to btnPesquisarClick.
        if (QryProdutos->isActive()) CarregarProdutos();
    } catch (const std::exception& e) {
        Mensagem(messageOf(e), true);
    }
}

// First step of printing: offers the layouts and returns without printing. The list is read at
// each call, so layouts changed in the configuration window show up without reopening this one.
void TFrmEtiquetas::btnImprimirClick()
{
    if (!Permitido(PodeImprimir(), QStringLiteral("imprimir"))) return;
    std::vector<TResumoModeloEtiqueta> modelos;
    try {
        modelos = TEtiquetasDados::ListarModelos(dmConexao->DBConexao);
    } catch (const std::exception& e) {
        Mensagem(messageOf(e), true);
        return;
    }
    if (modelos.empty()) {
        Mensagem(QStringLiteral("Configure etiqueta!"));
        return;
    }
    cbEtiqueta->clear();
    // The layout's code travels as item data, and btnConfirmarClick loads the layout by it rather
    // than by the description shown.
    for (const TResumoModeloEtiqueta& m : modelos) cbEtiqueta->addItem(m.DESCRICAO, m.CODIGO);
    cbEtiqueta->setCurrentIndex(0);
    // Centres the panel in the page: a page 1000 wide and 600 high puts it at 320, 235. This is
    // worked out at each opening, so the panel does not follow a resize while it is open.
    PanelEtiqueta->move((TabImpressao->width() - PanelEtiqueta->width()) / 2,
                        (TabImpressao->height() - PanelEtiqueta->height()) / 2);
    PanelEtiqueta->show();
    // Brings the panel above its sibling widgets, the grid among them.
    PanelEtiqueta->raise();
    cbEtiqueta->setFocus();
}

// Second step of printing: loads the chosen layout in full, builds the labels and sends them to
// the layout's printer. The button is off meanwhile, and the test at the top ignores a repeated
// call as well as an empty layout list.
void TFrmEtiquetas::btnConfirmarClick()
{
    if (!btnConfirmar->isEnabled() || cbEtiqueta->currentIndex() < 0) return;
    btnConfirmar->setEnabled(false);
    try {
        const TModeloEtiqueta modelo = TEtiquetasDados::CarregarModelo(dmConexao->DBConexao, cbEtiqueta->currentData().toInt());
        // Stops a layout with no columns before labels are built; being an ArgumentError, it
        // reaches the user as a notice.
        if (modelo.COLUNAS < 1) throw ArgumentError(QStringLiteral("Informe o numero de Colunas!"));
        std::vector<devices::LabelContent> etiquetas;
        // The labels come from the rows QryImpressao holds at this moment, as last loaded by
        // CarregarFila, one for each item ItensDaFila returns. The copy count passed below is
        // fixed at 1, so this method does not multiply them.
        for (const TItemFilaEtiqueta& item : TEtiquetasDados::ItensDaFila(*QryImpressao))
            etiquetas.push_back(modelo.Conteudo(item));
        TImpressaoEtiquetas::Imprimir(this, modelo.Impressora(), modelo.Formato(), etiquetas, 1, modelo.PortaPdf());
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("ERRO_IMPRIMIR_ETIQUETAS"), messageOf(e));
        Mensagem(messageOf(e), !dynamic_cast<const ArgumentError*>(&e));
    }
    // Reached after success and failure alike: the panel closes either way, and another try starts
    // again from btnImprimirClick. This method does not clear the queue; that is left to
    // btnLimparClick.
    btnConfirmar->setEnabled(true);
    PanelEtiqueta->hide();
}
