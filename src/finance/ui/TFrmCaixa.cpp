/*
 * Runs the cash register window: one page lists a register's movements and totals, the other its
 * sales and their items. Company and register come from two combos, and the refresh methods query
 * the database for that pair. CaixaAbertoFechado() ties the screen to the operator: it reloads the
 * register list, stores the operator's open register in FCaixaUsuario, shows either the open or
 * the close button and selects that register. Opening, closing, withdrawal and supply run in
 * separate dialogs, after which the values are read again. The constructor only builds and
 * connects; FormCreate() loads the first data.
 */
#include "TFrmCaixa.h"

#include "GradeFinanceira.h"
#include "domain/TCofre.h"
#include "foundation/TConexaoPrograma.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "foundation/ui/TUtilitarios.h"
#include "foundation/ui/TfrmPrincipal.h"
#include "pos/TCaixaSessao.h"

#include "platform/core/Exceptions.h"
#include "platform/ui/Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using zorv::Money;

namespace {

using programa::conexao;

// The table takes ownership of the new item and deletes the one it replaces, so refilling a grid
// leaks nothing. Amounts and quantities pass true to be right-aligned.
void celula(QTableWidget* g, int r, int c, const QString& texto, bool valor = false)
{
    auto* i = new QTableWidgetItem(texto);
    if (valor) i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    g->setItem(r, c, i);
}

} // namespace

