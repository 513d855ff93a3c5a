/*
 * Drives the purchase-entry window for suppliers' NF-e: a page listing purchases, a page for the
 * purchase in hand and a page with its payables. Notes come from a chosen XML file or from the tax
 * authority's distribution service, and where the user agrees to import them both routes end in
 * ImportarNota. FCompra, the item model and the two payables grids together hold the purchase in
 * hand; AbrirCompra loads them, AtivarConsultas(false) empties them and MostrarCompra redraws the
 * header from them. Changes go through TItensCompra and TBaixaCompra, and a refusal comes back as
 * ECompraRecusada, whose motive picks the message. Long work runs off the screen's thread on a
 * connection of its own. The distribution service answers later through FWorker's signals, with
 * FNSUEnviado telling a query by NSU from one by key.
 */
#include "TFrmNfeEntrada.h"

#include "TFrmPesquisaProduto.h"
#include "domain/TConversaoCFOP.h"
#include "invoices/TBaixaCompra.h"
#include "invoices/TDistribuicaoDFe.h"
#include "invoices/TImportacaoNFeEntrada.h"
#include "invoices/TItensCompra.h"
#include "invoices/TdmNFe.h"

#include "domain/TServicos.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TEsperaTela.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "lookup/TIDBEditDialog.h"
#include "platform/core/DataRoot.h"
#include "platform/db/Dataset.h"
#include "platform/fiscal/ws/SefazClient.h"
#include "platform/fiscal/ws/SefazWorker.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Widgets.h"
#include "platform/ui/WorkerRun.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColor>
#include <QDate>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

using zorv::Money;
using zorv::db::Connection;
using zorv::db::Dataset;
using Motivo = ECompraRecusada::Motivo;

namespace {

// The form's name handed to Inicializar in FormCreate; kTela below is the screen name written on
// the log records made by Logar.
const QString kFormulario = QStringLiteral("FrmNfeEntrada");
const QString kTela = QStringLiteral("ENTRADA-NFE");

// Titles in column order: headerData indexes this array with the section number up to
// TotalColunas. A column added to the model needs its title at the same position here, otherwise
// the headers shift or the read goes past the end of the array.
const char* const kTitulosItens[] = {"Aut.",       "Produto",     "Descrição",  "Und",        "Qtde",
                                     "Frac. Qtde", "Valor Frac.", "Val. Unit.", "Val. Desc.", "Base ICMS",
                                     "ICMS %",     "ICMS/Valor",  "Base IPI",   "IPI %",      "IPI/Valor",
                                     "Val. Total", "Lucro %",     "Pre. Venda", "Estoque"};

// A quantity with the decimals it has ("2", "1,5").
QString quantidade(Money q)
{
    // Relies on format writing the decimals: the zero-stripping loop must meet the comma before
    // the whole part. For 10 the text "10,0000" loses four zeros, stops at "10," and then loses
    // the comma, giving "10"; for 1,5 the text "1,5000" becomes "1,5" and the comma stays. Without
    // decimals in the text, "10" would turn into "1".
    QString t = q.format(4, true);
    while (t.endsWith(u'0')) t.chop(1);
    if (t.endsWith(u',')) t.chop(1);
    return t;
}

// Plain information box titled like the window that owns the widget passed in; a null widget gives
// an empty title instead of a dereference.
void caixa(QWidget* pai, const QString& texto)
{
    zorv::ui::messageBox(QMessageBox::Information, pai ? pai->window()->windowTitle() : QString(), texto, QMessageBox::Ok,
                         QMessageBox::NoButton, pai);
}

// A button whose caption breaks its line at "\r", as the captions of this window are written
// ("Consulta\rENTRADAS"): the text is kept as written, only its drawing breaks the line.
class TBotaoLegenda : public QPushButton {
public:
    using QPushButton::QPushButton;
    // Measures the caption with its breaks already turned into "\n", which QFontMetrics::size
    // counts as separate lines, so the button becomes as tall as its two lines and as wide as the
    // longer one. Only the text is measured; an icon would not get room.
    QSize sizeHint() const override
    {
        QStyleOptionButton o;
        initStyleOption(&o);
        o.text = texto();
        const QSize t = fontMetrics().size(Qt::TextShowMnemonic, o.text);
        return style()->sizeFromContents(QStyle::CT_PushButton, &o, t, this);
    }
    // The full caption is also the minimum, so a layout cannot squeeze the button until a line is
    // cut.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Repeats the standard push button drawing with one difference, the text in the style option.
    // Any other state (enabled, pressed, hover) still comes from initStyleOption, so the button
    // follows the application's style.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter p(this);
        QStyleOptionButton o;
        initStyleOption(&o);
        o.text = texto();
        p.drawControl(QStyle::CE_PushButton, o);
    }

private:
    // "\r\n" is replaced before the lone "\r"; in the other order a "\r\n" would become two line
    // feeds and leave an empty line in the caption.
    QString texto() const
    {
        QString t = text();
        return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    }
};

// The note's operation for an item, in words, for the item grid and the payables page.
QString naturezaDoItem(const TItemCompra& i)
{
    // Without a CFOP on the note there is no operation to look up, so the item's own stock flag
    // gives the words. With one, the conversion table's wording is used, except when the table
    // says the operation moves stock and the item says it does not: the item's flag wins and the
    // text gives the complementary note as the reason.
    if (i.CFOPNota <= 0) return i.MovimentaEstoque ? QStringLiteral("Entra no estoque") : QStringLiteral("Não entra no estoque");
    const TConversaoCFOP c = TTabelaCFOP::Converter(i.CFOPNota);
    // An item that does not enter stock whatever its operation: of a complementary note.
    if (c.MovimentaEstoque && !i.MovimentaEstoque)
        return QStringLiteral("CFOP %1: Nota complementar: não movimenta o estoque").arg(i.CFOPNota);
    return QStringLiteral("CFOP %1: %2").arg(i.CFOPNota).arg(c.Natureza);
}

// Display-only field of the note's header, filled by MostrarCompra. It takes no focus, so Tab and
// clicks pass it by; a width of 0 leaves the sizing to the layout.
QLineEdit* somenteLeitura(QWidget* pai, const char* nome, int largura = 0)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    if (largura > 0) e->setFixedWidth(largura);
    return e;
}

// Builds the three-column grid shared by the invoices and the freight payables; only the first
// title differs. preencherContas writes by column position (document, due date, value), so the
// order of the titles here must match it.
QTableWidget* tabelaContas(QWidget* pai, const char* nome, const QString& primeira)
{
    auto* t = new QTableWidget(0, 3, pai);
    t->setObjectName(QString::fromLatin1(nome));
    t->setHorizontalHeaderLabels({primeira, QStringLiteral("Vencimento"), QStringLiteral("Valor")});
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// The wait window's progress bar at APosicao of AMaximo, while the window is open.
void preencherContas(QTableView* vista, const std::vector<TContaPagarCompra>& contas)
{
    // The cast is unchecked and holds because both grids passed in, GridFaturas and GridFrete,
    // were made by tabelaContas as QTableWidget. Passing another kind of QTableView would be
    // undefined behaviour.
    auto* t = static_cast<QTableWidget*>(vista);
    // Setting the row count first drops the rows left over from a longer list, and an empty list
    // clears the grid. The table owns the items given to setItem and deletes the ones they
    // replace.
    t->setRowCount(int(contas.size()));
    for (int i = 0; i < int(contas.size()); ++i) {
        const TContaPagarCompra& c = contas[std::size_t(i)];
        t->setItem(i, 0, new QTableWidgetItem(c.Documento));
        t->setItem(i, 1, new QTableWidgetItem(c.Vencimento.toString(QStringLiteral("dd/MM/yyyy"))));
        auto* v = new QTableWidgetItem(c.Valor.format(2));
        v->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        t->setItem(i, 2, v);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The item grid's model

void TModeloItensCompra::Definir(std::vector<TItemCompra> AItens)
{
    // FSemPreco is worked out inside the reset, so a view repainting afterwards finds rows and
    // price warnings that belong together. A reset also makes the view forget its current cell:
    // callers that want to keep the place read the row before and set it again afterwards.
    beginResetModel();
    FItens = std::move(AItens);
    FSemPreco = TItensCompra::ItensSemPreco(FItens);
    endResetModel();
}

void TModeloItensCompra::Trocar(const TItemCompra& AItem)
{
    // Finds the row by item ID, not by position, and does nothing when the ID is not in the list.
    // Unlike Definir it sends dataChanged instead of a reset, so the current cell survives and
    // Vincular can step on to the next row.
    for (std::size_t i = 0; i < FItens.size(); ++i)
        if (FItens[i].ID == AItem.ID) {
            FItens[i] = AItem;
            // Another item of the same product may change with it.
            FSemPreco = TItensCompra::ItensSemPreco(FItens);
            // The signal covers the whole grid rather than one row, because recomputing FSemPreco
            // can change the red price cell of other rows.
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, TotalColunas - 1));
            return;
        }
}

bool TModeloItensCompra::SemPreco(int ARow) const
{
    // Rows outside the list answer false, so data() can ask without a check of its own. FSemPreco
    // holds item IDs, hence the lookup through the row's ID.
    return ARow >= 0 && ARow < int(FItens.size())
           && std::find(FSemPreco.begin(), FSemPreco.end(), FItens[std::size_t(ARow)].ID) != FSemPreco.end();
}

void TModeloItensCompra::DefinirEditavel(bool AEditavel)
{
    // Done as a reset so the view asks for the flags of the cells again. It costs the current cell
    // even when the value does not change, and MostrarCompra ends here, so AbrirCompra chooses the
    // current item after calling it.
    beginResetModel();
    FEditavel = AEditavel;
    endResetModel();
}

int TModeloItensCompra::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows: for a valid parent both counts must be 0, or a view would take
    // the cells for the nodes of a tree.
    return parent.isValid() ? 0 : int(FItens.size());
}

int TModeloItensCompra::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : TotalColunas;
}

// Answers role by role, and the order of the tests matters: the texts come last, after the tests
// for alignment, tooltip, background and text colour. Display and edit share the same switch and
// differ only in how numbers are written.
QVariant TModeloItensCompra::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(FItens.size())) return {};
    const TItemCompra& i = FItens[std::size_t(index.row())];
    const int c = index.column();
    // Columns from the quantity onwards hold numbers and align right; the stock column at the end
    // holds a yes or no and aligns left like the texts before the quantity.
    if (role == Qt::TextAlignmentRole)
        return c >= ColQtde && c != ColEstoque ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                               : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    if (role == Qt::ToolTipRole && c == ColEstoque) return naturezaDoItem(i);
    // Marks the sale price of an item found in FSemPreco with a light red background and its own
    // tooltip. Other roles fall through, so the price text itself and the grey of an item that
    // does not enter stock still come from the lines below.
    if (c == ColPrecoVenda && SemPreco(index.row())) {
        if (role == Qt::BackgroundRole) return QColor(0xff, 0xc8, 0xc8);
        if (role == Qt::ToolTipRole)
            return QStringLiteral("Sem preço de venda: o PDV não vende o produto enquanto não tiver um preço.");
    }
    if (role == Qt::ForegroundRole && !i.MovimentaEstoque) return QColor(0x80, 0x80, 0x80);
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const bool edicao = role == Qt::EditRole;
    // For editing, numbers are written with the formatting flag off, as plain text for the editor;
    // setData reads what comes back with Money::tryParse.
    const auto dinheiro = [edicao](Money v, int casas) { return edicao ? v.format(casas, false) : v.format(casas); };
    switch (c) {
    case ColAut: return i.Vinculado ? compra::Sim : compra::Nao;
    case ColProduto: return i.Produto;
    case ColDescricao: return i.Descricao;
    case ColUnd: return i.Und;
    case ColQtde: return quantidade(i.Quantidade);
    case ColFracQtde: return edicao ? i.QtdeFracionado.format(4, false) : quantidade(i.QtdeFracionado);
    case ColValorFrac: return dinheiro(i.VlrFracionado, 4);
    case ColValUnit: return dinheiro(i.VlUnitario, 4);
    case ColValDesc: return dinheiro(i.DescontoVlr, 2);
    case ColBaseIcms: return dinheiro(i.IcmsBase, 2);
    case ColIcms: return dinheiro(i.Icms, 2);
    case ColIcmsValor: return dinheiro(i.IcmsValor, 2);
    case ColBaseIpi: return dinheiro(i.IpiBase, 2);
    case ColIpi: return dinheiro(i.Ipi, 2);
    case ColIpiValor: return dinheiro(i.IpiValor, 2);
    case ColValTotal: return dinheiro(i.VlTotal, 2);
    // The margin shows two decimals but is edited with four. Opening the editor on a margin of
    // 33,3333 gives "33,3333" rather than the "33,33" on screen, so confirming it untouched does
    // not round the stored value.
    case ColLucro: return dinheiro(i.MgLucro, edicao ? 4 : 2);
    case ColPrecoVenda: return dinheiro(i.PrcVenda, 2);
    case ColEstoque: return i.MovimentaEstoque ? compra::Sim : compra::Nao;
    default: return {};
    }
}

