/*
 * Runs a company's stock count from opening to closing: starting one, entering counted quantities,
 * closing it, reversing a closed one, deleting an open one and looking up old ones. BalancoAberto,
 * IDBalanco and StatusBalanco say which count is on screen; CarregarBalanco sets them from the
 * database and AbrirBalanco then reads the header and items they point to. The rules and the
 * writing lie in TBalancoEstoqueDados and TProcessoBalanco, while this window checks rights, asks
 * for confirmation and shows results. Actions that change the count as a whole end by loading it
 * again, so the screen follows the database and not its own guess. FProcessando blocks the actions
 * while stock is being updated.
 */
#include "TFrmBalancoEstoque.h"
#include "platform/ui/Widgets.h"

#include "TFrmNovoBalanco.h"
#include "TFrmQtdBalancoEstoque.h"
#include "domain/TCodigoProduto.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TEsperaTela.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "lookup/TIDBEditDialog.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Dataset.h"
#include "platform/db/Error.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Modal.h"
#include "platform/ui/WorkerRun.h"
#include "registers/TBalancoEstoqueDados.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTime>
#include <QVBoxLayout>

using zorv::Money;
using zorv::db::Dataset;

// Points to the window built last: the constructor sets it without looking at an earlier value,
// and it is null when that window is gone.
TFrmBalancoEstoque* FrmBalancoEstoque = nullptr;

namespace {

const QString kConfirmacao = QStringLiteral("Confirmação");
const QString kProcesso = QStringLiteral("Processo em andamento...");
const QString kAtualizando = QStringLiteral("Atualizando Estoque no casdatro so produtos");

// Null when there is no connection module. The datasets take this pointer once, in the
// constructor, while the methods ask for it again, so the actions and the loading methods begin by
// testing it.
zorv::db::Connection* conexao()
{
    return dmConexao ? &dmConexao->DBConexao : nullptr;
}

// The header boxes are filled by AbrirBalanco and never typed into. Refusing the focus keeps Tab
// and mouse clicks from taking the keyboard away from the product search.
QLineEdit* campoLeitura(QWidget* pai, const char* nome)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

// The columns both item grids have in common. The consultation grid appends its closing balances
// to this list, so a column added here appears on both pages.
QList<zorv::db::DatasetModel::Column> colunasItens()
{
    return {{QStringLiteral("REFERENCIA"), QStringLiteral("Codigo")},
            {QStringLiteral("PRODUTO_DESCRICAO"), QStringLiteral("Produto")},
            {QStringLiteral("QTD_ATUAL"), QStringLiteral("Estoque"), 3},
            {QStringLiteral("QTD_NOVO"), QStringLiteral("Contagem"), 3},
            {QStringLiteral("QTD_DIFERENCA"), QStringLiteral("Diferença"), 3}};
}

} // namespace

