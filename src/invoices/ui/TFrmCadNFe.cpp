/*
 * Drives a three-page window that enters, edits and issues a Brazilian electronic invoice (NF-e):
 * the header, then items and payment, then taxes, notes and freight. FVenda holds the code of the
 * stored note, and zero means nothing is stored yet, so the start page must be saved before items,
 * instalments or transmission can work. Actions reach the database through a TEntradaNFe built by
 * Regras(), and the widgets are then filled again from what was stored. AtualizarBotoes works out
 * whether the note may be edited; other methods read that back from btnGravar and from the item
 * model. Transmitir saves the note, issues it on a worker with its own connection and hands the
 * outcome to ConcluirEmissao, which closes the window or leads the user to the data still needed.
 */
#include "TFrmCadNFe.h"

#include "invoices/TdmNFe.h"

#include "foundation/TSessaoEmpresa.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TEsperaTela.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "foundation/ui/TUtilitarios.h"
#include "lookup/TIDBEditDialog.h"
#include "platform/core/DataRoot.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Modal.h"
#include "platform/ui/ModalHost.h"
#include "platform/ui/WorkerRun.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using zorv::Money;

namespace {

const QString kFormulario = QStringLiteral("TFrmCadNFe");
const QString kTitulo = QStringLiteral("Emissao de NFe");
// Window heights for the three pages. MostrarPagina applies them at each page change and uses the
// last one for a page that is neither the start page nor the items page.
constexpr int kAlturaInicio = 410, kAlturaItens = 600, kAlturaFinal = 510;

// Builds a field that shows a value and takes no input. NoFocus keeps Tab from stopping on it, so
// the keyboard goes from one editable field to the next. The Qt parent owns the widget, as it does
// for the other builders below.
QLineEdit* leitura(QWidget* pai, const char* nome)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

QLineEdit* edicao(QWidget* pai, const char* nome)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    return e;
}

// The caption is read as UTF-8 because it may carry accents, while object names are plain Latin-1.
// Auto-default is turned off because Qt turns it on for push buttons inside a dialog, where Enter
// in a field could then press one of them.
QPushButton* botao(QWidget* pai, const char* nome, const char* texto)
{
    auto* b = new QPushButton(QString::fromUtf8(texto), pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
    return b;
}

// A lookup edit: a code looked up in `sql` (one :CODIGO parameter), its `retorno` shown in
// `descricao`, F8 opening the search over `busca`.
TIDBEditDialog* lookup(QWidget* pai, const char* nome, QLineEdit* descricao, const QString& sql, const QString& retorno,
                       const QStringList& busca, const QString& vazio)
{
    return TIDBEditDialog::CriarCodigo(pai, nome, nullptr, descricao, sql, retorno, busca, vazio);
}

// Adds one column to a lookup's search dialog. Numeric columns match by equality and text columns
// by prefix with the upper-case option: searching a code for 12 finds 12 and not 120, while a name
// search for MAR finds names that begin with MAR.
void campoBusca(TIDBEditDialog* e, const char* coluna, const char* titulo, bool numero)
{
    e->SearchDialogFieldList().Add(QString::fromLatin1(coluna), QString::fromLatin1(coluna), QString::fromUtf8(titulo),
                                   numero ? 10 : 60, {}, 0, numero ? ftInteger : ftString, true, numero ? scEqual : scBeginsWith,
                                   numero ? scMixed : scUpper);
}

QString dinheiro(Money m, int casas = 2)
{
    return m.format(casas);
}
// Text that is blank or not a whole number gives 0, as QString::toInt does on failure: "12" gives
// 12, "" and "12a" give 0. Zero is also what an unfilled code means in the rest of the window, so
// no separate check is needed here.
int inteiro(const QLineEdit* e)
{
    return e->text().trimmed().toInt();
}
// Text that cannot be parsed becomes a default Money, not an error, so a blank weight or quantity
// does not stop the header from being collected.
Money valor(const QLineEdit* e)
{
    return Money::tryParse(e->text().trimmed()).value_or(Money());
}

// Caption shown and code stored. The code goes into the combo as a string, so Carregar must look
// it up as a string and AtualizarAbaChave compares it with "0".
const char* const kFinalidades[][2] = {{"NORMAL", "0"}, {"COMPLEMENTAR", "1"}, {"AJUSTE", "2"}, {"DEVOLUÇÃO", "3"}};
// Here the code is turned into an int when the combo is filled. The codes have a gap (9 sits at
// index 5), so the combo's index must not be used in place of its data.
const char* const kFretes[][2] = {{"0 - Emitente", "0"},
                                  {"1 - Destinatário", "1"},
                                  {"2 - Terceiros", "2"},
                                  {"3 - Próprio (remetente)", "3"},
                                  {"4 - Próprio (destinatário)", "4"},
                                  {"9 - Sem frete", "9"}};

// Tells whether a payment type is paid by card. The comparison is exact, so another spelling or
// letter case counts as not a card and keeps the card fields hidden.
bool cartao(const QString& tipo)
{
    return tipo == u"FPCARTAODEBITO" || tipo == u"FPCARTAOCREDITO";
}

} // namespace

// ---- the item grid ---------------------------------------------------------------------------

void TModeloItensNFe::Definir(std::vector<TItemNFe> AItens)
{
    // A full reset makes the view drop its current cell and open editor. Callers therefore put the
    // current cell back themselves, and the edit callbacks put off the reload until the editor has
    // finished.
    beginResetModel();
    FItens = std::move(AItens);
    endResetModel();
}

// A valid parent means the view is asking for the children of a cell. A flat table has none, so it
// must answer 0 there.
int TModeloItensNFe::rowCount(const QModelIndex& p) const
{
    return p.isValid() ? 0 : int(FItens.size());
}
int TModeloItensNFe::columnCount(const QModelIndex& p) const
{
    return p.isValid() ? 0 : Colunas;
}

QVariant TModeloItensNFe::headerData(int s, Qt::Orientation o, int role) const
{
    // Indexed by the section number, so the titles must stay in the same order as the column
    // constants; a new column needs its title at the matching place.
    static const char* const titulos[] = {"Item", "Referencia", "Produto", "CFOP",     "Und",
                                          "Qtd",  "Vl Unit.",   "Desc. %", "Desconto", "Valor Total"};
    if (role == Qt::DisplayRole && o == Qt::Horizontal && s >= 0 && s < Colunas) return QString::fromUtf8(titulos[s]);
    return QAbstractTableModel::headerData(s, o, role);
}

// Editing is decided here for both the view and setData. CFOP, quantity and discount percentage
// need Editavel; the unit price needs PrecoEditavel as well. AtualizarBotoes sets both flags, and
// the remaining columns stay read-only whatever they say.
Qt::ItemFlags TModeloItensNFe::flags(const QModelIndex& i) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(i);
    if (Editavel && (i.column() == ColCfop || i.column() == ColQtd || i.column() == ColDescPerc)) f |= Qt::ItemIsEditable;
    if (Editavel && PrecoEditavel && i.column() == ColVlUnit) f |= Qt::ItemIsEditable;
    return f;
}

