/*
 * The order entry window keeps its header fields, line grid and totals in step with an order in
 * the database, leaving the rules and postings to TPedidoVendaDados. Configurar sets the mode and
 * the order and fills the fields; FormShow then brings the totals. FPedido is the order's key, 0
 * until GravarCabecalho has stored the header, which therefore comes before a product is added or
 * a typed line is posted. A posting returns the stored line or the totals; the line goes to the
 * model first, then the totals to the labels. FCarregando separates the window's own filling of
 * the fields from the user's typing, which FCabecalhoAlterado records.
 */
#include "TFrmCadPedidoVenda.h"

#include "TfrmEntregaConfig.h"

#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "lookup/TIDBEditDialog.h"
#include "platform/db/Dataset.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Modal.h"
#include "platform/ui/ModalHost.h"
#include "platform/ui/RadioGroup.h"

#include <QAbstractTableModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

using zorv::Money;
using zorv::db::Connection;
using zorv::db::Dataset;
using Motivo = EPedidoRecusado::Motivo;

// The order's lines for the items grid: the stored lines, of which only the quantity and the
// discount percentage can be typed; what is typed waits in the row until it is stored.
class TModeloItensPedido : public QAbstractTableModel {
public:
    // The order of the values is the column order on screen, and titulos follows it. Columns from
    // Qtde onwards are aligned to the right by a comparison, so a new text column belongs before
    // Qtde and a new number after it. Colunas is the count, not a column.
    enum Coluna { Referencia, Descricao, Qtde, VlrUnit, Desconto, VlrTotal, Colunas };

    using QAbstractTableModel::QAbstractTableModel;

    // Replaces the whole list and drops a typed value, because FLinha is a row number and could
    // point at a different line in the new list.
    void Definir(std::vector<TItemPedido> AItens)
    {
        beginResetModel();
        FItens = std::move(AItens);
        Descartar();
        endResetModel();
    }
    // The stored line AItem, placed by its number; returns its row.
    int Gravado(const TItemPedido& AItem)
    {
        for (int i = 0; i < int(FItens.size()); ++i)
            if (FItens[std::size_t(i)].Item == AItem.Item) {
                FItens[std::size_t(i)] = AItem;
                // The stored values take the place of what was typed in this row; a value waiting
                // in another row is kept.
                if (FLinha == i) Descartar();
                Q_EMIT dataChanged(index(i, 0), index(i, Colunas - 1));
                return i;
            }
        const int n = int(FItens.size());
        // Qt needs the first and last row of the insertion before the vector grows; for one line
        // at the end both are the old size.
        beginInsertRows({}, n, n);
        FItens.push_back(AItem);
        endInsertRows();
        return n;
    }
    const std::vector<TItemPedido>& Itens() const { return FItens; }
    // Habilitar turns this off for viewing. flags() then stops offering the edit and setData()
    // refuses it, so both ways of changing a cell depend on it.
    bool Editavel = true;

    // The row with a typed value not stored yet (-1 when none) and what was typed.
    int LinhaPendente() const { return FLinha; }
    // This and DescontoDigitado count only while LinhaPendente is not -1. Descartar resets the row
    // number alone, so older typed values can remain in both fields.
    Money QtdeDigitada() const { return FQtde; }
    Money DescontoDigitado() const { return FDesconto; }
    // Forgets the typed value without touching the stored line. FLinha is reset before the signal
    // so that the view, reading the row again, gets the stored values. The upper bound is checked
    // because Definir calls this after the list was replaced, perhaps by a shorter one.
    void Descartar()
    {
        const int linha = FLinha;
        FLinha = -1;
        if (linha >= 0 && linha < int(FItens.size())) Q_EMIT dataChanged(index(linha, 0), index(linha, Colunas - 1));
    }