TFrmBalancoEstoque::TFrmBalancoEstoque(QWidget* parent) : TfrmUniversal(parent)
{
    FrmBalancoEstoque = this;
    setObjectName(QStringLiteral("FrmBalancoEstoque"));
    setWindowTitle(QStringLiteral("Balanço de Estoque"));
    resize(960, 620);

    QryBalanco = new Dataset(conexao(), this);
    QryBalanco->setObjectName(QStringLiteral("QryBalanco"));
    // The count must match code, company and status together, so a stale combination gives an
    // empty header instead of another company's count. The LEFT JOIN keeps a count whose user is
    // NULL, as actNovoExecute allows.
    QryBalanco->setSql(
        QStringLiteral("SELECT B.CODIGO, B.FK_USUARIO, U.NOME AS USUARIO, B.FK_EMPRESA, B.STATUS, B.TIPO, B.DATA, B.HORA, "
                       "B.DATA_FECHA, B.HORA_FECHA FROM BALANCO_ESTOQUE B LEFT JOIN CAD_USUARIO U ON U.CODIGO = B.FK_USUARIO "
                       "WHERE B.CODIGO = :CODIGO AND B.FK_EMPRESA = :EMPRESA AND B.STATUS = :STATUS"));
    // Names the one table behind the query, since USUARIO comes from the join and is not a column
    // of BALANCO_ESTOQUE.
    QryBalanco->setUpdateTable(QStringLiteral("BALANCO_ESTOQUE"), {QStringLiteral("CODIGO")});
    QryGridItens = new Dataset(conexao(), this);
    QryGridItens->setObjectName(QStringLiteral("QryGridItens"));
    QryGridItens->setSql(QStringLiteral("SELECT * FROM VIEW_BALANCO_ESTOQUE WHERE FK_BALANCO = :CODIGO ORDER BY ID"));
    QryPesqProd = new Dataset(conexao(), this);
    QryPesqProd->setObjectName(QStringLiteral("QryPesqProd"));
    QryFilial = new Dataset(conexao(), this);
    QryFilial->setObjectName(QStringLiteral("QryFilial"));
    // A NULL company number is read as 1, the same number EmpresaEscolhida falls back to when
    // nothing is chosen. ORDER BY 1 sorts by that number, not by name.
    QryFilial->setSql(QStringLiteral("SELECT COALESCE(EMPRESA, 1) AS ID, EMP_NOME, '(' || COALESCE(EMPRESA, 1) || ') ' || "
                                     "TRIM(COALESCE(EMP_NOME, '')) || ' (' || TRIM(COALESCE(EMP_CIDADE, '')) || ')' AS DADOS "
                                     "FROM VIEW_EMPRESA ORDER BY 1"));

    auto* v = new QVBoxLayout(this);

    // ---- top: the count's data, the company and the actions ----
    auto* gbDados = new QGroupBox(QStringLiteral("Dados do Balanço"), this);
    auto* g = new QGridLayout(gbDados);
    edtCodigo = campoLeitura(gbDados, "edtCodigo");
    edtData = campoLeitura(gbDados, "edtData");
    edtStatus = campoLeitura(gbDados, "edtStatus");
    edtUsuario = campoLeitura(gbDados, "edtUsuario");
    LbEmpresa = new QComboBox(gbDados);
    LbEmpresa->setObjectName(QStringLiteral("LbEmpresa"));
    // The order here is the order of the grid's columns. The stretches set after the loop go by
    // position, 3 for the user and 4 for the company, so a box inserted earlier in the list moves
    // them to the wrong ones.
    const std::pair<const char*, QWidget*> campos[] = {
        {"Codigo", edtCodigo}, {"Data", edtData}, {"Status", edtStatus}, {"Usuario", edtUsuario}, {"Empresa", LbEmpresa}};
    int coluna = 0;
    for (const auto& [rotulo, campo] : campos) {
        g->addWidget(new QLabel(QString::fromUtf8(rotulo), gbDados), 0, coluna);
        g->addWidget(campo, 1, coluna);
        ++coluna;
    }
    g->setColumnStretch(3, 1);
    g->setColumnStretch(4, 2);
    v->addWidget(gbDados);

    auto* botoes = new QHBoxLayout();
    auto botao = [this, botoes](const char* nome, const char* texto) {
        return zorv::ui::pushButton(this, nome, QString::fromUtf8(texto), botoes, false);
    };
    // The keys in these captions are plain text; FormKeyDown is what answers them. A key changed
    // in one place must be changed in the other.
    btnNovo = botao("btnNovo", "F2 | Novo");
    btnExcluir = botao("btnExcluir", "Del | Excluir");
    btnFinalizar = botao("btnFinalizar", "F5 | Finalizar");
    btnProcurar = botao("btnProcurar", "F8 | Procurar");
    btnEstornar = botao("btnEstornar", "F6 | Estornar");
    btnSair = botao("btnSair", "Sair | Esc.");
    botoes->addStretch(1);
    v->addLayout(botoes);

    // ---- pages, without tab headers ----
    PageControl = new QStackedWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    TabLancamento = new QWidget(PageControl);
    TabLancamento->setObjectName(QStringLiteral("TabLancamento"));
    TabLancamento->setWindowTitle(QStringLiteral("Lançamento"));
    auto* vl = new QVBoxLayout(TabLancamento);
    EditPesqProduto = new QLineEdit(TabLancamento);
    EditPesqProduto->setObjectName(QStringLiteral("EditPesqProduto"));
    EditPesqProduto->setPlaceholderText(QStringLiteral("Código, código de barras ou descrição do produto"));
    vl->addWidget(EditPesqProduto);
    // The search grid lies over the items grid while the search has text.
    auto* sobreposicao = new QWidget(TabLancamento);
    auto* camadas = new QGridLayout(sobreposicao);
    camadas->setContentsMargins(0, 0, 0, 0);
    GridItensLancamento = new zorv::ui::DataGrid(sobreposicao);
    GridItensLancamento->setObjectName(QStringLiteral("GridItensLancamento"));
    GridPesqProduto = new zorv::ui::DataGrid(sobreposicao);
    GridPesqProduto->setObjectName(QStringLiteral("GridPesqProduto"));
    // Both grids sit in the same cell, so the one raised last covers the other. MostrarPesquisa
    // shows and raises the search grid, and hiding it uncovers the items again.
    camadas->addWidget(GridItensLancamento, 0, 0);
    camadas->addWidget(GridPesqProduto, 0, 0);
    vl->addWidget(sobreposicao, 1);
    TabConsulta = new QWidget(PageControl);
    TabConsulta->setObjectName(QStringLiteral("TabConsulta"));
    TabConsulta->setWindowTitle(QStringLiteral("Consulta"));
    auto* vc = new QVBoxLayout(TabConsulta);
    GridItensConsulta = new zorv::ui::DataGrid(TabConsulta);
    GridItensConsulta->setObjectName(QStringLiteral("GridItensConsulta"));
    vc->addWidget(GridItensConsulta);
    PageControl->addWidget(TabLancamento);
    PageControl->addWidget(TabConsulta);
    v->addWidget(PageControl, 1);

    // Both item grids show the same dataset, so one opening in AbrirBalanco serves whichever page
    // is in front. They take neither edits nor focus: quantities enter through LancarItemBalanco,
    // and the keyboard stays with the search edit.
    for (zorv::ui::DataGrid* grade : {GridItensLancamento, GridItensConsulta}) {
        grade->setDataset(QryGridItens);
        grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grade->setFocusPolicy(Qt::NoFocus);
    }
    GridItensLancamento->setColumns(colunasItens());
    // A closed count shows what its closing found and left: sales made while it was open
    // stay counted, so the final balance is the one found plus the difference.
    QList<zorv::db::DatasetModel::Column> consulta = colunasItens();
    consulta << zorv::db::DatasetModel::Column{QStringLiteral("SALDO_FECHAMENTO"), QStringLiteral("Saldo no Fechamento"), 3}
             << zorv::db::DatasetModel::Column{QStringLiteral("SALDO_FINAL"), QStringLiteral("Saldo Final"), 3};
    GridItensConsulta->setColumns(consulta);
    GridPesqProduto->setDataset(QryPesqProd);
    GridPesqProduto->setColumns({{QStringLiteral("REFERENCIA"), QStringLiteral("Código Produto")},
                                 {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição")},
                                 {QStringLiteral("LOCAL_ESTOQUE"), QStringLiteral("Local Estoque")},
                                 {QStringLiteral("UNIDADE"), QStringLiteral("Und")},
                                 {QStringLiteral("ESTOQUESALDO"), QStringLiteral("Estoque"), 3}});
    GridPesqProduto->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The grid never has the focus; eventFilter moves its dataset when arrow keys are pressed in
    // the search edit, so the user can go on typing between moves.
    GridPesqProduto->setFocusPolicy(Qt::NoFocus);
    GridPesqProduto->hide();

    // Used only for its search dialog.
    BalancoProcurar = new TIDBEditDialog(this);
    BalancoProcurar->setObjectName(QStringLiteral("BalancoProcurar"));
    BalancoProcurar->hide();
    BalancoProcurar->SetConnection(conexao());
    BalancoProcurar->SetConnectionDialog(conexao());
    BalancoProcurar->DialogCaption = QStringLiteral("Pesquisa");
    BalancoProcurar->DialogWidth = 965;
    BalancoProcurar->SQLdbCampoParametro = QStringLiteral("CODIGO");
    // The fixed condition offers closed counts only. That is why actProcurarExecute can put the
    // result on screen while BalancoAberto stays false.
    BalancoProcurar->SearchQuery = {QStringLiteral("SELECT * FROM BALANCO_ESTOQUE"), QStringLiteral("WHERE STATUS = 'FECHADO'"),
                                    QStringLiteral("AND"), QStringLiteral("%WHERE%")};
    auto& criterios = BalancoProcurar->SearchDialogFieldList();
    criterios.Add(QStringLiteral("CODIGO"), QStringLiteral("CODIGO"), QStringLiteral("Código:"), 10, {}, 0, ftInteger, true,
                  scEqual);
    criterios.Add(QStringLiteral("DATA"), QStringLiteral("DATA"), QStringLiteral("Data"), 12, {}, 0, ftDate, true, scEqual);
    criterios.Add(QStringLiteral("STATUS"), QStringLiteral("STATUS"), QStringLiteral("Status:"), 12, {}, 0, ftString, true,
                  scBeginsWith);

    connect(btnNovo, &QPushButton::clicked, this, &TFrmBalancoEstoque::actNovoExecute);
    connect(btnExcluir, &QPushButton::clicked, this, &TFrmBalancoEstoque::actExcluirExecute);
    connect(btnFinalizar, &QPushButton::clicked, this, &TFrmBalancoEstoque::actFinalizarExecute);
    connect(btnProcurar, &QPushButton::clicked, this, &TFrmBalancoEstoque::actProcurarExecute);
    connect(btnEstornar, &QPushButton::clicked, this, &TFrmBalancoEstoque::actEstornarExecute);
    connect(btnSair, &QPushButton::clicked, this, &TFrmBalancoEstoque::actSairExecute);
    connect(EditPesqProduto, &QLineEdit::textChanged, this, [this] {
        if (EditPesqProduto->isReadOnly()) return;
        // New text means new rows, so a choice made among the old ones no longer holds. If it were
        // kept, Enter would take the current row of the new result as chosen and would not try the
        // text as a code first.
        FLinhaEscolhida = false;
        MostrarPesquisa(!EditPesqProduto->text().trimmed().isEmpty());
        // Emptying the text hides the grid, so no query runs for an empty search. The clear()
        // calls in LancarItemBalanco and eventFilter pass through here too.
        if (GridPesqProduto->isVisible()) PesquisarProdutoBalanco();
    });
    // One click marks the row as the user's choice for a later Enter; a double click goes on to
    // ask for the quantity at once.
    connect(GridPesqProduto, &QAbstractItemView::clicked, this, [this] { FLinhaEscolhida = true; });
    connect(GridPesqProduto, &QAbstractItemView::doubleClicked, this, [this] { LancarItemBalanco(true); });
    // activated is emitted for the user's choice and not for setCurrentIndex, so filling the box
    // in FormCreate loads no count. The first load is FormShow's.
    connect(LbEmpresa, &QComboBox::activated, this, [this] { CarregarBalanco(); });
    // Puts Enter, Esc and the movement keys through eventFilter before the edit handles them
    // itself.
    EditPesqProduto->installEventFilter(this);
}

TFrmBalancoEstoque::~TFrmBalancoEstoque()
{
    // Cleared only while it still points here: a second window built later has taken the pointer
    // over, and destroying the first must not wipe it.
    if (FrmBalancoEstoque == this) FrmBalancoEstoque = nullptr;
}

void TFrmBalancoEstoque::FormCreate()
{
    TfrmUniversal::FormCreate();
    DefinirCodigoFormulario(objectName()); // its rights: the FORMULARIO row of its name
    if (!conexao()) return;
    try {
        QryFilial->open();
        LbEmpresa->clear();
        for (QryFilial->first(); !QryFilial->eof(); QryFilial->next())
            LbEmpresa->addItem(QryFilial->value(QStringLiteral("EMP_NOME")).toString().trimmed(),
                               QryFilial->value(QStringLiteral("ID")).toInt());
        // The session's company comes first, and 1 when there is no session or no company selected
        // in it. If the list does not hold that number, findData gives -1 and the first entry is
        // taken.
        const int empresa = SessaoEmpresa && SessaoEmpresa->EmpresaSelecionada() ? SessaoEmpresa->DadosEmpresa().EMPRESA : 1;
        const int i = LbEmpresa->findData(empresa);
        LbEmpresa->setCurrentIndex(i >= 0 ? i : 0);
    } catch (const std::exception& e) {
        // The window still opens after a failure here. With the company box empty,
        // EmpresaEscolhida answers 1.
        RegistrarErro(QStringLiteral("ERRO_EMPRESAS_BALANCO"), zorv::messageOf(e));
    }
}

void TFrmBalancoEstoque::FormShow()
{
    CarregarBalanco();
}

int TFrmBalancoEstoque::EmpresaEscolhida() const
{
    // An empty box gives an invalid QVariant, whose toInt() would be 0; company 1 is returned in
    // its place.
    const QVariant d = LbEmpresa->currentData();
    return d.isValid() ? d.toInt() : 1;
}

QString TFrmBalancoEstoque::NomeUsuario() const
{
    return SessaoUsuario ? SessaoUsuario->NomeUsuario() : QString();
}

// Asks the data layer which count the chosen company has, takes over its code, status and open
// flag together, and picks the page: entry for an open count, consultation otherwise. Starting,
// deleting, closing and reversing all come back here, as does a failed item entry. It replaces a
// count found through the search with the company's own.
void TFrmBalancoEstoque::CarregarBalanco()
{
    if (!conexao()) return;
    try {
        const TBalancoCarregado b = TBalancoEstoqueDados::CarregarBalanco(*conexao(), EmpresaEscolhida());
        BalancoAberto = b.BalancoAberto;
        IDBalanco = b.IDBalanco;
        StatusBalanco = b.StatusBalanco;
        PageControl->setCurrentWidget(BalancoAberto ? TabLancamento : TabConsulta);
        // The focus is moved only when the window is already on screen, as when the user changes
        // the company.
        if (BalancoAberto && isVisible()) EditPesqProduto->setFocus();
        AbrirBalanco();
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(QStringLiteral("Erro no banco de dados: ") + zorv::messageOf(e), QStringLiteral("ERRO"));
    }
}

// Reads the header and items for the current IDBalanco, company and StatusBalanco without deciding
// what those are. CarregarBalanco and actProcurarExecute set them first.
void TFrmBalancoEstoque::AbrirBalanco()
{
    // A row still being edited, such as the provisional one of actNovoExecute, is dropped before
    // the dataset closes.
    if (QryBalanco->isEditing()) QryBalanco->cancel();
    QryBalanco->close();
    QryBalanco->bind(QStringLiteral("CODIGO"), IDBalanco)
        .bind(QStringLiteral("EMPRESA"), EmpresaEscolhida())
        .bind(QStringLiteral("STATUS"), StatusBalanco);
    QryBalanco->open();
    QryGridItens->close();
    // The items follow the header that was found, not the code alone. If IDBalanco is 15 but no
    // header matches the company and status, the items are opened with code 0 and not with 15, so
    // lines never appear under blank header boxes.
    QryGridItens->bind(QStringLiteral("CODIGO"), QryBalanco->isEmpty() ? 0 : IDBalanco);
    QryGridItens->open();
    const bool vazio = QryBalanco->isEmpty();
    edtCodigo->setText(vazio ? QString() : QString::number(QryBalanco->value(QStringLiteral("CODIGO")).toInt()));
    edtData->setText(vazio ? QString()
                           : QryBalanco->value(QStringLiteral("DATA")).toDate().toString(QStringLiteral("dd/MM/yyyy")));
    edtStatus->setText(vazio ? QString() : QryBalanco->value(QStringLiteral("STATUS")).toString().trimmed());
    edtUsuario->setText(vazio ? QString() : QryBalanco->value(QStringLiteral("USUARIO")).toString().trimmed());
}

void TFrmBalancoEstoque::MostrarPesquisa(bool AMostrar)
{
    GridPesqProduto->setVisible(AMostrar);
    // Showing a widget does not change its place in the stack, so the grid is also raised above
    // the items grid in the same cell.
    if (AMostrar) GridPesqProduto->raise();
}

void TFrmBalancoEstoque::PesquisarProdutoBalanco()
{
    if (!conexao()) return;
    vSql = TBalancoEstoqueDados::SqlPesquisaProduto;
    // The term decides which statement SqlPesquisa returns, and the same term is then bound to it.
    // Both must come from one call, so that the text and its statement agree.
    const QString termo = TBalancoEstoqueDados::TermoPesquisa(EditPesqProduto->text());
    try {
        // The dataset is closed before its statement is replaced.
        QryPesqProd->close();
        QryPesqProd->setSql(TBalancoEstoqueDados::SqlPesquisa(termo));
        QryPesqProd->bind(QStringLiteral("EMP"), EmpresaEscolhida()).bind(QStringLiteral("TERMO"), termo);
        QryPesqProd->open();
    } catch (const std::exception& e) {
        // This runs at each change of the text, so an error is recorded without a message box,
        // which would interrupt the typing again and again.
        RegistrarErro(QStringLiteral("ERRO_PESQUISA_PRODUTO"), zorv::messageOf(e));
    }
}

// A cancelled dialog gives zero, which LancarItemBalanco treats as nothing to enter; the caller
// needs no separate sign of the cancel. QTD keeps the last answer.
Money TFrmBalancoEstoque::InformarQuantidadeBalanco()
{
    TFrmQtdBalancoEstoque dialogo(this);
    QTD = zorv::ui::execModal(dialogo) == QDialog::Accepted ? dialogo.Valor() : Money();
    return QTD;
}

// Finds the product, asks for the quantity and records it in the open count. A row the user chose
// in the grid wins. Otherwise the text is first read as a product code, and the grid's current row
// is used only when the text is no code at all. A double click passes true here, while Enter
// relies on FLinhaEscolhida.
void TFrmBalancoEstoque::LancarItemBalanco(bool aLinhaEscolhida)
{
    if (!BalancoAberto || FProcessando) return;
    if (!ConferirPermissao(QStringLiteral("ALTERAR"), QStringLiteral("lançar itens no balanço"))) return;
    // An inactive dataset has no rows to ask about, so its state is tested before isEmpty().
    const bool temLinha = QryPesqProd->isActive() && !QryPesqProd->isEmpty();
    const bool escolhida = temLinha && (aLinhaEscolhida || FLinhaEscolhida);
    int produto = 0;
    // Typing a full barcode and pressing Enter lands here even when the search grid shows rows:
    // the product the code names is taken, not the row that happens to be first in the list.
    if (!escolhida && conexao()) {
        // The product's code, barcode or reference, as the counter reads them.
        const TProdutoCodigo p =
            TCodigoProduto(*conexao()).Buscar(TBalancoEstoqueDados::TermoPesquisa(EditPesqProduto->text()), EmpresaEscolhida());
        if (p) {
            produto = p.Codigo;
        } else if (p.Situacao != TSituacaoCodigo::Texto) {
            // The text was recognised as a code but gave no product. Stopping here keeps the
            // grid's current row, which the user did not choose, from being counted in its place.
            TSistemaMensagens::Informar(p.Mensagem() + QStringLiteral("\rNada foi lançado no balanço."), p.Titulo());
            return;
        }
    }
    // Still 0 when the user chose a row or the text was an ordinary description. The current row
    // decides then, and without one there is nothing to enter.
    if (produto == 0) {
        if (!temLinha) {
            TSistemaMensagens::Informar(QStringLiteral("Nenhum produto selecionado!"), QStringLiteral("ATENÇÃO"));
            return;
        }
        produto = QryPesqProd->value(QStringLiteral("CODIGO")).toInt();
    }
    const Money quantidade = InformarQuantidadeBalanco();
    // Covers a cancelled dialog as well as a zero or negative quantity. The search text and its
    // rows are left as they were, so the user can try again.
    if (quantidade <= Money()) return;
    try {
        // The item needs a count header to belong to, so nothing is recorded while the header
        // dataset is closed or empty.
        if (!QryBalanco->isActive() || QryBalanco->isEmpty()) {
            TSistemaMensagens::Informar(QStringLiteral("Primeiro você deve preencher os Dados Principais do Balanço."),
                                        QStringLiteral("ATENÇÃO"));
            return;
        }
        // 0 stands for no logged-in user.
        const int usuario = SessaoUsuario ? SessaoUsuario->UsuarioID() : 0;
        TBalancoEstoqueDados::LancarItem(*conexao(), IDBalanco, produto, quantidade, usuario);
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(QStringLiteral("Erro ao inserir item: ") + zorv::messageOf(e), QStringLiteral("ERRO"));
        // After a failed entry the window's idea of the count may be out of date, for instance if
        // another terminal closed it, so the count is loaded again. The search text is kept.
        CarregarBalanco();
        return;
    }
    // Reached only after the item was recorded. The edit is emptied and focused, ready for the
    // next product.
    EditPesqProduto->clear();
    MostrarPesquisa(false);
    EditPesqProduto->setFocus();
    // A try of its own, because the item is already stored. A failure to refresh the grid is
    // recorded, but it must not be reported as a failed entry, or the user might enter the
    // quantity twice.
    try {
        QryGridItens->refresh();
        // Puts the grid on the product just entered, which may lie anywhere in the list, since the
        // items are sorted by ID.
        QryGridItens->locate(QStringLiteral("FK_PRODUTO"), produto);
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("ERRO_ITENS_BALANCO"), zorv::messageOf(e));
    }
}