// Reads nothing from the database, so the window can be built without a connection; the combos
// stay empty until FormCreate().
TFrmCaixa::TFrmCaixa(QWidget* parent) : TfrmUniversal(parent)
{
    setObjectName(QStringLiteral("FrmCaixa"));
    setWindowTitle(QStringLiteral("Caixa"));
    resize(1000, 620);
    auto* raiz = new QHBoxLayout(this);

    auto* esquerda = new QVBoxLayout();
    connect(zorv::ui::pushButton(this, "btnValoresCaixa", QStringLiteral("Valores \r\nCaixa"), esquerda), &QPushButton::clicked,
            this, [this] {
                Paginas->setCurrentIndex(0);
                AtualizarValoresCaixa();
            });
    connect(zorv::ui::pushButton(this, "btnVendasRealizadas", QStringLiteral("Vendas \r\nRealizadas"), esquerda),
            &QPushButton::clicked, this, [this] {
                Paginas->setCurrentIndex(1);
                AtualizarVendas();
            });
    esquerda->addStretch();
    connect(zorv::ui::pushButton(this, "btnSair", QStringLiteral("Sair | Esc."), esquerda), &QPushButton::clicked, this,
            [this] { FecharJanela(); });
    raiz->addLayout(esquerda);

    auto* direita = new QVBoxLayout();
    auto* topo = new QHBoxLayout();
    topo->addWidget(new QLabel(QStringLiteral("EMPRESA:"), this));
    cbEmpresa = new QComboBox(this);
    cbEmpresa->setObjectName(QStringLiteral("cbEmpresa"));
    topo->addWidget(cbEmpresa, 1);
    direita->addLayout(topo);
    // The register beside the actions on it: the company's name and city take the whole line
    // above, and no name, however long, widens the window past a 1024 screen.
    auto* acoes = new QHBoxLayout();
    acoes->addWidget(new QLabel(QStringLiteral("CAIXA:"), this));
    cbCaixa = new QComboBox(this);
    cbCaixa->setObjectName(QStringLiteral("cbCaixa"));
    cbCaixa->setMinimumWidth(260);
    acoes->addWidget(cbCaixa, 1);
    for (QComboBox* c : {cbEmpresa, cbCaixa}) zorv::ui::compactCombo(c);
    acoes->addStretch();
    btnSuprimento = zorv::ui::pushButton(this, "btnSuprimento", QStringLiteral("Suprimento"), acoes);
    btnSangria = zorv::ui::pushButton(this, "btnSangria", QStringLiteral("Sangria"), acoes);
    btnMostrarFechados = zorv::ui::pushButton(this, "btnMostrarFechados", QStringLiteral("Mostrar Caixa Fechados"), acoes);
    btnFechaCaixa = zorv::ui::pushButton(this, "btnFechaCaixa", QStringLiteral("Fecha Caixa"), acoes);
    btnAbreCaixa = zorv::ui::pushButton(this, "btnAbreCaixa", QStringLiteral("Abre Caixa"), acoes);
    direita->addLayout(acoes);

    Paginas = new QStackedWidget(this);
    auto* valores = new QWidget(Paginas);
    auto* vv = new QVBoxLayout(valores);
    GridValores = gradeFinanceira(valores, "GridValores",
                                  {QStringLiteral("Operação Nº"), QStringLiteral("Data"), QStringLiteral("Histórico"),
                                   QStringLiteral("Receita"), QStringLiteral("Despesas")});
    vv->addWidget(GridValores, 1);
    auto* totais = new QHBoxLayout();
    const auto campo = [&](const char* rotulo, const char* nome) { return totalFinanceiro(valores, totais, rotulo, nome); };
    edtCartao = campo("Cartão", "edtCartao");
    edtCheque = campo("Cheque", "edtCheque");
    edtDinheiro = campo("Dinheiro", "edtDinheiro");
    edtCredito = campo("Crédito", "edtCredito");
    edtDebito = campo("Débito", "edtDebito");
    edtSaldo = campo("Saldo", "edtSaldo");
    vv->addLayout(totais);
    auto* bv = new QHBoxLayout();
    bv->addStretch();
    connect(zorv::ui::pushButton(valores, "btnAtualizarValores", QStringLiteral("Atualizar"), bv), &QPushButton::clicked, this,
            [this] { AtualizarValoresCaixa(); });
    connect(zorv::ui::pushButton(valores, "btnImprimir", QStringLiteral("Imprimir"), bv), &QPushButton::clicked, this,
            [this] { ImprimirResumo(); });
    vv->addLayout(bv);
    // Added first, so this is page 0 and the sales page is 1. The menu buttons and the register
    // actions select pages by these numbers.
    Paginas->addWidget(valores);

    auto* vendas = new QWidget(Paginas);
    auto* vd = new QVBoxLayout(vendas);
    GridVendas = gradeFinanceira(vendas, "GridVendas",
                                 {QStringLiteral("Venda Nº"), QStringLiteral("Data"), QStringLiteral("Cliente"),
                                  QStringLiteral("Vendedor"), QStringLiteral("Valor Total")});
    vd->addWidget(GridVendas, 2);
    GridItens = gradeFinanceira(vendas, "GridItens",
                                {QStringLiteral("Código"), QStringLiteral("Produto"), QStringLiteral("Qtde"),
                                 QStringLiteral("Valor Bruto"), QStringLiteral("Desconto"), QStringLiteral("Valor Liquido")});
    vd->addWidget(GridItens, 1);
    auto* bvd = new QHBoxLayout();
    chkVisualizarProdutos = new QCheckBox(QStringLiteral("Visualizar Produtos"), vendas);
    chkVisualizarProdutos->setObjectName(QStringLiteral("chkVisualizarProdutos"));
    chkVisualizarProdutos->setChecked(true);
    bvd->addWidget(chkVisualizarProdutos);
    bvd->addStretch();
    connect(zorv::ui::pushButton(vendas, "btnAtualizarVendas", QStringLiteral("Atualizar"), bvd), &QPushButton::clicked, this,
            [this] { AtualizarVendas(); });
    vd->addLayout(bvd);
    Paginas->addWidget(vendas);
    direita->addWidget(Paginas, 1);
    raiz->addLayout(direita, 1);

    // Unticking the box just hides the grid; CarregarItens() keeps filling it, so the items are
    // current when it is shown again.
    connect(chkVisualizarProdutos, &QCheckBox::toggled, GridItens, &QWidget::setVisible);
    // The signal also fires when the cursor moves to another column of the same sale, which reads
    // the same items again.
    connect(GridVendas, &QTableWidget::currentCellChanged, this, [this] { CarregarItens(); });
    // The activated signal comes from the user's choice alone. Clearing, filling or selecting in
    // code does not raise it, so CarregarCaixas() can rebuild the list without a refresh at each
    // step.
    connect(cbCaixa, &QComboBox::activated, this, [this] { AtualizarValoresCaixa(); });
    connect(btnMostrarFechados, &QPushButton::clicked, this, [this] { AlternarLista(); });
    connect(btnAbreCaixa, &QPushButton::clicked, this, [this] { actAbreCaixa(); });
    connect(btnFechaCaixa, &QPushButton::clicked, this, [this] { actFechaCaixa(); });
    connect(btnSangria, &QPushButton::clicked, this, [this] { actSangria(); });
    connect(btnSuprimento, &QPushButton::clicked, this, [this] { actSuprimento(); });
}