    // In a table model only the invisible root has rows and columns, so a valid parent, which is a
    // cell, answers 0.
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : int(FItens.size()); }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : Colunas; }

    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        static const char* const titulos[] = {"Código Produto", "Descrição", "Qtde", "Vlr Unit", "Desconto %", "Vlr Total"};
        if (role == Qt::DisplayRole && o == Qt::Horizontal && s >= 0 && s < Colunas) return QString::fromUtf8(titulos[s]);
        return QAbstractTableModel::headerData(s, o, role);
    }

    Qt::ItemFlags flags(const QModelIndex& i) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(i);
        if (Editavel && (i.column() == Qtde || i.column() == Desconto)) f |= Qt::ItemIsEditable;
        return f;
    }

    QVariant data(const QModelIndex& i, int role) const override
    {
        if (!i.isValid() || i.row() >= int(FItens.size())) return {};
        const TItemPedido& it = FItens[std::size_t(i.row())];
        // Only quantity and discount show what was typed. The line total stays the stored one
        // until the posting returns a new one, as the database calculates it and not the grid.
        const bool pendente = i.row() == FLinha;
        if (role == Qt::TextAlignmentRole) return int((i.column() >= Qtde ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
        const bool editar = role == Qt::EditRole;
        switch (i.column()) {
        case Referencia: return it.Referencia;
        case Descricao: return it.Descricao;
        case Qtde: return TextoQuantidade(pendente ? FQtde : it.Qtde);
        case VlrUnit: return it.VlrUnit.format(2, !editar);
        case Desconto: return (pendente ? FDesconto : it.Desconto).format(2, false);
        case VlrTotal: return it.VlrTotal.format(2, !editar);
        default: return {};
        }
    }

    // Keeps a typed number beside the stored line instead of in it, since AlterarItem later needs
    // the line exactly as it was read. Text that is not a number returns false and leaves the row
    // as it was.
    bool setData(const QModelIndex& i, const QVariant& v, int role) override
    {
        if (role != Qt::EditRole || !(flags(i) & Qt::ItemIsEditable)) return false;
        const std::optional<Money> valor = Money::tryParse(v.toString());
        if (!valor) return false;
        const TItemPedido& it = FItens[std::size_t(i.row())];
        // The first value typed in a row copies both stored values, so the one not typed is posted
        // unchanged. With 2 units at 5 percent stored, typing 3 as the quantity leaves 3 and 5
        // waiting. Only one row can wait at a time; the row change handler of the window posts it
        // when the user moves on.
        if (FLinha != i.row()) {
            FLinha = i.row();
            FQtde = it.Qtde;
            FDesconto = it.Desconto;
        }
        (i.column() == Qtde ? FQtde : FDesconto) = *valor;
        // Typing the stored values back leaves nothing to post. After 2 was changed to 3 and then
        // to 2 again, with the same discount, the row no longer counts as pending and leaving it
        // causes no database access.
        if (FQtde == it.Qtde && FDesconto == it.Desconto) FLinha = -1;
        Q_EMIT dataChanged(index(i.row(), 0), index(i.row(), Colunas - 1));
        return true;
    }

private:
    // The lines as last read or stored. Typed values are never written here, because these copies
    // are what a change or deletion is compared with in the database.
    std::vector<TItemPedido> FItens;
    // A row of FItens, not a line number of the order; -1 when nothing is waiting.
    int FLinha = -1;
    Money FQtde;
    Money FDesconto;
};

namespace {

// The name given to Inicializar in FormCreate. It differs from the window's object name,
// FrmCadPedidoVenda, so one cannot stand in for the other.
const QString kFormulario = QStringLiteral("FrmPedidoVendas");

// Creates a field that only shows a value. Without a focus policy the Tab key passes it by, and
// `pai` owns it.
QLineEdit* leitura(QWidget* pai, const char* nome)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

// A lookup edit of the header: a code looked up in `tabela`, its NOME shown beside it.
TIDBEditDialog* lookup(QWidget* pai, const char* nome, Connection* c, QLineEdit* descricao, const QString& tabela,
                       const QStringList& busca, const QString& vazio)
{
    // A table name cannot be a statement parameter, so `tabela` becomes part of the SQL text and
    // must be a fixed name from this code, as in the calls below. The code typed by the user goes
    // in as :CODIGO.
    return TIDBEditDialog::CriarCodigo(pai, nome, c, descricao,
                                       QStringLiteral("SELECT CODIGO, NOME FROM %1 WHERE CODIGO=:CODIGO").arg(tabela),
                                       QStringLiteral("NOME"), busca, vazio);
}

// Returns an invalid date both for an empty field and for an impossible one such as 31/02/2024.
// Callers that must tell the two apart also ask dataEmBranco.
QDate dataDe(const QLineEdit* e)
{
    return QDate::fromString(e->text().trimmed(), QStringLiteral("dd/MM/yyyy"));
}
// With the input mask an empty date field still holds its separators, so its text is "//" and
// isEmpty() would be false. A single digit is enough to make it not blank: "1//" is a date begun
// and not finished.
bool dataEmBranco(const QLineEdit* e)
{
    for (QChar ch : e->text())
        if (ch != u' ' && ch != u'/' && ch != u'_') return false;
    return true;
}

} // namespace

TFrmCadPedidoVenda::TFrmCadPedidoVenda(QWidget* parent) : TfrmUniversal(parent)
{
    setObjectName(QStringLiteral("FrmCadPedidoVenda"));
    setWindowTitle(QStringLiteral("Pedido de Venda"));
    resize(1000, 680);
    Connection* c = Conexao();

    auto* v = new QVBoxLayout(this);
    // ---- top panel ----
    auto* topo = new QHBoxLayout();
    // Builds a panel with one button and hands the button back through the reference, so one call
    // sets both the panel returned and the button field.
    auto painel = [this, topo](const char* nome, const char* texto, QPushButton*& botao) {
        auto* p = new QWidget(this);
        p->setObjectName(QString::fromLatin1(nome));
        auto* l = new QHBoxLayout(p);
        l->setContentsMargins(0, 0, 0, 0);
        botao = new QPushButton(QString::fromUtf8(texto), p);
        // In a dialog, Enter would otherwise press the button. With no focus policy either, a
        // click leaves the focus where the user was typing.
        botao->setAutoDefault(false);
        botao->setFocusPolicy(Qt::NoFocus);
        l->addWidget(botao);
        topo->addWidget(p);
        return p;
    };
    PnlFinalizar = painel("PnlFinalizar", "F3 | Finalizar", btnFinalizar);
    btnFinalizar->setObjectName(QStringLiteral("btnFinalizar"));
    Panel2 = painel("Panel2", "Entrega", btnEntrega);
    btnEntrega->setObjectName(QStringLiteral("btnEntrega"));
    PnlSair = painel("PnlSair", "Esc | Sair", btnSair);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    topo->addStretch(1);
    v->addLayout(topo);

    // ---- header ----
    GrupCliente = new QGroupBox(QStringLiteral("[ CLIENTE ]"), this);
    GrupCliente->setObjectName(QStringLiteral("GrupCliente"));
    auto* g = new QGridLayout(GrupCliente);
    edtClienteNome = leitura(GrupCliente, "edtClienteNome");
    // In the search a customer whose ATIVO is null counts as active, through the COALESCE. The
    // condition belongs to the search list only: the lookup by code built in lookup() does not
    // have it.
    edtCliente = lookup(GrupCliente, "edtCliente", c, edtClienteNome, QStringLiteral("CAD_CLIENTES"),
                        {QStringLiteral("SELECT * FROM VIEW_CLIENTES"), QStringLiteral("WHERE"),
                         QStringLiteral("COALESCE(ATIVO,'SIM')<>'NAO'"), QStringLiteral("AND"), QStringLiteral("%WHERE%")},
                        QStringLiteral("***"));
    edtCliente->SearchDialogFieldList().Add(QStringLiteral("CODIGO"), QStringLiteral("CODIGO"), QStringLiteral("Código"), 10, {},
                                            0, ftInteger, true, scEqual, scMixed);
    edtCliente->SearchDialogFieldList().Add(QStringLiteral("NOME"), QStringLiteral("NOME"), QStringLiteral("Nome/Razão Social"),
                                            60, {}, 0, ftString, true, scBeginsWith, scUpper);
    edtFormaPagtoNome = leitura(GrupCliente, "edtFormaPagtoNome");
    edtFormaPagto = lookup(GrupCliente, "edtFormaPagto", c, edtFormaPagtoNome, QStringLiteral("CAD_FORMAPAGTO"),
                           {QStringLiteral("SELECT * FROM CAD_FORMAPAGTO"), QStringLiteral("WHERE"), QStringLiteral("%WHERE%")},
                           QStringLiteral("***"));
    edtTabelaNome = leitura(GrupCliente, "edtTabelaNome");
    edtTabela = lookup(GrupCliente, "edtTabela", c, edtTabelaNome, QStringLiteral("TPRECO"),
                       {QStringLiteral("SELECT * FROM TPRECO"), QStringLiteral("WHERE"), QStringLiteral("%WHERE%")},
                       QStringLiteral("***"));
    edtVendedorNome = leitura(GrupCliente, "edtVendedorNome");
    edtVendedor = lookup(GrupCliente, "edtVendedor", c, edtVendedorNome, QStringLiteral("CAD_COLABORADOR"),
                         {QStringLiteral("SELECT * FROM CAD_COLABORADOR"), QStringLiteral("WHERE"), QStringLiteral("%WHERE%")},
                         QStringLiteral(" *** "));
    for (TIDBEditDialog* e : {edtFormaPagto, edtTabela, edtVendedor}) {
        e->SearchDialogFieldList().Add(QStringLiteral("CODIGO"), QStringLiteral("CODIGO"), QStringLiteral("Código"), 10, {}, 0,
                                       ftInteger, true, scEqual, scMixed);
        e->SearchDialogFieldList().Add(QStringLiteral("NOME"), QStringLiteral("NOME"), QStringLiteral("Nome"), 60, {}, 0,
                                       ftString, true, scBeginsWith, scUpper);
    }
    edtTabela->SearchDialogFieldList().Add(QStringLiteral("MOEDA"), QStringLiteral("MOEDA"), QStringLiteral("Moeda"), 10, {}, 0,
                                           ftString, true, scBeginsWith, scUpper);
    // Shows FPedido and is never read back; the window's key for the order is the field FPedido,
    // not this text.
    edtCodigo = leitura(GrupCliente, "edtCodigo");
    edtCodigo->setEnabled(false);
    edtDocumento = new QLineEdit(GrupCliente);
    edtDocumento->setObjectName(QStringLiteral("edtDocumento"));
    edtDocumento->setMaxLength(30);
    edtDocumento->setToolTip(QStringLiteral("Opcional - Não é obrigatório"));
    edtData = new QLineEdit(GrupCliente);
    edtData->setObjectName(QStringLiteral("edtData"));
    edtDataEntrega = new QLineEdit(GrupCliente);
    edtDataEntrega->setObjectName(QStringLiteral("edtDataEntrega"));
    for (QLineEdit* e : {edtData, edtDataEntrega}) e->setInputMask(QStringLiteral("99/99/9999;_"));
    btnRecalcular = new QPushButton(QStringLiteral("Recalcular"), GrupCliente);
    btnRecalcular->setObjectName(QStringLiteral("btnRecalcular"));
    btnRecalcular->setToolTip(QStringLiteral("(se necessário)... recalcular  com base na Tabela de Preços"));
    btnRecalcular->setAutoDefault(false);
    rgStatus = new zorv::ui::RadioGroup(QStringLiteral("Status do Pedido"), GrupCliente);
    rgStatus->setObjectName(QStringLiteral("rgStatus"));
    rgStatus->addItem(QStringLiteral("Aberto"), pedido::Aberto);
    rgStatus->addItem(QStringLiteral("Faturado"), pedido::Faturado);
    rgStatus->addItem(QStringLiteral("Cancelado"), pedido::Cancelado);
    // The status is display only: Cabecalho does not read it, so storing the header cannot carry a
    // status chosen here.
    rgStatus->setEnabled(false);
    int linha = 0;
    auto campo = [&](const char* rotulo, QWidget* a, QWidget* b = nullptr) {
        g->addWidget(new QLabel(QString::fromUtf8(rotulo), GrupCliente), linha, 0);
        g->addWidget(a, linha, 1);
        if (b) g->addWidget(b, linha, 2);
        ++linha;
    };
    campo("Cliente:", edtCliente, edtClienteNome);
    campo("Forma de Pagamento", edtFormaPagto, edtFormaPagtoNome);
    campo("Tabela de preços:", edtTabela, edtTabelaNome);
    campo("Vendedor", edtVendedor, edtVendedorNome);
    // The right-hand cells use fixed row numbers, while campo counts its rows from 0. Row 2 is the
    // price table, the third call, so the button stands beside it. When a campo call is added or
    // moved, these numbers and row 4 of the status group have to follow.
    g->addWidget(btnRecalcular, 2, 3);
    g->addWidget(new QLabel(QStringLiteral("ID (Código)"), GrupCliente), 0, 4);
    g->addWidget(edtCodigo, 0, 5);
    g->addWidget(new QLabel(QStringLiteral("Codigo de Controle"), GrupCliente), 1, 4);
    g->addWidget(edtDocumento, 1, 5);
    g->addWidget(new QLabel(QStringLiteral("Data Pedido"), GrupCliente), 2, 4);
    g->addWidget(edtData, 2, 5);
    g->addWidget(new QLabel(QStringLiteral("Data Entrega"), GrupCliente), 3, 4);
    g->addWidget(edtDataEntrega, 3, 5);
    g->addWidget(rgStatus, 4, 0, 1, 6);
    g->setColumnStretch(2, 1);
    v->addWidget(GrupCliente);

    // ---- lines ----
    GropItens =
        new QGroupBox(QStringLiteral("[ITENS] Código de Barras | Descrição | Referência | Gravar/Recalcular após digitar: "
                                     "Seta \"pra cima\" ou \"pra baixo\" | Ctrl + Delete = Excluir item"),
                      this);
    GropItens->setObjectName(QStringLiteral("GropItens"));
    auto* vi = new QVBoxLayout(GropItens);
    EdtProduto = new QLineEdit(GropItens);
    EdtProduto->setObjectName(QStringLiteral("EdtProduto"));
    vi->addWidget(EdtProduto);
    auto* camadas = new QWidget(GropItens);
    auto* gc = new QGridLayout(camadas);
    gc->setContentsMargins(0, 0, 0, 0);
    GridItens = new QTableView(camadas);
    GridItens->setObjectName(QStringLiteral("GridItens"));
    FModeloItens = new TModeloItensPedido(this);
    GridItens->setModel(FModeloItens);
    GridItens->setItemDelegate(new zorv::ui::GridCellDelegate(GridItens));
    GridItens->verticalHeader()->hide();
    GridItens->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridItens->setSelectionMode(QAbstractItemView::SingleSelection);
    GridItens->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::AnyKeyPressed);
    GridItens->horizontalHeader()->setSectionResizeMode(TModeloItensPedido::Descricao, QHeaderView::Stretch);
    QryPesqProd = new Dataset(c, this);
    QryPesqProd->setObjectName(QStringLiteral("QryPesqProd"));
    GridPesqProd = new zorv::ui::DataGrid(camadas);
    GridPesqProd->setObjectName(QStringLiteral("GridPesqProd"));
    GridPesqProd->setDataset(QryPesqProd);
    GridPesqProd->setColumns({{QStringLiteral("REFERENCIA"), QStringLiteral("Código Produto")},
                              {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição")},
                              {QStringLiteral("UNIDADE"), QStringLiteral("UND")},
                              {QStringLiteral("ESTOQUESALDO"), QStringLiteral("Estoque"), 3},
                              {QStringLiteral("PRC_VENDA"), QStringLiteral("Preço Venda"), 2}});
    GridPesqProd->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridPesqProd->hide();
    // Both grids share one layout cell, so the search covers the lines while it is open.
    // MostrarPesquisa therefore raises the search grid as well as making it visible.
    gc->addWidget(GridItens, 0, 0);
    gc->addWidget(GridPesqProd, 0, 0);
    vi->addWidget(camadas, 1);
    v->addWidget(GropItens, 1);
    QryPedidoItens = nullptr;

    // ---- totals ----
    auto* totais = new QGroupBox(QStringLiteral("TOTAIS"), this);
    auto* ht = new QHBoxLayout(totais);
    lblBruto = new QLabel(totais);
    lblBruto->setObjectName(QStringLiteral("lblBruto"));
    lblDesconto = new QLabel(totais);
    lblDesconto->setObjectName(QStringLiteral("lblDesconto"));
    lblLiquido = new QLabel(totais);
    lblLiquido->setObjectName(QStringLiteral("lblLiquido"));
    for (QLabel* l : {lblBruto, lblDesconto, lblLiquido}) ht->addWidget(l);
    v->addWidget(totais);
    // Reads the row count of FModeloItens and writes the three labels, so it can run only after
    // the model and the labels exist.
    AtualizarTotais({});

    TimerPesquisa = new QTimer(this);
    TimerPesquisa->setObjectName(QStringLiteral("TimerPesquisa"));
    // start() on a running timer begins the interval again, so the search waits for a pause in the
    // typing. Keys at 0, 100 and 200 ms give one search at about 500 ms instead of three.
    TimerPesquisa->setSingleShot(true);
    TimerPesquisa->setInterval(300);

    connect(btnFinalizar, &QPushButton::clicked, this, [this] { Finalizar(); });
    connect(btnSair, &QPushButton::clicked, this, [this] { Sair(); });
    connect(btnRecalcular, &QPushButton::clicked, this, [this] { RecalcularTabela(); });
    connect(btnEntrega, &QPushButton::clicked, this, [this] { ConfigurarEntrega(); });
    // Setting the upper-case text fires this signal again. The outer call returns and the inner
    // one, whose text is already in capitals, shows the grid and starts the timer: "ab" becomes
    // "AB" and is searched once.
    connect(EdtProduto, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (EdtProduto->isReadOnly()) return;
        const QString maiusculas = t.toUpper();
        if (maiusculas != t) {
            EdtProduto->setText(maiusculas);
            return;
        }
        MostrarPesquisa(!t.trimmed().isEmpty());
        TimerPesquisa->start();
    });
    connect(TimerPesquisa, &QTimer::timeout, this, [this] { BuscarProdutos(); });
    connect(GridPesqProd, &zorv::ui::DataGrid::rowActivated, this, [this] { AdicionarProduto(); });
    // The selection model must be fetched after setModel, which gives the view a new one; a
    // connection made to the earlier one would not follow this grid.
    connect(GridItens->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& atual, const QModelIndex& anterior) {
                // Leaving a line stores what was typed in it.
                if (anterior.isValid() && anterior.row() == FModeloItens->LinhaPendente() && atual.row() != anterior.row())
                    GravarItemEditado();
            });
    // These are the fields GravarCabecalho stores. A change by the user marks the header for
    // storing, while texts set under FCarregando do not. The casts give the list one element type.
    for (QLineEdit* e :
         {static_cast<QLineEdit*>(edtCliente), static_cast<QLineEdit*>(edtFormaPagto), static_cast<QLineEdit*>(edtTabela),
          static_cast<QLineEdit*>(edtVendedor), edtDocumento, edtData, edtDataEntrega})
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (!FCarregando) FCabecalhoAlterado = true;
        });
    // The filter sees the keys before the field and the grid do, which lets eventFilter give
    // Enter, the arrows and Ctrl+Delete their own meaning here.
    EdtProduto->installEventFilter(this);
    GridItens->installEventFilter(this);
}

