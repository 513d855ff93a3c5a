/*
 * Shows the open and settled titles of one side, receivable or payable, and starts the actions on
 * them. The constructor builds the widgets for the side in FLado, and FormCreate then finds the
 * company, fills the person combo and shows the first page. Each change of person or page goes
 * through AtualizarConsultas, which reloads FCarteira and FHistorico, redraws the grids from them
 * and ends in HabilitarAcoes. An action takes its title from the list by the grid's current row,
 * opens a modal dialog and reloads afterwards, so lists and grids have to stay in step.
 */
#include "TFrmTitulos.h"

#include "TFrmBaixaTitulo.h"
#include "TFrmIncluirTitulo.h"

#include "domain/TFormatos.h"
#include "foundation/TConexaoPrograma.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using zorv::Money;

namespace {

using programa::conexao;

// Read-only, with whole rows and a single selection, since the actions work on exactly one title:
// the current row.
QTableWidget* grade(QWidget* parent, const char* nome, const QStringList& titulos)
{
    auto* g = new QTableWidget(parent);
    g->setObjectName(QString::fromLatin1(nome));
    g->setColumnCount(int(titulos.size()));
    g->setHorizontalHeaderLabels(titulos);
    g->horizontalHeader()->setStretchLastSection(true);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setAlternatingRowColors(true);
    g->verticalHeader()->hide();
    return g;
}

// valores holds the column indexes to align right. Each reload puts the selection back on the
// first row, so the operator's earlier row is not kept, and a non-empty list has a current title
// at once.
void preencher(QTableWidget* g, const QList<QStringList>& linhas, const QList<int>& valores)
{
    g->setRowCount(int(linhas.size()));
    for (int r = 0; r < linhas.size(); ++r)
        for (int c = 0; c < linhas.at(r).size(); ++c) {
            auto* item = new QTableWidgetItem(linhas.at(r).at(c));
            if (valores.contains(c)) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            g->setItem(r, c, item);
        }
    if (!linhas.isEmpty()) g->selectRow(0);
}

} // namespace