void TFrmBalancoEstoque::actNovoExecute()
{
    if (FProcessando || !conexao()) return;
    if (!ConferirPermissao(QStringLiteral("INCLUIR"), QStringLiteral("iniciar um balanço"))) return;
    const QString usuario = NomeUsuario();
    // A quick test on what the window last loaded. It cannot see a count opened elsewhere since
    // then; the unique violation caught below covers that case.
    if (BalancoAberto) {
        TSistemaMensagens::Informar(QStringLiteral("\rJá tem um balanço em andamento ") + usuario,
                                    QStringLiteral("ATENÇÃO - ") + usuario);
        return;
    }
    if (!TSistemaMensagens::Confirmar(QStringLiteral("Balanço e Ajuste de EstoqueDeseja iniciar um novo balanço para esta "
                                                     "empresa?\rEssa ação vai atualizar todo o estoque dos produtos."),
                                      kConfirmacao))
        return;
    try {
        // append() needs an open dataset, even one without rows.
        if (!QryBalanco->isActive()) AbrirBalanco();
        QryBalanco->append();
        // With no user, or a user number of 0, the field gets NULL and not 0, which would name a
        // user.
        QryBalanco->setValue(QStringLiteral("FK_USUARIO"), SessaoUsuario && SessaoUsuario->UsuarioID() > 0
                                                               ? zorv::db::Value(SessaoUsuario->UsuarioID())
                                                               : zorv::db::Value());
        QryBalanco->setValue(QStringLiteral("FK_EMPRESA"), EmpresaEscolhida());
        QryBalanco->setValue(QStringLiteral("DATA"), QDate::currentDate());
        QryBalanco->setValue(QStringLiteral("HORA"), QTime::currentTime());
        QryBalanco->setValue(QStringLiteral("STATUS"), TBalancoEstoqueDados::Aberto);
        QryBalanco->setValue(QStringLiteral("TIPO"), TBalancoEstoqueDados::Completo);
        // The row shows the dialog what the count will be; the count itself is written by
        // TBalancoEstoqueDados::NovoBalanco with the kind chosen.
        TFrmNovoBalanco dialogo(QryBalanco, LbEmpresa, this);
        const bool aceito = zorv::ui::execModal(dialogo) == QDialog::Accepted;
        // The kind and the opening time are read before cancel(), which throws the provisional row
        // away together with whatever the dialog changed in it. DATA and HORA are joined into the
        // single moment that NovoBalanco takes.
        const QString tipo = QryBalanco->value(QStringLiteral("TIPO")).toString().trimmed();
        const QDateTime abertura(QryBalanco->value(QStringLiteral("DATA")).toDate(),
                                 QryBalanco->value(QStringLiteral("HORA")).toTime());
        // The row is dropped whether the dialog was accepted or not, so a refusal leaves nothing
        // behind in the database or in the dataset.
        QryBalanco->cancel();
        if (aceito) {
            const int codigo = TBalancoEstoqueDados::NovoBalanco(*conexao(), EmpresaEscolhida(),
                                                                 SessaoUsuario ? SessaoUsuario->UsuarioID() : 0, tipo, abertura);
            RegistrarOperacao(QStringLiteral("BALANCO_ESTOQUE"), QStringLiteral("INSERT"), codigo, QString(),
                              QStringLiteral("Novo balanço"));
        }
    } catch (const zorv::db::Error& e) {
        // The dialog or the writing may fail with the provisional row still in editing, and that
        // state must not outlive the action. The database error is caught before the general one
        // because only it can tell a unique violation.
        if (QryBalanco->isEditing()) QryBalanco->cancel();
        // Another terminal opened a count of this company meanwhile.
        if (e.isUniqueViolation())
            TSistemaMensagens::Informar(QStringLiteral("\rJá tem um balanço em andamento ") + usuario,
                                        QStringLiteral("ATENÇÃO - ") + usuario);
        else
            TSistemaMensagens::Erro(QStringLiteral("Erro no banco de dados: ") + zorv::messageOf(e), QStringLiteral("ERRO"));
    } catch (const std::exception& e) {
        if (QryBalanco->isEditing()) QryBalanco->cancel();
        TSistemaMensagens::Erro(QStringLiteral("Erro inesperado: ") + zorv::messageOf(e), QStringLiteral("ERRO"));
    }
    // Runs after success, refusal and failure alike. After success it brings in the new count;
    // after a unique violation it brings in the one opened by the other terminal.
    CarregarBalanco();
}