TFrmCadPedidoVenda::~TFrmCadPedidoVenda() = default;

// Null while there is no data module. The connection belongs to dmConexao and is only borrowed
// here.
Connection* TFrmCadPedidoVenda::Conexao() const
{
    return dmConexao ? &dmConexao->DBConexao : nullptr;
}

// Built anew on each call, so a posting carries the company and user the session has at that
// moment. Without a selected company it falls back to company 1, and without a session to an empty
// user name.
TContextoPedido TFrmCadPedidoVenda::Contexto() const
{
    TContextoPedido c;
    c.Empresa = SessaoEmpresa && SessaoEmpresa->EmpresaSelecionada() ? SessaoEmpresa->DadosEmpresa().EMPRESA : 1;
    c.Usuario = SessaoUsuario ? SessaoUsuario->NomeUsuario() : QString();
    return c;
}

void TFrmCadPedidoVenda::FormCreate()
{
    TfrmUniversal::FormCreate();
    Inicializar(TTipoFormulario::tfProcesso, kFormulario);
}

// For a new order APedido is ignored and FPedido becomes 0, the mark of an order not stored yet.
// It has to run before FormShow, which chooses between reading and calculating the totals by the
// mode and number set here.
void TFrmCadPedidoVenda::Configurar(TModoPedido AModo, int APedido)
{
    FModo = AModo;
    FPedido = AModo == TModoPedido::Novo ? 0 : APedido;
    CarregarPedido();
    Habilitar();
}