// Selects the first page and the open registers, then fills the companies and picks the session's
// one. Without the connection module it stops early, with both combos empty and the company
// handler not connected.
void TFrmCaixa::FormCreate()
{
    TfrmUniversal::FormCreate();
    DefinirCodigoFormulario(objectName());
    Paginas->setCurrentIndex(0);
    TipoCaixa = 1;
    if (!dmConexao) return;
    try {
        for (const auto& [id, dados] : TCofre::Empresas(conexao())) cbEmpresa->addItem(dados, id);
        // Company 1 stands in when the session has no company selected, the same fallback as in
        // EmpresaEscolhida().
        const int empresa = SessaoEmpresa && SessaoEmpresa->EmpresaSelecionada() ? SessaoEmpresa->DadosEmpresa().EMPRESA : 1;
        // findData gives -1 if that company is not in the list; the first entry is taken instead.
        const int i = cbEmpresa->findData(empresa);
        cbEmpresa->setCurrentIndex(i >= 0 ? i : 0);
        CaixaAbertoFechado();
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("ERRO_FORM_CREATE"),
                      QStringLiteral("Erro ao inicializar formulário de caixa: ") + zorv::messageOf(e));
        TSistemaMensagens::TratarErro(e, QStringLiteral("Erro ao inicializar o caixa"));
    }
    // Connected after the list is filled, because adding and selecting entries changes the index
    // and would start queries during loading. It is connected even if the loading failed.
    connect(cbEmpresa, &QComboBox::currentIndexChanged, this, [this] {
        CaixaAbertoFechado();
        AtualizarValoresCaixa();
    });
}

// Looks the register up again on showing, as it may have been opened or closed in the meantime.
// The values are read only when the operator has an open one.
void TFrmCaixa::FormShow()
{
    if (!dmConexao) return;
    try {
        CaixaAbertoFechado();
        if (FCaixaUsuario > 0) AtualizarValoresCaixa();
    } catch (const std::exception& e) {
        TSistemaMensagens::TratarErro(e, QStringLiteral("Erro ao verificar status do caixa"));
    }
}

// Falls back to 1 while the combo is empty, so the queries get a usable company code.
int TFrmCaixa::EmpresaEscolhida() const
{
    const QVariant d = cbEmpresa->currentData();
    return d.isValid() ? d.toInt() : 1;
}

// Returns 0 when no register is selected, for instance after CaixaAbertoFechado() found none open.
// AtualizarValoresCaixa() tests for that value.
int TFrmCaixa::CaixaEscolhido() const
{
    const QVariant d = cbCaixa->currentData();
    return d.isValid() ? d.toInt() : 0;
}

// Lists the open registers when TipoCaixa is 1 and asks for the others when it is 0. Clearing
// drops the current selection, so a caller that needs a certain register must select it
// afterwards.
void TFrmCaixa::CarregarCaixas()
{
    cbCaixa->clear();
    for (const TItemListaCaixa& c : TConsultaCaixa::Caixas(conexao(), EmpresaEscolhida(), TipoCaixa == 1))
        cbCaixa->addItem(c.Dados, c.ID);
}

// Exceptions pass through to the caller. Since the list is rebuilt, a register the user had picked
// is replaced by the operator's own, or by none.
void TFrmCaixa::CaixaAbertoFechado()
{
    CarregarCaixas();
    // The operator's register at this terminal (the connection module's terminal name when the
    // session has none, as the point of sale takes it), in the company chosen here.
    TContextoCaixa ctx = ContextoCaixa(ContextoDaSessao());
    if (ctx.Terminal.isEmpty() && dmConexao) ctx.Terminal = dmConexao->NomeTerminal;
    // Overrides the session's company, so that switching the combo looks for the operator's
    // register in the company on screen.
    ctx.Empresa = EmpresaEscolhida();
    const auto aberto = TCaixaSessao(conexao(), ctx).CaixaAberto();
    // 0 stands for no open register. The two buttons below test opposite conditions on it, so one
    // of them is visible at a time.
    FCaixaUsuario = aberto ? aberto->ID : 0;
    btnFechaCaixa->setVisible(FCaixaUsuario > 0);
    btnAbreCaixa->setVisible(FCaixaUsuario <= 0);
    // findData also gives -1 when the open register is missing from the loaded list, which leaves
    // the combo without a selection.
    cbCaixa->setCurrentIndex(FCaixaUsuario > 0 ? cbCaixa->findData(FCaixaUsuario) : -1);
}