QVariant TModeloItensNFe::data(const QModelIndex& i, int role) const
{
    // An index kept from before a reload may point past a list that has become shorter, so the row
    // is checked before the vector is read.
    if (!i.isValid() || i.row() >= int(FItens.size())) return {};
    const TItemNFe& it = FItens[std::size_t(i.row())];
    // Relies on the column order: the item number and the columns from the quantity onwards are
    // numbers and go to the right, while the text columns between them go to the left.
    if (role == Qt::TextAlignmentRole)
        return int((i.column() >= ColQtd || i.column() == ColItem ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    // The text given to a cell editor comes back through Money::tryParse in setData, so for
    // EditRole the second argument of format is switched off, as Carregar does for the freight
    // fields that are read back.
    const bool editar = role == Qt::EditRole;
    switch (i.column()) {
    case ColItem: return it.ITEM;
    case ColReferencia: return it.REFERENCIA_PRODUTO;
    case ColProduto: return it.DESCRICAO;
    // A CFOP of zero means none was set and is shown as an empty cell.
    case ColCfop: return it.CFOP > 0 ? QString::number(it.CFOP) : QString();
    case ColUnd: return it.UND;
    // Quantity and unit price keep four decimals, while the discounts and the total below use two.
    case ColQtd: return it.imposto.QUANTIDADE.format(4, !editar);
    case ColVlUnit: return it.imposto.VLR_UNIT.format(4, !editar);
    case ColDescPerc: return it.DESCONTO.format(2, !editar);
    case ColDesconto: return it.imposto.VLR_DESCONTO.format(2, !editar);
    case ColTotal: return it.VLR_TOTAL.format(2, !editar);
    default: return {};
    }
}

// Nothing is written into FItens here. The typed text is parsed and handed to a callback set by
// the window, which stores it and reloads the list. Text that does not parse, a cell that is not
// editable or a missing callback gives false, and the old value stays.
bool TModeloItensNFe::setData(const QModelIndex& i, const QVariant& v, int role)
{
    if (role != Qt::EditRole || !(flags(i) & Qt::ItemIsEditable)) return false;
    // The price has its own callback because it goes through a rule of its own, AlterarPreco, and
    // not through the change record used for the other three columns.
    if (i.column() == ColVlUnit) {
        const std::optional<Money> preco = Money::tryParse(v.toString().trimmed());
        return preco && AoEditarPreco && AoEditarPreco(i.row(), *preco);
    }
    if (!AoEditar) return false;
    const TItemNFe& it = FItens[std::size_t(i.row())];
    // Starts from the item's present values so that the two fields not being edited are sent
    // unchanged. With CFOP 5102, quantity 2 and discount 5, typing 3 in the quantity cell sends
    // 5102, 3 and 5.
    TAlteracaoItemNFe a{it.CFOP, it.imposto.QUANTIDADE, it.DESCONTO};
    if (i.column() == ColCfop) {
        bool ok = false;
        const int cfop = v.toString().trimmed().toInt(&ok);
        // Letters, an empty text, zero and negative numbers are turned down before the callback
        // runs.
        if (!ok || cfop <= 0) return false;
        a.Cfop = cfop;
    } else {
        // flags() has already let through editable columns only, and price and CFOP are dealt with
        // above, so what arrives here is either the quantity or the discount percentage. The
        // choice below depends on that.
        const std::optional<Money> m = Money::tryParse(v.toString().trimmed());
        if (!m) return false;
        (i.column() == ColQtd ? a.Quantidade : a.Desconto) = *m;
    }
    return AoEditar(i.row(), a);
}

// ---- the window ------------------------------------------------------------------------------

TFrmCadNFe::TFrmCadNFe(QWidget* parent) : TfrmUniversal(parent)
{
    // The constructor builds the pages, connects the signals and shows the start page without
    // reading a note. Loading comes later, from FormCreate or Configurar, once there is a
    // connection.
    setObjectName(QStringLiteral("FrmCadNFe"));
    setWindowTitle(kTitulo);
    // Both globals may be absent. FConexao is then whatever its initial value is, and the methods
    // below test it before touching the database. Configurar can replace the connection and the
    // company context afterwards.
    if (dmConexao) FConexao = &dmConexao->DBConexao;
    if (SessaoEmpresa && SessaoEmpresa->EmpresaSelecionada()) FContexto = ContextoDaSessao();
    auto* v = new QVBoxLayout(this);

    // ---- the top bar ----
    auto* topo = new QHBoxLayout();
    btnGravar = botao(this, "btnGravar", "F5 | Gravar");
    btnImportar = botao(this, "btnImportar", "F6 | Importar");
    btnSair = botao(this, "btnSair", "Esc | Sair");
    for (QPushButton* b : {btnGravar, btnImportar, btnSair}) {
        // Clicking a top button leaves the focus in the field being typed in, instead of moving it
        // to the button.
        b->setFocusPolicy(Qt::NoFocus);
        topo->addWidget(b);
    }
    // Stays hidden until AtualizarBotoes has a reason to show for a note that is open but cannot
    // be edited.
    lblSomenteLeitura = new QLabel(this);
    lblSomenteLeitura->setObjectName(QStringLiteral("lblSomenteLeitura"));
    lblSomenteLeitura->setWordWrap(true);
    lblSomenteLeitura->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    lblSomenteLeitura->hide();
    topo->addWidget(lblSomenteLeitura, 1);
    topo->addStretch(1);
    v->addLayout(topo);
    Paginas = new QStackedWidget(this);
    Paginas->setObjectName(QStringLiteral("Paginas"));
    v->addWidget(Paginas, 1);

    // ---- 1. the start page ----
    PagInicio = new QWidget(Paginas);
    PagInicio->setObjectName(QStringLiteral("PagInicio"));
    auto* g = new QGridLayout(PagInicio);
    edtEmpresa = leitura(PagInicio, "edtEmpresa");
    edtNumero = leitura(PagInicio, "edtNumero");
    // The name field has to exist before the lookup below, which receives it as the place to show
    // the description. The other lookups are built in the same order.
    edtClienteNome = leitura(PagInicio, "edtClienteNome");
    edtClienteCpfCnpj = leitura(PagInicio, "edtClienteCpfCnpj");
    // The search leaves out customers whose ATIVO is NAO, and COALESCE counts an empty ATIVO as
    // active. The query by code has no such filter, so a note that already refers to an inactive
    // customer still shows the name. The %WHERE% mark is where the dialog's own criteria go.
    edtCliente = lookup(PagInicio, "edtCliente", edtClienteNome,
                        QStringLiteral("SELECT CODIGO, NOME FROM CAD_CLIENTES WHERE CODIGO=:CODIGO"), QStringLiteral("NOME"),
                        {QStringLiteral("SELECT * FROM CAD_CLIENTES"), QStringLiteral("WHERE"),
                         QStringLiteral("COALESCE(ATIVO,'SIM')<>'NAO'"), QStringLiteral("AND"), QStringLiteral("%WHERE%")},
                        QStringLiteral(" *** "));
    campoBusca(edtCliente, "CODIGO", "Código:", true);
    campoBusca(edtCliente, "CPF_CNPJ", "CPF | CNPJ", false);
    campoBusca(edtCliente, "NOME", "Nome:", false);
    edtCfopDescricao = leitura(PagInicio, "edtCfopDescricao");
    edtCfop = lookup(PagInicio, "edtCfop", edtCfopDescricao,
                     QStringLiteral("SELECT CODIGO, DESCRICAO FROM CAD_CFOP WHERE CODIGO=:CODIGO"), QStringLiteral("DESCRICAO"),
                     {QStringLiteral("SELECT * FROM CAD_CFOP"), QStringLiteral("WHERE"), QStringLiteral("%WHERE%"),
                      QStringLiteral("ORDER BY CODIGO")},
                     QStringLiteral(" *** "));
    campoBusca(edtCfop, "CODIGO", "Código:", true);
    campoBusca(edtCfop, "DESCRICAO", "Descrição:", false);
    edtPedido = leitura(PagInicio, "edtPedido");
    edtEmissao = leitura(PagInicio, "edtEmissao");
    edtSaida = leitura(PagInicio, "edtSaida");
    cbFinalidade = new QComboBox(PagInicio);
    cbFinalidade->setObjectName(QStringLiteral("cbFinalidade"));
    for (const auto& f : kFinalidades) cbFinalidade->addItem(QString::fromUtf8(f[0]), QString::fromLatin1(f[1]));
    cbOperacao = new QComboBox(PagInicio);
    cbOperacao->setObjectName(QStringLiteral("cbOperacao"));
    // The captions are themselves the stored values: Cabecalho reads the current text and Carregar
    // selects by text, so changing a caption changes what is saved.
    cbOperacao->addItems({QStringLiteral("ENTRADA"), QStringLiteral("SAIDA")});
    edtFormaPagtoNome = leitura(PagInicio, "edtFormaPagtoNome");
    edtFormaPagto = lookup(PagInicio, "edtFormaPagto", edtFormaPagtoNome,
                           QStringLiteral("SELECT CODIGO, NOME FROM CAD_FORMAPAGTO WHERE CODIGO=:CODIGO"), QStringLiteral("NOME"),
                           {QStringLiteral("SELECT * FROM CAD_FORMAPAGTO"), QStringLiteral("WHERE"), QStringLiteral("%WHERE%")},
                           QStringLiteral("***"));
    campoBusca(edtFormaPagto, "CODIGO", "Código", true);
    campoBusca(edtFormaPagto, "NOME", "Nome", false);
    edtVendedorNome = leitura(PagInicio, "edtVendedorNome");
    edtVendedor = lookup(PagInicio, "edtVendedor", edtVendedorNome,
                         QStringLiteral("SELECT CODIGO, NOME FROM CAD_COLABORADOR WHERE CODIGO=:CODIGO"), QStringLiteral("NOME"),
                         {QStringLiteral("SELECT * FROM CAD_COLABORADOR"), QStringLiteral("WHERE"), QStringLiteral("%WHERE%")},
                         QStringLiteral("***"));
    campoBusca(edtVendedor, "CODIGO", "Código", true);
    campoBusca(edtVendedor, "NOME", "Nome", false);
    btnProximoInicio = botao(PagInicio, "btnProximoInicio", "Proximo");
    int linha = 0;
    // Lays out one grid row per call: the label in column 0 and up to three widgets in columns 1
    // to 3. The shared counter moves on with each call, so eleven calls fill rows 0 to 10 and the
    // button placed afterwards lands in row 11.
    auto campo = [&](const char* rotulo, QWidget* a, QWidget* b = nullptr, QWidget* c = nullptr) {
        g->addWidget(new QLabel(QString::fromUtf8(rotulo), PagInicio), linha, 0);
        g->addWidget(a, linha, 1);
        if (b) g->addWidget(b, linha, 2);
        if (c) g->addWidget(c, linha, 3);
        ++linha;
    };
    campo("Empresa", edtEmpresa);
    campo("Nota Fiscal", edtNumero);
    campo("Cliente | Fornecedor", edtCliente, edtClienteNome, edtClienteCpfCnpj);
    campo("CFOP (Natureza da Operação)", edtCfop, edtCfopDescricao);
    campo("Pedido", edtPedido);
    campo("Data Emissão", edtEmissao);
    campo("Data Saída", edtSaida);
    campo("Finalidade", cbFinalidade);
    campo("Operação", cbOperacao);
    campo("Forma de Pagamento", edtFormaPagto, edtFormaPagtoNome);
    campo("Vendedor", edtVendedor, edtVendedorNome);
    g->addWidget(btnProximoInicio, linha, 3);
    g->setColumnStretch(2, 1);
    Paginas->addWidget(PagInicio);

    // ---- 2. the items page ----
    PagItens = new QWidget(Paginas);
    PagItens->setObjectName(QStringLiteral("PagItens"));
    auto* vi = new QVBoxLayout(PagItens);
    TabItens = new QTabWidget(PagItens);
    TabItens->setObjectName(QStringLiteral("TabItens"));
    TabProdutos = new QWidget(TabItens);
    auto* vp = new QVBoxLayout(TabProdutos);
    edtPesquisa = edicao(TabProdutos, "edtPesquisa");
    edtPesquisa->setPlaceholderText(QStringLiteral("Pesquise o Produto"));
    vp->addWidget(edtPesquisa);
    // Both grids are placed in the same cell of this layer. The results grid is created second and
    // so is drawn over the items; showing or hiding it is enough to switch between them, and the
    // items keep their state below.
    auto* camadas = new QWidget(TabProdutos);
    auto* gc = new QGridLayout(camadas);
    gc->setContentsMargins(0, 0, 0, 0);
    GridItens = new QTableView(camadas);
    GridItens->setObjectName(QStringLiteral("GridItens"));
    ModeloItens = new TModeloItensNFe(this);
    GridItens->setModel(ModeloItens);
    GridItens->setItemDelegate(new zorv::ui::GridCellDelegate(GridItens));
    GridItens->verticalHeader()->hide();
    GridItens->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridItens->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed opens the editor at the first key typed. Together with the cursor that
    // AdicionarProduto leaves on the quantity, this lets the user type the amount straight after
    // adding a product.
    GridItens->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::AnyKeyPressed);
    GridItens->horizontalHeader()->setSectionResizeMode(TModeloItensNFe::ColProduto, QHeaderView::Stretch);
    GridPesquisa = new QTableWidget(0, 5, camadas);
    GridPesquisa->setObjectName(QStringLiteral("GridPesquisa"));
    GridPesquisa->setHorizontalHeaderLabels({QStringLiteral("Código Produto"), QStringLiteral("Descrição"),
                                             QStringLiteral("Und."), QStringLiteral("Estoque"), QStringLiteral("Preço Venda")});
    GridPesquisa->setItemDelegate(new zorv::ui::GridCellDelegate(GridPesquisa));
    // The rows mirror FPesquisa by position and are picked, not edited.
    GridPesquisa->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridPesquisa->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridPesquisa->setSelectionMode(QAbstractItemView::SingleSelection);
    GridPesquisa->verticalHeader()->hide();
    GridPesquisa->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    GridPesquisa->hide();
    gc->addWidget(GridItens, 0, 0);
    gc->addWidget(GridPesquisa, 0, 0);
    vp->addWidget(camadas, 1);
    auto* totais = new QGroupBox(QStringLiteral("Totais da Nota Fiscal"), TabProdutos);
    auto* ht = new QHBoxLayout(totais);
    edtTotalNota = leitura(totais, "edtTotalNota");
    edtTotalProdutos = leitura(totais, "edtTotalProdutos");
    edtTotalDesconto = leitura(totais, "edtTotalDesconto");
    for (auto [rotulo, e] : {std::pair{"Total da Nota", edtTotalNota}, std::pair{"Total dos Produtos", edtTotalProdutos},
                             std::pair{"Total Desconto", edtTotalDesconto}}) {
        ht->addWidget(new QLabel(QString::fromUtf8(rotulo), totais));
        ht->addWidget(e);
    }
    vp->addWidget(totais);
    TabItens->addTab(TabProdutos, QStringLiteral("Itens"));

    TabPagamento = new QWidget(TabItens);
    auto* vpag = new QVBoxLayout(TabPagamento);
    GridParcelas = new QTableWidget(0, 3, TabPagamento);
    GridParcelas->setObjectName(QStringLiteral("GridParcelas"));
    GridParcelas->setHorizontalHeaderLabels(
        {QStringLiteral("Cod. Venda"), QStringLiteral("Vencimento"), QStringLiteral("Valor")});
    GridParcelas->setItemDelegate(new zorv::ui::GridCellDelegate(GridParcelas));
    GridParcelas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridParcelas->verticalHeader()->hide();
    vpag->addWidget(GridParcelas, 1);
    auto* hp = new QHBoxLayout();
    hp->addWidget(new QLabel(QStringLiteral("Total da Nota"), TabPagamento));
    edtTotalNotaPagamento = leitura(TabPagamento, "edtTotalNotaPagamento");
    hp->addWidget(edtTotalNotaPagamento);
    btnGerar = botao(TabPagamento, "btnGerar", "Gerar");
    btnExcluir = botao(TabPagamento, "btnExcluir", "Excluir");
    hp->addWidget(btnGerar);
    hp->addWidget(btnExcluir);
    vpag->addLayout(hp);
    GrupoCartao = new QGroupBox(QStringLiteral("Cartão de Débito | Crédito "), TabPagamento);
    GrupoCartao->setObjectName(QStringLiteral("GrupoCartao"));
    auto* gcart = new QGridLayout(GrupoCartao);
    cbBandeira = new QComboBox(GrupoCartao);
    cbBandeira->setObjectName(QStringLiteral("cbBandeira"));
    edtAutorizacao = edicao(GrupoCartao, "edtAutorizacao");
    edtAutorizacao->setMaxLength(20);
    edtCartaoCnpj = edicao(GrupoCartao, "edtCartaoCnpj");
    // A CNPJ written with its punctuation, as in 00.000.000/0000-00, takes 18 characters: 14
    // digits and 4 separators.
    edtCartaoCnpj->setMaxLength(18);
    gcart->addWidget(new QLabel(QStringLiteral("Bandeira"), GrupoCartao), 0, 0);
    gcart->addWidget(cbBandeira, 0, 1);
    gcart->addWidget(new QLabel(QStringLiteral("NSU"), GrupoCartao), 1, 0);
    gcart->addWidget(edtAutorizacao, 1, 1);
    gcart->addWidget(new QLabel(QStringLiteral("CNPJ da credenciadora"), GrupoCartao), 2, 0);
    gcart->addWidget(edtCartaoCnpj, 2, 1);
    // Hidden until AtualizarCartao finds that the payment form is a card.
    GrupoCartao->hide();
    vpag->addWidget(GrupoCartao);
    TabItens->addTab(TabPagamento, QStringLiteral("Pagamento"));
    vi->addWidget(TabItens, 1);
    auto* hn = new QHBoxLayout();
    hn->addStretch(1);
    btnVoltarItens = botao(PagItens, "btnVoltarItens", "Voltar");
    btnProximoItens = botao(PagItens, "btnProximoItens", "Proximo");
    hn->addWidget(btnVoltarItens);
    hn->addWidget(btnProximoItens);
    vi->addLayout(hn);
    Paginas->addWidget(PagItens);

    // ---- 3. the final page ----
    PagFinal = new QWidget(Paginas);
    PagFinal->setObjectName(QStringLiteral("PagFinal"));
    auto* vf = new QVBoxLayout(PagFinal);
    TabImpostos = new QTabWidget(PagFinal);
    TabImpostos->setObjectName(QStringLiteral("TabImpostos"));
    auto* tabCalculo = new QWidget(TabImpostos);
    auto* gi = new QGridLayout(tabCalculo);
    edtBaseIcms = leitura(tabCalculo, "edtBaseIcms");
    edtValorIcms = leitura(tabCalculo, "edtValorIcms");
    edtBaseSt = leitura(tabCalculo, "edtBaseSt");
    edtValorSt = leitura(tabCalculo, "edtValorSt");
    edtValorProdutos = leitura(tabCalculo, "edtValorProdutos");
    edtFrete = leitura(tabCalculo, "edtFrete");
    edtSeguro = leitura(tabCalculo, "edtSeguro");
    edtDesconto = leitura(tabCalculo, "edtDesconto");
    edtOutras = leitura(tabCalculo, "edtOutras");
    edtValorIpi = leitura(tabCalculo, "edtValorIpi");
    edtValorNota = leitura(tabCalculo, "edtValorNota");
    int k = 0;
    for (auto [rotulo, e] :
         {std::pair{"Base de Cálculo ICMS", edtBaseIcms}, std::pair{"Valor do ICMS", edtValorIcms},
          std::pair{"Base Cálculo ST", edtBaseSt}, std::pair{"Valor do ICMS ST.", edtValorSt},
          std::pair{"Valor Total dos Produtos", edtValorProdutos}, std::pair{"Frete", edtFrete}, std::pair{"Seguro", edtSeguro},
          std::pair{"Desconto", edtDesconto}, std::pair{"Outras Desp. ", edtOutras}, std::pair{"Valor Total do IPI", edtValorIpi},
          std::pair{"Valor Total da Nota", edtValorNota}}) {
        // Four fields to a line, each with its label in the row above. For k = 5 the label goes to
        // row 2, column 1 and the field to row 3, column 1; the eleven fields take three such
        // pairs of rows.
        gi->addWidget(new QLabel(QString::fromUtf8(rotulo), tabCalculo), (k / 4) * 2, k % 4);
        gi->addWidget(e, (k / 4) * 2 + 1, k % 4);
        ++k;
    }
    TabImpostos->addTab(tabCalculo, QStringLiteral("Calculo do Imposto"));
    memoFisco = new QPlainTextEdit(TabImpostos);
    memoFisco->setObjectName(QStringLiteral("memoFisco"));
    TabImpostos->addTab(memoFisco, QStringLiteral("Informações do Fisco"));
    memoContribuinte = new QPlainTextEdit(TabImpostos);
    memoContribuinte->setObjectName(QStringLiteral("memoContribuinte"));
    TabImpostos->addTab(memoContribuinte, QStringLiteral("Informações do Contribuinte"));
    TabChave = new QWidget(TabImpostos);
    auto* hc = new QHBoxLayout(TabChave);
    hc->addWidget(new QLabel(QStringLiteral("Chave de Referencia"), TabChave));
    edtChaveReferenciada = edicao(TabChave, "edtChaveReferenciada");
    // The mask has room for the 44 digits of an access key. In Qt a 0 accepts a digit without
    // requiring it, so an empty or partial key does not block the field, and the separators are
    // part of text() even when nothing was typed. Cabecalho allows for that.
    edtChaveReferenciada->setInputMask(QStringLiteral("00-00/00-00.000.000/0000-00-00-000-000.000.000-000.000.000-0;_"));
    hc->addWidget(edtChaveReferenciada, 1);
    TabImpostos->addTab(TabChave, QStringLiteral("Chave Nota de Referencia"));
    vf->addWidget(TabImpostos, 1);
    auto* transporte = new QGroupBox(QStringLiteral("Transportadora | Volumes"), PagFinal);
    auto* gt = new QGridLayout(transporte);
    cbFrete = new QComboBox(transporte);
    cbFrete->setObjectName(QStringLiteral("cbFrete"));
    // The code is kept as an int here, since the header's Frete is read back with toInt and looked
    // up by number in Carregar.
    for (const auto& f : kFretes) cbFrete->addItem(QString::fromUtf8(f[0]), QString::fromLatin1(f[1]).toInt());
    edtTransportadoraNome = leitura(transporte, "edtTransportadoraNome");
    edtTransportadora =
        lookup(transporte, "edtTransportadora", edtTransportadoraNome,
               QStringLiteral("SELECT CODIGO, NOME FROM CAD_TRANSPORTADORA WHERE CODIGO=:CODIGO"), QStringLiteral("NOME"),
               {QStringLiteral("SELECT * FROM CAD_TRANSPORTADORA"), QStringLiteral("WHERE"), QStringLiteral("%WHERE%")},
               QStringLiteral("***"));
    campoBusca(edtTransportadora, "CODIGO", "Código", true);
    campoBusca(edtTransportadora, "NOME", "Razão Social | Nome", false);
    edtEspecie = edicao(transporte, "edtEspecie");
    edtMarca = edicao(transporte, "edtMarca");
    edtNumeroVolumes = edicao(transporte, "edtNumeroVolumes");
    edtQuantidade = edicao(transporte, "edtQuantidade");
    edtPesoBruto = edicao(transporte, "edtPesoBruto");
    edtPesoLiquido = edicao(transporte, "edtPesoLiquido");
    gt->addWidget(new QLabel(QStringLiteral("Frete"), transporte), 0, 0);
    gt->addWidget(cbFrete, 0, 1);
    gt->addWidget(new QLabel(QStringLiteral("Transportadora"), transporte), 0, 2);
    gt->addWidget(edtTransportadora, 0, 3);
    gt->addWidget(edtTransportadoraNome, 0, 4, 1, 2);
    // Starts the counter again for the six volume fields, which sit side by side in columns 0 to
    // 5, labels in row 1 and fields in row 2.
    k = 0;
    for (auto [rotulo, e] : {std::pair{"Espécie", edtEspecie}, std::pair{"Marca", edtMarca},
                             std::pair{"Número", edtNumeroVolumes}, std::pair{"Quantidade", edtQuantidade},
                             std::pair{"Peso Bruto", edtPesoBruto}, std::pair{"Peso Líquido", edtPesoLiquido}}) {
        gt->addWidget(new QLabel(QString::fromUtf8(rotulo), transporte), 1, k);
        gt->addWidget(e, 2, k);
        ++k;
    }
    vf->addWidget(transporte);
    auto* hf = new QHBoxLayout();
    hf->addStretch(1);
    btnVoltarFinal = botao(PagFinal, "btnVoltarFinal", "Voltar");
    btnTransmitir = botao(PagFinal, "btnTransmitir", "F3 | Transmitir");
    hf->addWidget(btnVoltarFinal);
    hf->addWidget(btnTransmitir);
    vf->addLayout(hf);
    Paginas->addWidget(PagFinal);

    TimerPesquisa = new QTimer(this);
    TimerPesquisa->setObjectName(QStringLiteral("TimerPesquisa"));
    // Single shot with a restart at each change of the text: the product query runs 300 ms after
    // the last keystroke, not once per letter.
    TimerPesquisa->setSingleShot(true);
    TimerPesquisa->setInterval(300);

    connect(btnGravar, &QPushButton::clicked, this, [this] { Gravar(); });
    connect(btnImportar, &QPushButton::clicked, this, [this] { Importar(); });
    connect(btnSair, &QPushButton::clicked, this, [this] { FecharJanela(); });
    connect(btnProximoInicio, &QPushButton::clicked, this, [this] { ProximoInicio(); });
    connect(btnVoltarItens, &QPushButton::clicked, this, [this] { VoltarItens(); });
    connect(btnProximoItens, &QPushButton::clicked, this, [this] { ProximoItens(); });
    connect(btnVoltarFinal, &QPushButton::clicked, this, [this] { VoltarFinal(); });
    connect(btnTransmitir, &QPushButton::clicked, this, [this] { Transmitir(); });
    connect(btnGerar, &QPushButton::clicked, this, [this] { GerarParcelas(); });
    connect(btnExcluir, &QPushButton::clicked, this, [this] { ExcluirParcelas(); });
    // The results layer appears or goes at once, while the query waits for the timer. The signal
    // also fires when the program clears the field, which is why AdicionarProduto stops the timer
    // after clearing.
    connect(edtPesquisa, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (edtPesquisa->isReadOnly()) return;
        GridPesquisa->setVisible(!t.trimmed().isEmpty());
        TimerPesquisa->start();
    });
    connect(TimerPesquisa, &QTimer::timeout, this, [this] { PesquisarProdutos(); });
    connect(GridPesquisa, &QTableWidget::cellDoubleClicked, this, [this] { AdicionarProduto(); });
    // editingFinished comes when the field is left or Enter is pressed, so the CFOP is looked up
    // for the finished code and not for each digit typed.
    connect(edtCliente, &QLineEdit::editingFinished, this, [this] { ClienteAlterado(); });
    // Uses textChanged so that the card fields also follow a payment form set by the program, as
    // Carregar does.
    connect(edtFormaPagto, &QLineEdit::textChanged, this, [this] { AtualizarCartao(); });
    connect(cbFinalidade, &QComboBox::currentIndexChanged, this, [this] { AtualizarAbaChave(); });
    // Instalments are read when their tab comes to the front. The signal fires only on a change of
    // tab, so the buttons that create or delete instalments reload the list themselves.
    connect(TabItens, &QTabWidget::currentChanged, this, [this](int i) {
        if (TabItens->widget(i) == TabPagamento) CarregarParcelas();
    });
    // Called by the model's setData. The row is turned into the item's own number, ITEM, because
    // that is what the rules work with; the row is just a position on the screen.
    ModeloItens->AoEditar = [this](int ALinha, const TAlteracaoItemNFe& AValor) {
        const int item = ModeloItens->Itens()[std::size_t(ALinha)].ITEM;
        try {
            const QString aviso = Regras().AlterarItem(FVenda, item, AValor);
            if (!aviso.isEmpty()) TSistemaMensagens::Avisar(aviso);
        } catch (const std::exception& e) {
            Falha(QStringLiteral("Erro ao alterar o item"), e);
        }
        // The model calls this while the cell editor is still handing over its value, and
        // resetting the model at that moment would pull the editor away from under it. A zero
        // timer runs the reload after control is back in the event loop, and with the window as
        // its context it is dropped if the window is destroyed first.
        QTimer::singleShot(0, this, [this, ALinha] {
            CarregarItens();
            // The reset lost the current cell, so the cursor is put back on the same row, at the
            // quantity.
            GridItens->setCurrentIndex(ModeloItens->index(ALinha, TModeloItensNFe::ColQtd));
        });
        // True even after a failure: the error has been shown, and the reload brings back the
        // stored value in place of the typed one.
        return true;
    };
    // Same course as the callback above, through the price rule; the cursor returns to the unit
    // price instead of the quantity.
    ModeloItens->AoEditarPreco = [this](int ALinha, Money APreco) {
        const int item = ModeloItens->Itens()[std::size_t(ALinha)].ITEM;
        try {
            const QString aviso = Regras().AlterarPreco(FVenda, item, APreco);
            if (!aviso.isEmpty()) TSistemaMensagens::Avisar(aviso);
        } catch (const std::exception& e) {
            Falha(QStringLiteral("Erro ao alterar o valor unitário"), e);
        }
        QTimer::singleShot(0, this, [this, ALinha] {
            CarregarItens();
            GridItens->setCurrentIndex(ModeloItens->index(ALinha, TModeloItensNFe::ColVlUnit));
        });
        return true;
    };
    // Lets eventFilter see the keys of the search field and the item grid before the widgets use
    // them.
    edtPesquisa->installEventFilter(this);
    GridItens->installEventFilter(this);
    LigarConexao();
    MostrarPagina(PagInicio);
}