QVariant TModeloItensCompra::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < TotalColunas)
        return QString::fromUtf8(kTitulosItens[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TModeloItensCompra::flags(const QModelIndex& index) const
{
    // Three columns can be typed into (fraction, margin and sale price) and only while FEditavel
    // is set. setData tests these same flags, so this is the single place that decides what is
    // editable.
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const int c = index.column();
    if (FEditavel && (c == ColFracQtde || c == ColLucro || c == ColPrecoVenda)) f |= Qt::ItemIsEditable;
    return f;
}

bool TModeloItensCompra::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The model does not store the typed value itself. It parses it, hands it to AoEditar and
    // returns true; the row changes later through Trocar, with the figures the database operation
    // returned. Until then the cell keeps its old value.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) || !AoEditar) return false;
    // An emptied cell counts as zero, while text that is not a number returns false and leaves the
    // item as it was.
    const auto v = Money::tryParse(value.toString().trimmed().isEmpty() ? QStringLiteral("0") : value.toString());
    if (!v) return false;
    // The last branch needs no test of its own: flags() has already limited the columns to three,
    // so what is neither fraction nor margin is the sale price.
    const TCampoPrecoItem campo = index.column() == ColFracQtde ? TCampoPrecoItem::Fracao
                                  : index.column() == ColLucro  ? TCampoPrecoItem::Margem
                                                                : TCampoPrecoItem::Preco;
    AoEditar(index.row(), campo, *v);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The window

TFrmNfeEntrada::TCadastroProduto& TFrmNfeEntrada::CadastroProduto()
{
    // One hook shared by the windows of the program, created on first use and returned by
    // reference so that it can be assigned from outside. While it is empty, AbrirCadastroProduto
    // reports that the product registration is not available.
    static TCadastroProduto cadastro;
    return cadastro;
}

// Builds the three pages and connects them; no purchase is read here. PageControl switches between
// the list (TabConsulta) and the purchase (TabLancamento), and inside the latter PageLancamento
// switches between the note and its payables, so showing a given page may need both to be set.
// Rights are applied later, in FormShow.
TFrmNfeEntrada::TFrmNfeEntrada(QWidget* parent) : TfrmUniversal(parent)
{
    setObjectName(QStringLiteral("FrmNfeEntrada"));
    setWindowTitle(QStringLiteral("Compra - Nota de Entrada [XML]"));
    resize(1100, 680);

    auto* v = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout();
    const auto botaoTopo = [this, topo](const char* nome, const QString& texto) {
        auto* b = new TBotaoLegenda(texto, this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setAutoDefault(false);
        // A click on these buttons leaves the keyboard focus where it was, and with auto-default
        // off Enter in a dialog does not press them.
        b->setFocusPolicy(Qt::NoFocus);
        topo->addWidget(b);
        return b;
    };
    btnSair = botaoTopo("btnSair", QStringLiteral("Sair | Esc."));
    btnConsulta = botaoTopo("btnConsulta", QStringLiteral("Consulta"));
    btnLancar = botaoTopo("btnLancar", QStringLiteral("Lançar"));
    topo->addStretch(1);
    v->addLayout(topo);

    PageControl = new QStackedWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    v->addWidget(PageControl, 1);

    // ---- the purchase list
    TabConsulta = new QWidget(PageControl);
    TabConsulta->setObjectName(QStringLiteral("TabConsulta"));
    auto* lc = new QVBoxLayout(TabConsulta);
    auto* periodo = new QHBoxLayout();
    periodo->addWidget(new QLabel(QStringLiteral("Período:"), TabConsulta));
    maskInicio = new QLineEdit(TabConsulta);
    maskInicio->setObjectName(QStringLiteral("maskInicio"));
    maskFim = new QLineEdit(TabConsulta);
    maskFim->setObjectName(QStringLiteral("maskFim"));
    for (QLineEdit* e : {maskInicio, maskFim}) {
        // The mask takes digits only and fixes the slashes, but it does not ensure a real date: an
        // untouched field reads "//" and 31/02/2024 fits the mask. ConsultarEntradas therefore
        // parses both fields and checks them before it queries.
        e->setInputMask(QStringLiteral("99/99/9999;_"));
        e->setFixedWidth(100);
        periodo->addWidget(e);
    }
    btnFiltrar = new QPushButton(QStringLiteral("Filtrar"), TabConsulta);
    btnFiltrar->setObjectName(QStringLiteral("btnFiltrar"));
    btnVisualizar = new QPushButton(QStringLiteral("Visualizar"), TabConsulta);
    btnVisualizar->setObjectName(QStringLiteral("btnVisualizar"));
    for (QPushButton* b : {btnFiltrar, btnVisualizar}) {
        b->setAutoDefault(false);
        periodo->addWidget(b);
    }
    periodo->addStretch(1);
    lc->addLayout(periodo);
    QryConsultaEntrada = new Dataset(Conexao(), this);
    QryConsultaEntrada->setObjectName(QStringLiteral("QryConsultaEntrada"));
    GridEntradas = new zorv::ui::DataGrid(TabConsulta);
    GridEntradas->setObjectName(QStringLiteral("GridEntradas"));
    GridEntradas->setDataset(QryConsultaEntrada);
    GridEntradas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridEntradas->setColumns({{QStringLiteral("BAIXADO"), QStringLiteral("Baixado")},
                              {QStringLiteral("CODIGO"), QStringLiteral("Código")},
                              {QStringLiteral("DATA"), QStringLiteral("Data Lanç.")},
                              {QStringLiteral("NOTAFISCAL"), QStringLiteral("Nº NFe")},
                              {QStringLiteral("ENTRADA"), QStringLiteral("Data Nota")},
                              {QStringLiteral("FORNECEDOR_NOME"), QStringLiteral("Fornecedor")},
                              {QStringLiteral("CHAVE_NFE"), QStringLiteral("Chave de Acesso")},
                              {QStringLiteral("VLR_TOTAL"), QStringLiteral("Vl. Compra"), 2},
                              {QStringLiteral("CANCELADA"), QStringLiteral("NF-e Cancelada")}});
    lc->addWidget(GridEntradas, 1);
    // Suppliers' notes from the tax authority: the buttons, the summaries received, and the
    // answers ("Dados", "Log", for the user MASTER).
    auto* dfe = new QHBoxLayout();
    using zorv::ui::pushButton;
    btnBaixarChave = pushButton(TabConsulta, "btnBaixarChave", QStringLiteral("Baixar Nota pela Chave"), dfe);
    btnConsultaNSU = pushButton(TabConsulta, "btnConsultaNSU", QStringLiteral("Consulta último NSU"), dfe);
    btnCiencia = pushButton(TabConsulta, "btnCiencia", QStringLiteral("Ciência da Operação"), dfe);
    btnAtualizarNSU = pushButton(TabConsulta, "btnAtualizarNSU", QStringLiteral("Atualizar Último NSU"), dfe);
    dfe->addStretch(1);
    lc->addLayout(dfe);
    PaginasResposta = new QTabWidget(TabConsulta);
    PaginasResposta->setObjectName(QStringLiteral("PaginasResposta"));
    // Column 0 must stay the access key: btnCienciaClick reads it back from the selected row to
    // know which note to acknowledge. MostrarResumos fills the five columns by position in this
    // order.
    GridResumos = new QTableWidget(0, 5, PaginasResposta);
    GridResumos->setObjectName(QStringLiteral("GridResumos"));
    GridResumos->setHorizontalHeaderLabels({QStringLiteral("Chave de Acesso"), QStringLiteral("CNPJ Emitente"),
                                            QStringLiteral("Emitente"), QStringLiteral("Valor"), QStringLiteral("Ciência")});
    GridResumos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridResumos->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridResumos->setSelectionMode(QAbstractItemView::SingleSelection);
    GridResumos->verticalHeader()->hide();
    GridResumos->horizontalHeader()->setStretchLastSection(true);
    PaginasResposta->addTab(GridResumos, QStringLiteral("Resumos"));
    MemoDados = new QPlainTextEdit(PaginasResposta);
    MemoDados->setObjectName(QStringLiteral("MemoDados"));
    MemoDados->setReadOnly(true);
    MemoLog = new QPlainTextEdit(PaginasResposta);
    MemoLog->setObjectName(QStringLiteral("MemoLog"));
    MemoLog->setReadOnly(true);
    PaginasResposta->addTab(MemoDados, QStringLiteral("Dados"));
    PaginasResposta->addTab(MemoLog, QStringLiteral("Log"));
    lc->addWidget(PaginasResposta);
    PageControl->addWidget(TabConsulta);

    // ---- the purchase in hand
    TabLancamento = new QWidget(PageControl);
    TabLancamento->setObjectName(QStringLiteral("TabLancamento"));
    auto* ll = new QVBoxLayout(TabLancamento);
    ll->setContentsMargins(0, 0, 0, 0);
    PageLancamento = new QStackedWidget(TabLancamento);
    PageLancamento->setObjectName(QStringLiteral("PageLancamento"));
    ll->addWidget(PageLancamento);
    PageControl->addWidget(TabLancamento);

    TabNota = new QWidget(PageLancamento);
    TabNota->setObjectName(QStringLiteral("TabNota"));
    auto* ln = new QVBoxLayout(TabNota);
    GrupoNota = new QGroupBox(QStringLiteral("Nota Fiscal de Entrada"), TabNota);
    GrupoNota->setObjectName(QStringLiteral("GrupoNota"));
    auto* g = new QGridLayout(GrupoNota);
    edtNotaFiscal = somenteLeitura(GrupoNota, "edtNotaFiscal");
    edtDataNF = somenteLeitura(GrupoNota, "edtDataNF");
    edtDataEntrada = somenteLeitura(GrupoNota, "edtDataEntrada");
    edtSerie = somenteLeitura(GrupoNota, "edtSerie", 60);
    edtModelo = somenteLeitura(GrupoNota, "edtModelo", 60);
    edtFornecedor = somenteLeitura(GrupoNota, "edtFornecedor", 80);
    edtFornecedorNome = somenteLeitura(GrupoNota, "edtFornecedorNome");
    edtCFOP = somenteLeitura(GrupoNota, "edtCFOP", 80);
    edtCFOPDescricao = somenteLeitura(GrupoNota, "edtCFOPDescricao");
    edtPlanoContas = somenteLeitura(GrupoNota, "edtPlanoContas", 80);
    edtPlanoContasNome = somenteLeitura(GrupoNota, "edtPlanoContasNome");
    edtTransportadora = somenteLeitura(GrupoNota, "edtTransportadora", 80);
    edtTransportadoraNome = somenteLeitura(GrupoNota, "edtTransportadoraNome");
    // These two helpers lay out the header on a ten-column grid. A code line puts its label in
    // column 0, the code in column 1 and the name over the 8 columns from 2 to 9, the same total
    // that the signature and authorization labels span below.
    const auto rotulo = [this](const QString& t) { return new QLabel(t, GrupoNota); };
    g->addWidget(rotulo(QStringLiteral("Nota Fiscal:")), 0, 0);
    g->addWidget(edtNotaFiscal, 0, 1);
    g->addWidget(rotulo(QStringLiteral("Data NF:")), 0, 2);
    g->addWidget(edtDataNF, 0, 3);
    g->addWidget(rotulo(QStringLiteral("Data Entrada")), 0, 4);
    g->addWidget(edtDataEntrada, 0, 5);
    g->addWidget(rotulo(QStringLiteral("Série")), 0, 6);
    g->addWidget(edtSerie, 0, 7);
    g->addWidget(rotulo(QStringLiteral("Modelo")), 0, 8);
    g->addWidget(edtModelo, 0, 9);
    const auto linhaCodigo = [&](int linha, const QString& texto, QLineEdit* codigo, QLineEdit* nome) {
        g->addWidget(rotulo(texto), linha, 0);
        g->addWidget(codigo, linha, 1);
        g->addWidget(nome, linha, 2, 1, 8);
    };
    linhaCodigo(1, QStringLiteral("Fornecedor:"), edtFornecedor, edtFornecedorNome);
    linhaCodigo(2, QStringLiteral("CFOP"), edtCFOP, edtCFOPDescricao);
    linhaCodigo(3, QStringLiteral("Plano de Contas"), edtPlanoContas, edtPlanoContasNome);
    linhaCodigo(4, QStringLiteral("Transportadora:"), edtTransportadora, edtTransportadoraNome);
    lblAssinatura = new QLabel(GrupoNota);
    lblAssinatura->setObjectName(QStringLiteral("lblAssinatura"));
    lblAssinatura->setWordWrap(true);
    g->addWidget(lblAssinatura, 5, 0, 1, 10);
    lblAutorizacao = new QLabel(GrupoNota);
    lblAutorizacao->setObjectName(QStringLiteral("lblAutorizacao"));
    lblAutorizacao->setWordWrap(true);
    g->addWidget(lblAutorizacao, 6, 0, 1, 10);
    ln->addWidget(GrupoNota);

    GrupoProdutos = new QGroupBox(QStringLiteral("[Produtos]"), TabNota);
    GrupoProdutos->setObjectName(QStringLiteral("GrupoProdutos"));
    auto* lp = new QVBoxLayout(GrupoProdutos);
    ModeloItens = new TModeloItensCompra(this);
    GridItens = new QTableView(GrupoProdutos);
    GridItens->setObjectName(QStringLiteral("GridItens"));
    GridItens->setModel(ModeloItens);
    GridItens->setItemDelegate(new zorv::ui::GridCellDelegate(GridItens));
    GridItens->setSelectionMode(QAbstractItemView::SingleSelection);
    // Typing on a cell opens its editor at once, besides double click and the edit key. Which
    // cells accept it is decided by the model's flags, so the triggers can stay on while the
    // purchase is read-only.
    GridItens->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::AnyKeyPressed);
    GridItens->verticalHeader()->setDefaultSectionSize(22);
    lp->addWidget(GridItens, 1);
    lblSemPreco = new QLabel(GrupoProdutos);
    lblSemPreco->setObjectName(QStringLiteral("lblSemPreco"));
    lblSemPreco->setWordWrap(true);
    lblSemPreco->setStyleSheet(QStringLiteral("color: #b00000;"));
    lp->addWidget(lblSemPreco);
    auto* botoesItens = new QHBoxLayout();
    const auto botaoItem = [this, botoesItens](const char* nome, const QString& texto) {
        auto* b = new QPushButton(texto, GrupoProdutos);
        b->setObjectName(QString::fromLatin1(nome));
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        botoesItens->addWidget(b);
        return b;
    };
    btnPesquisar = botaoItem("btnPesquisar", QStringLiteral("Pesquisar"));
    btnCadastrar = botaoItem("btnCadastrar", QStringLiteral("Cadastrar"));
    btnDesvTodos = botaoItem("btnDesvTodos", QStringLiteral("Desv.Todos"));
    btnDesvincular = botaoItem("btnDesvincular", QStringLiteral("Desvincular"));
    btnGrupo = botaoItem("btnGrupo", QStringLiteral("Grupo"));
    btnGrupo->hide();
    botoesItens->addStretch(1);
    lp->addLayout(botoesItens);
    ln->addWidget(GrupoProdutos, 1);
    auto* rodape = new QHBoxLayout();
    btnGravar = zorv::ui::pushButton(TabNota, "btnGravar", QStringLiteral("Gravar"), rodape);
    btnEstornar = zorv::ui::pushButton(TabNota, "btnEstornar", QStringLiteral("Estornar"), rodape);
    btnExcluir = zorv::ui::pushButton(TabNota, "btnExcluir", QStringLiteral("Excluir"), rodape);
    btnProcurar = zorv::ui::pushButton(TabNota, "btnProcurar", QStringLiteral("Procurar"), rodape);
    rodape->addStretch(1);
    btnTabelaCFOP = zorv::ui::pushButton(TabNota, "btnTabelaCFOP", QStringLiteral("Tabela CFOP"), rodape);
    btnImportaXML = zorv::ui::pushButton(TabNota, "btnImportaXML", QStringLiteral("Importa XML"), rodape);
    // Used only for its search dialog.
    edtProcurar = new TIDBEditDialog(TabNota);
    edtProcurar->setObjectName(QStringLiteral("edtProcurar"));
    edtProcurar->hide();
    edtProcurar->SetConnection(Conexao());
    edtProcurar->SetConnectionDialog(Conexao());
    edtProcurar->DialogCaption = QStringLiteral("Pesquisa");
    edtProcurar->SQLdbCampoParametro = QStringLiteral("CODIGO");
    {
        auto& campos = edtProcurar->SearchDialogFieldList();
        campos.Add(QStringLiteral("CODIGO"), QStringLiteral("CODIGO"), QStringLiteral("CÓDIGO:"), 10, {}, 0, ftInteger, true,
                   scEqual);
        campos.Add(QStringLiteral("NOTAFISCAL"), QStringLiteral("NOTAFISCAL"), QStringLiteral("NOTA FISCAL:"), 12, {}, 0,
                   ftString, true, scEqual);
        campos.Add(QStringLiteral("PEDIDOCOMPRA"), QStringLiteral("PEDIDOCOMPRA"), QStringLiteral("PEDIDO COMPRA:"), 10, {}, 0,
                   ftInteger, true, scEqual);
        campos.Add(QStringLiteral("FORNECEDOR"), QStringLiteral("FORNECEDOR"), QStringLiteral("FORNECEDOR:"), 10, {}, 0,
                   ftInteger, true, scEqual);
        campos.Add(QStringLiteral("FORNECEDOR_NOME"), QStringLiteral("FORNECEDOR_NOME"), QStringLiteral("FORNECEDOR NOME:"), 40,
                   {}, 0, ftString, true, scBeginsWith);
        campos.Add(QStringLiteral("DATA"), QStringLiteral("DATA"), QStringLiteral("DATA:"), 12, {}, 0, ftDate, false);
        campos.Add(QStringLiteral("ENTRADA"), QStringLiteral("ENTRADA"), QStringLiteral("ENTRADA:"), 12, {}, 0, ftDateTime,
                   false);
        campos.Add(QStringLiteral("QTDE_TOTAL"), QStringLiteral("QTDE_TOTAL"), QStringLiteral("QTDE TOTAL:"), 10,
                   QStringLiteral("###,##0"), 0, ftCurrency, false);
        campos.Add(QStringLiteral("VLR_TOTAL"), QStringLiteral("VLR_TOTAL"), QStringLiteral("VLR TOTAL:"), 12,
                   QStringLiteral("###,##0.00"), 0, ftCurrency, false);
        campos.Add(QStringLiteral("BAIXADO"), QStringLiteral("BAIXADO"), QStringLiteral("BAIXADO:"), 6, {}, 0, ftString, false);
    }
    ln->addLayout(rodape);
    PageLancamento->addWidget(TabNota);

    TabContasPagar = new QWidget(PageLancamento);
    TabContasPagar->setObjectName(QStringLiteral("TabContasPagar"));
    auto* lcp = new QVBoxLayout(TabContasPagar);
    auto* grupoFaturas = new QGroupBox(QStringLiteral("Faturas a Pagar"), TabContasPagar);
    auto* lf = new QVBoxLayout(grupoFaturas);
    GridFaturas = tabelaContas(grupoFaturas, "GridFaturas", QStringLiteral("Documento/Parcela"));
    lf->addWidget(GridFaturas);
    lcp->addWidget(grupoFaturas, 1);
    auto* grupoFrete = new QGroupBox(QStringLiteral("Frete a Pagar"), TabContasPagar);
    auto* lfr = new QVBoxLayout(grupoFrete);
    GridFrete = tabelaContas(grupoFrete, "GridFrete", QStringLiteral("Nota Fiscal"));
    lfr->addWidget(GridFrete);
    lcp->addWidget(grupoFrete, 1);
    lblEstoque = new QLabel(TabContasPagar);
    lblEstoque->setObjectName(QStringLiteral("lblEstoque"));
    lblEstoque->setWordWrap(true);
    lcp->addWidget(lblEstoque);
    auto* rodapeContas = new QHBoxLayout();
    btnVoltar = new QPushButton(QStringLiteral("Voltar"), TabContasPagar);
    btnVoltar->setObjectName(QStringLiteral("btnVoltar"));
    btnVoltar->setAutoDefault(false);
    rodapeContas->addStretch(1);
    btnConfirmarComprar =
        zorv::ui::pushButton(TabContasPagar, "btnConfirmarComprar", QStringLiteral("Confirmar Comprar"), rodapeContas);
    rodapeContas->addWidget(btnVoltar);
    lcp->addLayout(rodapeContas);
    PageLancamento->addWidget(TabContasPagar);

    // The model knows nothing of the database or the window; this hook carries a typed value from
    // setData to EditarPreco, which makes the change and sends the new row back through Trocar.
    ModeloItens->AoEditar = [this](int row, TCampoPrecoItem campo, Money valor) { EditarPreco(row, campo, valor); };
    // The warning under the grid follows the model's own signals: modelReset covers Definir and
    // DefinirEditavel, dataChanged covers Trocar. Code that changes items through the model needs
    // no call to refresh the text.
    const auto avisarSemPreco = [this] { lblSemPreco->setText(TItensCompra::AvisoSemPreco(ModeloItens->Itens())); };
    connect(ModeloItens, &QAbstractItemModel::modelReset, this, avisarSemPreco);
    connect(ModeloItens, &QAbstractItemModel::dataChanged, this, avisarSemPreco);
    connect(btnSair, &QPushButton::clicked, this, &TfrmUniversal::actSairExecute);
    connect(btnConsulta, &QPushButton::clicked, this, &TFrmNfeEntrada::btnConsultaClick);
    connect(btnLancar, &QPushButton::clicked, this, &TFrmNfeEntrada::btnLancarClick);
    connect(btnFiltrar, &QPushButton::clicked, this, &TFrmNfeEntrada::ConsultarEntradas);
    connect(btnVisualizar, &QPushButton::clicked, this, &TFrmNfeEntrada::btnVisualizarClick);
    connect(GridEntradas, &zorv::ui::DataGrid::rowActivated, this, [this](int) { btnVisualizarClick(); });
    // The purchase in hand is dropped before the file is asked for, so cancelling the file dialog
    // leaves an empty page rather than the former purchase.
    connect(btnImportaXML, &QPushButton::clicked, this, [this] {
        AtivarConsultas(false);
        AtivarConsultas(true);
        ImportarXMLArquivo();
    });
    connect(btnTabelaCFOP, &QPushButton::clicked, this, &TFrmNfeEntrada::MostrarTabelaCFOP);
    connect(btnPesquisar, &QPushButton::clicked, this, &TFrmNfeEntrada::btnPesquisarClick);
    connect(btnCadastrar, &QPushButton::clicked, this, &TFrmNfeEntrada::btnCadastrarClick);
    connect(btnDesvincular, &QPushButton::clicked, this, &TFrmNfeEntrada::btnDesvincularClick);
    connect(btnDesvTodos, &QPushButton::clicked, this, &TFrmNfeEntrada::btnDesvTodosClick);
    connect(btnVoltar, &QPushButton::clicked, this, [this] { PageLancamento->setCurrentWidget(TabNota); });
    connect(btnProcurar, &QPushButton::clicked, this, &TFrmNfeEntrada::btnProcurarClick);
    connect(btnGravar, &QPushButton::clicked, this, &TFrmNfeEntrada::btnGravarClick);
    connect(btnConfirmarComprar, &QPushButton::clicked, this, &TFrmNfeEntrada::btnConfirmarComprarClick);
    connect(btnEstornar, &QPushButton::clicked, this, &TFrmNfeEntrada::btnEstornarClick);
    connect(btnExcluir, &QPushButton::clicked, this, &TFrmNfeEntrada::btnExcluirClick);
    connect(btnBaixarChave, &QPushButton::clicked, this, &TFrmNfeEntrada::btnBaixarChaveClick);
    connect(btnConsultaNSU, &QPushButton::clicked, this, &TFrmNfeEntrada::DistrDFePorUltNSU);
    connect(btnAtualizarNSU, &QPushButton::clicked, this, &TFrmNfeEntrada::btnAtualizarNSUClick);
    connect(btnCiencia, &QPushButton::clicked, this, &TFrmNfeEntrada::btnCienciaClick);
}

TFrmNfeEntrada::~TFrmNfeEntrada() = default;

// Null when the data module does not exist. The click handlers that reach the database test it
// before dereferencing, directly or through ItensAcionaveis or AbrirCompra; a new handler has to
// do the same.
Connection* TFrmNfeEntrada::Conexao() const
{
    return dmConexao ? &dmConexao->DBConexao : nullptr;
}

// Takes a copy of the session's company and user at the moment of the call. The worker lambdas
// receive this copy, so a posting keeps the company and user it started with and does not read the
// session objects from another thread. Without a selected company or a user, the matching fields
// keep the defaults of TContextoCompra.
TContextoCompra TFrmNfeEntrada::Contexto() const
{
    TContextoCompra c;
    if (SessaoEmpresa && SessaoEmpresa->EmpresaSelecionada()) {
        const TDadosEmpresa& e = SessaoEmpresa->DadosEmpresa();
        c.Empresa = e.EMPRESA;
        c.CNPJ = e.CNPJ;
        c.InscricaoEstadual = e.INSC_ESTADUAL;
        c.PlanoContasFornecedor = e.PLA_CONTAS_FORNECEDOR;
        c.Regime = e.REGIME_TRIB;
    }
    if (SessaoUsuario) {
        c.UsuarioID = SessaoUsuario->UsuarioID();
        c.Usuario = SessaoUsuario->NomeUsuario();
    }
    c.Autoridades = AutoridadesAssinatura;
    return c;
}

// Opens on the note page and presets the list's period from the first day of the current month to
// today: on 15/03 the fields read 01/03 and 15/03 of that year. The list itself is queried when
// the user asks for it.
void TFrmNfeEntrada::FormCreate()
{
    TfrmUniversal::FormCreate();
    Inicializar(TTipoFormulario::tfCadastro, kFormulario);
    PageControl->setCurrentWidget(TabLancamento);
    PageLancamento->setCurrentWidget(TabNota);
    const QDate hoje = QDate::currentDate();
    maskInicio->setText(QDate(hoje.year(), hoje.month(), 1).toString(QStringLiteral("dd/MM/yyyy")));
    maskFim->setText(hoje.toString(QStringLiteral("dd/MM/yyyy")));
}

void TFrmNfeEntrada::AvisarSemAcesso()
{
    ExibirMensagem(QStringLiteral("Você não tem permissão para acessar este cadastro."), QStringLiteral("ERRO"));
}

// Applies the user's rights at each showing. Disabling the buttons is the visible half; the
// handlers that change or import data check the right again with ConferirPermissao or, for the
// NSU, the user's name.
void TFrmNfeEntrada::FormShow()
{
    btnImportaXML->setEnabled(PodeIncluir());
    const bool alterar = PodeAlterar();
    for (QPushButton* b : {btnPesquisar, btnCadastrar, btnDesvTodos, btnDesvincular, btnGravar, btnConfirmarComprar, btnEstornar})
        b->setEnabled(alterar);
    btnExcluir->setEnabled(PodeExcluir());
    btnBaixarChave->setEnabled(PodeIncluir());
    btnConsultaNSU->setEnabled(PodeIncluir());
    btnCiencia->setEnabled(PodeIncluir());
    // The answers and the NSU by hand are the user MASTER's.
    const bool master = SessaoUsuario && SessaoUsuario->NomeUsuario().trimmed().toUpper() == u"MASTER";
    btnAtualizarNSU->setVisible(master);
    PaginasResposta->setTabVisible(PaginasResposta->indexOf(MemoDados), master);
    PaginasResposta->setTabVisible(PaginasResposta->indexOf(MemoLog), master);
    MostrarResumos();
    // On the first showing only, the header and the editable state are drawn; a later showing
    // leaves the purchase in hand and its current cell alone.
    if (!FMostrado) {
        FMostrado = true;
        AtivarConsultas(true);
    }
    btnImportaXML->setText(QStringLiteral("Importa XML"));
    GrupoProdutos->setTitle(QStringLiteral("[Produtos]"));
    // The "\r" in these captions is drawn as a line break by TBotaoLegenda, the class botaoTopo
    // uses for the top buttons; an ordinary QPushButton would not break the line there.
    btnConsulta->setText(QStringLiteral("Consulta\rENTRADAS"));
    btnLancar->setText(QStringLiteral("Lançar\rENTRADAS"));
}

void TFrmNfeEntrada::closeEvent(QCloseEvent* e)
{
    // The base class decides whether the window may close. The purchase is cleared only once the
    // event is accepted, so a refused close leaves the user's work on screen.
    TfrmUniversal::closeEvent(e);
    if (e->isAccepted()) AtivarConsultas(false);
}

void TFrmNfeEntrada::Logar(const QString& AAcao, const QString& ADetalhes)
{
    // Log records of this window carry the critical level and the same screen name; user 0 stands
    // for an action without a session.
    TGerenciadorLog::LogarSistema(SessaoUsuario ? SessaoUsuario->UsuarioID() : 0, QStringLiteral("SISTEMA"), kTela, AAcao,
                                  ADetalhes, TNivelLog::nlCritico);
}

// ---- pages and the list ---------------------------------------------------------------------

void TFrmNfeEntrada::btnConsultaClick()
{
    PageControl->setCurrentWidget(TabConsulta);
    ConsultarEntradas();
}

void TFrmNfeEntrada::btnLancarClick()
{
    PageControl->setCurrentWidget(TabLancamento);
}

// Runs the purchase list for the typed period and company. Used by the page button, the filter
// button and, while the list is open, after a deletion or an import, so it must leave the user on
// the same purchase where it can.
void TFrmNfeEntrada::ConsultarEntradas()
{
    if (!Conexao()) return;
    const QDate inicio = QDate::fromString(maskInicio->text(), QStringLiteral("dd/MM/yyyy"));
    const QDate fim = QDate::fromString(maskFim->text(), QStringLiteral("dd/MM/yyyy"));
    if (!inicio.isValid() || !fim.isValid()) {
        caixa(this, QStringLiteral("Informe um período válido (dd/mm/aaaa)."));
        return;
    }
    // The current purchase code has to be read before the dataset is closed; 0 means there was no
    // row to return to. After reopening, locate searches for that code, which may no longer fall
    // within the period.
    const int atual = QryConsultaEntrada->isActive() && !QryConsultaEntrada->isEmpty()
                          ? QryConsultaEntrada->value(QStringLiteral("CODIGO")).toInt()
                          : 0;
    try {
        const TItensCompra::TConsulta c = TItensCompra::ConsultaLista(Contexto().Empresa, inicio, fim);
        // The order is fixed: close, set the text, bind the values by name, open. The dates and
        // the company travel as the parameters that ConsultaLista supplies with its text.
        QryConsultaEntrada->close();
        QryConsultaEntrada->setSql(c.Sql);
        for (const auto& [nome, valor] : c.Parametros) QryConsultaEntrada->bind(nome, valor);
        QryConsultaEntrada->open();
        if (atual > 0) QryConsultaEntrada->locate(QStringLiteral("CODIGO"), atual);
    } catch (const std::exception& e) {
        caixa(this, QStringLiteral("Erro ao executar consulta: ") + zorv::messageOf(e));
    }
}

void TFrmNfeEntrada::btnVisualizarClick()
{
    if (!QryConsultaEntrada->isActive() || QryConsultaEntrada->isEmpty()) return;
    AbrirCompra(QryConsultaEntrada->value(QStringLiteral("CODIGO")).toInt());
    // AbrirCompra leaves FCompra empty when the read fails and has already told the user why. In
    // that case the list stays in front instead of giving way to a blank note page.
    if (FCompra.Codigo > 0) {
        PageControl->setCurrentWidget(TabLancamento);
        PageLancamento->setCurrentWidget(TabNota);
    }
}

// ---- the purchase in hand -------------------------------------------------------------------

void TFrmNfeEntrada::AtivarConsultas(bool AAtivar)
{
    if (!AAtivar) {
        FCompra = TCompra();
        ModeloItens->Definir({});
        preencherContas(GridFaturas, {});
        preencherContas(GridFrete, {});
    }
    MostrarCompra();
}

// The single way a purchase is loaded: header, items, invoices and freight, in that order. It is
// also called with the code already in hand to show what another user or a posting changed.
void TFrmNfeEntrada::AbrirCompra(int ACompra)
{
    // Clearing first means a code of zero or a missing connection ends with an empty window, not
    // with the previous purchase still open to the buttons.
    AtivarConsultas(false);
    if (ACompra <= 0 || !Conexao()) return;
    try {
        FCompra = TItensCompra::LerCompra(*Conexao(), Contexto().Empresa, ACompra);
        ModeloItens->Definir(TItensCompra::LerItens(*Conexao(), ACompra));
        preencherContas(GridFaturas, TItensCompra::LerContasPagar(*Conexao(), ACompra, QStringLiteral("COMPRA")));
        preencherContas(GridFrete, TItensCompra::LerContasPagar(*Conexao(), ACompra, QStringLiteral("FRETE")));
    } catch (const std::exception& e) {
        // A failure may come after the header or the items were already stored; clearing again
        // prevents a purchase shown with only part of its data.
        AtivarConsultas(false);
        caixa(this, zorv::messageOf(e));
        return;
    }
    MostrarCompra();
    // Must follow MostrarCompra, whose reset of the model removes the current cell. Without a
    // current cell ItemAtual returns 0 and the item buttons do nothing.
    if (!ModeloItens->Itens().empty()) IrParaItem(0);
}

// Redraws the header, the signature and authorization labels and the editable state from FCompra
// alone, without reading the database. It works equally on an empty purchase, where it blanks the
// fields.
void TFrmNfeEntrada::MostrarCompra()
{
    const TCompra& c = FCompra;
    const bool tem = c.Codigo > 0;
    // Codes of zero are shown as blank: a purchase without a carrier, for example, leaves the
    // field empty instead of showing "0".
    const auto codigo = [tem](int v) { return tem && v > 0 ? QString::number(v) : QString(); };
    edtNotaFiscal->setText(c.NotaFiscal);
    edtDataNF->setText(c.Data.isValid() ? c.Data.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    edtDataEntrada->setText(c.DataEntrada.isValid() ? c.DataEntrada.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    edtSerie->setText(c.Serie);
    edtModelo->setText(c.Modelo);
    edtFornecedor->setText(codigo(c.Fornecedor));
    edtFornecedorNome->setText(tem ? c.FornecedorNome : QString());
    edtCFOP->setText(codigo(c.CFOP));
    edtCFOPDescricao->setText(c.CFOPDescricao);
    edtPlanoContas->setText(codigo(c.PlanoContas));
    edtPlanoContasNome->setText(c.PlanoContasNome);
    edtTransportadora->setText(codigo(c.Transportadora));
    edtTransportadoraNome->setText(c.TransportadoraNome);
    // Three cases: nothing recorded clears the label; a signature that did not pass is shown in
    // bold red with its recorded problem; an intact one is shown in the normal colour, with the
    // wording depending on whether its certificate chain was verified. The style is reset along
    // with the text, or the red of a former purchase would remain.
    if (!tem || c.Assinatura.isEmpty()) {
        lblAssinatura->clear();
        lblAssinatura->setStyleSheet(QString());
    } else if (!c.Assinada) {
        lblAssinatura->setText(QStringLiteral("Assinatura digital NÃO CONFIÁVEL: a nota foi importada com a confirmação do "
                                              "usuário. ")
                               + c.Assinatura);
        lblAssinatura->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    } else {
        lblAssinatura->setText(c.CadeiaVerificada
                                   ? QStringLiteral("Assinatura digital íntegra, do emitente; cadeia do certificado "
                                                    "verificada até a ICP-Brasil.")
                                   : QStringLiteral("Assinatura digital íntegra; cadeia do certificado até a ICP-Brasil não "
                                                    "verificada: não se pode afirmar que seja do emitente."));
        lblAssinatura->setStyleSheet(QString());
    }
    // Cancellation is tested before authorization because a cancelled note may well have been
    // authorized earlier, and the cancellation is what the user must act on. The advice depends on
    // Atualizado: a purchase already in stock has to be reversed before it can be deleted.
    if (tem && c.Cancelada) {
        // The issuer cancelled the note: the user decides what becomes of the purchase.
        lblAutorizacao->setText(QStringLiteral("NF-e CANCELADA PELO EMITENTE: %1. ").arg(c.Cancelamento)
                                + (c.Atualizado ? QStringLiteral("A compra já foi lançada no estoque: use \"Estornar\" para "
                                                                 "tirar as mercadorias do estoque e \"Excluir\" para apagar a "
                                                                 "compra.")
                                                : QStringLiteral("A compra não pode ser lançada no estoque; as contas a pagar em "
                                                                 "aberto foram canceladas.")));
        lblAutorizacao->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    } else if (!tem || c.Autorizacao.isEmpty()) {
        lblAutorizacao->clear();
        lblAutorizacao->setStyleSheet(QString());
    } else if (!c.Autorizada) {
        lblAutorizacao->setText(QStringLiteral("Autorização da NF-e NÃO COMPROVADA: a nota foi importada com a confirmação do "
                                               "usuário. ")
                                + c.Autorizacao);
        lblAutorizacao->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    } else {
        lblAutorizacao->setText(c.Autorizacao);
        lblAutorizacao->setStyleSheet(QString());
    }
    // Prices are typed while the purchase is open to changes and the user may change it.
    ModeloItens->DefinirEditavel(tem && !c.Atualizado && c.Origem.toUpper() != compra::OrigemManual && PodeAlterar());
    // While prices can be typed the selection is by cell, to show which one receives the typing;
    // in a read-only purchase whole rows are selected.
    GridItens->setSelectionBehavior(ModeloItens->Editavel() ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
}

// Last look before posting: fills the stock summary from the items already in the model and turns
// to the payables page. The payables grids themselves were filled by AbrirCompra.
void TFrmNfeEntrada::MostrarContasPagar()
{
    if (FCompra.Codigo <= 0) return;
    // Before "Confirmar Comprar": which items it enters into stock, and why not the others.
    const auto& itens = ModeloItens->Itens();
    int entram = 0;
    QStringList fora;
    // The number shown is the item's place in the list, counted from 1, not its ID. With three
    // items of which the second does not enter stock, the text reads "Entram no estoque: 2 de 3
    // itens." followed by a line starting "Item 2 - " that gives the reason.
    for (std::size_t k = 0; k < itens.size(); ++k) {
        if (itens[k].MovimentaEstoque)
            ++entram;
        else
            fora << QStringLiteral("Item %1 - %2: %3").arg(k + 1).arg(itens[k].Descricao, naturezaDoItem(itens[k]));
    }
    QString texto = QStringLiteral("Entram no estoque: %1 de %2 itens.").arg(entram).arg(itens.size());
    if (!fora.isEmpty()) texto += QStringLiteral("\nNão entram no estoque:\n") + fora.join(u'\n');
    const QString semPreco = TItensCompra::AvisoSemPreco(itens);
    if (!semPreco.isEmpty()) texto += u'\n' + semPreco;
    lblEstoque->setText(texto);
    PageControl->setCurrentWidget(TabLancamento);
    PageLancamento->setCurrentWidget(TabContasPagar);
}

// Shows the conversion table that naturezaDoItem also consults, as a read-only modal dialog. The
// dialog lives on the stack and owns its widgets, so they disappear with it when the function
// returns.
void TFrmNfeEntrada::MostrarTabelaCFOP()
{
    QDialog d(window());
    d.setObjectName(QStringLiteral("FrmTabelaCFOP"));
    d.setWindowTitle(QStringLiteral("Conversão do CFOP da nota de entrada"));
    d.resize(960, 560);
    auto* v = new QVBoxLayout(&d);
    auto* t = new QTableWidget(0, 7, &d);
    t->setObjectName(QStringLiteral("GridCFOP"));
    t->setHorizontalHeaderLabels({QStringLiteral("CFOP da nota"), QStringLiteral("Descrição"), QStringLiteral("Operação"),
                                  QStringLiteral("Estoque"), QStringLiteral("CFOP de entrada"), QStringLiteral("CFOP de venda"),
                                  QStringLiteral("CSOSN")});
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->hide();
    const std::vector<TConversaoCFOP> tabela = TTabelaCFOP::Tabela();
    t->setRowCount(int(tabela.size()));
    for (int i = 0; i < int(tabela.size()); ++i) {
        const TConversaoCFOP& c = tabela[std::size_t(i)];
        const QStringList celulas = {QString::number(c.CFOPNota),
                                     c.Descricao,
                                     c.Natureza,
                                     c.MovimentaEstoque ? compra::Sim : compra::Nao,
                                     QStringLiteral("%1 - %2").arg(c.CFOPEntrada).arg(TTabelaCFOP::Descricao(c.CFOPEntrada)),
                                     QString::number(c.CFOP),
                                     QString::number(c.CSOSN)};
        for (int k = 0; k < celulas.size(); ++k) {
            auto* item = new QTableWidgetItem(celulas[k]);
            // The same text goes into the tooltip, since descriptions longer than the fixed column
            // widths are cut in the cell.
            item->setToolTip(celulas[k]);
            t->setItem(i, k, item);
        }
    }
    t->resizeColumnToContents(0);
    t->setColumnWidth(1, 300);
    t->setColumnWidth(2, 260);
    v->addWidget(t, 1);
    auto* fechar = new QPushButton(QStringLiteral("Fechar"), &d);
    fechar->setAutoDefault(false);
    connect(fechar, &QPushButton::clicked, &d, &QDialog::accept);
    auto* rodape = new QHBoxLayout();
    rodape->addStretch(1);
    rodape->addWidget(fechar);
    v->addLayout(rodape);
    zorv::ui::execModal(d);
}

int TFrmNfeEntrada::ItemAtual() const
{
    // Gives the database ID of the current item, with 0 for no current cell or a row beyond the
    // list. The item handlers treat 0 as nothing to act on.
    const QModelIndex i = GridItens->currentIndex();
    if (!i.isValid() || i.row() >= int(ModeloItens->Itens().size())) return 0;
    return ModeloItens->Itens()[std::size_t(i.row())].ID;
}

void TFrmNfeEntrada::IrParaItem(int ARow)
{
    // A row outside the list is ignored, and callers count on it: Vincular asks for the next row
    // without knowing whether there is one. With three rows, linking the last (row 2) asks for row
    // 3 and the selection stays on row 2.
    if (ARow < 0 || ARow >= ModeloItens->rowCount()) return;
    // Keeps the user's column while moving between rows; column 0 serves when there is no current
    // cell yet.
    const int coluna = GridItens->currentIndex().isValid() ? GridItens->currentIndex().column() : 0;
    GridItens->setCurrentIndex(ModeloItens->index(ARow, coluna));
}

void TFrmNfeEntrada::RecarregarItens(int AItem)
{
    if (FCompra.Codigo <= 0 || !Conexao()) return;
    // Read before Definir, whose reset clears the current index. Without an item ID the selection
    // returns to this row number, with -1 raised to 0; with an ID the item is searched for, since
    // its position may have changed.
    const int linha = GridItens->currentIndex().row();
    ModeloItens->Definir(TItensCompra::LerItens(*Conexao(), FCompra.Codigo));
    if (AItem > 0) {
        const auto& itens = ModeloItens->Itens();
        for (std::size_t i = 0; i < itens.size(); ++i)
            if (itens[i].ID == AItem) IrParaItem(int(i));
    } else {
        IrParaItem(qMax(0, linha));
    }
}

void TFrmNfeEntrada::TrocarItem(const TItemCompra& AItem)
{
    ModeloItens->Trocar(AItem);
}

// Shared answer to a refused operation on the purchase. An invalid value changes nothing outside
// this window, so the message is enough; the other motives reload the purchase.
void TFrmNfeEntrada::MostrarRecusa(const ECompraRecusada& AErro)
{
    caixa(this, AErro.message());
    // The purchase changed under the user (posted, unlinked elsewhere): show it as it is.
    if (AErro.motivo() != Motivo::ValorInvalido && FCompra.Codigo > 0) {
        // The item is remembered by ID before AbrirCompra, which replaces the list and goes to the
        // first row. If the item no longer exists, the first row stays selected.
        const int item = ItemAtual();
        AbrirCompra(FCompra.Codigo);
        for (std::size_t i = 0; i < ModeloItens->Itens().size(); ++i)
            if (ModeloItens->Itens()[i].ID == item) IrParaItem(int(i));
    }
}

// Common gate of the item buttons: a purchase is loaded, it did not come from manual entry and
// there is a connection. Once it holds, the handlers may dereference Conexao().
bool TFrmNfeEntrada::ItensAcionaveis() const
{
    return FCompra.Codigo > 0 && FCompra.Origem.toUpper() != compra::OrigemManual && Conexao();
}

// ---- import ---------------------------------------------------------------------------------

void TFrmNfeEntrada::ConsultarSituacao(TNotaEntrada& ANota)
{
    // The web services of the company (or the tests'), only when they can be reached.
    zorv::fiscal::ws::Settings s;
    try {
        // A supplied ConfiguracaoSefaz replaces the certificate and internet checks as well as the
        // settings, so the query can run without the NF-e module or a session.
        if (ConfiguracaoSefaz) {
            s = ConfiguracaoSefaz();
        } else {
            if (!dmNFe || !SessaoEmpresa || !SessaoEmpresa->EmpresaSelecionada()) return;
            if (!QFileInfo::exists(SessaoEmpresa->DadosEmpresa().NFE_CERTIFICADO_LOCAL)) {
                ANota.Autorizacao.Consulta = QStringLiteral("Situação na SEFAZ não consultada: certificado digital não "
                                                            "configurado.");
                return;
            }
            if (!TServicos::CheckInternet()) {
                ANota.Autorizacao.Consulta = QStringLiteral("Situação na SEFAZ não consultada: sem conexão com a internet.");
                return;
            }
            dmNFe->SetCertificados(ContextoDaSessao());
            s = dmNFe->Configuracao();
        }
        // 55 is the fiscal model of the NF-e. It is set after both ways of getting the settings,
        // so it holds for the supplied ones too.
        s.model = 55;
        s.saveDir = zorv::DataRoot::ensure(QStringLiteral("ENTRADA/consultas"));
        // The note's own environment: a note of production is asked of production.
        const QString tpAmb = ANota.Inf().ide.tpAmb.trimmed();
        // In the NF-e layout tpAmb is 1 for production and 2 for the test environment. Any other
        // content leaves the environment from the settings in place.
        if (tpAmb == u"1") s.environment = zorv::fiscal::ws::Environment::Production;
        if (tpAmb == u"2") s.environment = zorv::fiscal::ws::Environment::Homologation;
    } catch (const std::exception& e) {
        ANota.Autorizacao.Consulta = QStringLiteral("Situação na SEFAZ não consultada: %1").arg(zorv::messageOf(e));
        return;
    }
    zorv::fiscal::ws::QueryResult consulta;
    try {
        const QString chave = ANota.Chave;
        EsperarForaDaTela(this, QStringLiteral("Processo em andamento..."),
                          QStringLiteral("Consultando a situação da NF-e na SEFAZ..."),
                          [&](zorv::ui::WorkStatus&) { consulta = zorv::fiscal::ws::SefazClient(s).query(chave); });
    } catch (const std::exception& e) {
        // A query that throws is turned into a result marked as not sent with the error text, so
        // ConferirConsulta handles an answer and a failure by the same route.
        consulta.outcome = zorv::fiscal::ws::Outcome::NotSent;
        consulta.error = zorv::messageOf(e);
    }
    TImportacaoNFeEntrada::ConferirConsulta(ANota, consulta);
}

// The steps common to a file and to a downloaded note: ask the authority, check the tables, have
// the user confirm a doubtful note, then import. AResultado is meant to be read only for
// Importada. AMensagem is set for JaImportada and Recusada and stays untouched when the user gives
// up, where there is nothing more to tell.
TFrmNfeEntrada::TDesfechoImportacao TFrmNfeEntrada::ImportarNota(TNotaEntrada& ANota, TResultadoImportacao& AResultado,
                                                                 QString& AMensagem)
{
    const TContextoCompra contexto = Contexto();
    ConsultarSituacao(ANota);
    // What the tables refuse is told before the user is asked to trust the note.
    try {
        TImportacaoNFeEntrada::ConferirTabelas(*Conexao(), ANota);
    } catch (const ECompraRecusada& e) {
        AMensagem = e.message();
        Logar(QStringLiteral("ERRO_ENTRADA-NFE"), e.message());
        return TDesfechoImportacao::Recusada;
    } catch (const std::exception& e) {
        AMensagem = QStringLiteral("Erro ao importar XML: ") + zorv::messageOf(e);
        Logar(QStringLiteral("ERRO_ENTRADA-NFE"), AMensagem);
        return TDesfechoImportacao::Recusada;
    }
    if (ANota.PrecisaConfirmacao()) {
        // The two doubts are independent and each adds its own paragraph and, further down, its
        // own log record. Either is enough to bring up the question.
        const bool assinatura = !ANota.Assinatura.Confiavel();
        const bool autorizacao = !ANota.Autorizacao.Autorizada();
        QString aviso = ANota.Avisos().join(QStringLiteral("\r\n"));
        // An intact signature whose chain could not be completed may come from an authority
        // nobody knows: it is asked about as any other untrusted note.
        const bool cadeia = ANota.Assinatura.CadeiaNaoVerificada();
        if (cadeia)
            aviso += QStringLiteral("\r\n\r\nNão foi possível confirmar que o certificado que assinou a nota foi emitido por "
                                    "uma autoridade certificadora da ICP-Brasil.");
        else if (assinatura)
            aviso +=
                QStringLiteral("\r\n\r\nO conteúdo pode ter sido alterado depois de assinado pelo emitente, ou o certificado "
                               "não é do emitente.");
        if (autorizacao)
            aviso += QStringLiteral("\r\n\r\nUma NF-e sem autorização da SEFAZ, cancelada ou denegada não vale como documento "
                                    "fiscal da compra.");
        // Builds the closing words of the question from the doubts found. An unverified chain
        // alone ends in "não confiável.", a signature that fails together with a missing
        // authorization in "não assinada e não autorizada.", and a missing authorization alone in
        // "não autorizada."
        const QString comoAssinatura = cadeia ? QStringLiteral("não confiável") : QStringLiteral("não assinada");
        aviso += QStringLiteral("\r\nDeseja importar a nota assim mesmo? A compra ficará registrada como ")
                 + (assinatura && autorizacao ? comoAssinatura + QStringLiteral(" e não autorizada.")
                    : assinatura              ? comoAssinatura + QStringLiteral(".")
                                              : QStringLiteral("não autorizada."));
        if (!TSistemaMensagens::Confirmar(aviso, assinatura ? QStringLiteral("Assinatura digital")
                                                            : QStringLiteral("Autorização da NF-e")))
            return TDesfechoImportacao::Desistiu;
        // Logged after the user has agreed, so these records mark notes the user accepted despite
        // the doubt; a declined note leaves none.
        if (assinatura)
            Logar(QStringLiteral("NFE_SEM_ASSINATURA"), QStringLiteral("Nota %1 importada sem assinatura confiável: %2")
                                                            .arg(ANota.Chave, ANota.Assinatura.Problemas.join(u' ')));
        if (autorizacao)
            Logar(
                QStringLiteral("NFE_SEM_AUTORIZACAO"),
                QStringLiteral("Nota %1 importada sem autorização comprovada: %2").arg(ANota.Chave, ANota.Autorizacao.Resumo()));
    }

    // The purchase in one posting, on an attachment of its own off the screen's thread.
    try {
        // The connection's parameters are copied on the screen's thread and the worker opens a
        // connection of its own with them, so the window's connection is not used from two
        // threads. The lambda may hold references to locals because the call returns after the
        // work has ended.
        const zorv::db::ConnectionParams parametros = Conexao()->params();
        const TNotaEntrada& nota = ANota;
        EsperarForaDaTela(
            this, QStringLiteral("Processo em andamento..."),
            QStringLiteral("Importando a NF-e %1 (%2 itens)...").arg(ANota.Inf().ide.nNF).arg(ANota.Inf().det.size()),
            [&](zorv::ui::WorkStatus&) {
                Connection c;
                c.open(parametros);
                AResultado = TImportacaoNFeEntrada::Importar(c, contexto, nota, true);
            });
    } catch (const ECompraRecusada& e) {
        AMensagem = e.message();
        // A note imported before is a normal answer, not an error: it returns ahead of the log
        // call and the callers show it as a warning.
        if (e.motivo() == Motivo::JaImportada) return TDesfechoImportacao::JaImportada;
        Logar(QStringLiteral("ERRO_ENTRADA-NFE"), e.message());
        return TDesfechoImportacao::Recusada;
    } catch (const std::exception& e) {
        AMensagem = QStringLiteral("Erro ao importar XML: ") + zorv::messageOf(e);
        Logar(QStringLiteral("ERRO_ENTRADA-NFE"), AMensagem);
        return TDesfechoImportacao::Recusada;
    }
    return TDesfechoImportacao::Importada;
}

// Path of the "Importa XML" button: choose the file, read and check it, import it through
// ImportarNota, then open the new purchase. Leaving at any step before the import creates no
// purchase.
void TFrmNfeEntrada::ImportarXMLArquivo()
{
    if (!Conexao()) return;
    if (!ConferirPermissao(QStringLiteral("INCLUIR"), QStringLiteral("importar notas de entrada"))) return;
    // EscolherArquivo, when set, stands in for the file dialog. Either way an empty name means the
    // user chose nothing.
    const QString arquivo = EscolherArquivo ? EscolherArquivo()
                                            : QFileDialog::getOpenFileName(this, QStringLiteral("Importa XML"), QString(),
                                                                           QStringLiteral("XML (*.xml);;Todos (*.*)"));
    if (arquivo.isEmpty()) return;
    const TContextoCompra contexto = Contexto();

    // Reading and checking the file (its signature included) off the screen's thread.
    TNotaEntrada nota;
    try {
        EsperarForaDaTela(this, QStringLiteral("Processo em andamento..."), QStringLiteral("Lendo o XML da NF-e..."),
                          [&](zorv::ui::WorkStatus&) { nota = TImportacaoNFeEntrada::LerArquivo(arquivo, contexto); });
    } catch (const ECompraRecusada& e) {
        // Of the refusals while reading, only an invalid file is logged; its line breaks become "
        // - " so that the record stays on one line. A file that is not an NF-e is told as
        // information and the other refusals as errors.
        if (e.motivo() == Motivo::ArquivoInvalido)
            Logar(QStringLiteral("ERRO_ENTRADA-NFE"),
                  QStringLiteral("%1: %2").arg(arquivo,
                                               QString(e.message()).replace(QStringLiteral("\r\n"), QStringLiteral(" - "))));
        if (e.motivo() == Motivo::NaoENFe)
            TSistemaMensagens::Informar(e.message());
        else
            TSistemaMensagens::Erro(e.message());
        return;
    } catch (const std::exception& e) {
        Logar(QStringLiteral("ERRO_ENTRADA-NFE"), QStringLiteral("%1: %2").arg(arquivo, zorv::messageOf(e)));
        TSistemaMensagens::Erro(QStringLiteral("Arquivo XML Inválido\r\n") + zorv::messageOf(e));
        return;
    }

    TResultadoImportacao r;
    QString mensagem;
    switch (ImportarNota(nota, r, mensagem)) {
    case TDesfechoImportacao::Desistiu: return;
    case TDesfechoImportacao::JaImportada: TSistemaMensagens::Avisar(mensagem); return;
    case TDesfechoImportacao::Recusada: TSistemaMensagens::Erro(mensagem); return;
    case TDesfechoImportacao::Importada: break;
    }
    // The import succeeded, but may carry warnings; they are shown before the new purchase is
    // opened.
    if (!r.Avisos.isEmpty()) TSistemaMensagens::Avisar(r.Avisos.join(QStringLiteral("\r\n")));
    AbrirCompra(r.Compra);
    PageControl->setCurrentWidget(TabLancamento);
    PageLancamento->setCurrentWidget(TabNota);
}

// ---- item links -----------------------------------------------------------------------------

void TFrmNfeEntrada::Vincular(int AProduto)
{
    // Item and row are taken before the change. On success the row is replaced in place and the
    // selection moves down one, so the next press of a link button works on the following item; on
    // a refusal MostrarRecusa reloads and returns to the same item.
    const int item = ItemAtual();
    const int linha = GridItens->currentIndex().row();
    try {
        TrocarItem(TItensCompra::Vincular(*Conexao(), Contexto(), item, AProduto));
        IrParaItem(linha + 1);
    } catch (const ECompraRecusada& e) {
        MostrarRecusa(e);
    }
}

void TFrmNfeEntrada::btnPesquisarClick()
{
    if (!ItensAcionaveis() || ItemAtual() <= 0) return;
    if (!ConferirPermissao(QStringLiteral("ALTERAR"), QStringLiteral("vincular produtos"))) return;
    // ItemAtual() > 0 has just shown that the current row exists, so the index needs no further
    // check. The reference points into the model's list and is used only before the search dialog
    // opens.
    const TItemCompra& item = ModeloItens->Itens()[std::size_t(GridItens->currentIndex().row())];
    if (item.Vinculado) {
        TSistemaMensagens::Informar(QStringLiteral("Produto já vinculado!"), QStringLiteral("Pesquisa de Produto"));
        return;
    }
    btnPesquisar->setEnabled(false);
    TFrmPesquisaProduto::TProdutoEscolhido escolhido;
    try {
        TFrmPesquisaProduto pesquisa(Conexao(), Contexto().Empresa, window());
        // By the item's barcode when it has one; a note item "SEM GTIN" (or without one) is
        // looked for by its description, the search starting empty.
        QString gtin = item.CEAN.trimmed();
        // Starts as false for an empty code and turns false at the first character that is not a
        // digit: "SEM GTIN" fails at its first letter, "7890000000000" passes and is searched for
        // as a barcode.
        bool numerico = !gtin.isEmpty();
        for (QChar c : gtin) numerico = numerico && c.isDigit();
        if (numerico)
            pesquisa.DefinirPesquisa(1, gtin.left(40));
        else
            pesquisa.DefinirPesquisa(2, QString());
        if (AntesDePesquisar) AntesDePesquisar(pesquisa);
        if (zorv::ui::execModal(pesquisa) == QDialog::Accepted) escolhido = pesquisa.Produto();
    } catch (const std::exception& e) {
        caixa(this, zorv::messageOf(e));
    }
    // Codigo stays at its default when the search is cancelled or fails, so nothing is linked
    // then. The button was disabled while the search was open and now returns to what the user's
    // right allows, on success and on error alike.
    if (escolhido.Codigo > 0) Vincular(escolhido.Codigo);
    btnPesquisar->setEnabled(PodeAlterar());
}

void TFrmNfeEntrada::btnCadastrarClick()
{
    if (!ItensAcionaveis() || ItemAtual() <= 0) return;
    if (!ConferirPermissao(QStringLiteral("ALTERAR"), QStringLiteral("vincular produtos"))) return;
    // A copy, not a reference as in the search above: message boxes and the product form run
    // before item.ID is used at the end, and the model's list may be replaced meanwhile.
    const TItemCompra item = ModeloItens->Itens()[std::size_t(GridItens->currentIndex().row())];
    if (item.Vinculado) {
        caixa(this, QStringLiteral("Este produto já está cadastrado e vinculado."));
        return;
    }
    // A product that already carries the supplier's code is offered first.
    int existente = 0;
    // Looks for a product by this supplier's own code, taken from CodProdFor or, when that is
    // empty, from the item's product field.
    try {
        existente = TItensCompra::ProdutoDoFornecedor(*Conexao(), Contexto().Empresa, FCompra.Fornecedor,
                                                      !item.CodProdFor.isEmpty() ? item.CodProdFor : item.Produto);
    } catch (const std::exception& e) {
        caixa(this, zorv::messageOf(e));
        return;
    }
    if (existente > 0) {
        QMessageBox pergunta(QMessageBox::Question, QStringLiteral("Entrada NFe"), QStringLiteral("Confirmação"),
                             QMessageBox::Yes | QMessageBox::No, window());
        pergunta.setInformativeText(QStringLiteral("Já existe produtos com estas informações. Deseja vinculá-lo?"));
        pergunta.setDefaultButton(QMessageBox::Yes);
        // Yes links the product found and ends here. No does not cancel: it goes on to register a
        // new product.
        if (zorv::ui::execModal(pergunta) == QMessageBox::Yes) {
            Vincular(existente);
            return;
        }
    }
    // CadastrarNovoProduto
    const TProdutoInfo info = AbrirCadastroProduto();
    // Sucesso is false both when the user leaves the form without saving and after an error that
    // AbrirCadastroProduto has already shown, so nothing more is said here.
    if (!info.Sucesso) return;
    const int linha = GridItens->currentIndex().row();
    try {
        TrocarItem(TItensCompra::VincularCadastrado(*Conexao(), Contexto(), item.ID, info));
        IrParaItem(linha + 1);
    } catch (const ECompraRecusada& e) {
        MostrarRecusa(e);
    }
}

TProdutoInfo TFrmNfeEntrada::AbrirCadastroProduto()
{
    TProdutoInfo info;
    try {
        // Thrown inside the try on purpose: a missing registration form and a failure while it
        // runs reach the user through the same message below.
        if (!CadastroProduto()) throw zorv::InvalidOperation(QStringLiteral("o cadastro de produtos não está disponível."));
        // The form receives a callback with which it lets CadastrarProdutoDaNota fill the new
        // product's record from the current item.
        info = CadastroProduto()([this](Dataset& q) { CadastrarProdutoDaNota(q); }, window());
    } catch (const std::exception& e) {
        caixa(this, QStringLiteral("Erro ao criar formulário de produtos: ") + zorv::messageOf(e));
        // Drops whatever the form may have reported before failing, so the caller sees no success
        // and links nothing.
        info = TProdutoInfo();
    }
    return info;
}

void TFrmNfeEntrada::CadastrarProdutoDaNota(Dataset& AProduto)
{
    // Runs as a callback from the product form, so it looks up the current row itself and leaves
    // the record untouched when there is none.
    const int linha = GridItens->currentIndex().row();
    if (linha < 0 || linha >= int(ModeloItens->Itens().size())) return;
    const TItemCompra& item = ModeloItens->Itens()[std::size_t(linha)];
    // What the note leaves empty keeps the new product's default (the fiscal codes of the
    // company's regime).
    const TContextoCompra contexto = Contexto();
    // A field is written only if the product's dataset has it and the note gives a value. Writing
    // nulls as well would erase the defaults the form has just set.
    for (const auto& [campo, valor] : TItensCompra::ProdutoDaNota(item, FCompra, contexto.Empresa, contexto.Regime))
        if (AProduto.hasField(campo) && !valor.isNull()) AProduto.setValue(campo, valor);
}

// Removes the link of the current item after a confirmation. The row returned replaces the old
// one, so the selection stays on the same item, ready for another product to be chosen.
void TFrmNfeEntrada::btnDesvincularClick()
{
    if (!ItensAcionaveis() || ItemAtual() <= 0) return;
    if (!ConferirPermissao(QStringLiteral("ALTERAR"), QStringLiteral("desvincular produtos"))) return;
    if (!TSistemaMensagens::Confirmar(QStringLiteral("Entrada NFe - Cadastro de Prduto\rTem certeza de que deseja "
                                                     "desvincular.\rO produto desta nota"),
                                      QStringLiteral("Confirmação")))
        return;
    btnDesvincular->setEnabled(false);
    try {
        TrocarItem(TItensCompra::Desvincular(*Conexao(), Contexto(), ItemAtual()));
    } catch (const ECompraRecusada& e) {
        MostrarRecusa(e);
    }
    btnDesvincular->setEnabled(PodeAlterar());
}

void TFrmNfeEntrada::btnDesvTodosClick()
{
    if (!ItensAcionaveis()) return;
    if (!ConferirPermissao(QStringLiteral("ALTERAR"), QStringLiteral("desvincular produtos"))) return;
    // "No" is the default button because one confirmation undoes the links of the whole purchase.
    if (zorv::ui::messageBox(QMessageBox::Question, QStringLiteral("Confirmação"),
                             QStringLiteral("Tem certeza de que deseja desvincular os produtos desta nota"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No, this)
        == QMessageBox::No)
        return;
    try {
        TItensCompra::DesvincularTodos(*Conexao(), Contexto(), FCompra.Codigo);
        // Every row may have changed, so the list is read again instead of replaced row by row;
        // the selection goes back to the same row number.
        RecarregarItens();
    } catch (const ECompraRecusada& e) {
        MostrarRecusa(e);
    }
}

void TFrmNfeEntrada::EditarPreco(int ARow, TCampoPrecoItem ACampo, Money AValor)
{
    if (ARow < 0 || ARow >= int(ModeloItens->Itens().size()) || !Conexao()) return;
    // The item's ID is kept rather than the row, because the list may be reloaded before the
    // queued call runs. With this window as the call's context, Qt drops the call if the window is
    // destroyed first.
    const int item = ModeloItens->Itens()[std::size_t(ARow)].ID;
    // The grid's editor is still closing: the row is replaced once it has.
    QMetaObject::invokeMethod(
        this,
        [this, item, ACampo, AValor] {
            try {
                TrocarItem(TItensCompra::AlterarPreco(*Conexao(), Contexto(), item, ACampo, AValor));
            } catch (const ECompraRecusada& e) {
                MostrarRecusa(e);
            } catch (const std::exception& e) {
                caixa(this, zorv::messageOf(e));
                // After an unexpected failure the items are read again so the grid shows the
                // values really stored, with the selection back on the item being edited.
                RecarregarItens(item);
            }
        },
        Qt::QueuedConnection);
}

// ---- the purchase: search, checks, posting to stock, reversal, deletion ----------------------

void TFrmNfeEntrada::btnProcurarClick()
{
    if (!Conexao()) return;
    int escolhida = 0;
    // EscolherCompra, when set, replaces the search dialog. Both ways give a purchase code, and 0
    // means nothing was chosen.
    if (EscolherCompra) {
        escolhida = EscolherCompra();
    } else {
        // The company's purchases (the company is the session's number, never typed text).
        edtProcurar->SearchQuery = {QStringLiteral("SELECT * FROM VIEW_COMPRAS"),
                                    QStringLiteral("WHERE EMPRESA = %1").arg(Contexto().Empresa), QStringLiteral("AND"),
                                    QStringLiteral("%WHERE%")};
        try {
            if (edtProcurar->Execute()) escolhida = edtProcurar->ResultFieldAsInteger(QStringLiteral("CODIGO"));
        } catch (const std::exception& e) {
            caixa(this, zorv::messageOf(e));
            return;
        }
    }
    if (escolhida <= 0) return;
    AbrirCompra(escolhida);
    if (FCompra.Codigo > 0) {
        PageControl->setCurrentWidget(TabLancamento);
        PageLancamento->setCurrentWidget(TabNota);
    }
}

// Asks by supplier, number and series of the note, not by the code of this purchase, so the same
// note posted under another purchase counts as well. Confirming and deleting stop when the answer
// is true, reversing stops when it is false.
bool TFrmNfeEntrada::NotaJaBaixada()
{
    try {
        return TBaixaCompra::NotaJaBaixada(*Conexao(), Contexto().Empresa, FCompra.Fornecedor, FCompra.NotaFiscal, FCompra.Serie);
    } catch (const std::exception& e) {
        // Not known: the action's own posting decides under the purchase's lock.
        caixa(this, QStringLiteral("Erro ao verificar NF-e: ") + zorv::messageOf(e));
        return false;
    }
}

// Checks and saves the purchase, then leads to the payables page where the posting is confirmed;
// stock is posted by LancarEstoque, not here. An already posted purchase is reopened to show its
// state, while an item without a product leaves the user on the note page to link it.
void TFrmNfeEntrada::btnGravarClick()
{
    if (FCompra.Codigo <= 0 || !Conexao()) return;
    if (!ConferirPermissao(QStringLiteral("ALTERAR"), QStringLiteral("gravar a compra"))) return;
    try {
        TBaixaCompra::Gravar(*Conexao(), Contexto(), FCompra.Codigo);
    } catch (const ECompraRecusada& e) {
        if (e.motivo() == Motivo::CompraBaixada) {
            TSistemaMensagens::Informar(e.message(), QStringLiteral("Nota Fiscal"));
            AbrirCompra(FCompra.Codigo);
        } else if (e.motivo() == Motivo::ItemNaoVinculado) {
            TSistemaMensagens::Informar(e.message(), QStringLiteral("Cadastro de Produto"));
        } else {
            MostrarRecusa(e);
        }
        return;
    } catch (const std::exception& e) {
        caixa(this, zorv::messageOf(e));
        return;
    }
    // The items are read again before the payables page opens, because MostrarContasPagar builds
    // its summary from the model.
    RecarregarItens();
    MostrarContasPagar();
}

// Common engine of confirming and reversing: true when the posting went through, with its details
// in FUltimaBaixa for the caller's message. On failure it tells the reason itself, so callers just
// return. Both callers have checked the connection and the purchase before coming here.
bool TFrmNfeEntrada::LancarEstoque(bool AEstorno)
{
    // Company, user, purchase code and connection parameters are fixed before the work starts; the
    // worker uses these copies, not the window's state. FUltimaBaixa is written by the worker and
    // read after the wait has ended.
    const TContextoCompra contexto = Contexto();
    const int compraCodigo = FCompra.Codigo;
    const zorv::db::ConnectionParams parametros = Conexao()->params();
    QPointer<TFrmNfeEntrada> janela(this);
    try {
        // The posting on an attachment of its own, off the screen's thread.
        EsperarForaDaTela(this, QStringLiteral("Processo em andamento..."),
                          QStringLiteral("Atualizando Estoque no casdatro so produtos"), [&](zorv::ui::WorkStatus& s) {
                              // The total is raised to at least 1, so a step reporting 0 of 0
                              // shows as 0 of 1 and the progress bar does not get a maximum of
                              // zero.
                              const auto progresso = [&s](int feitos, int total) { s.progress(feitos, qMax(1, total)); };
                              progresso(0, 1);
                              Connection c;
                              c.open(parametros);
                              FUltimaBaixa = AEstorno ? TBaixaCompra::Estornar(c, contexto, compraCodigo, progresso)
                                                      : TBaixaCompra::ConfirmarCompra(c, contexto, compraCodigo, progresso);
                          });
        return true;
    } catch (const ECompraRecusada& e) {
        switch (e.motivo()) {
        case Motivo::CompraBaixada: TSistemaMensagens::Informar(e.message(), QStringLiteral("Nota Fiscal")); break;
        case Motivo::CompraNaoBaixada: TSistemaMensagens::Informar(e.message()); break;
        case Motivo::ItemNaoVinculado: TSistemaMensagens::Informar(e.message(), QStringLiteral("Cadastro de Produto")); break;
        // No items and a failure share a branch: the reason first, titled according to the motive,
        // then a second message saying that the stock operation was cancelled.
        case Motivo::SemItens:
        case Motivo::Falha:
            TSistemaMensagens::Informar(e.message(),
                                        e.motivo() == Motivo::SemItens ? QStringLiteral("ATENÇÃO") : QStringLiteral("ERRO"));
            TSistemaMensagens::Informar(QStringLiteral("Erro ao atualizar estoque. Operação cancelada."), QStringLiteral("ERRO"));
            break;
        default: TSistemaMensagens::Informar(e.message(), QStringLiteral("ERRO")); break;
        }
    } catch (const std::exception& e) {
        TSistemaMensagens::Informar(
            (AEstorno ? QStringLiteral("Erro ao estornada compra: %1") : QStringLiteral("Erro ao processar compra: %1"))
                .arg(zorv::messageOf(e)),
            QStringLiteral("ERRO"));
    }
    // Message boxes keep events running, so the window may be gone or show another purchase by
    // now. The QPointer is tested before a member is read, and the reload happens only if the same
    // purchase is still in hand.
    if (janela && FCompra.Codigo == compraCodigo) AbrirCompra(compraCodigo);
    return false;
}

// Posts the purchase to stock after the right, the check for an earlier posting and the user's
// confirmation. The earlier check spares the user a needless question; the posting still decides
// by itself and can refuse.
void TFrmNfeEntrada::btnConfirmarComprarClick()
{
    if (FCompra.Codigo <= 0 || !Conexao()) return;
    if (!ConferirPermissao(QStringLiteral("ALTERAR"), QStringLiteral("baixar a compra"))) return;
    if (NotaJaBaixada()) {
        TSistemaMensagens::Informar(QStringLiteral("Nota Fiscal de Nº: ") + FCompra.NotaFiscal
                                        + QStringLiteral(" já foi importada e baixada."),
                                    QStringLiteral("Nota Fiscal"));
        return;
    }
    if (!TSistemaMensagens::Confirmar(QStringLiteral("Baixar Nfe de Entrada\rATENÇÂO: ") + Contexto().Usuario
                                          + QStringLiteral("\r") + QStringLiteral("Confirma o a baixa da compra?"),
                                      QStringLiteral("Confirmação")))
        return;
    if (!LancarEstoque(false)) return;
    // The items that entered no stock, and why (the page showed them before the question).
    TSistemaMensagens::Informar(
        QStringLiteral("Compra foi baixada.")
        + (FUltimaBaixa.NaoMovimentados.isEmpty()
               ? QString()
               : QStringLiteral("\r\nNão entraram no estoque:\r\n") + FUltimaBaixa.NaoMovimentados.join(QStringLiteral("\r\n"))));
    // After a successful posting the window is emptied and returns to the note page, ready for the
    // next note.
    AtivarConsultas(false);
    PageControl->setCurrentWidget(TabLancamento);
    PageLancamento->setCurrentWidget(TabNota);
}

void TFrmNfeEntrada::btnEstornarClick()
{
    if (FCompra.Codigo <= 0 || !Conexao()) return;
    if (!ConferirPermissao(QStringLiteral("ALTERAR"), QStringLiteral("estornar a compra"))) return;
    if (!NotaJaBaixada()) {
        TSistemaMensagens::Informar(QStringLiteral("Nota Fiscal ") + FCompra.NotaFiscal + QStringLiteral(" não foi baixada.")
                                    + QStringLiteral("\r\n") + QStringLiteral("Não é possivel fazer estorno."));
        return;
    }
    if (!TSistemaMensagens::Confirmar(QStringLiteral("Compra | Entrada\rConfirma o estorno da compra?"),
                                      QStringLiteral("Confirmação")))
        return;
    if (!LancarEstoque(true)) return;
    // Products changed after the posting keep their present cost, price and margin; they are
    // listed so the user knows which ones the reversal did not set back.
    TSistemaMensagens::Informar(
        QStringLiteral("Compra foi estornada.")
        + (FUltimaBaixa.PrecosMantidos.isEmpty()
               ? QString()
               : QStringLiteral("\r\nProdutos alterados depois da baixa: o custo, o preço e a margem atuais foram mantidos:\r\n")
                     + FUltimaBaixa.PrecosMantidos.join(QStringLiteral("\r\n"))));
    // Unlike confirming, reversing keeps the purchase on screen and reads it again, since its
    // posted state decides the labels and whether prices can be typed.
    AbrirCompra(FCompra.Codigo);
}

// Deletes a purchase that has not been posted; for a posted one the user is told that it cannot be
// deleted. Afterwards the window is emptied and, if the list has been opened before, the list is
// read again.
void TFrmNfeEntrada::btnExcluirClick()
{
    if (FCompra.Codigo <= 0 || !Conexao()) return;
    if (!ConferirPermissao(QStringLiteral("EXCLUIR"), QStringLiteral("excluir a compra"))) return;
    if (NotaJaBaixada()) {
        TSistemaMensagens::Informar(QStringLiteral("Nota Fiscal de Nº: ") + FCompra.NotaFiscal
                                        + QStringLiteral(" já foi importada e baixada.") + QStringLiteral("\r")
                                        + QStringLiteral("Não e possível Excluir este Registro."),
                                    QStringLiteral("Excluir Registro"));
        return;
    }
    if (!TSistemaMensagens::Confirmar(QStringLiteral("Compra | Entrada\rExcluir este registro?"), QStringLiteral("Confirmação")))
        return;
    try {
        TBaixaCompra::Excluir(*Conexao(), Contexto(), FCompra.Codigo);
    } catch (const ECompraRecusada& e) {
        TSistemaMensagens::Informar(e.message(), QStringLiteral("Excluir Registro"));
    } catch (const std::exception& e) {
        caixa(this, QStringLiteral("Erro ao excluir: ") + zorv::messageOf(e));
    }
    AtivarConsultas(false);
    if (QryConsultaEntrada->isActive()) ConsultarEntradas();
}

// ---- suppliers' notes from the tax authority ---------------------------------------------------

std::optional<QString> TFrmNfeEntrada::Perguntar(const QString& ATitulo, const QString& APergunta, const QString& AValor)
{
    if (PedirTexto) return PedirTexto(ATitulo, APergunta);
    QInputDialog d(window());
    d.setWindowTitle(ATitulo);
    d.setLabelText(APergunta);
    d.setTextValue(AValor);
    if (zorv::ui::execModal(d) != QDialog::Accepted) return std::nullopt;
    return d.textValue();
}

bool TFrmNfeEntrada::FWorkerOcupado() const
{
    // Between two batches the worker is idle while RespostaDFe stores the answer, yet the query is
    // not over. A non-null FNSUEnviado covers that gap.
    return (FWorker && FWorker->isBusy()) || !FNSUEnviado.isNull();
}

QString TFrmNfeEntrada::CNPJInteressado() const
{
    QString cnpj = Contexto().CNPJ;
    // Strips punctuation but keeps letters, since a CNPJ may be alphanumeric: "12.345.678/0001-95"
    // becomes "12345678000195".
    cnpj.remove(QRegularExpression(QStringLiteral("[^0-9A-Za-z]")));
    return cnpj;
}

void TFrmNfeEntrada::LogDFe(const QStringList& ALinhas)
{
    for (const QString& l : ALinhas) MemoLog->appendPlainText(l);
}

// Prepares a new worker with the settings of the moment and connects its answers to this window.
// Returns false, having changed nothing, when a request is still running; callers must then send
// nothing. It has to run before the first request, because FWorker may still be null.
bool TFrmNfeEntrada::ConfigurarComponenteNFe()
{
    if (FWorker && FWorker->isBusy()) return false;
    zorv::fiscal::ws::Settings s;
    try {
        if (ConfiguracaoSefaz) {
            s = ConfiguracaoSefaz();
        } else {
            if (!dmNFe) throw zorv::InvalidOperation(QStringLiteral("o módulo de NF-e não está disponível."));
            const TDadosEmpresa& e = SessaoEmpresa->DadosEmpresa();
            if (!QFileInfo::exists(e.NFE_CERTIFICADO_LOCAL))
                TSistemaMensagens::Informar(
                    QStringLiteral("Atenção: Certificado digital não encontrado. \r\nInforme Certificado e "
                                   "senha no sistema Zorv\r\n1. Menu Configurações.\r\n2. Certificado e "
                                   "Email.\r\n--Certificado Digital--"),
                    QStringLiteral("Certificado digital"));
            dmNFe->SetCertificados(ContextoDaSessao());
            s = dmNFe->Configuracao();
            s.model = 55;
        }
        // Requests and answers of the distribution under the data root, never beside the program.
        s.saveDir = zorv::DataRoot::ensure(QStringLiteral("ENTRADA/distribuicao"));
    } catch (const std::exception& e) {
        TSistemaMensagens::Informar(QStringLiteral("Erro: ") + zorv::messageOf(e));
        return false;
    }
    // The old worker takes its connections with it, so an answer is handled once however many
    // times this function runs. The busy test at the top is what allows the delete: no request is
    // pending on it.
    delete FWorker;
    FWorker = new zorv::fiscal::ws::SefazWorker(s, this);
    connect(FWorker, &zorv::fiscal::ws::SefazWorker::busyChanged, this, [this](bool b) { zorv::ui::blockInput(this, b); });
    connect(FWorker, &zorv::fiscal::ws::SefazWorker::distributed, this, &TFrmNfeEntrada::RespostaDFe);
    // Answer to the acknowledgement sent by btnCienciaClick. The wait window is closed before any
    // message appears; RegistrarCiencia decides which message the user gets, and answered()
    // chooses between the authority's words and the transmission error. The summaries are then
    // listed again to show the new date.
    connect(FWorker, &zorv::fiscal::ws::SefazWorker::eventDone, this, [this](const zorv::fiscal::ws::EventResult& r) {
        TSistemaMensagens::MsgEsperar({}, {}, false);
        bool registrado = false;
        try {
            registrado = TDistribuicaoDFe::RegistrarCiencia(*Conexao(), Contexto().Empresa, r);
        } catch (const std::exception& e) {
            caixa(this, zorv::messageOf(e));
        }
        LogDFe({QStringLiteral("Ciência da Operação: ") + r.key + QStringLiteral(" - ")
                + (r.answered() ? QString::number(r.cStat) + QStringLiteral(" ") + r.xMotivo : r.error)});
        TSistemaMensagens::Informar(registrado ? QStringLiteral("Ciência da Operação registrada.\r\nA NF-e completa virá na "
                                                                "próxima consulta.")
                                               : QStringLiteral("Ciência da Operação não registrada: ")
                                                     + (r.answered() ? r.xMotivo : r.error));
        MostrarResumos();
    });
    connect(FWorker, &zorv::fiscal::ws::SefazWorker::failed, this, [this](const QString& m) {
        TSistemaMensagens::MsgEsperar({}, {}, false);
        LogDFe({QStringLiteral("Erro: ") + m});
        TSistemaMensagens::Informar(QStringLiteral("Erro: ") + m);
    });
    return true;
}

// Starts the download of one note by its key. The function ends once the request is sent; the
// answer arrives at RespostaDFe, which offers the complete notes through ImportarNotasDaChave.
void TFrmNfeEntrada::btnBaixarChaveClick()
{
    if (!Conexao() || !ConferirPermissao(QStringLiteral("INCLUIR"), QStringLiteral("importar notas de entrada"))) return;
    const std::optional<QString> digitada = Perguntar(QStringLiteral("Download XML Completo"), QStringLiteral("Chave da NF-e"));
    if (!digitada) return;
    const QString chave = digitada->trimmed();
    // An NF-e access key has exactly 44 digits, so a shorter, longer or non-numeric text is
    // refused here without spending a request. Spaces around a pasted key were trimmed beforehand.
    bool digitos = chave.size() == 44;
    for (QChar c : chave) digitos = digitos && c.isDigit();
    if (!digitos) {
        TSistemaMensagens::Informar(QStringLiteral("Chave de acesso deve ter exatamente 44 dígitos!"));
        return;
    }
    // A valid time means the company must still wait before asking again. The same check guards
    // the query by NSU, as the authority limits how often this service may be called.
    const QDateTime espera = TDistribuicaoDFe::EsperaAte(*Conexao(), Contexto().Empresa, QDateTime::currentDateTime());
    if (espera.isValid()) {
        TSistemaMensagens::Informar(QStringLiteral("Consumo indevido: aguarde até %1 para a próxima consulta.")
                                        .arg(espera.toString(QStringLiteral("HH:mm"))));
        return;
    }
    if (!ConfigurarComponenteNFe()) return;
    LogDFe({QStringLiteral("Tentando baixar XML via Distribuição DFe...")});
    // The null string marks a query by key. RespostaDFe tells the two kinds of query apart by this
    // alone, so it must be set before the request goes out.
    FNSUEnviado = QString();
    TSistemaMensagens::MsgEsperar(QStringLiteral("Processo em andamento..."), QStringLiteral("Consultando a SEFAZ..."), true);
    FWorker->distributionByKey(CNPJInteressado(), chave, SessaoEmpresa ? SessaoEmpresa->DadosEmpresa().END_IDUF : 0);
}

// Asks for the documents after the last stored NSU. It is both the button's handler and the next
// step of a running query: RespostaDFe calls it again while the answer says there is more, so each
// round rechecks the waiting time and reads the NSU afresh from the database.
void TFrmNfeEntrada::DistrDFePorUltNSU()
{
    if (!Conexao() || !ConferirPermissao(QStringLiteral("INCLUIR"), QStringLiteral("importar notas de entrada"))) return;
    const int empresa = Contexto().Empresa;
    QString nsu;
    try {
        const QDateTime espera = TDistribuicaoDFe::EsperaAte(*Conexao(), empresa, QDateTime::currentDateTime());
        if (espera.isValid()) {
            const QString texto = QStringLiteral("Consumo indevido: aguarde até %1 para a próxima consulta.")
                                      .arg(espera.toString(QStringLiteral("HH:mm")));
            LogDFe({texto});
            TSistemaMensagens::Informar(texto);
            return;
        }
        nsu = TDistribuicaoDFe::UltimoNSU(*Conexao(), empresa);
    } catch (const std::exception& e) {
        caixa(this, zorv::messageOf(e));
        return;
    }
    if (!FWorker || !FWorker->isBusy()) {
        // ConfigurarComponenteNFe deletes the worker, so it runs only for the first batch. Later
        // batches come from RespostaDFe, itself called by that worker's signal, and a non-null
        // FNSUEnviado makes them reuse it.
        if (FNSUEnviado.isNull() && !ConfigurarComponenteNFe()) return;
    }
    // Remembers the number sent: it goes back to Processar with the answer and marks the query as
    // one by NSU until the last batch is done.
    FNSUEnviado = nsu;
    TSistemaMensagens::MsgEsperar(QStringLiteral("Processo em andamento..."),
                                  QStringLiteral("Consultando a SEFAZ (NSU %1)...").arg(nsu), true);
    FWorker->distributionByNsu(CNPJInteressado(), nsu, SessaoEmpresa ? SessaoEmpresa->DadosEmpresa().END_IDUF : 0);
}

// Receives the answers of both kinds of query. It stores the documents off the screen's thread,
// logs the steps and then either asks for the next batch or closes the wait window and reports the
// outcome.
void TFrmNfeEntrada::RespostaDFe(const zorv::fiscal::ws::DistributionResult& AResposta)
{
    const TContextoCompra contexto = Contexto();
    // A copy, because FNSUEnviado is cleared before the final messages, which still depend on the
    // kind of query.
    const QString enviado = FNSUEnviado;
    const zorv::db::ConnectionParams parametros = Conexao()->params();
    MemoDados->setPlainText(AResposta.answerFile.isEmpty() ? AResposta.error : AResposta.answerFile);
    TPassoDFe p;
    try {
        // Files, imports and the NSU on an attachment of their own, off the screen's thread.
        zorv::ui::runOffScreenThread(this, [&] {
            Connection c;
            c.open(parametros);
            const QDateTime agora = QDateTime::currentDateTime();
            // The test is for null, not for empty: null means a query by key, anything else is the
            // NSU the batch was asked with.
            p = enviado.isNull() ? TDistribuicaoDFe::ProcessarChave(c, contexto, AResposta, agora)
                                 : TDistribuicaoDFe::Processar(c, contexto, AResposta, enviado, agora);
        });
    } catch (const std::exception& e) {
        TSistemaMensagens::MsgEsperar({}, {}, false);
        FNSUEnviado = QString();
        LogDFe({QStringLiteral("Erro: ") + zorv::messageOf(e)});
        TSistemaMensagens::Informar(QStringLiteral("Erro: ") + zorv::messageOf(e));
        return;
    }
    LogDFe(p.Log);
    // Notes their issuer cancelled: each purchase that changed, told by name.
    if (!p.Cancelamentos.isEmpty()) {
        Logar(QStringLiteral("NFE_CANCELADA_EMITENTE"), p.Cancelamentos.join(QLatin1Char(' ')));
        TSistemaMensagens::Avisar(p.Cancelamentos.join(QStringLiteral("\r\n\r\n")), QStringLiteral("NF-e cancelada"));
    }
    // Another batch is asked for without closing the wait window, so to the user the rounds look
    // like one query. Only queries by NSU go on; a key has a single answer.
    if (!enviado.isNull() && p.Continuar) {
        DistrDFePorUltNSU(); // the next batch
        return;
    }
    TSistemaMensagens::MsgEsperar({}, {}, false);
    FNSUEnviado = QString();
    // The lists are refreshed before the closing message, so imported purchases and new summaries
    // are already on screen behind it. The purchase list is read again only if it had been opened.
    if (QryConsultaEntrada->isActive()) ConsultarEntradas();
    MostrarResumos();
    if (enviado.isNull()) {
        if (!AResposta.answered() || p.EmEspera)
            TSistemaMensagens::Informar(QStringLiteral("Erro: ") + (AResposta.answered() ? AResposta.xMotivo : AResposta.error));
        else
            ImportarNotasDaChave(p, AResposta);
    } else {
        // The answer page is visible for MASTER alone; other users are taken to the summaries, as
        // a hidden tab cannot be brought forward usefully.
        if (PaginasResposta->isTabVisible(PaginasResposta->indexOf(MemoDados)))
            PaginasResposta->setCurrentWidget(MemoDados);
        else
            PaginasResposta->setCurrentWidget(GridResumos);
        TSistemaMensagens::Informar(
            p.EmEspera ? QStringLiteral("Consumo indevido: aguarde 1 hora para a próxima consulta.")
                       : QStringLiteral("Consulta concluída: %1 nota(s) importada(s), %2 resumo(s), %3 documento(s) ignorado(s).")
                             .arg(p.Importadas)
                             .arg(p.Resumos)
                             .arg(p.Ignorados));
    }
}

// Walks the user through the answer to a query by key: errors, then summaries, then unknown kinds,
// then the complete notes one by one with a question for each.
void TFrmNfeEntrada::ImportarNotasDaChave(const TPassoDFe& APasso, const zorv::fiscal::ws::DistributionResult& AResposta)
{
    if (AResposta.documents.isEmpty()) {
        caixa(this, QStringLiteral("Nenhum documento encontrado para esta chave."));
        return;
    }
    const TContextoCompra contexto = Contexto();
    // What the user is told of each document, in the answer's order.
    for (const QString& erro : APasso.Erros) caixa(this, QStringLiteral("Erro ao importar: ") + erro);
    for (const zorv::fiscal::ws::DistributedDocument& d : AResposta.documents) {
        if (d.kind == QLatin1String("resNFe"))
            caixa(this, QStringLiteral("Apenas resumo da NFe localizado!\r\nO resumo não contém dados suficientes para "
                                       "importação.\r\nÉ necessário aguardar a liberação do XML completo."));
    }
    for (int k = 0; k < APasso.Desconhecidos.size(); ++k)
        caixa(this, QStringLiteral("Documento de tipo desconhecido localizado!\r\nNão é possível importar este tipo de "
                                   "documento."));
    // The endings differ in what happens to the remaining notes. Giving up, a note already
    // imported and a successful import leave the function; a note that cannot be read or is
    // refused moves on to the next. One answer therefore imports at most one note here.
    for (const TNotaDistribuida& n : APasso.NotasCompletas) {
        if (zorv::ui::messageBox(QMessageBox::Question, windowTitle(),
                                 QStringLiteral("XML completo localizado!\r\nChave: ") + n.Chave + QStringLiteral("\r\n")
                                     + QStringLiteral("Tamanho: ") + QString::number(n.Tamanho) + QStringLiteral(" caracteres")
                                     + QStringLiteral("\r\n") + QStringLiteral("\r\n")
                                     + QStringLiteral("Deseja importar este XML para o sistema?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, this)
            != QMessageBox::Yes) {
            LogDFe({QStringLiteral("Importação cancelada pelo usuário")});
            caixa(this, QStringLiteral("Importação cancelada."));
            return;
        }
        LogDFe({QStringLiteral("XML salvo em: ") + n.Arquivo});
        // Read and checked off the screen's thread, as a file chosen by the user is.
        TNotaEntrada nota;
        try {
            const QString nome = n.NomeArquivo;
            EsperarForaDaTela(this, QStringLiteral("Processo em andamento..."), QStringLiteral("Lendo o XML da NF-e..."),
                              [&](zorv::ui::WorkStatus&) { nota = TImportacaoNFeEntrada::LerXMLChave(nome, contexto); });
            // Just delivered by the authority's distribution service.
            TImportacaoNFeEntrada::ConferirDistribuicao(nota);
        } catch (const std::exception& e) {
            LogDFe({QStringLiteral("Erro ao importar: ") + zorv::messageOf(e)});
            caixa(this, QStringLiteral("Erro ao importar: ") + zorv::messageOf(e));
            continue;
        }
        TResultadoImportacao r;
        QString mensagem;
        switch (ImportarNota(nota, r, mensagem)) {
        case TDesfechoImportacao::Desistiu:
            LogDFe({QStringLiteral("Importação cancelada pelo usuário")});
            caixa(this, QStringLiteral("Importação cancelada."));
            return;
        case TDesfechoImportacao::JaImportada:
            LogDFe({mensagem});
            TSistemaMensagens::Avisar(mensagem);
            return;
        case TDesfechoImportacao::Recusada:
            LogDFe({QStringLiteral("Erro ao importar: ") + mensagem});
            caixa(this, QStringLiteral("Erro ao importar: ") + mensagem);
            continue;
        case TDesfechoImportacao::Importada:
            LogDFe({QStringLiteral("XML importado: compra %1").arg(r.Compra)});
            if (!r.Avisos.isEmpty()) TSistemaMensagens::Avisar(r.Avisos.join(QStringLiteral("\r\n")));
            if (QryConsultaEntrada->isActive()) ConsultarEntradas();
            caixa(this, QStringLiteral("XML importado com sucesso!"));
            return;
        }
    }
    // No whole note came (a note that came and was refused said why already).
    if (APasso.NotasCompletas.empty())
        caixa(this, QStringLiteral("Nenhum XML completo encontrado para importação.\r\nAguarde a liberação do XML completo "
                                   "pela SEFAZ."));
}

// Sets by hand the number from which the next query starts, with the stored one suggested. The
// user's name is tested again here, since the button is merely hidden from the others.
void TFrmNfeEntrada::btnAtualizarNSUClick()
{
    if (!Conexao() || !SessaoUsuario || SessaoUsuario->NomeUsuario().trimmed().toUpper() != u"MASTER") return;
    const std::optional<QString> nsu = Perguntar(QStringLiteral("Atualizar último NSU"), QStringLiteral("Último NSU"),
                                                 TDistribuicaoDFe::UltimoNSU(*Conexao(), Contexto().Empresa));
    if (!nsu) return;
    const QString t = nsu->trimmed();
    // Accepts 1 to 15 digits: "1234" and "000000000001234" both pass, while an empty text, 16
    // digits or a letter is refused.
    bool ok = !t.isEmpty() && t.size() <= 15;
    for (QChar c : t) ok = ok && c.isDigit();
    if (!ok) {
        TSistemaMensagens::Informar(QStringLiteral("NSU inválido: informe até 15 dígitos."));
        return;
    }
    TDistribuicaoDFe::GravarUltimoNSU(*Conexao(), Contexto().Empresa, t);
}

void TFrmNfeEntrada::MostrarResumos()
{
    if (!Conexao()) return;
    std::vector<TResumoDFe> resumos;
    try {
        resumos = TDistribuicaoDFe::Resumos(*Conexao(), Contexto().Empresa);
    } catch (const std::exception&) {
        // A database without the table yet: nothing to list.
    }
    // After a failed read the list is empty, so the grid is cleared instead of keeping old
    // summaries.
    GridResumos->setRowCount(int(resumos.size()));
    for (int i = 0; i < int(resumos.size()); ++i) {
        const TResumoDFe& r = resumos[std::size_t(i)];
        GridResumos->setItem(i, 0, new QTableWidgetItem(r.Chave));
        GridResumos->setItem(i, 1, new QTableWidgetItem(r.CNPJEmitente));
        GridResumos->setItem(i, 2, new QTableWidgetItem(r.NomeEmitente));
        GridResumos->setItem(i, 3, new QTableWidgetItem(r.Valor.format(2)));
        // A blank last column means no acknowledgement has been recorded for that note.
        GridResumos->setItem(
            i, 4,
            new QTableWidgetItem(r.CienciaEm.isValid() ? r.CienciaEm.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString()));
    }
}

void TFrmNfeEntrada::btnCienciaClick()
{
    if (!Conexao() || !ConferirPermissao(QStringLiteral("INCLUIR"), QStringLiteral("importar notas de entrada"))) return;
    const int linha = GridResumos->currentRow();
    // The row may be missing because nothing is selected or the grid is empty. Column 0 holds the
    // access key, which goes into both the question and the event.
    if (linha < 0 || !GridResumos->item(linha, 0)) {
        TSistemaMensagens::Informar(QStringLiteral("Selecione o resumo da NF-e."));
        return;
    }
    const QString chave = GridResumos->item(linha, 0)->text();
    if (!TSistemaMensagens::Confirmar(QStringLiteral("Enviar a Ciência da Operação da NF-e\r") + chave + QStringLiteral("?"),
                                      QStringLiteral("Confirmação")))
        return;
    if (!ConfigurarComponenteNFe()) return;
    const QString cnpj = CNPJInteressado();
    TSistemaMensagens::MsgEsperar(QStringLiteral("Processo em andamento..."), QStringLiteral("Enviando a Ciência da Operação..."),
                                  true);
    // Sending returns at once; the result comes through eventDone or failed, connected in
    // ConfigurarComponenteNFe, and those handlers close the wait window opened above.
    FWorker->sendEvent(TDistribuicaoDFe::Ciencia(chave, cnpj));
}