void TFrmBalancoEstoque::actExcluirExecute()
{
    if (FProcessando || !conexao()) return;
    if (!ConferirPermissao(QStringLiteral("EXCLUIR"), QStringLiteral("excluir o balanço"))) return;
    // With no count on screen the question is skipped, and the action does no more than load
    // again.
    if (IDBalanco > 0 && !QryBalanco->isEmpty()) {
        // A closed count has already changed the stock, so it cannot be deleted here.
        // actEstornarExecute is the action that takes a closed count back.
        if (!BalancoAberto) {
            const QString usuario = NomeUsuario();
            TSistemaMensagens::Informar(QStringLiteral("\rNão pode excluir balanço já finalizado"),
                                        QStringLiteral("Atenção Usuário: ") + usuario);
        } else if (TSistemaMensagens::Confirmar(QStringLiteral("Balanço e Ajuste de Estoque\rEste Balanço sera EXCLUIDO.\rEssa "
                                                               "ação vai excluir todo os dados neste balanço."),
                                                kConfirmacao)) {
            try {
                // The operation is recorded only when ExcluirBalanco returns true; a false result
                // passes without a message, and the reload below shows how things stand.
                if (TBalancoEstoqueDados::ExcluirBalanco(*conexao(), IDBalanco))
                    RegistrarOperacao(QStringLiteral("BALANCO_ESTOQUE"), QStringLiteral("DELETE"), IDBalanco, QString(),
                                      QStringLiteral("Balanço excluído"));
            } catch (const std::exception& e) {
                TSistemaMensagens::Erro(QStringLiteral("Erro no banco de dados: ") + zorv::messageOf(e), QStringLiteral("ERRO"));
            }
        }
    }
    CarregarBalanco();
}