void TFrmCadNFe::LigarConexao()
{
    // Each lookup needs the connection twice, for finding a code and for its search dialog. This
    // has to run again whenever FConexao changes, and before Carregar sets the codes whose names
    // are then looked up.
    for (TIDBEditDialog* e : {edtCliente, edtCfop, edtFormaPagto, edtVendedor, edtTransportadora}) {
        e->SetConnection(FConexao);
        e->SetConnectionDialog(FConexao);
    }
}

TFrmCadNFe::~TFrmCadNFe() = default;

// Marks that something was stored. Editar's flag is set as well because the window may already be
// gone by the time Editar returns its answer. The pointer leads to a local variable of Editar, so
// it is valid only while that call runs.
void TFrmCadNFe::Gravado()
{
    FGravou = true;
    if (FAvisarGravou) *FAvisarGravou = true;
}

// One hook shared by the windows opened through Editar, empty until someone assigns it. It
// receives the window after the note is loaded and before the modal loop starts. As a static
// inside the function it is created on first use, so it does not depend on the order in which
// globals are built.
std::function<void(TFrmCadNFe&)>& TFrmCadNFe::AntesDeMostrar()
{
    static std::function<void(TFrmCadNFe&)> f;
    return f;
}

// Opens a note in a modal window and blocks until it closes. The result tells whether something
// was stored, not how the dialog was closed: saving and then leaving with Esc still gives true. A
// caller can use it to decide whether to refresh its list.
bool TFrmCadNFe::Editar(QWidget* aParent, zorv::db::Connection& aConexao, const TContextoOperacao& aContexto, int aVenda)
{
    zorv::ui::ModalHost host(aParent);
    auto* janela = TfrmUniversal::Criar<TFrmCadNFe>(&host);
    janela->Configurar(aConexao, aContexto, aVenda);
    host.setContent(janela);
    // The window is freed with the dialog at the latest: it tells this flag while it lives.
    bool gravou = false;
    janela->FAvisarGravou = &gravou;
    if (AntesDeMostrar()) AntesDeMostrar()(*janela);
    zorv::ui::execModal(host);
    return gravou;
}