// Two widgets depend on the side: chkTodos is created for payables only, GridProdutos for
// receivables only. Other methods test these pointers before using them, and new code has to do
// the same.
TFrmTitulos::TFrmTitulos(TLadoTitulo aLado, QWidget* parent) : TfrmUniversal(parent), FLado(aLado)
{
    const bool receber = FLado == TLadoTitulo::Receber;
    setObjectName(receber ? QStringLiteral("FrmContaReceber") : QStringLiteral("FrmContaPagar"));
    setWindowTitle(receber ? QStringLiteral("Contas a Receber - Recebimento de Titulos")
                           : QStringLiteral(" Contas a Pagar - Baixar Pagamento de Fornecedor"));
    resize(1100, 620);
    auto* v = new QVBoxLayout(this);

    auto* topo = new QHBoxLayout();
    topo->addWidget(new QLabel(receber ? QStringLiteral("Cliente:") : QStringLiteral("Fornecedor:"), this));
    EditCodPessoa = new QLineEdit(this);
    EditCodPessoa->setObjectName(receber ? QStringLiteral("EditCodCliente") : QStringLiteral("Edit1"));
    // At most nine digits, so the largest code, 999999999, still fits the int that toInt returns.
    EditCodPessoa->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), EditCodPessoa));
    EditCodPessoa->setMaximumWidth(90);
    topo->addWidget(EditCodPessoa);
    cbPessoa = new QComboBox(this);
    cbPessoa->setObjectName(receber ? QStringLiteral("cbClientes") : QStringLiteral("cbFornecedor"));
    topo->addWidget(cbPessoa, 1);
    if (!receber) {
        chkTodos = new QCheckBox(QStringLiteral("Todos os Fornecedores"), this);
        chkTodos->setObjectName(QStringLiteral("chkTodos"));
        // Ticked before its signal is connected further down, so no query runs during
        // construction. FormCreate therefore sets the matching state of the fields itself.
        chkTodos->setChecked(true);
        topo->addWidget(chkTodos);
    }
    v->addLayout(topo);

    auto* meio = new QHBoxLayout();
    auto* esquerda = new QVBoxLayout();
    connect(zorv::ui::pushButton(this, "btnCarteira", QStringLiteral("Carteira"), esquerda), &QPushButton::clicked, this,
            [this] { MostrarPagina(Carteira); });
    connect(zorv::ui::pushButton(this, "btnHistorico", QStringLiteral("Histórico de\nBaixa"), esquerda), &QPushButton::clicked,
            this, [this] { MostrarPagina(Historico); });
    if (receber)
        connect(zorv::ui::pushButton(this, "btnProdutos", QStringLiteral("Histórico de\nProdutos"), esquerda),
                &QPushButton::clicked, this, [this] { MostrarPagina(Produtos); });
    esquerda->addStretch();
    connect(zorv::ui::pushButton(this, "btnSair", QStringLiteral("Sair | Esc."), esquerda), &QPushButton::clicked, this,
            [this] { FecharJanela(); });
    meio->addLayout(esquerda);

    Paginas = new QStackedWidget(this);
    Paginas->setObjectName(QStringLiteral("Paginas"));
    QStringList carteira = {QStringLiteral("Código"), QStringLiteral("Nota Nº"), QStringLiteral("Data"),
                            QStringLiteral("Número")};
    // This extra column moves Total from index 6 to 7; the row building and the right alignment in
    // AtualizarConsultas repeat the same condition.
    if (receber) carteira << QStringLiteral("Tipo");
    carteira << QStringLiteral("Histórico") << QStringLiteral("Vencimento") << QStringLiteral("Total");
    GridCarteira = grade(Paginas, "GridCarteira", carteira);
    GridHistorico = grade(Paginas, "GridHistorico",
                          {QStringLiteral("Nota Nº"), QStringLiteral("Data Compra"), QStringLiteral("Número"),
                           QStringLiteral("Vencimento"), QStringLiteral("Total"), QStringLiteral("Data Pag."),
                           QStringLiteral("Desconto"), QStringLiteral("Juros"), QStringLiteral("Multa"),
                           QStringLiteral("Total Outros"), QStringLiteral("Valor Recebido"), QStringLiteral("Quitado")});
    // MostrarPagina uses the Pagina value directly as the stack index, so the pages have to be
    // added in the order Carteira, Historico, Produtos.
    Paginas->addWidget(GridCarteira);
    Paginas->addWidget(GridHistorico);
    if (receber) {
        GridProdutos = grade(Paginas, "GridProdutos",
                             {QStringLiteral("Cód. Produto"), QStringLiteral("Data Compra"), QStringLiteral("Produto"),
                              QStringLiteral("Qtde"), QStringLiteral("Valor Unitário"), QStringLiteral("Desc. Unitário"),
                              QStringLiteral("Valor Total")});
        Paginas->addWidget(GridProdutos);
    }
    meio->addWidget(Paginas, 1);
    v->addLayout(meio, 1);

    auto* acoes = new QHBoxLayout();
    btnIncluir = zorv::ui::pushButton(this, "btnIncluir", QStringLiteral("Incluir"), acoes);
    btnEditar = zorv::ui::pushButton(this, "btnEditar", QStringLiteral("Editar"), acoes);
    btnBaixar = zorv::ui::pushButton(this, "btnBaixar", QStringLiteral("Baixar"), acoes);
    btnEstornar = zorv::ui::pushButton(this, "btnEstornar", QStringLiteral("Estornar"), acoes);
    btnVisualizar = zorv::ui::pushButton(this, "btnVisualizar", QStringLiteral("Visualizar"), acoes);
    acoes->addStretch();
    v->addLayout(acoes);
    connect(btnIncluir, &QPushButton::clicked, this, [this] { actIncluir(); });
    connect(btnEditar, &QPushButton::clicked, this, [this] { actEditar(); });
    connect(btnBaixar, &QPushButton::clicked, this, [this] { actBaixar(); });
    connect(btnEstornar, &QPushButton::clicked, this, [this] { actEstornar(); });
    connect(btnVisualizar, &QPushButton::clicked, this, [this] { actVisualizar(); });
    connect(GridCarteira, &QTableWidget::cellDoubleClicked, this, [this] { actVisualizar(); });
    connect(GridHistorico, &QTableWidget::cellDoubleClicked, this, [this] { actVisualizar(); });

    // The code edit and the combo follow each other; either refreshes the lists.
    connect(EditCodPessoa, &QLineEdit::textEdited, this, [this](const QString& texto) {
        if (FSincronizando) return;
        FSincronizando = true;
        // Runs at each keystroke: typing 12 looks up 1 first and then 12, reloading both times. An
        // empty field or an unknown code gives index -1, which clears the combo and so empties the
        // lists.
        const int i = texto.isEmpty() ? -1 : cbPessoa->findData(texto.toInt());
        cbPessoa->setCurrentIndex(i);
        FSincronizando = false;
        AtualizarConsultas();
    });
    // activated comes only from the operator's choice, not from setCurrentIndex, so the selections
    // made by code in FormCreate do not start a reload here.
    connect(cbPessoa, &QComboBox::activated, this, [this] {
        if (FSincronizando) return;
        FSincronizando = true;
        EditCodPessoa->setText(QString::number(cbPessoa->currentData().toInt()));
        FSincronizando = false;
        AtualizarConsultas();
    });
    if (chkTodos)
        connect(chkTodos, &QCheckBox::toggled, this, [this](bool todos) {
            EditCodPessoa->setEnabled(!todos);
            cbPessoa->setEnabled(!todos);
            // Unticking only frees the two fields; the lists stay as they are until a supplier is
            // typed or picked. Ticking goes back to code 0, which stands for all suppliers, and
            // reloads.
            if (!todos) return;
            FSincronizando = true;
            cbPessoa->setCurrentIndex(cbPessoa->findData(0));
            EditCodPessoa->setText(QStringLiteral("0"));
            FSincronizando = false;
            AtualizarConsultas();
        });
}