// The common path of closing and reversing a count; AOperacao tells the process which of the two
// to do. It returns the process's success, and after false the callers add a message of their own.
// Both callers have already checked the connection, which is used here without a test.
bool TFrmBalancoEstoque::AtualizarEstoqueBalanco(const QString& AOperacao, const QString& ADescricao)
{
    // Without a session the user keeps the default values of TUsuarioBalanco.
    TUsuarioBalanco usuario;
    if (SessaoUsuario) {
        usuario.ID = SessaoUsuario->UsuarioID();
        usuario.Nome = SessaoUsuario->NomeUsuario();
    }
    // Built outside the wait window, so an error in preparing it is shown at once and returns
    // before FProcessando is set. It receives the connection's parameters, not the window's
    // connection.
    std::unique_ptr<TProcessoBalanco> processo;
    try {
        // The count's company, the one chosen in the window: its rules on negative stock apply,
        // whatever company the session works in.
        processo = std::make_unique<TProcessoBalanco>(conexao()->params(), EmpresaEscolhida(), IDBalanco, AOperacao, ADescricao,
                                                      usuario);
    } catch (const zorv::db::Error& e) {
        TSistemaMensagens::Erro(QStringLiteral("Erro no banco de dados: ") + zorv::messageOf(e), QStringLiteral("ERRO"));
        return false;
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(QStringLiteral("Erro inesperado: ") + zorv::messageOf(e), QStringLiteral("ERRO"));
        return false;
    }

    // While this is set, the action methods and item entry return at once, FormKeyDown swallows
    // the keys and FormCloseQuery refuses to close. There must be no return between here and the
    // line that clears it, or the window could no longer be closed.
    FProcessando = true;
    TResultadoBalanco r;
    try {
        // The count's progress fills the wait window's bar.
        EsperarForaDaTela(this, kProcesso, kAtualizando, [&](zorv::ui::WorkStatus& s) {
            // The total is raised to at least 1 so that the bar never gets an empty range: a
            // report of 0 of 0 becomes 0 of 1, while 5 of 20 passes unchanged.
            r = processo->Executar([&s](int feitos, int total) { s.progress(feitos, std::max(total, 1)); });
        });
    } catch (const std::exception& e) {
        // An exception is turned into an ordinary failed result, so the clean-up below and the
        // choice of message are the same for both kinds of failure.
        r.Sucesso = false;
        r.Erro = zorv::messageOf(e);
    }
    // The process is released and the flag cleared before a message box opens, so neither is held
    // while the user reads it.
    processo.reset();
    FProcessando = false;
    const bool sucesso = r.Sucesso;
    const bool semItens = r.SemItens;
    const QString erro = r.Erro;

    // A count without items is tested first, so it gets its own message and not the general error
    // text.
    if (semItens) {
        TSistemaMensagens::Informar(QStringLiteral("Nenhum item encontrado no balanço!"), QStringLiteral("ATENÇÃO"));
    } else if (!sucesso) {
        TSistemaMensagens::Informar(QStringLiteral("Erro ao atualizar estoque do balanço: %1").arg(erro), QStringLiteral("ERRO"));
    } else {
        // Recorded in the operations log only for a completed update, with the description the
        // caller chose.
        RegistrarOperacao(QStringLiteral("BALANCO_ESTOQUE"), QStringLiteral("UPDATE"), IDBalanco, QString(), ADescricao);
    }
    return sucesso;
}