// Without a session connection the load is left to Configurar, since Regras() would throw at this
// point.
void TFrmCadNFe::FormCreate()
{
    TfrmUniversal::FormCreate();
    Inicializar(TTipoFormulario::tfProcesso, kFormulario);
    // A new note of the program's session until Configurar says otherwise.
    if (FConexao) Carregar();
}

// The connection is kept as a pointer and must outlive the window. The fields and the lookups are
// set before Carregar, which reads the note through them. A note code of zero or less opens a new
// note.
void TFrmCadNFe::Configurar(zorv::db::Connection& aConexao, const TContextoOperacao& aContexto, int aVenda)
{
    FConexao = &aConexao;
    FContexto = aContexto;
    FVenda = aVenda;
    LigarConexao();
    Carregar();
}

// Builds a new rules object at each call, so it works with the connection and company in force at
// that moment. It throws when there is no connection, which is why the callers invoke it inside a
// try block.
TEntradaNFe TFrmCadNFe::Regras() const
{
    if (!FConexao) throw zorv::InvalidOperation(QStringLiteral("Sem conexão com o banco de dados."));
    return TEntradaNFe(*FConexao, FContexto);
}

void TFrmCadNFe::FormShow()
{
    edtEmpresa->setText(FContexto.Empresa.RAZAO_SOCIAL);
    AtualizarAbaChave();
    // Focus goes to the customer only if the start page is still the one showing; for the items
    // page MostrarPagina has already given it to the search field.
    if (Paginas->currentWidget() == PagInicio) edtCliente->setFocus();
}

// Picks the kind of box: an error wins whatever the title is, a message without a title is a
// warning, and one with a title is information.
void TFrmCadNFe::Mostrar(const QString& AMensagem, const QString& ATitulo, bool AErro)
{
    if (AErro)
        TSistemaMensagens::Erro(AMensagem, ATitulo);
    else if (ATitulo.isEmpty())
        TSistemaMensagens::Avisar(AMensagem);
    else
        TSistemaMensagens::Informar(AMensagem, ATitulo);
}

// The failure is logged before the box is shown, so it is recorded even while the user has not yet
// answered.
void TFrmCadNFe::Falha(const QString& AAcao, const std::exception& AErro)
{
    const QString m = zorv::messageOf(AErro);
    RegistrarErro(AAcao, m);
    TSistemaMensagens::Erro(AAcao + QStringLiteral(": ") + m, kTitulo);
}