void TFrmCadPedidoVenda::CarregarPedido()
{
    // Without this the setText calls below would mark the header as changed, and the next line
    // posting would store a header nobody touched.
    FCarregando = true;
    TPedidoVendaDados::TCabecalho h;
    QString status = pedido::Aberto;
    if (FPedido > 0 && Conexao()) {
        try {
            const TPedidoVendaDados::TPedidoLido lido = TPedidoVendaDados::LerPedido(*Conexao(), Contexto().Empresa, FPedido);
            h = lido.Cabecalho;
            status = lido.Status;
        } catch (const std::exception& e) {
            zorv::ui::messageBox(QMessageBox::Information, windowTitle(),
                                 QStringLiteral("Erro ao inicializar formulário: ") + zorv::messageOf(e));
        }
    } else {
        // A new order starts with today's date and an empty delivery date.
        h.Data = QDate::currentDate();
    }
    // A code of 0 means not chosen and is shown as an empty field: 15 gives "15", 0 gives "".
    // Cabecalho reverses this, since an empty text converts to 0.
    auto codigo = [](int v) { return v > 0 ? QString::number(v) : QString(); };
    edtCliente->setText(codigo(h.Cliente));
    edtFormaPagto->setText(codigo(h.FormaPagto));
    edtTabela->setText(codigo(h.Tabela));
    edtVendedor->setText(codigo(h.Vendedor));
    // A field left empty shows no description.
    const std::pair<TIDBEditDialog*, QLineEdit*> pares[] = {{edtCliente, edtClienteNome},
                                                            {edtFormaPagto, edtFormaPagtoNome},
                                                            {edtTabela, edtTabelaNome},
                                                            {edtVendedor, edtVendedorNome}};
    for (const auto& [e, nome] : pares)
        if (e->text().isEmpty()) nome->clear();
    edtCodigo->setText(codigo(FPedido));
    edtDocumento->setText(h.Documento);
    edtData->setText(h.Data.isValid() ? h.Data.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    edtDataEntrega->setText(h.DataEntrega.isValid() ? h.DataEntrega.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    rgStatus->setValue(status);
    FCabecalhoAlterado = false;
    FCarregando = false;
    AbrirItens();
}

// Reads the stored lines again and replaces the grid's, which also drops a value typed and not
// stored. An order without a number gives an empty grid, and so does a failed read, which is
// logged rather than shown.
void TFrmCadPedidoVenda::AbrirItens()
{
    std::vector<TItemPedido> itens;
    if (FPedido > 0 && Conexao()) {
        try {
            itens = TPedidoVendaDados::LerItens(*Conexao(), FPedido);
        } catch (const std::exception& e) {
            RegistrarErro(QStringLiteral("ERRO_ITENS_PEDIDO"), zorv::messageOf(e));
        }
    }
    FModeloItens->Definir(std::move(itens));
}

// Applies the mode to the window. Viewing locks the fields and lines and hides the finalise and
// delivery panels, while leaving stays possible. The state of PnlFinalizar matters beyond its
// looks: Finalizar and the F3 key both test it.
void TFrmCadPedidoVenda::Habilitar()
{
    const bool ver = FModo == TModoPedido::Visualizar;
    PnlFinalizar->setEnabled(!ver);
    PnlFinalizar->setVisible(!ver);
    // The delivery is configured for an order being entered or changed.
    Panel2->setEnabled(!ver);
    Panel2->setVisible(!ver);
    PnlSair->setEnabled(true);
    btnFinalizar->setEnabled(!ver);
    btnSair->setEnabled(true);
    GrupCliente->setEnabled(!ver);
    GropItens->setEnabled(!ver);
    FModeloItens->Editavel = !ver;
}

void TFrmCadPedidoVenda::FormShow()
{
    TTotaisPedido t;
    if (FPedido > 0 && Conexao()) {
        try {
            // Calcular runs a procedure that writes totals, so an order opened for viewing only
            // has them read. When either fails, t keeps its default value and the error is logged.
            t = FModo == TModoPedido::Visualizar ? TPedidoVendaDados::LerTotais(*Conexao(), FPedido)
                                                 : TPedidoVendaDados::Calcular(*Conexao(), Contexto(), FPedido);
            // The procedure stores the line totals too, so the lines loaded by Configurar may be
            // out of date by now.
            if (FModo != TModoPedido::Visualizar) AbrirItens();
        } catch (const std::exception& e) {
            RegistrarErro(QStringLiteral("ERRO_TOTAIS_PEDIDO"), zorv::messageOf(e));
        }
    }
    // Comes after AbrirItens because the labels depend on the number of rows in the grid.
    AtualizarTotais(t);
    if (FModo != TModoPedido::Visualizar) edtCliente->setFocus();
}

// Shows zeros for an order without lines, whatever totals are passed. The grid must therefore be
// brought up to date first: called before the first line is in the model, this would show 0 for
// it.
void TFrmCadPedidoVenda::AtualizarTotais(const TTotaisPedido& ATotais)
{
    const bool vazio = FModeloItens->rowCount() == 0;
    lblBruto->setText(QStringLiteral("Valor Bruto: R$ ") + (vazio ? Money() : ATotais.Bruto).format(2));
    lblDesconto->setText(QStringLiteral("Desconto Total: R$ ") + (vazio ? Money() : ATotais.Desconto).format(2));
    lblLiquido->setText(QStringLiteral("Valor Líquido: R$ ") + (vazio ? Money() : ATotais.Liquido).format(2));
}

// Collects the fields without judging them. An empty code or one that is not a number becomes 0,
// and an unreadable date an invalid QDate, so the caller has to check what it needs.
TPedidoVendaDados::TCabecalho TFrmCadPedidoVenda::Cabecalho() const
{
    TPedidoVendaDados::TCabecalho h;
    h.Codigo = FPedido;
    h.Cliente = edtCliente->text().trimmed().toInt();
    h.FormaPagto = edtFormaPagto->text().trimmed().toInt();
    h.Tabela = edtTabela->text().trimmed().toInt();
    h.Vendedor = edtVendedor->text().trimmed().toInt();
    h.Documento = edtDocumento->text().trimmed();
    h.Data = dataDe(edtData);
    h.DataEntrega = dataDe(edtDataEntrega);
    return h;
}

// Makes sure the order exists in the database with the header as typed, and returns true only
// then. On a missing or unreadable field it warns, puts the focus on that field and returns false;
// callers stop there and leave the focus alone.
bool TFrmCadPedidoVenda::GravarCabecalho()
{
    // Storing the header makes an open order no longer finalised, so an unchanged one is not
    // stored again.
    if (FPedido > 0 && !FCabecalhoAlterado) return true;
    const TPedidoVendaDados::TCabecalho h = Cabecalho();
    if (h.Cliente <= 0) {
        TSistemaMensagens::Avisar(QStringLiteral("Selecione um cliente antes de adicionar produtos"));
        edtCliente->setFocus();
        return false;
    }
    if (h.FormaPagto <= 0) {
        TSistemaMensagens::Avisar(QStringLiteral("Selecione a forma de pagamento antes de adicionar produtos"));
        edtFormaPagto->setFocus();
        return false;
    }
    // A blank date is accepted and only one that was typed but cannot be read is refused: "//"
    // passes, 31/02/2024 does not. A blank order date is stored as today.
    if (!dataEmBranco(edtData) && !h.Data.isValid()) {
        TSistemaMensagens::Avisar(QStringLiteral("Data do pedido inválida. Use o formato DD/MM/AAAA"));
        edtData->setFocus();
        return false;
    }
    if (!dataEmBranco(edtDataEntrega) && !h.DataEntrega.isValid()) {
        TSistemaMensagens::Avisar(QStringLiteral("Data de entrega inválida. Use o formato DD/MM/AAAA"));
        edtDataEntrega->setFocus();
        return false;
    }
    try {
        // FPedido changes only when the call returns. After an exception a new order still has 0,
        // so the next attempt creates it instead of changing an order that does not exist.
        FPedido = TPedidoVendaDados::GravarCabecalho(*Conexao(), Contexto(), h);
    } catch (const std::exception& e) {
        zorv::ui::messageBox(QMessageBox::Information, windowTitle(),
                             QStringLiteral("Erro ao gravar pedido: ") + zorv::messageOf(e));
        return false;
    }
    // The date filled in below would otherwise set FCabecalhoAlterado through its textChanged
    // signal.
    FCarregando = true;
    edtCodigo->setText(QString::number(FPedido));
    // Shows the date the order received when the field was left blank.
    if (!h.Data.isValid()) edtData->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    FCarregando = false;
    FCabecalhoAlterado = false;
    return true;
}

void TFrmCadPedidoVenda::MostrarPesquisa(bool AMostrar)
{
    GridPesqProd->setVisible(AMostrar);
    if (AMostrar) GridPesqProd->raise();
}

void TFrmCadPedidoVenda::BuscarProdutos()
{
    if (EdtProduto->isReadOnly() || !Conexao()) return;
    // The search can also be started directly by AdicionarProduto; stopping the timer keeps the
    // same search from running a second time.
    TimerPesquisa->stop();
    const bool mostrar = !EdtProduto->text().trimmed().isEmpty();
    MostrarPesquisa(mostrar);
    if (!mostrar) return;
    const int empresa = Contexto().Empresa;
    try {
        // The stock rule is read for each search, so a change of the company's setting applies
        // from the next one. The typed text is bound to the statement as a value below, not joined
        // to its SQL.
        const TPedidoVendaDados::TConsulta consulta = TPedidoVendaDados::PesquisaProdutos(
            EdtProduto->text(), empresa, TPedidoVendaDados::SomenteComEstoque(*Conexao(), empresa));
        QryPesqProd->close();
        QryPesqProd->setSql(consulta.Sql);
        for (const auto& [nome, valor] : consulta.Parametros) QryPesqProd->bind(nome, valor);
        QryPesqProd->open();
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("ERRO_PESQUISA_PRODUTO"), zorv::messageOf(e));
    }
}

// Separates a refusal by the order rules, whose text is already meant for the user, from other
// errors, which get AContexto in front. The exception must arrive by reference: a copy made as
// std::exception would lose its real type, and the cast would not find the refusal.
void TFrmCadPedidoVenda::MostrarRecusa(const std::exception& AErro, const QString& AContexto)
{
    if (const auto* r = dynamic_cast<const EPedidoRecusado*>(&AErro)) {
        if (r->motivo() == Motivo::NCMInvalido)
            TSistemaMensagens::Informar(r->message(), r->titulo());
        else
            TSistemaMensagens::Avisar(r->message());
        return;
    }
    TSistemaMensagens::Informar(AContexto + zorv::messageOf(AErro), QStringLiteral("Erro"));
}

void TFrmCadPedidoVenda::AdicionarProduto()
{
    if (FModo == TModoPedido::Visualizar || !Conexao()) return;
    // Enter can come within 300 ms of the last key, as with a barcode entered quickly. The search
    // grid then still holds the result of the earlier text, and its product would be added instead
    // of the one just typed.
    if (TimerPesquisa->isActive()) BuscarProdutos();
    auto terminar = [this] {
        EdtProduto->clear();
        MostrarPesquisa(false);
        EdtProduto->setFocus();
    };
    // The line posting needs an order number, so the header goes first. On failure terminar is not
    // used, because it would take the focus back from the header field GravarCabecalho has just
    // pointed the user to.
    if (!GravarCabecalho()) {
        EdtProduto->clear();
        MostrarPesquisa(false);
        return;
    }
    // Nothing was found or searched. The typed text stays, so the user can correct it.
    if (!QryPesqProd->isActive() || QryPesqProd->isEmpty()) {
        TSistemaMensagens::Avisar(QStringLiteral("Selecione um produto da lista"));
        return;
    }
    // The product is the current record of the search, which the Up and Down keys move in
    // eventFilter while the focus stays in the field.
    const int produto = QryPesqProd->value(QStringLiteral("CODIGO")).toInt();
    try {
        const TPedidoVendaDados::TResultadoItem r = TPedidoVendaDados::AdicionarProduto(*Conexao(), Contexto(), FPedido, produto);
        const int linha = FModeloItens->Gravado(r.Item);
        GridItens->setCurrentIndex(FModeloItens->index(linha, TModeloItensPedido::Qtde));
        AtualizarTotais(r.Totais);
    } catch (const std::exception& e) {
        MostrarRecusa(e, QStringLiteral("Erro ao inserir/atualizar item: "));
    }
    terminar();
}

// Without a current row this returns a default item; ExcluirItem recognises it by line number 0.
TItemPedido TFrmCadPedidoVenda::ItemAtual() const
{
    const int linha = GridItens->currentIndex().isValid() ? GridItens->currentIndex().row() : -1;
    const auto& itens = FModeloItens->Itens();
    return linha >= 0 && linha < int(itens.size()) ? itens[std::size_t(linha)] : TItemPedido{};
}

// Posts the value waiting in the grid. True also means that nothing was waiting, so callers can
// use it as a condition to go on; false means the value was not stored.
bool TFrmCadPedidoVenda::GravarItemEditado()
{
    const int linha = FModeloItens->LinhaPendente();
    if (linha < 0 || !Conexao()) return true;
    // The line as the user saw it goes along with the new values. If it was read with 2 units,
    // another terminal has since stored 3 and the user types 5, AlterarItem refuses the change
    // instead of overwriting the 3.
    const TItemPedido lido = FModeloItens->Itens()[std::size_t(linha)];
    const Money qtde = FModeloItens->QtdeDigitada();
    const Money desconto = FModeloItens->DescontoDigitado();
    try {
        // A header that cannot be stored leaves the typed value waiting in the row, so it can be
        // posted once the header is complete.
        if (!GravarCabecalho()) return false;
        const TPedidoVendaDados::TResultadoItem r =
            TPedidoVendaDados::AlterarItem(*Conexao(), Contexto(), FPedido, lido, qtde, desconto);
        FModeloItens->Gravado(r.Item);
        AtualizarTotais(r.Totais);
        return true;
    } catch (const std::exception& e) {
        // The typed value is dropped before the message appears, so the row shows its stored
        // values again and nothing is left waiting to be posted a second time.
        FModeloItens->Descartar();
        MostrarRecusa(e, QStringLiteral("Erro ao inserir/atualizar item: "));
        // What the other user stored is what the grid shows now.
        if (const auto* r = dynamic_cast<const EPedidoRecusado*>(&e);
            r && (r->motivo() == Motivo::ItemAlterado || r->motivo() == Motivo::ItemExcluido)) {
            AbrirItens();
            try {
                AtualizarTotais(TPedidoVendaDados::LerTotais(*Conexao(), FPedido));
            } catch (const std::exception&) {}
        }
        return false;
    }
}

void TFrmCadPedidoVenda::ExcluirItem()
{
    if (FModo == TModoPedido::Visualizar || !Conexao()) return;
    // Copied before the question is asked: the deletion is for the line as the user saw it then,
    // and is refused if it was changed in the meantime.
    const TItemPedido lido = ItemAtual();
    if (lido.Item == 0) return;
    if (zorv::ui::messageBox(QMessageBox::Question, QStringLiteral("Confirmação"), QStringLiteral("Excluir o item?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    FModeloItens->Descartar();
    try {
        const TTotaisPedido t = TPedidoVendaDados::ExcluirItem(*Conexao(), Contexto(), FPedido, lido);
        AbrirItens();
        AtualizarTotais(t);
    } catch (const std::exception& e) {
        MostrarRecusa(e, QStringLiteral("Erro ao inserir/atualizar item: "));
        // A refusal can mean that another terminal changed or deleted the line, so the grid is
        // read again here as well.
        AbrirItens();
    }
}

void TFrmCadPedidoVenda::RecalcularTabela()
{
    if (FModo == TModoPedido::Visualizar || !Conexao()) return;
    if (Cabecalho().Tabela <= 0) {
        TSistemaMensagens::Avisar(QStringLiteral("Não há tabela de preço informada."));
        return;
    }
    const QString usuario = Contexto().Usuario;
    if (!TSistemaMensagens::Perguntar(QStringLiteral("Deseja refazer todos os valores?"), QStringLiteral("Atenção: ") + usuario))
        return;
    // RecalcularPorTabela receives only the order's number and uses the table stored with the
    // order. A table just chosen in the field must therefore be stored first, and so must a typed
    // quantity, because reading the lines again would drop it.
    if (!GravarItemEditado() || !GravarCabecalho()) return;
    try {
        const TTotaisPedido t = TPedidoVendaDados::RecalcularPorTabela(*Conexao(), Contexto(), FPedido);
        AbrirItens();
        AtualizarTotais(t);
    } catch (const std::exception& e) {
        MostrarRecusa(e, QStringLiteral("Erro ao inserir/atualizar item: "));
        return;
    }
    TSistemaMensagens::Sucesso(QStringLiteral("Recálculo efetuado com sucesso"));
}

// Returns true only when the order was stored as finalised and the window is closing; Sair relies
// on this to do nothing more.
bool TFrmCadPedidoVenda::Finalizar()
{
    if (FModo == TModoPedido::Visualizar || !PnlFinalizar->isEnabled() || !Conexao()) return false;
    // A quantity still waiting in the grid has to be stored before the totals are computed.
    if (!GravarItemEditado()) return false;
    const TPedidoVendaDados::TCabecalho h = Cabecalho();
    // Checks the window's own values first, so that the focus can go to the field at fault. The
    // posting below checks the order again.
    switch (TPedidoVendaDados::ValidarPedido(h, FModeloItens->rowCount())) {
    case TPedidoVendaDados::TFalhaValidacao::SemCliente:
        TSistemaMensagens::Avisar(QStringLiteral("Campo Cliente é obrigatório"));
        edtCliente->setFocus();
        return false;
    case TPedidoVendaDados::TFalhaValidacao::SemFormaPagto:
        TSistemaMensagens::Avisar(QStringLiteral("Campo Forma de Pagamento é obrigatório"));
        edtFormaPagto->setFocus();
        return false;
    case TPedidoVendaDados::TFalhaValidacao::SemItens:
        TSistemaMensagens::Avisar(QStringLiteral("É necessário adicionar pelo menos um produto ao pedido"));
        EdtProduto->setFocus();
        return false;
    case TPedidoVendaDados::TFalhaValidacao::Nenhuma: break;
    }
    try {
        // This stores the header as well, so GravarCabecalho is not called before it and the
        // changed mark is cleared afterwards.
        const TTotaisPedido t = TPedidoVendaDados::Finalizar(*Conexao(), Contexto(), h);
        AtualizarTotais(t);
    } catch (const EPedidoRecusado& e) {
        TSistemaMensagens::Avisar(e.message());
        return false;
    } catch (const std::exception& e) {
        zorv::ui::messageBox(QMessageBox::Information, windowTitle(),
                             QStringLiteral("Erro ao gravar pedido: ") + zorv::messageOf(e));
        return false;
    }
    FCabecalhoAlterado = false;
    zorv::ui::messageBox(QMessageBox::Information, windowTitle(), QStringLiteral("Pedido gravado com sucesso!"));
    // Set before closing, so that a call of Sair during the closing returns at once instead of
    // asking about the order again.
    FFechando = true;
    if (!zorv::ui::ModalHost::finish(this, QDialog::Accepted)) FecharJanela();
    return true;
}

void TFrmCadPedidoVenda::Sair()
{
    if (FFechando) return;
    FModeloItens->Descartar();
    if (FModo != TModoPedido::Visualizar && Conexao()) {
        // An order never stored with a customer chosen, or one stored but not finalised: the
        // user chooses whether it is finalised (then importable) before leaving.
        bool perguntar = false;
        if (FPedido <= 0)
            perguntar = Cabecalho().Cliente > 0;
        else {
            try {
                // The row count is tested first: an order without lines could not be finalised, so
                // there is nothing to ask and no need to read the database.
                perguntar = FModeloItens->rowCount() > 0 && !TPedidoVendaDados::Finalizado(*Conexao(), FPedido);
            } catch (const std::exception&) {
                // When the state cannot be read, the window closes without the question.
                perguntar = false;
            }
        }
        if (perguntar) {
            if (zorv::ui::messageBox(QMessageBox::Question, QStringLiteral("Confirmação"),
                                     QStringLiteral("Deseja salvar o pedido antes de sair?"), QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::Yes)
                == QMessageBox::Yes) {
                if (Finalizar()) return;
            } else if (FPedido > 0) {
                // The order stays stored as typed, but not finalised: say what that means.
                TSistemaMensagens::Informar(
                    QStringLiteral("O pedido %1 não foi finalizado: ele fica gravado, mas não será oferecido para importação "
                                   "na venda nem na NF-e até ser finalizado (F3 | Finalizar).")
                        .arg(FPedido));
            }
        }
    }
    FFechando = true;
    // The result tells the two ways of closing apart: Rejected from here, Accepted after
    // Finalizar. When finish returns false, FecharJanela closes the window.
    if (!zorv::ui::ModalHost::finish(this, QDialog::Rejected)) FecharJanela();
}

// Insert in the grid does not create an empty row. It moves the focus to the product field, since
// a line comes into being only when a product is added to a stored order.
void TFrmCadPedidoVenda::NovaLinha()
{
    if (FModo == TModoPedido::Visualizar) return;
    if (FPedido <= 0) {
        TSistemaMensagens::Informar(QStringLiteral("Primeiro você deve preencher os Dados Principais do Pedido."),
                                    QStringLiteral("ATENÇÃO"));
        return;
    }
    // A line starts with its product.
    EdtProduto->setFocus();
}

void TFrmCadPedidoVenda::ConfigurarEntrega()
{
    if (FModo == TModoPedido::Visualizar || !Conexao()) return;
    const int cliente = Cabecalho().Cliente;
    if (cliente <= 0) {
        zorv::ui::messageBox(QMessageBox::Information, windowTitle(),
                             QStringLiteral("Selecione um cliente antes de configurar a entrega!"));
        edtCliente->setFocus();
        return;
    }
    // The delivery window is given the order's number, which a new order receives only when its
    // header is stored.
    if (!GravarCabecalho()) return;
    zorv::ui::ModalHost host(window());
    // The pointer becomes null if the window is destroyed while the modal loop runs, which is why
    // it is tested again before the route and the fee are read. `host` is local and lives until
    // those reads are done.
    QPointer<TfrmEntregaConfig> janela = TfrmUniversal::Criar<TfrmEntregaConfig>(&host);
    if (!janela->Pronto()) return;
    janela->FCodigoPedido = FPedido;
    janela->FCodigoCliente = cliente;
    janela->NovoRegistro();
    janela->CarregarDadosCliente();
    host.setContent(janela);
    if (zorv::ui::execModal(host) != QDialog::Accepted || !janela) return;
    // The fee with two decimals after "R\$": the backslash is part of the message's text.
    zorv::ui::messageBox(QMessageBox::Information, windowTitle(),
                         QStringLiteral("Entrega configurada!\nRota: %1\nValor: R\\$ %2")
                             .arg(janela->FRotaSelecionada)
                             .arg(janela->FValorEntrega.format(2, false)));
}

bool TFrmCadPedidoVenda::FormKeyDown(QKeyEvent* AEvento)
{
    const int tecla = AEvento->key();
    if (tecla == Qt::Key_Escape) {
        // With the product search open, Esc closes the search.
        if (GridPesqProd->isVisible() && EdtProduto->hasFocus()) {
            // Clearing the text hides the grid but also starts the timer through textChanged; the
            // search that follows finds an empty text and stops. A second Esc then reaches Sair.
            EdtProduto->clear();
            MostrarPesquisa(false);
            return true;
        }
        Sair();
        return true;
    }
    if (tecla == Qt::Key_F3 && AEvento->modifiers() == Qt::NoModifier) {
        // The key counts as handled even when finalising is disabled, so in view mode F3 does
        // nothing. F3 with a modifier goes on to the base class.
        if (PnlFinalizar->isEnabled()) Finalizar();
        return true;
    }
    return TfrmUniversal::FormKeyDown(AEvento);
}

// Returning true keeps the key from the widget. In the product field the arrows are always taken,
// with or without an open search; in the grid Enter is taken only while a typed value waits and
// otherwise keeps its usual effect.
bool TFrmCadPedidoVenda::eventFilter(QObject* AObjeto, QEvent* AEvento)
{
    if (AEvento->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(AEvento);
        if (AObjeto == EdtProduto) {
            switch (k->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter: AdicionarProduto(); return true;
            case Qt::Key_Up:
                // Moves the record of the search and not the focus, so the user can go on typing
                // the term. AdicionarProduto later takes the record reached here.
                if (GridPesqProd->isVisible() && QryPesqProd->isActive()) QryPesqProd->prior();
                return true;
            case Qt::Key_Down:
                if (GridPesqProd->isVisible() && QryPesqProd->isActive()) QryPesqProd->next();
                return true;
            default: break;
            }
        } else if (AObjeto == GridItens) {
            if (k->key() == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier)) {
                ExcluirItem();
                return true;
            }
            if (k->key() == Qt::Key_Insert && k->modifiers() == Qt::NoModifier) {
                NovaLinha();
                return true;
            }
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && FModeloItens->LinhaPendente() >= 0) {
                GravarItemEditado();
                return true;
            }
        }
    } else if (AEvento->type() == QEvent::FocusIn && AObjeto == EdtProduto && FPedido <= 0 && FModo != TModoPedido::Visualizar) {
        // Entering the lines needs the header stored: checked once the focus has moved.
        QTimer::singleShot(0, this, [this] {
            // Tested again because the order may have been stored, or the focus moved on, before
            // this runs. With a valid header, merely entering the product field stores the new
            // order; otherwise GravarCabecalho has moved the focus to the field at fault. With
            // `this` as context, the call is dropped if the window is destroyed first.
            if (FPedido <= 0 && EdtProduto->hasFocus() && !GravarCabecalho()) EdtProduto->clear();
        });
    }
    return TfrmUniversal::eventFilter(AObjeto, AEvento);
}