// Handles its own errors, so handlers can call it bare. It records the failure as well as showing
// it.
void TFrmCaixa::AtualizarValoresCaixa()
{
    try {
        const int caixa = CaixaEscolhido();
        // With no register chosen the focus invites a choice, but the query still runs with 0 and
        // its result replaces what the grid held before.
        if (caixa <= 0) cbCaixa->setFocus();
        const QList<TMovimentoCaixaLinha> linhas = TConsultaCaixa::Movimentos(conexao(), EmpresaEscolhida(), caixa);
        // Set after the query has returned, so a failed read leaves the previous rows in place.
        GridValores->setRowCount(int(linhas.size()));
        for (int r = 0; r < linhas.size(); ++r) {
            const TMovimentoCaixaLinha& l = linhas.at(r);
            celula(GridValores, r, 0, QString::number(l.Codigo));
            celula(GridValores, r, 1, TFormatos::TextoData(l.Data));
            celula(GridValores, r, 2, l.Historico);
            celula(GridValores, r, 3, l.Credito.format(2), true);
            celula(GridValores, r, 4, l.Debito.format(2), true);
        }
        // The totals come from their own query rather than from adding up the rows, so they split
        // the amounts by means of payment, which the grid does not show. The balance is worked out
        // by Saldo().
        const TTotaisPorEspecie t = TConsultaCaixa::Totais(conexao(), EmpresaEscolhida(), caixa);
        edtCartao->setText(t.Cartao.format(2));
        edtCheque->setText(t.Cheque.format(2));
        edtDinheiro->setText(t.Dinheiro.format(2));
        edtCredito->setText(t.Credito.format(2));
        edtDebito->setText(t.Debito.format(2));
        edtSaldo->setText(t.Saldo().format(2));
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("ERRO_ATUALIZAR_VALORES"),
                      QStringLiteral("Erro ao atualizar valores do caixa: ") + zorv::messageOf(e));
        TSistemaMensagens::TratarErro(e, QStringLiteral("Erro ao atualizar valores do caixa"));
    }
}

// Keeps the sales in FVendas in the same order as the grid rows, because CarregarItens() finds the
// sale by row number. Reordering either one alone would show the items of another sale.
void TFrmCaixa::AtualizarVendas()
{
    try {
        // Replaced before the grid is resized: changing the row count can move the current cell
        // and call CarregarItens(), which then already works on the new list.
        FVendas = TConsultaCaixa::Vendas(conexao(), EmpresaEscolhida(), CaixaEscolhido());
        GridVendas->setRowCount(int(FVendas.size()));
        for (int r = 0; r < FVendas.size(); ++r) {
            const TVendaCaixa& v = FVendas.at(r);
            celula(GridVendas, r, 0, QString::number(v.Codigo));
            celula(GridVendas, r, 1, TFormatos::TextoData(v.Emissao));
            celula(GridVendas, r, 2, v.Cliente);
            celula(GridVendas, r, 3, v.Vendedor);
            celula(GridVendas, r, 4, v.Total.format(2), true);
        }
        if (!FVendas.isEmpty()) GridVendas->setCurrentCell(0, 0);
        // Called directly because setCurrentCell(0, 0) emits nothing if that cell was already
        // current, as on a repeated refresh. It also clears the items when there are no sales.
        CarregarItens();
    } catch (const std::exception& e) {
        TSistemaMensagens::TratarErro(e, QStringLiteral("Erro ao carregar as vendas do caixa"));
    }
}

// Without a valid current row the item list is empty and the grid is cleared. With three sales,
// rows 0 to 2 are valid; -1, which Qt gives for no current row, is not.
void TFrmCaixa::CarregarItens()
{
    const int r = GridVendas->currentRow();
    const QList<TItemVendaCaixa> itens =
        r >= 0 && r < FVendas.size() ? TConsultaCaixa::Itens(conexao(), FVendas.at(r).Codigo) : QList<TItemVendaCaixa>();
    GridItens->setRowCount(int(itens.size()));
    for (int i = 0; i < itens.size(); ++i) {
        const TItemVendaCaixa& it = itens.at(i);
        celula(GridItens, i, 0, QString::number(it.Produto));
        celula(GridItens, i, 1, it.Descricao);
        celula(GridItens, i, 2, it.Quantidade.format(3), true);
        celula(GridItens, i, 3, it.ValorBruto.format(2), true);
        celula(GridItens, i, 4, it.Desconto.format(2), true);
        celula(GridItens, i, 5, it.ValorLiquido.format(2), true);
    }
}

// The caption names the list that the next click brings, not the one shown. Going to the closed
// registers reloads just the list and leaves FCaixaUsuario and the open and close buttons alone;
// coming back selects the operator's register again.
void TFrmCaixa::AlternarLista()
{
    try {
        if (TipoCaixa == 1) {
            TipoCaixa = 0;
            btnMostrarFechados->setText(QStringLiteral("Mostrar Caixa Aberto"));
            CarregarCaixas();
        } else {
            TipoCaixa = 1;
            btnMostrarFechados->setText(QStringLiteral("Mostrar Caixa Fechados"));
            CaixaAbertoFechado();
        }
    } catch (const std::exception& e) {
        TSistemaMensagens::TratarErro(e, QStringLiteral("Erro ao carregar os caixas"));
    }
    // Stands outside the try because it reports its own errors, and runs even when the list could
    // not be loaded.
    AtualizarValoresCaixa();
}