// Fills the window from the stored note, or from the defaults of a new one. When reading fails the
// error is shown and the rest still runs with what was read so far, so the buttons and tabs end up
// in a defined state.
void TFrmCadNFe::Carregar()
{
    // While this is set ClienteAlterado returns at once, so filling in the customer cannot replace
    // the note's own CFOP. The guard clears it on every way out, exceptions included.
    FCarregando = true;
    const auto fim = qScopeGuard([this] { FCarregando = false; });
    TDadosNotaNFe n;
    std::vector<std::pair<int, QString>> bandeiras;
    try {
        const TEntradaNFe r = Regras();
        if (FVenda > 0) n = r.Ler(FVenda);
        // A code that no longer leads to a note turns the window into a new one, and FVenda goes
        // back to 0 so that a later save does not aim at a missing note. If the read throws, this
        // step is skipped and FVenda is kept.
        if (n.Codigo <= 0) {
            FVenda = 0;
            n.Cabecalho = r.NovoCabecalho();
        }
        bandeiras = r.Bandeiras();
    } catch (const std::exception& e) {
        Falha(QStringLiteral("Erro ao abrir a NF-e"), e);
    }
    const TCabecalhoNFe& c = n.Cabecalho;
    // A code of zero means not filled in, and is shown as a blank field instead of "0".
    auto codigo = [](int v) { return v > 0 ? QString::number(v) : QString(); };
    edtEmpresa->setText(FContexto.Empresa.RAZAO_SOCIAL);
    edtNumero->setText(n.Numero > 0 ? QString::number(n.Numero) : QString());
    edtCliente->setText(codigo(c.Cliente));
    edtClienteCpfCnpj->setText(n.ClienteCpfCnpj);
    edtCfop->setText(codigo(c.Cfop));
    edtFormaPagto->setText(codigo(c.FormaPagto));
    edtVendedor->setText(codigo(c.Vendedor));
    edtTransportadora->setText(codigo(c.Transportadora));
    // A blank code has no description to show. Clearing the names here removes those left by the
    // note that was on screen before.
    for (auto [e, nome] : {std::pair{edtCliente, edtClienteNome}, std::pair{edtCfop, edtCfopDescricao},
                           std::pair{edtFormaPagto, edtFormaPagtoNome}, std::pair{edtVendedor, edtVendedorNome},
                           std::pair{edtTransportadora, edtTransportadoraNome}})
        if (e->text().isEmpty()) nome->clear();
    edtPedido->setText(codigo(n.Pedido));
    // A new note has no dates of its own yet, so today is shown; a stored note shows its own issue
    // and exit dates.
    edtEmissao->setText(TFormatos::TextoData(n.Codigo > 0 ? n.Emissao : QDate::currentDate()));
    edtSaida->setText(TFormatos::TextoData(n.Codigo > 0 ? n.Saida : QDate::currentDate()));
    // findData gives -1 for a code that is not in the list, and max turns that into 0, the first
    // entry. The freight and card brand combos below are handled in the same way.
    cbFinalidade->setCurrentIndex(std::max(0, cbFinalidade->findData(c.Finalidade)));
    // On a combo that cannot be typed in, setCurrentText leaves the selection as it was when the
    // text is not in the list.
    cbOperacao->setCurrentText(c.Operacao);
    cbFrete->setCurrentIndex(std::max(0, cbFrete->findData(c.Frete)));
    edtEspecie->setText(c.FreteEspecie);
    edtMarca->setText(c.FreteMarca);
    edtNumeroVolumes->setText(c.FreteNumero);
    // Formatted with the flag off because Cabecalho parses these fields again when saving.
    // Quantity is shown without decimals and the weights with three.
    edtQuantidade->setText(c.FreteQuantidade.format(0, false));
    edtPesoBruto->setText(c.FretePBruto.format(3, false));
    edtPesoLiquido->setText(c.FretePLiquido.format(3, false));
    // Obs1 belongs to the contributor's tab and Obs2 to the tax office's tab. Cabecalho uses the
    // same pairing, and both places must change together or the texts would trade places on
    // saving.
    memoContribuinte->setPlainText(c.Obs1);
    memoFisco->setPlainText(c.Obs2);
    edtChaveReferenciada->setText(c.ChaveReferenciada);
    cbBandeira->clear();
    // The blank first entry, with -1 as its data, stands for no brand chosen. It is also where a
    // brand that is not in the list ends up.
    cbBandeira->addItem(QString(), -1);
    for (const auto& [posicao, nome] : bandeiras) cbBandeira->addItem(nome, posicao);
    cbBandeira->setCurrentIndex(std::max(0, cbBandeira->findData(n.Bandeira)));
    edtAutorizacao->setText(n.Autorizacao);
    edtCartaoCnpj->setText(n.CartaoCnpj);
    // Shows the totals of what was read above, which is what counts for a new note; for a stored
    // note CarregarItens reads and shows them once more.
    MostrarTotais(n);
    CarregarItens();
    AtualizarAbaChave();
    AtualizarCartao();
    AtualizarBotoes();
}

void TFrmCadNFe::CarregarItens()
{
    std::vector<TItemNFe> itens;
    if (FVenda > 0 && FConexao) {
        try {
            // The rows come by value from LerItens, so their items can be moved out instead of
            // copied.
            for (TLinhaNFe& l : TNotaNFe::LerItens(*FConexao, FVenda)) itens.push_back(std::move(l.item));
            MostrarTotais(Regras().Ler(FVenda));
        } catch (const std::exception& e) {
            Falha(QStringLiteral("Erro ao ler os itens"), e);
        }
    }
    // Runs after a failure too. If the items could not be read the grid is emptied; if just the
    // totals failed, the items already read are shown.
    ModeloItens->Definir(std::move(itens));
}

void TFrmCadNFe::MostrarTotais(const TDadosNotaNFe& n)
{
    // The same figure appears on more than one page: the total on three fields, products and
    // discount on two. Filling them all in one place keeps the pages in agreement.
    edtTotalNota->setText(dinheiro(n.TotalNF));
    edtTotalNotaPagamento->setText(dinheiro(n.TotalNF));
    edtTotalProdutos->setText(dinheiro(n.ValorProdutos));
    edtTotalDesconto->setText(dinheiro(n.Desconto));
    edtBaseIcms->setText(dinheiro(n.BaseIcms));
    edtValorIcms->setText(dinheiro(n.ValorIcms));
    edtBaseSt->setText(dinheiro(n.BaseSt));
    edtValorSt->setText(dinheiro(n.ValorSt));
    edtValorProdutos->setText(dinheiro(n.ValorProdutos));
    edtFrete->setText(dinheiro(n.Frete));
    edtSeguro->setText(dinheiro(n.Seguro));
    edtDesconto->setText(dinheiro(n.Desconto));
    edtOutras->setText(dinheiro(n.Outras));
    edtValorIpi->setText(dinheiro(n.ValorIpi));
    edtValorNota->setText(dinheiro(n.TotalNF));
}

void TFrmCadNFe::CarregarParcelas()
{
    // Emptied first, so that without a note, or after an error, the rows of an earlier read do not
    // stay on the screen.
    GridParcelas->setRowCount(0);
    if (FVenda <= 0 || !FConexao) return;
    try {
        const std::vector<TParcelaNFe> ps = Regras().Parcelas(FVenda);
        GridParcelas->setRowCount(int(ps.size()));
        for (int i = 0; i < int(ps.size()); ++i) {
            const TParcelaNFe& p = ps[std::size_t(i)];
            GridParcelas->setItem(i, 0, new QTableWidgetItem(p.Documento));
            GridParcelas->setItem(i, 1, new QTableWidgetItem(TFormatos::TextoData(p.Vencimento)));
            auto* v = new QTableWidgetItem(dinheiro(p.Valor));
            v->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            GridParcelas->setItem(i, 2, v);
        }
    } catch (const std::exception& e) {
        Falha(QStringLiteral("Erro ao ler as parcelas"), e);
    }
}

void TFrmCadNFe::MostrarPagina(QWidget* APagina)
{
    Paginas->setCurrentWidget(APagina);
    const int altura = APagina == PagInicio ? kAlturaInicio : APagina == PagItens ? kAlturaItens : kAlturaFinal;
    // The height follows the page, while the width is kept if the user made it larger: 1200 stays
    // 1200, and 700 becomes 900.
    resize(std::max(width(), 900), altura);
    if (APagina == PagItens) edtPesquisa->setFocus();
}

// Reads the note again and sets the buttons, fields and item model from its state. A new note can
// be edited and can import an order but cannot be transmitted; a stored one is the reverse for
// those two, and its own Editavel decides the editing. If the read fails the note is treated as
// not editable.
void TFrmCadNFe::AtualizarBotoes()
{
    // An open note that was sent and whose fate is unknown is read-only, and says why.
    bool editavel = FVenda <= 0, precoEditavel = false;
    QString motivo;
    if (FVenda > 0) {
        try {
            const TDadosNotaNFe n = Regras().Ler(FVenda);
            editavel = n.Editavel();
            precoEditavel = n.PrecoDigitavel();
            // The reason is shown for an open note only. A closed one has no reason, so its
            // Proximo button on the start page is disabled as well.
            if (n.Aberta()) motivo = n.SomenteLeitura;
        } catch (...) {
            editavel = false;
        }
    }
    ModeloItens->PrecoEditavel = precoEditavel;
    lblSomenteLeitura->setText(motivo);
    lblSomenteLeitura->setVisible(!motivo.isEmpty());
    btnGravar->setEnabled(editavel);
    btnImportar->setEnabled(FVenda <= 0);
    // Does not depend on editing being allowed, so a note that was sent and is waiting for its
    // result can be transmitted again.
    btnTransmitir->setEnabled(FVenda > 0);
    ModeloItens->Editavel = editavel;
    // The casts give the list a single element type, which the compiler cannot deduce from the
    // different widget classes. Disabling GrupoCartao disables the fields inside it too.
    for (QWidget* w :
         {static_cast<QWidget*>(edtPesquisa), static_cast<QWidget*>(btnGerar), static_cast<QWidget*>(btnExcluir),
          static_cast<QWidget*>(GrupoCartao), static_cast<QWidget*>(edtCliente), static_cast<QWidget*>(edtCfop),
          static_cast<QWidget*>(edtFormaPagto), static_cast<QWidget*>(edtVendedor), static_cast<QWidget*>(edtTransportadora),
          static_cast<QWidget*>(cbFinalidade), static_cast<QWidget*>(cbOperacao), static_cast<QWidget*>(cbFrete)})
        w->setEnabled(editavel);
    // A read-only note's pages are still shown.
    btnProximoInicio->setEnabled(editavel || !motivo.isEmpty());
}