void TFrmBalancoEstoque::actFinalizarExecute()
{
    if (FProcessando || !conexao()) return;
    if (!ConferirPermissao(QStringLiteral("ALTERAR"), QStringLiteral("finalizar o balanço"))) return;
    // Tested before the confirmation, so the user is not asked to approve a closing that cannot
    // take place.
    if (!BalancoAberto) {
        TSistemaMensagens::Informar(QStringLiteral("\rNão existe balanço em aberto para finalizar! "),
                                    QStringLiteral("Atenção Usuário: ") + NomeUsuario());
        return;
    }
    if (!TSistemaMensagens::Confirmar(QStringLiteral("Balanço e Ajuste de Estoque\rEste Balanço sera finalizado.\rEssa ação vai "
                                                     "atualizar todo os estoque dos produtos."),
                                      kConfirmacao))
        return;
    // The kind stored in the header decides the description, which goes both to the process and to
    // the operations log. A header that is empty or of another kind ends the action here, before
    // the stock is touched.
    const QString tipo = QryBalanco->isEmpty() ? QString() : QryBalanco->value(QStringLiteral("TIPO")).toString().trimmed();
    QString descricao;
    if (tipo == TBalancoEstoqueDados::Completo)
        descricao = QStringLiteral("Fechamento de Balanço Completo");
    else if (tipo == TBalancoEstoqueDados::Basico)
        descricao = QStringLiteral("Fechamento de Balanço Básico");
    else
        return;
    // Comes after the more detailed message that AtualizarEstoqueBalanco has already shown, and
    // tells the user that the closing was given up.
    if (!AtualizarEstoqueBalanco(QStringLiteral("FECHAMENTO"), descricao))
        TSistemaMensagens::Informar(QStringLiteral("Erro ao atualizar estoque. Operação cancelada."), QStringLiteral("ERRO"));
    CarregarBalanco();
}