// Asks the database again instead of relying on FCaixaUsuario, which may be out of date. Its side
// effect is that the combo returns to the operator's register when the list has it. Errors are
// left to the calling action's try block.
bool TFrmCaixa::ExigirCaixaAberto()
{
    CaixaAbertoFechado();
    if (FCaixaUsuario > 0) return true;
    TSistemaMensagens::Avisar(QStringLiteral("Nenhum caixa aberto encontrado."));
    return false;
}

// Checks first that the operator has no open register, so a second one is not started from here.
// The dialog's result is not used: the state is read again afterwards and shows whether a register
// was opened.
void TFrmCaixa::actAbreCaixa()
{
    try {
        CaixaAbertoFechado();
        if (FCaixaUsuario > 0) {
            TSistemaMensagens::Avisar(QStringLiteral("Você já possui um caixa aberto!"));
            return;
        }
        TfrmPrincipal::Modulos().ExecutarDialogo(QStringLiteral("TfrmAberturaCaixa"), window());
        CaixaAbertoFechado();
        AtualizarValoresCaixa();
        Paginas->setCurrentIndex(0);
    } catch (const std::exception& e) {
        TSistemaMensagens::TratarErro(e, QStringLiteral("Erro ao processar abertura de caixa"));
    }
}

void TFrmCaixa::actFechaCaixa()
{
    try {
        if (!ExigirCaixaAberto()) return;
        const bool fechado = TfrmPrincipal::Modulos().ExecutarDialogo(QStringLiteral("TFrmFechamentoCaixa"), window());
        // Read again even if the dialog was cancelled, so the buttons match the real state. After
        // a closing there is no open register, so the combo is left without a selection and the
        // refresh moves the focus to it.
        CaixaAbertoFechado();
        if (!fechado) return;
        AtualizarValoresCaixa();
        Paginas->setCurrentIndex(0);
        TSistemaMensagens::Informar(QStringLiteral("Caixa fechado com sucesso!"));
    } catch (const std::exception& e) {
        TSistemaMensagens::TratarErro(e, QStringLiteral("Erro ao processar fechamento de caixa"));
    }
}

// A cancelled dialog changes nothing on the page. After a withdrawal the movements are read again,
// for the register that ExigirCaixaAberto() selected, and brought to the front.
void TFrmCaixa::actSangria()
{
    try {
        if (!ExigirCaixaAberto()) return;
        if (!TfrmPrincipal::Modulos().ExecutarDialogo(QStringLiteral("TFrmSangria"), window())) return;
        AtualizarValoresCaixa();
        Paginas->setCurrentIndex(0);
    } catch (const std::exception& e) {
        TSistemaMensagens::TratarErro(e, QStringLiteral("Erro ao processar sangria"));
    }
}

// Takes the same steps as actSangria(), with the supply dialog; a change to the order in one most
// likely belongs in both.
void TFrmCaixa::actSuprimento()
{
    try {
        if (!ExigirCaixaAberto()) return;
        if (!TfrmPrincipal::Modulos().ExecutarDialogo(QStringLiteral("TFrmSuprimento"), window())) return;
        AtualizarValoresCaixa();
        Paginas->setCurrentIndex(0);
    } catch (const std::exception& e) {
        TSistemaMensagens::TratarErro(e, QStringLiteral("Erro ao processar suprimento"));
    }
}

// Built from a new query for the company and register chosen now, not from the grid, so it can
// hold movements made since the last refresh. Errors go to the caller.
QStringList TFrmCaixa::MontarResumoCaixa() const
{
    return TConsultaCaixa::MontarResumoCaixa(conexao(), EmpresaEscolhida(), CaixaEscolhido());
}

// The summary lines are joined into one text with line breaks before printing. The try covers both
// the query in MontarResumoCaixa() and the printing itself.
void TFrmCaixa::ImprimirResumo()
{
    try {
        TUtilitarios::ImprimirDiversos(QStringLiteral(">> RESUMO FINANCEIRO <<"), MontarResumoCaixa().join(u'\n'));
    } catch (const std::exception& e) {
        TSistemaMensagens::TratarErro(e, QStringLiteral("Erro ao imprimir o resumo do caixa"));
    }
}