void TFrmCadNFe::AtualizarAbaChave()
{
    const int i = TabImpostos->indexOf(TabChave);
    // The referenced key matters for purposes other than NORMAL, whose code is "0", so the tab is
    // hidden for that one.
    TabImpostos->setTabVisible(i, cbFinalidade->currentData().toString() != u"0");
}

// Shows the card fields when the type of the payment form on the screen is a card. AForcar shows
// them without asking the database, for when the issue itself has reported missing card data. If
// the query fails the error is dropped and the fields are hidden.
void TFrmCadNFe::AtualizarCartao(bool AForcar)
{
    bool ehCartao = AForcar;
    if (!ehCartao && FConexao) {
        try {
            ehCartao = cartao(TEmissaoNFe::TipoPagamento(*FConexao, inteiro(edtFormaPagto)));
        } catch (...) {}
    }
    GrupoCartao->setVisible(ehCartao);
}

// Proposes the CFOP that goes with the customer just typed. A result of zero or less means there
// is no proposal and leaves the field alone. A failure is only logged, because the user can still
// type the CFOP.
void TFrmCadNFe::ClienteAlterado()
{
    if (FCarregando || !FConexao) return;
    const int cliente = inteiro(edtCliente);
    try {
        const int cfop = Regras().CfopDoCliente(cliente);
        if (cfop > 0) edtCfop->setText(QString::number(cfop));
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("CFOP_CLIENTE"), zorv::messageOf(e));
    }
}

// The reverse of Carregar: collects the header from the widgets without judging it. Blank codes
// come out as 0, and checking them is left to ValidarCabecalho. The note's number, dates and order
// are not collected, since they are only displayed.
TCabecalhoNFe TFrmCadNFe::Cabecalho() const
{
    TCabecalhoNFe c;
    c.Cliente = inteiro(edtCliente);
    c.Cfop = inteiro(edtCfop);
    c.FormaPagto = inteiro(edtFormaPagto);
    c.Vendedor = inteiro(edtVendedor);
    c.Transportadora = inteiro(edtTransportadora);
    c.Finalidade = cbFinalidade->currentData().toString();
    c.Operacao = cbOperacao->currentText();
    c.Frete = cbFrete->currentData().toInt();
    c.FreteEspecie = edtEspecie->text().trimmed();
    c.FreteMarca = edtMarca->text().trimmed();
    c.FreteNumero = edtNumeroVolumes->text().trimmed();
    c.FreteQuantidade = valor(edtQuantidade);
    c.FretePBruto = valor(edtPesoBruto);
    c.FretePLiquido = valor(edtPesoLiquido);
    c.Obs1 = memoContribuinte->toPlainText();
    c.Obs2 = memoFisco->toPlainText();
    // The key is stored with its punctuation; an untouched mask is no key.
    const QString chave = edtChaveReferenciada->text();
    // An untouched mask gives a text made of separators alone, which is not empty, so the presence
    // of a digit is what tells whether a key was typed.
    bool digitos = false;
    for (QChar ch : chave)
        if (ch.isDigit()) digitos = true;
    c.ChaveReferenciada = digitos ? chave : QString();
    return c;
}

// ---- the pages -------------------------------------------------------------------------------

bool TFrmCadNFe::ProximoInicio()
{
    // Leaving the start page is what creates a new note, so the right to include one is asked
    // before anything is checked or written.
    if (FVenda <= 0 && !ConferirPermissao(QStringLiteral("INCLUIR"), QStringLiteral("incluir NF-e"))) return false;
    if (FVenda > 0 && !btnGravar->isEnabled()) {
        // Read-only: nothing is written, the items are only shown.
        TabItens->setCurrentWidget(TabProdutos);
        MostrarPagina(PagItens);
        return true;
    }
    const TCabecalhoNFe c = Cabecalho();
    try {
        TEntradaNFe r = Regras();
        const TValidacaoNFe v = r.ValidarCabecalho(c);
        if (!v.Ok) {
            TSistemaMensagens::Avisar(v.Mensagem);
            // Takes the user to the field the message is about. Nenhum means the message belongs
            // to no particular field, and the focus stays where it is.
            switch (v.Campo) {
            case TCampoNFe::Cliente: edtCliente->setFocus(); break;
            case TCampoNFe::FormaPagto: edtFormaPagto->setFocus(); break;
            case TCampoNFe::Cfop: edtCfop->setFocus(); break;
            case TCampoNFe::Nenhum: break;
            }
            return false;
        }
        // Given 0 it creates the note and returns its code; given an existing code it updates that
        // note. Keeping the result is what turns the window from a new note into a stored one, so
        // a second pass does not create another.
        FVenda = r.GravarCabecalho(FVenda, c);
        Gravado();
    } catch (const std::exception& e) {
        Falha(QStringLiteral("Erro ao gravar a NF-e"), e);
        return false;
    }
    // Reads back what was stored and refreshes the buttons: with FVenda now set, importing is
    // turned off and transmission on.
    Carregar();
    TabItens->setCurrentWidget(TabProdutos);
    MostrarPagina(PagItens);
    return true;
}

void TFrmCadNFe::VoltarItens()
{
    MostrarPagina(PagInicio);
}

bool TFrmCadNFe::ProximoItens()
{
    // A read-only note skips the save and counts as success. For an editable one the result of
    // Gravar is returned, but the final page is opened either way.
    const bool ok = !btnGravar->isEnabled() || Gravar();
    MostrarPagina(PagFinal);
    TabImpostos->setCurrentIndex(0);
    return ok;
}

void TFrmCadNFe::VoltarFinal()
{
    TabItens->setCurrentWidget(TabProdutos);
    MostrarPagina(PagItens);
}

// ---- the product search ----------------------------------------------------------------------

void TFrmCadNFe::PesquisarProdutos()
{
    // Stops a pending run, so a direct call from AdicionarProduto is not followed by the same
    // query again when the timer fires.
    TimerPesquisa->stop();
    const QString texto = edtPesquisa->text();
    GridPesquisa->setVisible(!texto.trimmed().isEmpty());
    // Row i of the grid and FPesquisa[i] are the same product. Both are rebuilt together here, and
    // AdicionarProduto relies on it to turn the selected row into a reference.
    FPesquisa.clear();
    if (!texto.trimmed().isEmpty() && FConexao) {
        try {
            FPesquisa = Regras().PesquisarProdutos(texto);
        } catch (const std::exception& e) {
            Falha(QStringLiteral("Erro na pesquisa de produtos"), e);
        }
    }
    GridPesquisa->setRowCount(int(FPesquisa.size()));
    for (int i = 0; i < int(FPesquisa.size()); ++i) {
        const TProdutoPesquisa& p = FPesquisa[std::size_t(i)];
        const QString valores[] = {p.Referencia, p.Descricao, p.Unidade, p.Estoque.format(3), p.Preco.format(2)};
        for (int c = 0; c < 5; ++c) {
            auto* it = new QTableWidgetItem(valores[c]);
            if (c >= 3) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            GridPesquisa->setItem(i, c, it);
        }
    }
    // The first hit is selected so that Enter can add it without using the arrows.
    if (!FPesquisa.empty()) GridPesquisa->setCurrentCell(0, 0);
}

// Moves the selection in the results while the focus stays in the search field. Steps stop at the
// ends: with 25 rows and the cursor on row 20, a move of 10 gives row 24. With AExtremo only the
// sign of ADelta counts, negative for the first row and otherwise the last.
void TFrmCadNFe::MoverPesquisa(int ADelta, bool AExtremo)
{
    const int n = GridPesquisa->rowCount();
    if (!GridPesquisa->isVisible() || n == 0) return;
    // The current row is -1 when nothing is selected, and the move then starts from the first row.
    int linha = std::max(0, GridPesquisa->currentRow());
    linha = AExtremo ? (ADelta < 0 ? 0 : n - 1) : std::clamp(linha + ADelta, 0, n - 1);
    GridPesquisa->setCurrentCell(linha, 0);
}

bool TFrmCadNFe::AdicionarProduto()
{
    // With the timer still running, the grid shows the hits of an earlier text. Searching now
    // makes Enter act on what was actually typed.
    if (TimerPesquisa->isActive()) PesquisarProdutos();
    const int linha = GridPesquisa->currentRow();
    if (FVenda <= 0 || linha < 0 || linha >= int(FPesquisa.size())) return false;
    // A copy, because the list it comes from is cleared a few lines below.
    const QString referencia = FPesquisa[std::size_t(linha)].Referencia;
    edtPesquisa->clear();
    // Must come after the clear() above, which emits textChanged and so starts the timer again.
    TimerPesquisa->stop();
    FPesquisa.clear();
    GridPesquisa->setRowCount(0);
    GridPesquisa->hide();
    edtPesquisa->setFocus();
    TEntradaNFe::TResultadoItem r;
    try {
        // Despite its name this call also adds the product, and Adicionado tells whether it did.
        // The search has already been reset by now, so a refusal or an error leaves an empty field
        // ready for the next product.
        r = Regras().ValidarProduto(FVenda, referencia);
    } catch (const std::exception& e) {
        Falha(QStringLiteral("Erro ao adicionar o produto"), e);
        return false;
    }
    // This message may come with or without an added item, so it is shown before the result is
    // tested; Aviso is shown only once the item is in.
    if (!r.Mensagem.isEmpty()) Mostrar(r.Mensagem, r.Titulo);
    if (!r.Adicionado) return false;
    if (!r.Aviso.isEmpty()) TSistemaMensagens::Avisar(r.Aviso);
    CarregarItens();
    // Puts the cursor on the quantity of the last row, where the item just added is expected,
    // ready for typing.
    GridItens->setCurrentIndex(ModeloItens->index(ModeloItens->rowCount() - 1, TModeloItensNFe::ColQtd));
    return true;
}