void TFrmBalancoEstoque::actEstornarExecute()
{
    // Reversing works on the count on screen, which may be one found through the search, so a
    // header must actually be loaded. Otherwise the key does nothing.
    if (FProcessando || !conexao() || IDBalanco < 1 || QryBalanco->isEmpty()) return;
    if (!ConferirPermissao(QStringLiteral("ALTERAR"), QStringLiteral("estornar o balanço"))) return;
    // An open count has no closing to undo.
    if (BalancoAberto) {
        TSistemaMensagens::Informar(QStringLiteral("\rSó e possilvel Estornar Balanço FECHADO! "),
                                    QStringLiteral("Atenção Usuário: ") + NomeUsuario());
        return;
    }
    if (!TSistemaMensagens::Confirmar(
            QStringLiteral("Balanço e Ajuste de Estoque\rEste Balanço sera ABERTO.\rEssa ação vai atualizar todo os estoque dos "
                           "produtos.\rAtenção seu Estoque ira volta para o antes do Balanço.\rTem Absoluta ceteza que vai "
                           "fazer isso?."),
            kConfirmacao))
        return;
    // The same process as the closing, with the other operation name. The kind of count is not
    // examined here, so a full and a basic count are reversed under one description.
    if (!AtualizarEstoqueBalanco(QStringLiteral("ESTORNO"), QStringLiteral("Estorno de Balanço de Estoque")))
        TSistemaMensagens::Informar(QStringLiteral("Erro ao estornar estoque. Operação cancelada."), QStringLiteral("ERRO"));
    // The reversed count is read again from the database, so its new state and page do not depend
    // on what this method supposes.
    CarregarBalanco();
}