void TFrmTitulos::FormCreate()
{
    TfrmUniversal::FormCreate();
    DefinirCodigoFormulario(objectName());
    // Falls back to company 1 when there is no session or no company has been selected in it.
    FIdEmpresa = SessaoEmpresa && SessaoEmpresa->EmpresaSelecionada() ? SessaoEmpresa->DadosEmpresa().EMPRESA : 1;
    // Without the data module no query can run, so the window stops here with empty lists.
    if (!dmConexao) return;
    CarregarPessoas();
    if (chkTodos) {
        EditCodPessoa->setEnabled(false);
        cbPessoa->setEnabled(false);
        cbPessoa->setCurrentIndex(cbPessoa->findData(0));
        EditCodPessoa->setText(QStringLiteral("0"));
        AtualizarConsultas();
    } else {
        // A combo selects its first entry when items are added to it while empty. Clearing that
        // makes the receivables open without a customer instead of with the first one's titles.
        cbPessoa->setCurrentIndex(-1);
    }
    MostrarPagina(Carteira);
}

// Stores each person's code as the item data, which findData and PessoaSelecionada depend on. The
// people are read before the first one is added, so a failed query leaves the combo empty; the
// error is logged and goes no further.
void TFrmTitulos::CarregarPessoas()
{
    try {
        cbPessoa->clear();
        for (const TPessoaTitulo& p : TTitulosFinanceiros::Pessoas(conexao(), FLado)) cbPessoa->addItem(p.Nome, p.Codigo);
    } catch (const std::exception& e) {
        TSistemaMensagens::LogarExcecao(e, QStringLiteral("Erro ao carregar a lista: ") + zorv::messageOf(e));
    }
}

// Built anew at each call, so a dialog gets the current session's data. Without a user session the
// user is 0 with an empty name.
TContextoFinanceiro TFrmTitulos::Contexto() const
{
    return {FIdEmpresa, SessaoUsuario ? SessaoUsuario->UsuarioID() : 0, SessaoUsuario ? SessaoUsuario->NomeUsuario() : QString(),
            dmConexao ? dmConexao->NomeTerminal : QString()};
}

// Returns three kinds of answer: -1 when nobody is chosen, 0 for everybody and a positive code for
// one person. The ticked box wins over whatever the combo shows.
int TFrmTitulos::PessoaSelecionada() const
{
    if (chkTodos && chkTodos->isChecked()) return 0;
    return cbPessoa->currentIndex() < 0 ? -1 : cbPessoa->currentData().toInt();
}