bool TFrmCadNFe::ExcluirItem()
{
    const QModelIndex atual = GridItens->currentIndex();
    // Delete reaches this method through the event filter and not through a button that could be
    // disabled, so the right to edit is tested here.
    if (FVenda <= 0 || !atual.isValid() || !ModeloItens->Editavel) return false;
    const int item = ModeloItens->Itens()[std::size_t(atual.row())].ITEM;
    try {
        Regras().ExcluirItem(FVenda, item);
    } catch (const std::exception& e) {
        Falha(QStringLiteral("Erro ao excluir o item"), e);
        return false;
    }
    CarregarItens();
    // The old index is out of date after the reload, but its row and column numbers can still be
    // read. The cursor stays on the same row, or goes to the new last one: deleting row 2 of three
    // items leaves rows 0 and 1, and min(2, 1) selects row 1.
    if (ModeloItens->rowCount() > 0)
        GridItens->setCurrentIndex(ModeloItens->index(std::min(atual.row(), ModeloItens->rowCount() - 1), atual.column()));
    return true;
}

// ---- the instalments and the card ------------------------------------------------------------

void TFrmCadNFe::GerarParcelas()
{
    if (FVenda <= 0) return;
    try {
        // What the header says now: the payment form and the customer typed.
        Regras().GravarCabecalho(FVenda, Cabecalho());
        const TResultadoParcelas r = Regras().GerarParcelas(FVenda);
        // Not generating is an answer of the rules, with a message for the user, and not an
        // exception. The list is read again in both cases.
        if (!r.Gerou) Mostrar(r.Mensagem, r.Titulo);
    } catch (const std::exception& e) {
        Falha(QStringLiteral("Erro ao gerar as parcelas"), e);
    }
    CarregarParcelas();
}

void TFrmCadNFe::ExcluirParcelas()
{
    if (FVenda <= 0) return;
    try {
        // Checked before the question, so the user is not asked to confirm deleting nothing.
        if (Regras().Parcelas(FVenda).empty()) {
            TSistemaMensagens::Avisar(QStringLiteral("não há dados para excluir"));
            return;
        }
        if (!TSistemaMensagens::Confirmar(QStringLiteral("Excluir Fatura\rDeseja Excluir as faturas?"),
                                          QStringLiteral("Confirmação")))
            return;
        // Reached only after the user agrees; the early returns above skip the reload because
        // nothing has changed.
        Regras().ExcluirParcelas(FVenda);
    } catch (const std::exception& e) {
        Falha(QStringLiteral("Erro ao excluir as parcelas"), e);
    }
    CarregarParcelas();
}

// Gives false only when the write fails, with the error already shown, and Gravar then stops.
bool TFrmCadNFe::GravarCartao()
{
    if (!GrupoCartao->isVisible() || FVenda <= 0) return true;
    try {
        Regras().GravarCartao(FVenda, cbBandeira->currentData().toInt(), edtAutorizacao->text(), edtCartaoCnpj->text());
    } catch (const std::exception& e) {
        Falha(QStringLiteral("Erro ao gravar os dados do cartão"), e);
        return false;
    }
    return true;
}

// ---- saving and issuing ----------------------------------------------------------------------

bool TFrmCadNFe::Gravar()
{
    if (FVenda <= 0) {
        // A new note is stored by the start page's checks.
        ProximoInicio();
        // False even when the start page was stored: what was saved is the header alone, and a
        // caller must not go on as if the whole note had been saved.
        return false;
    }
    if (!ConferirPermissao(QStringLiteral("ALTERAR"), QStringLiteral("alterar NF-e"))) return false;
    TabImpostos->setCurrentIndex(0);
    // Checked before the write, so a note without items is not stored from here.
    if (ModeloItens->rowCount() == 0) {
        TSistemaMensagens::Avisar(QStringLiteral("Informe os itens da NF-e"));
        return false;
    }
    try {
        Regras().GravarCabecalho(FVenda, Cabecalho());
        // Set before the card data is written: if that step fails, the header has still changed
        // and the caller of Editar has to know.
        Gravado();
    } catch (const std::exception& e) {
        Falha(QStringLiteral("Erro ao gravar a NF-e"), e);
        return false;
    }
    if (!GravarCartao()) return false;
    // Brings the items and the totals on the screen in line with what is stored after the save.
    CarregarItens();
    btnTransmitir->setEnabled(true);
    return true;
}

void TFrmCadNFe::Transmitir()
{
    // A second F3 while the first runs (or on a closed note) does nothing twice.
    if (FTransmitindo || FVenda <= 0 || !FConexao) return;
    if (!ConferirPermissao(QStringLiteral("ALTERAR"), QStringLiteral("transmitir NF-e"))) return;
    // The guard clears the flag on each of the early returns below, so a refused or failed attempt
    // does not block the next one.
    FTransmitindo = true;
    const auto fim = qScopeGuard([this] { FTransmitindo = false; });
    TDadosNotaNFe nota;
    try {
        // The state is read from the database now and not taken from the screen, since the note
        // may have changed after it was loaded.
        nota = Regras().Ler(FVenda);
    } catch (const std::exception& e) {
        Falha(QStringLiteral("Erro ao ler a NF-e"), e);
        return;
    }
    // An editable note is saved first, so what is sent is what the screen shows. One that was
    // already sent and awaits its result is not editable and goes straight to the transmission.
    if (nota.Editavel() && !Gravar()) return;

    TConfigEmissaoNFe config;
    config.Contexto = FContexto;
    TConfigDocumentosNFe documentos;
    try {
        // A configuration function set from outside takes the place of the data module. Without it
        // the module must exist, and the certificates are set for this company before the
        // configuration is read from it.
        if (ConfiguracaoSefaz) {
            config.WebServices = ConfiguracaoSefaz();
        } else {
            if (!dmNFe) throw zorv::InvalidOperation(QStringLiteral("Módulo de NF-e não carregado."));
            dmNFe->SetCertificados(FContexto);
            config.WebServices = dmNFe->Configuracao();
        }
        documentos = ConfiguracaoDocumentos ? ConfiguracaoDocumentos() : TdmNFe::ConfiguracaoDocumentos(dmNFe, FContexto);
    } catch (const std::exception& e) {
        Falha(QStringLiteral("Erro ao configurar a NF-e"), e);
        return;
    }
    // The worker reports its steps through the issue's own status, never through the module's
    // wait window from its thread.
    config.WebServices.onActivity = {};
    documentos.Contexto = FContexto;

    // The first attempt (no number yet) asks first.
    if (nota.Numero <= 0 && nota.Aberta()
        && !TSistemaMensagens::Confirmar(QStringLiteral("TEM CERTEZA QUE DESEJA\rFinalizar Nota Fiscal e baixar estoque?"),
                                         QStringLiteral("Confirmação")))
        return;

    // Copied before the worker starts: it opens a connection of its own from these parameters, and
    // FConexao stays with the window's thread.
    const zorv::db::ConnectionParams params = FConexao->params();
    const int venda = FVenda;
    const QString titulo = QStringLiteral("Enviando NF-e");
    TResultadoNFe r;
    std::optional<TResultadoDocumentosNFe> docs;
    TFormaEmissaoNFe forma = TFormaEmissaoNFe::Normal;
    // Turns false when the user declines contingency, so ConcluirEmissao does not repeat a message
    // that was part of the question.
    bool mostrar = true;
    // One pass per attempt. The loop goes round again only when the user accepts contingency, with
    // forma changed for the next pass.
    for (;;) {
        try {
            // The worker writes r and docs by reference, and they are read after this call has
            // returned.
            EsperarForaDaTela(this, titulo, QStringLiteral("Iniciando processamento..."), [&](zorv::ui::WorkStatus& s) {
                zorv::db::Connection propria;
                propria.open(params);
                TEmissaoNFe emissao(propria, config);
                // Passes the steps of the issue on to the waiting window through the status object
                // made for this run.
                emissao.OnStatusChange = [&s](const QString& t) { s.text(t); };
                TEnvioNFe envio = emissao.EmitirEConcluir(venda, forma, documentos);
                r = envio.Resultado;
                docs = envio.Documentos;
            });
        } catch (const std::exception& e) {
            // An exception is turned into an outcome of its own, so a lost connection ends in
            // ConcluirEmissao like a reply from the tax office, with a message and a reload.
            r.Desfecho = TDesfechoNFe::Falha;
            r.Mensagem = QStringLiteral("Erro ao transmitir a NF-e: ") + zorv::messageOf(e);
        }
        // The state's service stopped: the user may send the note to its virtual authoriser.
        if (!TEmissaoNFe::OfereceContingencia(r, forma)) break;
        if (!TSistemaMensagens::Confirmar(
                r.Mensagem + QStringLiteral("\r\n\r\nEmitir a NF-e em contingência pelo %1?").arg(r.AutorizadorSVC),
                QStringLiteral("Contingência"))) {
            mostrar = false; // the user has read why it stays pending
            break;
        }
        forma = TFormaEmissaoNFe::ContingenciaSVC;
    }
    // Both results are stored before ConcluirEmissao, which reads FUltimosDocumentos to report on
    // printing and e-mail.
    FUltimaEmissao = r;
    FUltimosDocumentos = docs;
    ConcluirEmissao(r, mostrar);
}