void TFrmBalancoEstoque::actProcurarExecute()
{
    if (FProcessando || !conexao()) return;
    // An open count must be closed or deleted first; looking up another would take it off the
    // screen while BalancoAberto still said that items could be entered.
    if (BalancoAberto) {
        const QString usuario = NomeUsuario();
        TSistemaMensagens::Informar(QStringLiteral("\rJá tem um balanço em andamento ") + usuario,
                                    QStringLiteral("ATENÇÃO - ") + usuario);
        return;
    }
    try {
        // A cancelled search leaves the count on screen untouched.
        if (!BalancoProcurar->Execute()) return;
        IDBalanco = BalancoProcurar->ResultFieldAsInteger(QStringLiteral("CODIGO"));
        StatusBalanco = BalancoProcurar->ResultFieldAsString(QStringLiteral("STATUS")).trimmed();
        // Calls AbrirBalanco and not CarregarBalanco, which would replace the code and status just
        // chosen with those of the company's current count. The consultation page is already in
        // front, because no count is open at this point.
        AbrirBalanco();
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(QStringLiteral("Erro no banco de dados: ") + zorv::messageOf(e), QStringLiteral("ERRO"));
    }
}

// Returning true means the key was dealt with. While stock is being updated, keys are taken and
// dropped here.
bool TFrmBalancoEstoque::FormKeyDown(QKeyEvent* AEvento)
{
    if (FProcessando) return true;
    // Combinations with Ctrl or Alt go to the base window, so Ctrl+Delete in a text box does not
    // start deleting the count. Shift is not tested.
    if (AEvento->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return TfrmUniversal::FormKeyDown(AEvento);
    switch (AEvento->key()) {
    case Qt::Key_F2: actNovoExecute(); return true;
    case Qt::Key_F5: actFinalizarExecute(); return true;
    case Qt::Key_F6: actEstornarExecute(); return true;
    case Qt::Key_F8: actProcurarExecute(); return true;
    case Qt::Key_Delete: actExcluirExecute(); return true;
    case Qt::Key_Escape:
        // With the search grid open, Esc belongs to the search edit.
        if (GridPesqProduto->isVisible() && QryPesqProd->isActive() && !QryPesqProd->isEmpty() && EditPesqProduto->hasFocus())
            return false;
        break;
    default: break;
    }
    return TfrmUniversal::FormKeyDown(AEvento);
}

bool TFrmBalancoEstoque::FormCloseQuery()
{
    // Closing in the middle of a stock update would destroy the window that the running process
    // still reports to.
    return !FProcessando;
}

// Handles the keys pressed in the product search edit. Enter always goes to LancarItemBalanco,
// with or without rows. The movement keys and Esc are taken over only while the search grid is
// showing rows; at other times they keep their usual meaning in the edit.
bool TFrmBalancoEstoque::eventFilter(QObject* AObjeto, QEvent* AEvento)
{
    if (AObjeto == EditPesqProduto && AEvento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(AEvento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            LancarItemBalanco();
            return true;
        }
        if (GridPesqProduto->isVisible() && QryPesqProd->isActive() && !QryPesqProd->isEmpty()) {
            switch (tecla) {
            case Qt::Key_Escape:
                EditPesqProduto->clear();
                // The clear() above already hides the grid through textChanged when the text was
                // not empty; this call hides it in any case.
                MostrarPesquisa(false);
                return true;
            // Page Up and Page Down go to the first and last row of the result, not one page at a
            // time.
            case Qt::Key_PageUp: QryPesqProd->first(); break;
            case Qt::Key_PageDown: QryPesqProd->last(); break;
            case Qt::Key_Up: QryPesqProd->prior(); break;
            case Qt::Key_Down: QryPesqProd->next(); break;
            // Other keys are ordinary typing, so they go on to the edit and leave through here
            // without marking a row as chosen.
            default: return TfrmUniversal::eventFilter(AObjeto, AEvento);
            }
            // Moved to in the search: the row is the user's choice.
            FLinhaEscolhida = true;
            return true;
        }
    }
    return TfrmUniversal::eventFilter(AObjeto, AEvento);
}