// Loads the lists for all pages, not only the visible one. With -1 nothing is queried; with 0
// receivables get the open titles alone, while payables get the history too; a positive code
// brings everything the side has.
void TFrmTitulos::AtualizarConsultas()
{
    const int pessoa = PessoaSelecionada();
    const bool receber = FLado == TLadoTitulo::Receber;
    // Emptied first, so that a failed query cannot leave the previous person's titles on screen.
    // After an error the grids are still redrawn with what was loaded before it: if the history
    // fails, the open titles are shown.
    FCarteira.clear();
    FHistorico.clear();
    QList<TProdutoComprado> produtos;
    try {
        if (pessoa >= 0) FCarteira = TTitulosFinanceiros::Carteira(conexao(), FLado, FIdEmpresa, pessoa);
        // Receivables show the history and the products of one customer only.
        if (pessoa > 0 || (!receber && pessoa == 0))
            FHistorico = TTitulosFinanceiros::Historico(conexao(), FLado, FIdEmpresa, pessoa);
        if (receber && pessoa > 0) produtos = TTitulosFinanceiros::Produtos(conexao(), FIdEmpresa, pessoa);
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(QStringLiteral("Erro ao carregar os títulos: ") + zorv::messageOf(e));
    }
    QList<QStringList> linhas;
    // Rows are added in list order with none skipped, because Atual takes the grid row as the
    // index into the same list.
    for (const TTitulo& t : FCarteira) {
        QStringList l = {QString::number(t.Codigo), t.NotaFiscal, TFormatos::TextoData(t.Data), t.Documento};
        if (receber) l << t.Tipo;
        l << t.Historico << TFormatos::TextoData(t.Vencimento) << t.Valor.format(2);
        linhas << l;
    }
    preencher(GridCarteira, linhas, {receber ? 7 : 6});
    linhas.clear();
    for (const TTitulo& t : FHistorico)
        linhas << QStringList{t.NotaFiscal,
                              TFormatos::TextoData(t.Data),
                              t.Documento,
                              TFormatos::TextoData(t.Vencimento),
                              t.Valor.format(2),
                              TFormatos::TextoData(t.DataPagamento),
                              t.DescontoValor.format(2),
                              t.JurosValor.format(2),
                              t.Multa.format(2),
                              t.DespesasTotal.format(2),
                              t.ValorPago.format(2),
                              t.Quitado};
    // The right-aligned columns are Total at 4 and the five amounts from Desconto at 6 to Valor
    // Recebido at 10; the payment date at 5 stays on the left.
    preencher(GridHistorico, linhas, {4, 6, 7, 8, 9, 10});
    if (GridProdutos) {
        linhas.clear();
        for (const TProdutoComprado& p : produtos)
            linhas << QStringList{QString::number(p.Produto), TFormatos::TextoData(p.Data), p.Descricao,
                                  p.Quantidade.format(3),     p.ValorUnitario.format(2),    p.Desconto.format(2),
                                  p.Total.format(2)};
        preencher(GridProdutos, linhas, {3, 4, 5, 6});
    }
    // Has to come last, since the buttons depend on whether the lists just loaded are empty.
    HabilitarAcoes();
}

// FPagina is set before the reload because HabilitarAcoes, at the end of it, chooses the buttons
// by page. Asking for the products on the payables side does nothing.
void TFrmTitulos::MostrarPagina(Pagina aPagina)
{
    if (aPagina == Produtos && !GridProdutos) return;
    FPagina = aPagina;
    Paginas->setCurrentIndex(aPagina);
    AtualizarConsultas();
}

// Receivables need one specific customer for adding, editing and settling, while payables allow
// these with all suppliers shown. For example, open titles of all customers leave only
// btnVisualizar enabled on the first page. Reversing is possible only from the history.
void TFrmTitulos::HabilitarAcoes()
{
    const bool receber = FLado == TLadoTitulo::Receber;
    const bool especifico = PessoaSelecionada() > 0;
    const bool temAberto = !FCarteira.isEmpty();
    const bool temBaixado = !FHistorico.isEmpty();
    switch (FPagina) {
    case Carteira:
        btnIncluir->setEnabled(receber ? especifico : true);
        btnEditar->setEnabled(temAberto && (especifico || !receber));
        btnBaixar->setEnabled(temAberto && (especifico || !receber));
        btnEstornar->setEnabled(false);
        btnVisualizar->setEnabled(temAberto);
        break;
    case Historico:
        btnIncluir->setEnabled(false);
        btnEditar->setEnabled(false);
        btnBaixar->setEnabled(false);
        btnEstornar->setEnabled(temBaixado);
        btnVisualizar->setEnabled(temBaixado);
        break;
    case Produtos:
        for (QPushButton* b : {btnIncluir, btnEditar, btnBaixar, btnEstornar, btnVisualizar}) b->setEnabled(false);
        break;
    }
}

// Null when no row is current or the row lies outside the list. The pointer leads into FCarteira
// or FHistorico, so it must not be used after AtualizarConsultas, which clears both; callers read
// the code from it before they reload.
const TTitulo* TFrmTitulos::Atual(const QTableWidget* grid, const QList<TTitulo>& lista) const
{
    const int r = grid->currentRow();
    return r >= 0 && r < lista.size() ? &lista.at(r) : nullptr;
}

// Looks up the open cash register by company, user and terminal. A failure is shown and gives 0,
// which AbrirBaixa treats like having no open register.
int TFrmTitulos::CaixaDoUsuario()
{
    const TContextoFinanceiro c = Contexto();
    try {
        return TTitulosFinanceiros::CaixaAberto(conexao(), c.Empresa, c.Usuario, c.Terminal);
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(zorv::messageOf(e));
        return 0;
    }
}