// Decides what follows an attempt to issue. Authorised and denied notes are finished, so the
// window closes; the other outcomes leave it open for a correction or another try, and the note is
// loaded again at the end. It counts as stored in each case, because an attempt may have changed
// the note even when it failed.
void TFrmCadNFe::ConcluirEmissao(const TResultadoNFe& r, bool aMostrarPendencia)
{
    Gravado();
    switch (r.Desfecho) {
    case TDesfechoNFe::Autorizada: {
        QString m = r.Mensagem;
        // Printing and e-mail come after the authorisation and cannot undo it. Their problems are
        // logged and added to the success message instead of being shown as a failed issue.
        if (FUltimosDocumentos) {
            const TResultadoDocumentosNFe& d = *FUltimosDocumentos;
            if (!d.ErroImpressao.isEmpty()) {
                RegistrarErro(QStringLiteral("NFE_DANFE"), d.ErroImpressao);
                m += QStringLiteral("\r\rO DANFE não foi impresso: ") + d.ErroImpressao;
            }
            for (const QString& e : d.ErrosEmail) RegistrarErro(QStringLiteral("NFE_EMAIL"), e);
            if (!d.ErrosEmail.isEmpty())
                m += QStringLiteral("\r\rO e-mail da NF-e não foi enviado agora e fica pendente para um novo envio:\r")
                     + d.ErrosEmail.join(QStringLiteral("\r"));
            if (!d.Avisos.isEmpty()) m += QStringLiteral("\r\r") + d.Avisos.join(QStringLiteral("\r"));
        }
        TSistemaMensagens::Informar(m, QStringLiteral("NF-e autorizada"));
        // finish gives false when the window is not inside a modal host, and it is then closed
        // directly. The method returns right after, without reloading a window that is going away.
        if (!zorv::ui::ModalHost::finish(this, QDialog::Accepted)) FecharJanela();
        return;
    }
    case TDesfechoNFe::Denegada:
        TSistemaMensagens::Erro(r.Mensagem, QStringLiteral("NF-e denegada"));
        if (!zorv::ui::ModalHost::finish(this, QDialog::Accepted)) FecharJanela();
        return;
    case TDesfechoNFe::Rejeitada: TSistemaMensagens::Erro(r.Mensagem, QStringLiteral("NF-e rejeitada")); break;
    case TDesfechoNFe::Pendente:
        // Skipped when the user has just read the same text in the contingency question.
        if (aMostrarPendencia) TSistemaMensagens::Atencao(r.Mensagem, QStringLiteral("NF-e pendente"));
        break;
    case TDesfechoNFe::Falha: TSistemaMensagens::Erro(r.Mensagem, kTitulo); break;
    case TDesfechoNFe::Recusada:
        // The note was refused before being sent because something is missing. Pendencia says
        // what, and the user is taken to the page and field where it can be filled in.
        switch (r.Pendencia) {
        case TPendenciaNFe::ChaveReferenciada:
            zorv::ui::messageBox(QMessageBox::Information, kTitulo, r.Mensagem);
            MostrarPagina(PagFinal);
            // AtualizarAbaChave may have hidden this tab, so it is made visible before it is
            // selected.
            TabImpostos->setTabVisible(TabImpostos->indexOf(TabChave), true);
            TabImpostos->setCurrentWidget(TabChave);
            edtChaveReferenciada->setFocus();
            break;
        case TPendenciaNFe::Parcelas:
            TSistemaMensagens::Informar(r.Mensagem, QStringLiteral("ATENÇÃO"));
            MostrarPagina(PagItens);
            // If another tab was in front, this change also loads the instalments through the
            // currentChanged signal.
            TabItens->setCurrentWidget(TabPagamento);
            break;
        case TPendenciaNFe::Cartao:
            TSistemaMensagens::Avisar(r.Mensagem);
            MostrarPagina(PagItens);
            TabItens->setCurrentWidget(TabPagamento);
            AtualizarCartao(true);
            cbBandeira->setFocus();
            break;
        case TPendenciaNFe::Dados:
        case TPendenciaNFe::Nenhuma: TSistemaMensagens::Avisar(r.Mensagem); break;
        }
        break;
    }
    // Still open (or pending): the number, key and situation as stored.
    Carregar();
}

void TFrmCadNFe::Importar()
{
    // An order becomes a new note, so importing is not possible once this window holds a stored
    // one.
    if (FVenda > 0 || !FConexao) return;
    if (!ConferirPermissao(QStringLiteral("INCLUIR"), QStringLiteral("incluir NF-e"))) return;
    int pedido = 0;
    try {
        // A chooser set from outside replaces the search dialog. In both cases 0 means that no
        // order was chosen.
        if (EscolherPedido) {
            pedido = EscolherPedido();
        } else {
            TIDBEditDialog busca(this);
            busca.SetConnection(FConexao);
            busca.SetConnectionDialog(FConexao);
            busca.DialogCaption = QStringLiteral("Pesquisa");
            busca.DialogWidth = 965;
            // Offers open orders not yet imported, with an empty IMPORTADO counting as not
            // imported. The NOT EXISTS part leaves out those whose row in PEDIDOS has FINALIZADO =
            // 'NAO'. The criteria typed in the dialog are joined to these conditions by AND.
            busca.SearchQuery = {QStringLiteral("SELECT * FROM VIEW_PEDIDOSVENDAS"), QStringLiteral("WHERE"),
                                 QStringLiteral("STATUS='ABERTO' AND COALESCE(IMPORTADO,'NAO')<>'SIM' AND NOT EXISTS (SELECT 1 "
                                                "FROM PEDIDOS PF WHERE PF.CODIGO = VIEW_PEDIDOSVENDAS.CODIGO AND "
                                                "PF.FINALIZADO = 'NAO')"),
                                 QStringLiteral("AND"), QStringLiteral("%WHERE%")};
            auto& f = busca.SearchDialogFieldList();
            f.Add(QStringLiteral("CODIGO"), QStringLiteral("CODIGO"), QStringLiteral("PEDIDO:"), 10, {}, 0, ftInteger, true,
                  scEqual, scMixed);
            f.Add(QStringLiteral("DATA_PEDIDO"), QStringLiteral("DATA_PEDIDO"), QStringLiteral("DATA:"), 12, {}, 0, ftDate, true,
                  scEqual, scMixed);
            f.Add(QStringLiteral("DATA_ENTREGA"), QStringLiteral("DATA_ENTREGA"), QStringLiteral("DATA ENTREGA:"), 12, {}, 0,
                  ftDate, true, scEqual, scMixed);
            f.Add(QStringLiteral("CLIENTE_NOME"), QStringLiteral("CLIENTE_NOME"), QStringLiteral("CLIENTE:"), 40, {}, 0, ftString,
                  true, scBeginsWith, scUpper);
            f.Add(QStringLiteral("VENDEDOR_NOME"), QStringLiteral("VENDEDOR_NOME"), QStringLiteral("VENDEDOR:"), 30, {}, 0,
                  ftString, true, scBeginsWith, scUpper);
            f.Add(QStringLiteral("QTDE_TOTAL"), QStringLiteral("QTDE_TOTAL"), QStringLiteral("QTDE TOTAL:"), 10,
                  QStringLiteral("###,##0"), 0, ftFloat, false, scEqual, scMixed);
            f.Add(QStringLiteral("VLR_TOTAL"), QStringLiteral("VLR_TOTAL"), QStringLiteral("VALOR TOTAL:"), 12,
                  QStringLiteral("###,##0.00"), 0, ftFloat, false, scEqual, scMixed);
            if (busca.Execute()) {
                pedido = busca.ResultFieldAsInteger(QStringLiteral("CODIGO"), 0);
            } else {
                // Left without an order: say which open orders the search does not offer, and why.
                const QString aviso = Regras().AvisoPedidosNaoOferecidos();
                if (!aviso.isEmpty()) Mostrar(aviso, kTitulo, false);
            }
        }
    } catch (const std::exception& e) {
        Falha(QStringLiteral("Erro na pesquisa de pedidos"), e);
        return;
    }
    if (pedido <= 0) return;
    try {
        // The order is read again by its code so that the user confirms number, date, customer and
        // total before anything is created.
        const TPedidoNFe p = Regras().LerPedido(pedido);
        const QString texto =
            QStringList{QStringLiteral("PEDIDO......: ") + QString::number(p.Codigo),
                        QStringLiteral("DATA........: ") + TFormatos::TextoData(p.Data),
                        QStringLiteral("CLIENTE.....: ") + p.ClienteNome, QStringLiteral("VALOR TOTAL.: ") + p.Total.format(2)}
                .join(QStringLiteral("\r\n"));
        if (!TSistemaMensagens::Confirmar(texto, QStringLiteral("Confirmação"))) return;
        const TEntradaNFe::TResultadoImportacao r = Regras().ImportarPedido(pedido);
        if (r.Venda <= 0) {
            // A refusal without a title that is not an error gets the window's title, so Mostrar
            // shows it as information; with the title left empty it would come out as a warning.
            // An error keeps its own title, even an empty one.
            Mostrar(r.Mensagem, r.Titulo.isEmpty() && !r.Erro ? kTitulo : r.Titulo, r.Erro);
            return;
        }
        // The import has already stored the note, so from here the window works on it as on one
        // opened from the list, and Carregar fills in the header, items and buttons.
        FVenda = r.Venda;
        Gravado();
    } catch (const std::exception& e) {
        Falha(QStringLiteral("Erro ao importar o pedido"), e);
        return;
    }
    Carregar();
    edtCfop->setFocus();
}

// ---- keys ------------------------------------------------------------------------------------

bool TFrmCadNFe::FormKeyDown(QKeyEvent* AEvento)
{
    // Only plain keys are shortcuts here. With Ctrl, Shift or Alt held the event goes to the base
    // class.
    if (AEvento->modifiers() == Qt::NoModifier) {
        switch (AEvento->key()) {
        case Qt::Key_Escape:
            // The first Esc only leaves the product search and a second one closes the window.
            // Clearing the field starts the timer, and that empty search then removes the old
            // hits.
            if (GridPesquisa->isVisible() && edtPesquisa->hasFocus()) {
                edtPesquisa->clear();
                GridPesquisa->hide();
                return true;
            }
            FecharJanela();
            return true;
        case Qt::Key_F2:
            if (btnGravar->isEnabled()) Gravar();
            return true;
        case Qt::Key_F3:
            // A key does not pass through the button, so its enabled state is tested here. The key
            // counts as handled even when the button is disabled, so it does not go on to the base
            // class.
            if (btnTransmitir->isEnabled()) Transmitir();
            return true;
        case Qt::Key_F6:
            if (btnImportar->isEnabled()) Importar();
            return true;
        default: break;
        }
    }
    return TfrmUniversal::FormKeyDown(AEvento);
}

// Returning true keeps the key from the widget. The search field gives up Enter, the up and down
// arrows and the page keys to control the results, and the grid gives up Delete to remove an item;
// the rest goes on to the base class.
bool TFrmCadNFe::eventFilter(QObject* AObjeto, QEvent* AEvento)
{
    if (AEvento->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(AEvento);
        const bool ctrl = k->modifiers() & Qt::ControlModifier;
        if (AObjeto == edtPesquisa) {
            switch (k->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter: AdicionarProduto(); return true;
            case Qt::Key_Up: MoverPesquisa(-1); return true;
            case Qt::Key_Down: MoverPesquisa(1); return true;
            case Qt::Key_PageUp: MoverPesquisa(-10); return true;
            case Qt::Key_PageDown: MoverPesquisa(10); return true;
            case Qt::Key_Home:
                // Without Ctrl, Home keeps its usual work of moving the cursor within the typed
                // text; End below follows the same rule.
                if (!ctrl) break;
                MoverPesquisa(-1, true);
                return true;
            case Qt::Key_End:
                if (!ctrl) break;
                MoverPesquisa(1, true);
                return true;
            default: break;
            }
        } else if (AObjeto == GridItens && k->key() == Qt::Key_Delete) {
            // While a cell is edited its editor has the key: here the grid itself has it.
            ExcluirItem();
            return true;
        }
    }
    return TfrmUniversal::eventFilter(AObjeto, AEvento);
}