void TFrmTitulos::actIncluir()
{
    if (!ConferirPermissao(QStringLiteral("INCLUIR"), QStringLiteral("incluir títulos"))) return;
    const bool receber = FLado == TLadoTitulo::Receber;
    const int pessoa = PessoaSelecionada();
    // Both "none" (-1) and "all" (0) are refused here; payables may go on with either.
    if (receber && pessoa <= 0) {
        TSistemaMensagens::Avisar(QStringLiteral("Selecione um cliente específico para incluir conta!"));
        cbPessoa->setFocus();
        return;
    }
    {
        // Title code 0 means a new title, where actEditar passes an existing one. qMax turns -1
        // into 0, so the dialog never gets a negative person. The inner block destroys the dialog
        // before the lists are reloaded.
        TFrmIncluirTitulo d(FLado, FIdEmpresa, 0, qMax(0, pessoa), this);
        zorv::ui::execModal(d);
    }
    AtualizarConsultas();
}

void TFrmTitulos::actEditar()
{
    if (!ConferirPermissao(QStringLiteral("ALTERAR"), QStringLiteral("alterar títulos"))) return;
    if (FLado == TLadoTitulo::Receber && PessoaSelecionada() <= 0) {
        TSistemaMensagens::Informar(QStringLiteral("Selecione um cliente específico para editar!"));
        cbPessoa->setFocus();
        return;
    }
    const TTitulo* t = Atual(GridCarteira, FCarteira);
    if (!t) {
        TSistemaMensagens::Informar(QStringLiteral("Nenhum registro selecionado!"));
        return;
    }
    {
        // The person comes from the title and not from the combo, because the payables grid can
        // hold titles of several suppliers at once.
        TFrmIncluirTitulo d(FLado, FIdEmpresa, t->Codigo, t->Pessoa, this);
        zorv::ui::execModal(d);
    }
    AtualizarConsultas();
}

// Common path of settling, reversing and viewing; aModo is a TModoBaixa passed as int. Viewing
// asks for no cash register and passes 0, while the other two stop with a message unless one is
// open.
void TFrmTitulos::AbrirBaixa(int aCodigo, int aModo)
{
    const TModoBaixa modo = static_cast<TModoBaixa>(aModo);
    const int caixa = modo == TModoBaixa::Visualizar ? 0 : CaixaDoUsuario();
    if (modo != TModoBaixa::Visualizar && caixa <= 0) {
        // The receivables' reversal tells it as information; settling, and the payables' both
        // actions, warn.
        const QString texto = QStringLiteral("Usuário não esta com caixa aberto");
        if (modo == TModoBaixa::Estornar && FLado == TLadoTitulo::Receber)
            TSistemaMensagens::Informar(texto);
        else
            TSistemaMensagens::Avisar(texto);
        return;
    }
    // The name is passed only when a single customer is selected; with all customers, or for
    // payables, the combo text would not be the title's own person, so it stays empty.
    const QString nome = FLado == TLadoTitulo::Receber && PessoaSelecionada() > 0 ? cbPessoa->currentText() : QString();
    {
        TFrmBaixaTitulo d(FLado, Contexto(), aCodigo, modo, caixa, nome, this);
        zorv::ui::execModal(d);
    }
    AtualizarConsultas();
}

// Takes the title from the open list, while actEstornar takes it from the history. With no current
// row neither does anything, unlike actEditar, which says so.
void TFrmTitulos::actBaixar()
{
    if (!ConferirPermissao(QStringLiteral("ALTERAR"), QStringLiteral("baixar títulos"))) return;
    if (const TTitulo* t = Atual(GridCarteira, FCarteira)) AbrirBaixa(t->Codigo, int(TModoBaixa::Baixar));
}

void TFrmTitulos::actEstornar()
{
    if (!ConferirPermissao(QStringLiteral("ALTERAR"), QStringLiteral("estornar títulos"))) return;
    if (const TTitulo* t = Atual(GridHistorico, FHistorico)) AbrirBaixa(t->Codigo, int(TModoBaixa::Estornar));
}

void TFrmTitulos::actVisualizar()
{
    // Chooses the list by page, as the same button and the double click of both grids end here. On
    // the products page the button is disabled.
    const TTitulo* t = FPagina == Carteira ? Atual(GridCarteira, FCarteira) : Atual(GridHistorico, FHistorico);
    if (t) AbrirBaixa(t->Codigo, int(TModoBaixa::Visualizar));
}

// Adds no keys of its own; the base class's answer is returned unchanged.
bool TFrmTitulos::FormKeyDown(QKeyEvent* AEvento)
{
    return TfrmUniversal::FormKeyDown(AEvento);
}
