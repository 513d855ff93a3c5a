/*
 * Edits the products of one company, from the search list to the save, and also serves as a modal
 * window that registers a product while an invoice is imported. Most edits are bound to
 * QryCadastro, whose record goes through AntesSalvar and GravarRegistro to TProdutoDados. The
 * barcode, the photo and the tax-reform label are not bound, so MostrarEdicao loads them when the
 * edit page comes forward. FCodigoBarrasDigitado remembers that the user typed a barcode, and
 * FReforma holds the reform settings found for the current NCM. An import has to call
 * IniciarImportacao before the record is filled, and refresh the unbound parts afterwards.
 */
#include "TFrmCadProdutos.h"

#include "TFrmCadGrupos.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/LookupCadastro.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "foundation/ui/TUtilitarios.h"
#include "lookup/TIDBEditDialog.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"
#include "platform/ui/Modal.h"
#include "platform/ui/ModalHost.h"
#include "platform/ui/Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

using zorv::Money;
using zorv::db::Dataset;
using zorv::db::Value;

// Points to the window built last. It is null before the first one and after the one it points to
// is destroyed, so test it before use.
TFrmCadProdutos* FrmCadProdutos = nullptr;

namespace {

// Reads a field of the current record as Money, the type the price chain compares and writes back.
Money valor(const Dataset& q, const char* campo)
{
    return q.value(QString::fromLatin1(campo)).toMoney();
}

} // namespace

// Order matters here: the query and its hooks come first, then the widgets, then the bindings and
// signals that need those widgets to exist, and last the tab order. The fiscal lists are still
// empty at the end; FormCreate fills them.
TFrmCadProdutos::TFrmCadProdutos(QWidget* parent) : TfrmBaseCadastro(parent)
{
    FrmCadProdutos = this;
    setObjectName(QStringLiteral("FrmCadProdutos"));
    setWindowTitle(QStringLiteral("Cadastro de Produtos"));
    // One row per product, whatever its number of barcodes. The search text is up to 200
    // characters wherever it is compared (not the length of the column beside it). The list
    // shows the main GTIN, which the save keeps equal to the barcode the edit page shows.
    QryCadastro->setSql(QStringLiteral("SELECT PRO.*\n"
                                       "FROM CAD_PRODUTOS PRO\n"
                                       "WHERE\n"
                                       "PRO.EMPRESA = :EMPRESA\n"
                                       "AND\n"
                                       "((UPPER(PRO.DESCRICAO) LIKE UPPER(CAST(:PROCURAR AS VARCHAR(200)))) OR \n"
                                       " (UPPER(PRO.REFERENCIA) LIKE UPPER(CAST(:PROCURAR AS VARCHAR(200)))) OR \n"
                                       " EXISTS (SELECT 1 FROM CAD_PRODUTOS_CODBARRAS CB WHERE CB.ID_PRODUTO = PRO.CODIGO\n"
                                       "         AND UPPER(CB.COD_BARRAS) LIKE UPPER(CAST(:PROCURAR AS VARCHAR(200))))\n"
                                       ")\n"
                                       "/*where*/"));
    // The company is bound at each opening, not once here, so a change of the selected company
    // takes effect the next time the query opens.
    QryCadastro->beforeOpen = [this](Dataset& q) { q.bind(QStringLiteral("EMPRESA"), Empresa()); };
    // Runs for each new record, from the normal inclusion as well as from an import, so both start
    // from the same defaults.
    QryCadastro->onNewRecord = [this](Dataset& q) { NovoRegistro(q); };
    // An opening brings a new result and possibly another current row, so the field formats are
    // applied again and the reform panel is worked out for that row.
    QryCadastro->afterOpen = [this](Dataset& q) {
        TUtilitarios::FormataCampo(&q);
        AtualizarPainelReforma();
    };
    JvDBGrid1->setColumns({{QStringLiteral("CODIGO"), QStringLiteral("Código")},
                           {QStringLiteral("REFERENCIA"), QStringLiteral("Referência")},
                           {QStringLiteral("CODIGO_BARRA"), QStringLiteral("Cód. Barras")},
                           {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição")},
                           {QStringLiteral("PRC_VENDA"), QStringLiteral("Preço Venda"), 2},
                           {QStringLiteral("ESTOQUESALDO"), QStringLiteral("Estoque")},
                           {QStringLiteral("LOCAL_ESTOQUE"), QStringLiteral("Localização")}});

    // ---- top panel --------------------------------------------------------------------
    // Read as the eye goes, left to right and down: identity and codes beside the photo,
    // then price and stock side by side, then the fiscal pages; the whole page fits the
    // 1024x768 screen of a shop's counter without scrolling.
    auto* topo = new QWidget(PainelCampos);
    auto* vt = new QVBoxLayout(topo);
    vt->setContentsMargins(0, 0, 0, 0);
    auto* linhaCampos = new QHBoxLayout;
    vt->addLayout(linhaCampos);
    auto* campos = new QWidget(topo);
    auto* g = new QGridLayout(campos);
    g->setContentsMargins(0, 0, 0, 0);
    linhaCampos->addWidget(campos, 1);
    edtCodigo = NovaEdicao(campos, "edtCodigo");
    edtCodigo->setReadOnly(true);
    edtCodigo->setFocusPolicy(Qt::NoFocus);
    edtData = NovaEdicao(campos, "edtData");
    edtDescricao = NovaEdicao(campos, "edtDescricao");
    zorv::ui::upperCase(edtDescricao);
    edtUnidade = NovaEdicao(campos, "edtUnidade");
    zorv::ui::upperCase(edtUnidade);
    edtReferencia = NovaEdicao(campos, "edtReferencia");
    zorv::ui::upperCase(edtReferencia);
    edtGTIN = NovaEdicao(campos, "edtGTIN");
    // Fourteen characters fit the longest GTIN, GTIN-14, and also the text "SEM GTIN", which this
    // edit can show.
    edtGTIN->setMaxLength(14);
    zorv::ui::labelled(g, 0, 0, QStringLiteral("ID"), edtCodigo);
    zorv::ui::labelled(g, 0, 1, QStringLiteral("Data"), edtData);
    zorv::ui::labelled(g, 0, 2, QStringLiteral("Descrição"), edtDescricao, 5);
    zorv::ui::labelled(g, 0, 7, QStringLiteral("UND"), edtUnidade);
    zorv::ui::labelled(g, 1, 0, QStringLiteral("Código Próprio"), edtReferencia, 2);
    zorv::ui::labelled(g, 1, 2, QStringLiteral("GTIN (Código de Barras)"), edtGTIN, 2);

    // A lookup with the description beside it and its "..." button, under one caption.
    const auto linhaLookup = [campos, g](int linha, int coluna, const QString& rotulo, TIDBEditDialog* codigo,
                                         QLineEdit* descricao, QPushButton* botao) {
        auto* l = new QLabel(rotulo, campos);
        l->setBuddy(codigo);
        auto* caixa = new QWidget(campos);
        auto* h = new QHBoxLayout(caixa);
        h->setContentsMargins(0, 0, 0, 0);
        codigo->setMaximumWidth(90);
        h->addWidget(codigo);
        h->addWidget(descricao, 1);
        h->addWidget(botao);
        // Each logical row takes two grid rows, the caption above and the control below, as
        // zorv::ui::labelled lays them out. Row 2 therefore uses grid rows 4 and 5. The lookup
        // spans four of the eight columns.
        g->addWidget(l, linha * 2, coluna, 1, 4);
        g->addWidget(caixa, linha * 2 + 1, coluna, 1, 4);
    };
    // The description edit is created before its lookup because CriarLookup receives it as the
    // place for the found description. The same order holds for the other lookups with a
    // description.
    edtGrupoDescricao = NovaEdicao(campos, "edtGrupoDescricao");
    edtGrupo = CriarLookup(campos, "edtGrupo", QStringLiteral("CAD_GRUPO"), {}, false, QStringLiteral("DESCRICAO"),
                           QStringLiteral("Descrição"), edtGrupoDescricao);
    btnGrupo = new QPushButton(QStringLiteral("..."), campos);
    btnGrupo->setObjectName(QStringLiteral("btnGrupo"));
    edtSubGrupoDescricao = NovaEdicao(campos, "edtSubGrupoDescricao");
    edtSubGrupo = CriarLookup(campos, "edtSubGrupo", QStringLiteral("CAD_SUBGRUPO"), {}, false, QStringLiteral("DESCRICAO"),
                              QStringLiteral("Descrição"), edtSubGrupoDescricao);
    btnSubGrupo = new QPushButton(QStringLiteral("..."), campos);
    btnSubGrupo->setObjectName(QStringLiteral("btnSubGrupo"));
    for (QPushButton* b : {btnGrupo, btnSubGrupo}) {
        // Inside a dialog an auto-default button can be pressed by Enter in an edit. Turning that
        // off keeps Enter in a field from opening the group window.
        b->setAutoDefault(false);
        b->setMaximumWidth(32);
    }
    linhaLookup(1, 4, QStringLiteral("Grupo"), edtGrupo, edtGrupoDescricao, btnGrupo);
    linhaLookup(2, 0, QStringLiteral("Sub-Grupo"), edtSubGrupo, edtSubGrupoDescricao, btnSubGrupo);

    auto* gbParametros = new QGroupBox(QStringLiteral("Parâmetros"), campos);
    auto* gpar = new QHBoxLayout(gbParametros);
    chkAtivo = new QCheckBox(QStringLiteral("Ativo"), gbParametros);
    chkAtivo->setObjectName(QStringLiteral("chkAtivo"));
    chkBalanca = new QCheckBox(QStringLiteral("Balança"), gbParametros);
    chkBalanca->setObjectName(QStringLiteral("chkBalanca"));
    gpar->addWidget(chkAtivo);
    gpar->addWidget(chkBalanca);
    gpar->addStretch();
    // Grid rows 4 and 5 are the ones the Sub-Grupo lookup uses on the left; this box takes columns
    // 4 to 7 beside it.
    g->addWidget(gbParametros, 4, 4, 2, 4);
    for (int c = 0; c < 8; ++c) g->setColumnStretch(c, 1);

    auto* gbFoto = new QGroupBox(QStringLiteral("Foto do Produto"), topo);
    auto* gf = new QGridLayout(gbFoto);
    imgFoto = new QLabel(gbFoto);
    imgFoto->setObjectName(QStringLiteral("imgFoto"));
    // The size is fixed so that a photo cannot stretch the page. CarregarFoto scales the image to
    // this same size.
    imgFoto->setFixedSize(130, 80);
    imgFoto->setAlignment(Qt::AlignCenter);
    imgFoto->setFrameShape(QFrame::Box);
    btnColocarFoto = new QPushButton(QStringLiteral("colocar foto"), gbFoto);
    btnColocarFoto->setObjectName(QStringLiteral("btnColocarFoto"));
    btnLimparFoto = new QPushButton(QStringLiteral("limpar foto"), gbFoto);
    btnLimparFoto->setObjectName(QStringLiteral("btnLimparFoto"));
    gf->addWidget(imgFoto, 0, 0, 1, 2);
    gf->addWidget(btnColocarFoto, 1, 0);
    gf->addWidget(btnLimparFoto, 1, 1);
    linhaCampos->addWidget(gbFoto, 0, Qt::AlignTop);

    // Price and stock, side by side.
    auto* linhaValores = new QHBoxLayout;
    vt->addLayout(linhaValores);
    auto* gbPreco = new QGroupBox(QStringLiteral("Preço"), topo);
    auto* gp = new QGridLayout(gbPreco);
    edtPrcCompras = NovaEdicao(gbPreco, "edtPrcCompras");
    edtMgCusto = NovaEdicao(gbPreco, "edtMgCusto");
    edtPrcCusto = NovaEdicao(gbPreco, "edtPrcCusto");
    edtMgLucro = NovaEdicao(gbPreco, "edtMgLucro");
    edtPrcVenda = NovaEdicao(gbPreco, "edtPrcVenda");
    zorv::ui::labelled(gp, 0, 0, QStringLiteral("Preço de Compra"), edtPrcCompras);
    zorv::ui::labelled(gp, 0, 1, QStringLiteral("% Custo"), edtMgCusto);
    zorv::ui::labelled(gp, 0, 2, QStringLiteral("Preço de Custo"), edtPrcCusto);
    zorv::ui::labelled(gp, 0, 3, QStringLiteral("Lucro %:"), edtMgLucro);
    zorv::ui::labelled(gp, 0, 4, QStringLiteral("Preço de Venda:"), edtPrcVenda);
    linhaValores->addWidget(gbPreco, 5);

    auto* gbEstoque = new QGroupBox(QStringLiteral("Estoque"), topo);
    auto* ge = new QGridLayout(gbEstoque);
    edtLocalEstoque = NovaEdicao(gbEstoque, "edtLocalEstoque");
    zorv::ui::upperCase(edtLocalEstoque);
    edtEstoqueMinimo = NovaEdicao(gbEstoque, "edtEstoqueMinimo");
    edtEstoqueMaximo = NovaEdicao(gbEstoque, "edtEstoqueMaximo");
    edtEstoqueSaldo = NovaEdicao(gbEstoque, "edtEstoqueSaldo");
    edtEstoqueSaldo->setFocusPolicy(Qt::NoFocus);
    zorv::ui::labelled(ge, 0, 0, QStringLiteral("Local Estoque"), edtLocalEstoque);
    zorv::ui::labelled(ge, 0, 1, QStringLiteral("Mínimo"), edtEstoqueMinimo);
    zorv::ui::labelled(ge, 0, 2, QStringLiteral("Máximo"), edtEstoqueMaximo);
    zorv::ui::labelled(ge, 0, 3, QStringLiteral("Estoque Atual"), edtEstoqueSaldo);
    linhaValores->addWidget(gbEstoque, 4);
    LayoutCampos->addRow(topo);

    // ---- fiscal pages -----------------------------------------------------------------
    pcFiscal = new QTabWidget(PainelCampos);
    pcFiscal->setObjectName(QStringLiteral("pcFiscal"));
    tsTributacao = new QWidget;
    auto* gt = new QGridLayout(tsTributacao);
    auto combo = [this](const char* nome) {
        auto* c = new QComboBox(tsTributacao);
        c->setObjectName(QString::fromLatin1(nome));
        // The official names are long: the box shows part of one, the list and the tip all of it.
        zorv::ui::compactCombo(c, 16);
        return c;
    };
    cbOrigem = combo("cbOrigem");
    cbCSTICMS = combo("cbCSTICMS");
    cbCSOSN = combo("cbCSOSN");
    cbCSTIPI = combo("cbCSTIPI");
    cbCSTPIS = combo("cbCSTPIS");
    cbCSTCOFINS = combo("cbCSTCOFINS");
    zorv::ui::labelled(gt, 0, 0, QStringLiteral("Origem da Mercadoria (Tabela A)"), cbOrigem, 2);
    zorv::ui::labelled(gt, 0, 2, QStringLiteral("CST ICMS (Tabela B)"), cbCSTICMS);
    zorv::ui::labelled(gt, 0, 3, QStringLiteral("CSOSN  (Tabela B)"), cbCSOSN);
    zorv::ui::labelled(gt, 1, 0, QStringLiteral("CST IPI"), cbCSTIPI);
    zorv::ui::labelled(gt, 1, 1, QStringLiteral("CST PIS"), cbCSTPIS);
    zorv::ui::labelled(gt, 1, 2, QStringLiteral("CST COFINS"), cbCSTCOFINS);
    edtNCMDescricao = NovaEdicao(tsTributacao, "edtNCMDescricao");
    edtNCM = CriarLookup(tsTributacao, "edtNCM", QStringLiteral("CAD_NCM"), {}, true, QStringLiteral("DESCRICAO"),
                         QStringLiteral("Descrição"), edtNCMDescricao);
    // No description edit goes with the CEST, hence the null pointer.
    edtCEST = CriarLookup(tsTributacao, "edtCEST", QStringLiteral("CAD_CEST"), {}, true, QStringLiteral("CESTDES"),
                          QStringLiteral("Descrição"), nullptr);
    zorv::ui::labelled(gt, 1, 3, QStringLiteral("CEST"), edtCEST);
    {
        auto* l = new QLabel(QStringLiteral("Tabela MCM"), tsTributacao);
        l->setBuddy(edtNCM);
        auto* caixa = new QWidget(tsTributacao);
        auto* h = new QHBoxLayout(caixa);
        h->setContentsMargins(0, 0, 0, 0);
        edtNCM->setMaximumWidth(110);
        h->addWidget(edtNCM);
        h->addWidget(edtNCMDescricao, 1);
        // The two labelled rows above occupy grid rows 0 to 3, so this pair, placed by hand
        // because it holds two edits, goes to rows 4 and 5. A further labelled row must start at
        // logical row 3, below them.
        gt->addWidget(l, 4, 0, 1, 4);
        gt->addWidget(caixa, 5, 0, 1, 4);
    }
    for (int c = 0; c < 4; ++c) gt->setColumnStretch(c, 1);
    gt->setRowStretch(6, 1);
    pcFiscal->addTab(tsTributacao, QStringLiteral("Tributação"));

    auto* tsAliquotas = new QWidget;
    auto* ga = new QGridLayout(tsAliquotas);
    // Creates a titled box in the given column of the page and returns the box's own grid, so the
    // positions used with it start again at 0, 0.
    auto grupo = [tsAliquotas, ga](const QString& titulo, int coluna) {
        auto* gb = new QGroupBox(titulo, tsAliquotas);
        ga->addWidget(gb, 0, coluna);
        return new QGridLayout(gb);
    };
    QGridLayout* gIcms = grupo(QStringLiteral(" ICMS "), 0);
    edtAliqICMS = NovaEdicao(tsAliquotas, "edtAliqICMS");
    edtAliqFCP = NovaEdicao(tsAliquotas, "edtAliqFCP");
    edtMVA = NovaEdicao(tsAliquotas, "edtMVA");
    edtRedBC = NovaEdicao(tsAliquotas, "edtRedBC");
    zorv::ui::labelled(gIcms, 0, 0, QStringLiteral("Alíquota"), edtAliqICMS);
    zorv::ui::labelled(gIcms, 0, 1, QStringLiteral("% FCP"), edtAliqFCP);
    zorv::ui::labelled(gIcms, 1, 0, QStringLiteral("% MVA"), edtMVA);
    zorv::ui::labelled(gIcms, 1, 1, QStringLiteral("% Base\nReduzida"), edtRedBC);
    QGridLayout* gIpi = grupo(QStringLiteral(" IPI "), 1);
    edtAliqIPI = NovaEdicao(tsAliquotas, "edtAliqIPI");
    zorv::ui::labelled(gIpi, 0, 0, QStringLiteral("Alíquota"), edtAliqIPI);
    QGridLayout* gPis = grupo(QStringLiteral(" PIS | COFINS "), 2);
    edtAliqPIS = NovaEdicao(tsAliquotas, "edtAliqPIS");
    edtAliqCOFINS = NovaEdicao(tsAliquotas, "edtAliqCOFINS");
    zorv::ui::labelled(gPis, 0, 0, QStringLiteral("Alq. Pis %"), edtAliqPIS);
    zorv::ui::labelled(gPis, 0, 1, QStringLiteral("Alq. Cofins %"), edtAliqCOFINS);
    pcFiscal->addTab(tsAliquotas, QStringLiteral("Alíquotas"));

    auto* tsOutros = new QWidget;
    auto* go = new QGridLayout(tsOutros);
    // Both CFOP lookups, inside and outside the state, offer just the operations marked S.
    const QString filtroSaida = QStringLiteral("OPERACAO = 'S'");
    edtCFOPDentroDescricao = NovaEdicao(tsOutros, "edtCFOPDentroDescricao");
    edtCFOPDentro = CriarLookup(tsOutros, "edtCFOPDentro", QStringLiteral("CAD_CFOP"), filtroSaida, false,
                                QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), edtCFOPDentroDescricao);
    edtCFOPForaDescricao = NovaEdicao(tsOutros, "edtCFOPForaDescricao");
    edtCFOPFora = CriarLookup(tsOutros, "edtCFOPFora", QStringLiteral("CAD_CFOP"), filtroSaida, false,
                              QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), edtCFOPForaDescricao);
    for (QLineEdit* e : {edtCFOPDentroDescricao, edtCFOPForaDescricao}) e->setPlaceholderText(QStringLiteral("Tecle F8"));
    zorv::ui::labelled(go, 0, 0, QStringLiteral("CFOP (dentro do estado)"), edtCFOPDentro);
    // The captions are on grid rows 0 and 2 and the codes on 1 and 3, so the descriptions go to
    // column 1 of rows 1 and 3, level with their codes.
    go->addWidget(edtCFOPDentroDescricao, 1, 1);
    zorv::ui::labelled(go, 1, 0, QStringLiteral("CFOP (fora do estado)"), edtCFOPFora);
    go->addWidget(edtCFOPForaDescricao, 3, 1);
    go->setRowStretch(4, 1);
    pcFiscal->addTab(tsOutros, QStringLiteral("Outros Dados"));
    pcFiscal->addTab(new QWidget, QStringLiteral("Observações"));

    tsReforma = new QWidget;
    auto* gr = new QGridLayout(tsReforma);
    chkReformaPersonalizada = new QCheckBox(QStringLiteral("Personalizar configuração deste produto"), tsReforma);
    chkReformaPersonalizada->setObjectName(QStringLiteral("chkReformaPersonalizada"));
    gr->addWidget(chkReformaPersonalizada, 0, 0, 1, 4);
    cbCSTIBSCBS = new QComboBox(tsReforma);
    cbCSTIBSCBS->setObjectName(QStringLiteral("cbCSTIBSCBS"));
    zorv::ui::compactCombo(cbCSTIBSCBS, 40);
    zorv::ui::labelled(gr, 1, 0, QStringLiteral("CST IBS/CBS:"), cbCSTIBSCBS, 4);
    edtAliqIBSUF = NovaEdicao(tsReforma, "edtAliqIBSUF");
    edtAliqIBSMun = NovaEdicao(tsReforma, "edtAliqIBSMun");
    edtAliqCBS = NovaEdicao(tsReforma, "edtAliqCBS");
    edtAliqIS = NovaEdicao(tsReforma, "edtAliqIS");
    // This edit stays hidden but is still bound: the classification code that
    // AplicarValoresReforma writes is kept with the record, without the user seeing a field for
    // it.
    edtCClassTrib = NovaEdicao(tsReforma, "edtCClassTrib");
    edtCClassTrib->setVisible(false);
    zorv::ui::labelled(gr, 2, 0, QStringLiteral("Alíquota IBS UF (%):"), edtAliqIBSUF);
    zorv::ui::labelled(gr, 2, 1, QStringLiteral("Alíquota IBS Município (%):"), edtAliqIBSMun);
    zorv::ui::labelled(gr, 2, 2, QStringLiteral("Alíquota CBS (%):"), edtAliqCBS);
    zorv::ui::labelled(gr, 2, 3, QStringLiteral("Alíquota IS (%):"), edtAliqIS);
    lblReformaInfo = new QLabel(tsReforma);
    lblReformaInfo->setObjectName(QStringLiteral("lblReformaInfo"));
    lblReformaInfo->setWordWrap(true);
    // The check box is on grid row 0 and the labelled rows 1 and 2 use grid rows 2 to 5, which
    // makes 6 the first free row for the message.
    gr->addWidget(lblReformaInfo, 6, 0, 1, 4);
    gr->setRowStretch(7, 1);
    pcFiscal->addTab(tsReforma, QStringLiteral("Reforma Tributária"));
    LayoutCampos->addRow(pcFiscal);

    // ---- import panel -----------------------------------------------------------------
    pnBotoesImportar = new QWidget(TabCadastro);
    pnBotoesImportar->setObjectName(QStringLiteral("pnBotoesImportar"));
    auto* pi = new QHBoxLayout(pnBotoesImportar);
    pi->addWidget(new QLabel(QStringLiteral("(Importando XML de NF-e)"), pnBotoesImportar));
    pi->addStretch();
    btnConfirmarImportacao = new QPushButton(QStringLiteral("Confirmar"), pnBotoesImportar);
    btnConfirmarImportacao->setObjectName(QStringLiteral("btnConfirmarImportacao"));
    btnCancelarImportacao = new QPushButton(QStringLiteral("Cancelar"), pnBotoesImportar);
    btnCancelarImportacao->setObjectName(QStringLiteral("btnCancelarImportacao"));
    pi->addWidget(btnConfirmarImportacao);
    pi->addWidget(btnCancelarImportacao);
    TabCadastro->layout()->addWidget(pnBotoesImportar);
    // Hidden in normal use. IniciarImportacao shows it and hides the usual save panel, so one set
    // of buttons is in sight at a time.
    pnBotoesImportar->setVisible(false);
    // Found by its object name, so the result is null if the base page has no panel with that
    // name; IniciarImportacao tests for that.
    FPainelSalvar = TabCadastro->findChild<QWidget*>(QStringLiteral("PanelBotoesCadastro"));

    // ---- bindings ---------------------------------------------------------------------
    const std::pair<QWidget*, const char*> ligacoes[] = {
        {edtCodigo, "CODIGO"},
        {edtData, "DATA"},
        {edtDescricao, "DESCRICAO"},
        {edtUnidade, "UNIDADE"},
        {edtReferencia, "REFERENCIA"},
        {edtLocalEstoque, "LOCAL_ESTOQUE"},
        {edtEstoqueMinimo, "ESTOQUEMINIMO"},
        {edtEstoqueMaximo, "ESTOQUEMAXIMO"},
        {edtEstoqueSaldo, "ESTOQUESALDO"},
        {chkAtivo, "ATIVO"},
        {chkBalanca, "BALANCA"},
        {cbOrigem, "ID_CST_ORIGEM"},
        {cbCSTICMS, "ID_CST_ICMS"},
        {cbCSOSN, "ID_CSOSN_ICMS"},
        {cbCSTIPI, "ID_CST_IPI"},
        {cbCSTPIS, "ID_CST_PIS"},
        {cbCSTCOFINS, "ID_CST_COFINS"},
    };
    for (const auto& [w, campo] : ligacoes) dsCadastro->bind(w, QString::fromLatin1(campo));
    for (const auto& [w, campo] : std::initializer_list<std::pair<QLineEdit*, const char*>>{{edtPrcCompras, "PRC_COMPRAS"},
                                                                                            {edtMgCusto, "MG_CUSTO"},
                                                                                            {edtPrcCusto, "PRC_CUSTO"},
                                                                                            {edtMgLucro, "MG_LUCRO"},
                                                                                            {edtPrcVenda, "PRC_VENDA"}})
        dsCadastro->bind(w, QString::fromLatin1(campo));
    // These rates are set to two decimals, while the prices and margins above keep the binding's
    // own setting. Mind the MVA, which is stored in ALIQ_ICMS1, a name that does not say so.
    for (const auto& [w, campo] : std::initializer_list<std::pair<QLineEdit*, const char*>>{{edtAliqICMS, "ALIQ_ICMS"},
                                                                                            {edtAliqFCP, "ALIQ_ICMS_FCP"},
                                                                                            {edtMVA, "ALIQ_ICMS1"},
                                                                                            {edtRedBC, "REDBC_ICMS"},
                                                                                            {edtAliqIPI, "ALIQ_IPI"},
                                                                                            {edtAliqPIS, "ALIQ_PIS"},
                                                                                            {edtAliqCOFINS, "ALIQ_COFINS"}})
        dsCadastro->bind(w, QString::fromLatin1(campo))->setDecimals(2);
    // Lookups attach to the data set through their own calls and not through dsCadastro->bind.
    // Recusar therefore names edtNCM itself when a check refuses ID_NCM.
    const std::pair<TIDBEditDialog*, const char*> lookups[] = {{edtGrupo, "GRUPO"},
                                                               {edtSubGrupo, "SUBGRUPO"},
                                                               {edtNCM, "ID_NCM"},
                                                               {edtCEST, "ID_CEST"},
                                                               {edtCFOPDentro, "CFOP_DENTRO_ESTADO"},
                                                               {edtCFOPFora, "CFOP_FORA_ESTADO"}};
    for (const auto& [e, campo] : lookups) {
        e->SetDataSource(QryCadastro);
        e->SetDataField(QString::fromLatin1(campo));
    }
    // The tax-reform controls follow the check box, not only the editing state.
    dsCadastro->bind(chkReformaPersonalizada, QStringLiteral("REFORMA_PERSONALIZADA"));
    // Enabling this combo depends on the check box as well as on the editing state, so the binding
    // is told not to decide it and HabilitarReforma does.
    dsCadastro->bind(cbCSTIBSCBS, QStringLiteral("CUSTOM_ID_CST_IBS_CBS"))->setEnableMode(zorv::ui::FieldBinding::Enable::Always);
    for (const auto& [w, campo] : std::initializer_list<std::pair<QWidget*, const char*>>{{edtAliqIBSUF, "CUSTOM_ALIQ_IBS_UF"},
                                                                                          {edtAliqIBSMun, "CUSTOM_ALIQ_IBS_MUN"},
                                                                                          {edtAliqCBS, "CUSTOM_ALIQ_CBS"},
                                                                                          {edtAliqIS, "CUSTOM_ALIQ_IS"},
                                                                                          {edtCClassTrib, "CUSTOM_CCLASS_TRIB"}})
        dsCadastro->bind(w, QString::fromLatin1(campo));
    // The balance moves only through stock movements (which keep its history), and looks so.
    dsCadastro->binding(edtEstoqueSaldo)->setReadOnly(true);
    zorv::ui::readOnlyLook(edtEstoqueSaldo);

    // ---- events -----------------------------------------------------------------------
    const std::pair<QLineEdit*, TCampoPreco> precos[] = {{edtPrcCompras, TCampoPreco::Compras},
                                                         {edtMgCusto, TCampoPreco::MgCusto},
                                                         {edtPrcCusto, TCampoPreco::Custo},
                                                         {edtMgLucro, TCampoPreco::MgLucro},
                                                         {edtPrcVenda, TCampoPreco::Venda}};
    for (const auto& [e, campo] : precos) {
        // A structured binding cannot be captured by a lambda before C++20, and the capture must
        // be a copy in any case, since the loop variable is gone when the signal fires.
        const TCampoPreco c = campo;
        connect(e, &QLineEdit::editingFinished, this, [this, c] { CalcularPrecos(c); });
    }
    connect(edtNCM, &QLineEdit::editingFinished, this, &TFrmCadProdutos::edtNCMExit);
    // The clicked signal comes from the user and not from setChecked, so showing another row or
    // clearing the box in code does not run chkReformaClick and overwrite the record's values.
    connect(chkReformaPersonalizada, &QCheckBox::clicked, this, &TFrmCadProdutos::chkReformaClick);
    // Entering or leaving the edit state changes whether the CST combo may be used, even when the
    // check box itself has not moved.
    connect(QryCadastro, &Dataset::stateChanged, this, [this] { HabilitarReforma(); });
    // The textEdited signal is for typing alone; the setText in MostrarCodigoBarras does not raise
    // it, so a barcode merely shown is not taken for one typed. As the edit is not bound, the
    // record is also put into edit here, otherwise typing a barcode alone would leave nothing to
    // save.
    connect(edtGTIN, &QLineEdit::textEdited, this, [this] {
        FCodigoBarrasDigitado = true;
        try {
            if (!QryCadastro->isEditing() && QryCadastro->isActive() && !QryCadastro->isEmpty()) QryCadastro->edit();
        } catch (const std::exception&) {}
    });
    connect(btnColocarFoto, &QPushButton::clicked, this, &TFrmCadProdutos::btnColocarFotoClick);
    connect(btnLimparFoto, &QPushButton::clicked, this, &TFrmCadProdutos::btnLimparFotoClick);
    connect(btnGrupo, &QPushButton::clicked, this, &TFrmCadProdutos::btnGrupoClick);
    connect(btnSubGrupo, &QPushButton::clicked, this, &TFrmCadProdutos::btnSubGrupoClick);
    connect(btnConfirmarImportacao, &QPushButton::clicked, this, [this] { btnConfirmarImportacaoClick(); });
    connect(btnCancelarImportacao, &QPushButton::clicked, this, &TFrmCadProdutos::btnCancelarImportacaoClick);
    // The page can be reached in several ways, and following the page change covers them with a
    // single refresh of the unbound parts.
    connect(PagePrincipal, &QStackedWidget::currentChanged, this, [this] {
        if (PagePrincipal->currentWidget() == TabCadastro) MostrarEdicao();
    });
    // Leaving insert and edit, by a save or a cancel, forgets the typed barcode, so it cannot be
    // saved with the next product edited. This also happens during the post, which GravarRegistro
    // has to allow for.
    connect(QryCadastro, &Dataset::stateChanged, this, [this](Dataset::State s) {
        if (s != Dataset::State::Insert && s != Dataset::State::Edit) FCodigoBarrasDigitado = false;
    });

    // Tab follows the eye: across each row, then down; the fiscal pages after the top panel.
    QWidget* ordem[] = {edtData,          edtDescricao,
                        edtUnidade,       edtReferencia,
                        edtGTIN,          edtGrupo,
                        btnGrupo,         edtSubGrupo,
                        btnSubGrupo,      chkAtivo,
                        chkBalanca,       edtPrcCompras,
                        edtMgCusto,       edtPrcCusto,
                        edtMgLucro,       edtPrcVenda,
                        edtLocalEstoque,  edtEstoqueMinimo,
                        edtEstoqueMaximo, pcFiscal,
                        cbOrigem,         cbCSTICMS,
                        cbCSOSN,          cbCSTIPI,
                        cbCSTPIS,         cbCSTCOFINS,
                        edtCEST,          edtNCM,
                        edtAliqICMS,      edtAliqFCP,
                        edtMVA,           edtRedBC,
                        edtAliqIPI,       edtAliqPIS,
                        edtAliqCOFINS,    edtCFOPDentro,
                        edtCFOPFora,      chkReformaPersonalizada,
                        cbCSTIBSCBS,      edtAliqIBSUF,
                        edtAliqIBSMun,    edtAliqCBS,
                        edtAliqIS,        btnColocarFoto,
                        btnLimparFoto};
    // Each pair of neighbours is linked, starting from the second entry, so a widget added to the
    // page needs its place in the array to be reached in the right order. The ID and the stock
    // balance are absent because they take no focus.
    for (size_t i = 1; i < std::size(ordem); ++i) QWidget::setTabOrder(ordem[i - 1], ordem[i]);
    // No state change has been signalled yet, so the reform controls get their first locked look
    // here.
    HabilitarReforma();
}

TFrmCadProdutos::~TFrmCadProdutos()
{
    // Another window may have taken the pointer since this one was built; it is cleared only when
    // it still points here.
    if (FrmCadProdutos == this) FrmCadProdutos = nullptr;
}

void TFrmCadProdutos::ConfigurarCamposTabela()
{
    FTabelaPrincipal = QStringLiteral("CAD_PRODUTOS");
    FCampoCodigo = QStringLiteral("CODIGO");
    FCampoDescricao = QStringLiteral("DESCRICAO");
    FCampoStatus = QStringLiteral("ATIVO");
}

void TFrmCadProdutos::FormCreate()
{
    // The lists are filled before the base creates the form, so that a stored fiscal code finds
    // its item when the first row is shown.
    PreencherCombos();
    TfrmBaseCadastro::FormCreate();
}

int TFrmCadProdutos::Empresa() const
{
    // Without a session or a selected company, company 1 is used. The query, the defaults of a new
    // product and the tax regime all take the company from here.
    return SessaoEmpresa && SessaoEmpresa->EmpresaSelecionada() ? SessaoEmpresa->DadosEmpresa().EMPRESA : 1;
}

// Creates the data object at the first call and keeps it for the life of the window. It throws
// when there is no connection, so callers either catch the error or let it reach theirs.
TProdutoDados& TFrmCadProdutos::Dados()
{
    if (!dmConexao) throw zorv::InvalidOperation(QStringLiteral("Não há conexão com o banco de dados."));
    if (!FDados) FDados = std::make_unique<TProdutoDados>(dmConexao->DBConexao);
    return *FDados;
}

void TFrmCadProdutos::PreencherCombos()
{
    // Without a connection the lists are left as they are and the window can still be built.
    if (!dmConexao) return;
    // Each query returns the id first and the text second, the order in which the loop reads them
    // by position. The IPI list starts above 49 while PIS and COFINS stop at 49, so a product
    // stored with a code outside its range finds no item in the list.
    const std::pair<QComboBox*, QString> listas[] = {
        {cbOrigem, QStringLiteral("SELECT ID AS ID, ID ||' | ' || NOME AS NOME FROM CAD_CST_ORIGEM ORDER BY ID")},
        {cbCSTICMS, QStringLiteral("SELECT ID AS ID, ID ||' | ' || NOME AS NOME FROM CAD_CST_ICMS ORDER BY ID")},
        {cbCSOSN, QStringLiteral("SELECT ID AS ID, ID ||' | ' || NOME AS NOME FROM CAD_CSOSN_ICMS ORDER BY ID")},
        {cbCSTIPI, QStringLiteral("SELECT ID AS ID, ID ||' | ' || NOME AS NOME FROM CAD_CST_IPI WHERE ID > 49 ORDER BY ID")},
        {cbCSTPIS, QStringLiteral("SELECT ID AS ID, ID ||' | ' || NOME AS NOME FROM CAD_CST_PIS WHERE ID <= 49 ORDER BY ID")},
        {cbCSTCOFINS,
         QStringLiteral("SELECT ID AS ID, ID ||' | ' || NOME AS NOME FROM CAD_CST_COFINS WHERE ID <= 49 ORDER BY ID")},
        {cbCSTIBSCBS, QStringLiteral("SELECT ID, CCLASSTRIB || ' - ' || DESCRICAO_CCLASSTRIB AS NOME FROM CAD_CST_IBS_CBS "
                                     "WHERE ATIVO = 'SIM' ORDER BY ID")},
    };
    for (const auto& [combo, sql] : listas) {
        // Clearing first lets the method run again without repeating items.
        combo->clear();
        // Each list has its own try, so one that cannot be read does not keep the following ones
        // from being filled.
        try {
            zorv::db::Query q(dmConexao->DBConexao, sql);
            q.open();
            while (q.next()) combo->addItem(q.value(1).toString(), QVariant::fromValue<qlonglong>(q.value(0).toInt64()));
        } catch (const std::exception& e) {
            // A table not there yet leaves its list empty; the code stays as stored.
            RegistrarErro(QStringLiteral("ERRO_LISTA_FISCAL"), zorv::messageOf(e));
        }
    }
}

void TFrmCadProdutos::NovoRegistro(Dataset& q)
{
    // The fiscal codes the company's regime needs come filled, in sight on "Tributação".
    int regime = 0;
    // If the regime cannot be read, the error is logged and the new product goes on with regime 0.
    try {
        regime = Dados().RegimeEmpresa(Empresa());
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("ERRO_REGIME_EMPRESA"), zorv::messageOf(e));
    }
    TProdutoDados::ValoresNovoProduto(q, Empresa(), regime);
    // This call is outside the try above: a failure to generate the reference goes up to whoever
    // started the insertion instead of leaving a new product without one.
    q.setValue(QStringLiteral("REFERENCIA"), Dados().GerarReferencia());
}

void TFrmCadProdutos::MostrarEdicao()
{
    // The edit page opens on the taxation tab whatever tab was last in front. The calls that
    // follow load what the bindings do not: the barcode, the photo and the reform panel.
    pcFiscal->setCurrentWidget(tsTributacao);
    MostrarCodigoBarras();
    CarregarFoto();
    AtualizarPainelReforma();
    // After the base has placed the focus on the first edit: a new product starts on "Descrição".
    if (FEstadoAtual == TEstadoFormulario::efInclusao)
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The state is tested again because this runs later, from the event queue, and the
                // user may have left the inclusion in the meantime.
                if (FEstadoAtual == TEstadoFormulario::efInclusao && edtDescricao->isEnabled()) edtDescricao->setFocus();
            },
            Qt::QueuedConnection);
}

void TFrmCadProdutos::MostrarCodigoBarras()
{
    QString cod;
    try {
        // Zero stands for no current product, and then no barcode is searched.
        const int codigo =
            QryCadastro->isActive() && !QryCadastro->isEmpty() ? QryCadastro->value(QStringLiteral("CODIGO")).toInt() : 0;
        // A record being inserted has no stored barcode to look up. For a saved product the first
        // barcode row comes first and CODIGO_BARRA second: with no barcode row and "SEM GTIN" in
        // the field, the edit shows "SEM GTIN".
        if (codigo > 0 && QryCadastro->state() != Dataset::State::Insert) {
            cod = Dados().PrimeiroCodigoBarras(codigo);
            // Without a barcode row the product's GTIN is its main one ("SEM GTIN" too).
            if (cod.isEmpty()) cod = QryCadastro->value(QStringLiteral("CODIGO_BARRA")).toString().trimmed();
        }
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("ERRO_CODIGO_BARRAS"), zorv::messageOf(e));
    }
    // A new record takes the field as it stands, which is how the barcode an import filled in gets
    // into the edit.
    if (QryCadastro->isActive() && QryCadastro->state() == Dataset::State::Insert)
        cod = QryCadastro->value(QStringLiteral("CODIGO_BARRA")).toString();
    edtGTIN->setText(cod);
    // What is shown now came from the data, so it counts as not typed until the user edits it.
    FCodigoBarrasDigitado = false;
}

// ---- price chain ----------------------------------------------------------------------

void TFrmCadProdutos::CalcularPrecos(TCampoPreco aCampo)
{
    // The prices change only while the record is being edited. FCalculando stops a second run
    // inside the first: writing a field, or a message box taking the focus from the edit, can
    // bring the same signal again.
    if (!QryCadastro->isEditing() || FCalculando) return;
    FCalculando = true;
    // Its destructor lowers the flag on every way out, including the early return for unchanged
    // prices and an exception. Without that, one error would stop the recalculation for the rest
    // of the window's life.
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{FCalculando};
    try {
        // The text just typed has to be in the record before the fields are read, or the chain
        // would start from the earlier value.
        dsCadastro->updateRecord();
        Dataset& q = *QryCadastro;
        // Filled by position with five values of the same type, so a swapped pair would compile.
        // The order is purchase price, cost percentage, cost price, profit percentage and sale
        // price.
        TPrecosProduto p{valor(q, "PRC_COMPRAS"), valor(q, "MG_CUSTO"), valor(q, "PRC_CUSTO"), valor(q, "MG_LUCRO"),
                         valor(q, "PRC_VENDA")};
        const TPrecosProduto antes = p;
        // The field just left tells the chain where to start; the result replaces the values in p,
        // and antes keeps the earlier ones for the comparison.
        TCadeiaPreco::Recalcular(p, aCampo);
        const std::pair<const char*, Money> novos[] = {{"PRC_COMPRAS", p.Compras},
                                                       {"MG_CUSTO", p.MgCusto},
                                                       {"PRC_CUSTO", p.Custo},
                                                       {"MG_LUCRO", p.MgLucro},
                                                       {"PRC_VENDA", p.Venda}};
        // Leaving an edit without a change in the chain writes nothing. Otherwise the loop sets
        // just the fields that differ: if the cost and the sale price moved, the other three are
        // not touched.
        if (p == antes) return;
        for (const auto& [campo, v] : novos)
            if (q.value(QString::fromLatin1(campo)).toMoney() != v) q.setValue(QString::fromLatin1(campo), v);
    } catch (const std::exception& e) {
        ExibirMensagem(zorv::messageOf(e), QStringLiteral("AVISO"));
    }
}

// ---- checks and save -----------------------------------------------------------------

bool TFrmCadProdutos::Recusar(const std::optional<TFalhaProduto>& aFalha)
{
    // No failure means nothing to refuse, and the answer is false. Any failure is shown, its field
    // is dealt with, and the answer is true.
    if (!aFalha) return false;
    const TFalhaProduto& f = *aFalha;
    switch (f.Forma) {
    case TFalhaProduto::Tipo::Aviso: ExibirMensagem(f.Mensagem, QStringLiteral("AVISO")); break;
    case TFalhaProduto::Tipo::Atencao: TSistemaMensagens::Avisar(f.Mensagem); break;
    case TFalhaProduto::Tipo::Informacao: TSistemaMensagens::Informar(f.Mensagem, QStringLiteral("Cadastro de Produtos")); break;
    case TFalhaProduto::Tipo::Erro: TSistemaMensagens::Erro(f.Mensagem); break;
    }
    // The barcode edit has no binding, so its name is matched by hand. For other fields the bound
    // widget is looked up, and when there is none the message is shown without moving the focus.
    QWidget* foco = f.Campo == QLatin1String("GTIN") ? edtGTIN : dsCadastro->widgetFor(f.Campo);
    if (f.Campo == QLatin1String("ID_NCM")) foco = edtNCM;
    // A field on a page not in front (a rate on "Alíquotas") brings its page forward first.
    for (QWidget* w = foco; w && w != this; w = w->parentWidget()) {
        // A QTabWidget keeps its pages inside an inner stack, so the tab widget is the grandparent
        // of a page, not its parent. Climbing from edtAliqIPI reaches tsAliquotas, whose
        // grandparent is pcFiscal, and that page is brought forward; the climb goes on up to this
        // window.
        QWidget* pilha = w->parentWidget();
        if (auto* abas = pilha ? qobject_cast<QTabWidget*>(pilha->parentWidget()) : nullptr; abas && abas->indexOf(w) >= 0)
            abas->setCurrentWidget(w);
    }
    // Clearing the barcode edit in code does not raise textEdited, so FCodigoBarrasDigitado keeps
    // its value: a typed barcode that was refused still counts as typed, now empty. The other
    // fields are set to null in the record.
    if (f.Limpar) {
        if (f.Campo == QLatin1String("GTIN"))
            edtGTIN->clear();
        else
            QryCadastro->setValue(f.Campo, Value());
    }
    // This comes after the page change, because a widget on a tab that is not in front is not
    // visible and would be passed over.
    if (foco && foco->isEnabled() && foco->isVisible()) foco->setFocus();
    return true;
}

bool TFrmCadProdutos::ValidarCampos()
{
    // The checks that need the database run with the write, in its transaction (GravarRegistro).
    return true;
}

void TFrmCadProdutos::AntesSalvar()
{
    Dataset& q = *QryCadastro;
    // The reference is stored without outer spaces and in capitals: " ab-1 " becomes "AB-1".
    q.setValue(QStringLiteral("REFERENCIA"), q.value(QStringLiteral("REFERENCIA")).toString().trimmed().toUpper());
    const QString ncm = TProdutoDados::LimparNCM(q.value(QStringLiteral("ID_NCM")).toString());
    // An NCM with nothing left after cleaning is stored as null and not as an empty text, so the
    // column holds either a code or nothing.
    q.setValue(QStringLiteral("ID_NCM"), ncm.isEmpty() ? Value() : Value(ncm));
    // The last change and its user are recorded for existing products only; a new one skips them.
    // Without a user session the date is written and the user field is left alone.
    if (q.state() == Dataset::State::Edit) {
        q.setValue(QStringLiteral("DT_ULT_MOVIMENTACAO"), QDate::currentDate());
        if (SessaoUsuario) q.setValue(QStringLiteral("USUARIO_ULT_ALTERACAO"), SessaoUsuario->UsuarioID());
    }
}

void TFrmCadProdutos::GravarRegistro()
{
    // Read before the save, since the post takes the record out of the insert state.
    const bool inserindo = QryCadastro->state() == Dataset::State::Insert;
    // Three cases: an imported new product takes the barcode of the record, a typed one takes the
    // text of the edit, which may be empty, and otherwise it has no value, which tells Salvar that
    // the barcode was not touched. It is settled before Salvar because the post ends the edit
    // state and with it lowers FCodigoBarrasDigitado.
    std::optional<QString> codigoBarras;
    if (FImportando && inserindo)
        codigoBarras = QryCadastro->value(QStringLiteral("CODIGO_BARRA")).toString();
    else if (FCodigoBarrasDigitado)
        codigoBarras = edtGTIN->text();
    std::optional<TFalhaProduto> falha;
    // True means that Salvar returned, even when it returned a refusal in falha. False means that
    // it threw after the record had left the edit state. An error with the record still in edit is
    // thrown on, so the user can correct it and save again.
    const bool postado = [&] {
        try {
            falha = Dados().Salvar(*QryCadastro, FCodigoBarrasDigitado ? edtGTIN->text() : QString(), codigoBarras, FImportando);
            return true;
        } catch (...) {
            if (QryCadastro->isEditing()) throw; // the post itself failed: still editing
            return false;
        }
    }();
    // Recusar has already told the user the reason, so the save is stopped with Abort, which
    // btnConfirmarImportacaoClick catches without a second message.
    if (falha) {
        Recusar(falha);
        throw zorv::Abort();
    }
    if (!postado) {
        // The barcode failed after the post, and the rollback took the row away again: the
        // list is read anew and the error shown.
        if (!FImportando) VoltarNavegacao();
        // Runs in both modes; only the return to the list is skipped during an import, where the
        // window has no list to go back to for the user.
        Localizar();
        throw zorv::Exception(QStringLiteral("O produto não foi gravado: o código de barras foi recusado pelo banco de dados."));
    }
    FCodigoBarrasDigitado = false;
}

void TFrmCadProdutos::DepoisSalvar()
{
    // Shows the barcode as it is now stored, which may differ from the text typed, and marks it as
    // not typed.
    MostrarCodigoBarras();
}

// ---- tax reform -----------------------------------------------------------------------

void TFrmCadProdutos::HabilitarReforma()
{
    const bool personalizada = chkReformaPersonalizada->isChecked();
    const bool editando = QryCadastro->isEditing();
    // The combo needs both conditions: a customised product that is only being viewed keeps it
    // disabled.
    cbCSTIBSCBS->setEnabled(personalizada && editando);
    for (QLineEdit* e : {edtAliqIBSUF, edtAliqIBSMun, edtAliqCBS, edtAliqIS, edtCClassTrib}) {
        // For the edits just the check box is passed on; whether the record is being edited is
        // left to their bindings. The look is set apart from the lock, so both calls are needed.
        if (auto* b = dsCadastro->binding(e)) b->setReadOnly(!personalizada);
        zorv::ui::readOnlyLook(e, !personalizada);
    }
}

void TFrmCadProdutos::AplicarValoresReforma(bool aFonteNCM)
{
    // Browsing products calls this too, through AtualizarPainelReforma, and must not change them,
    // so nothing is written outside the edit state.
    if (!QryCadastro->isEditing()) return;
    TValoresReforma v;
    // True takes the settings found for the NCM, and false the default ones. If the first are
    // asked for and FReforma is empty, the record is left as it is.
    if (aFonteNCM) {
        if (!FReforma) return;
        v = FReforma->Valores;
    } else {
        v = Dados().ValoresPadrao();
    }
    Dataset& q = *QryCadastro;
    // The six fields are written as one set, replacing any custom values there. Callers decide
    // beforehand whether those values may be lost.
    q.setValue(QStringLiteral("CUSTOM_ID_CST_IBS_CBS"), v.IdCst);
    q.setValue(QStringLiteral("CUSTOM_ALIQ_IBS_UF"), v.AliqIbsUf);
    q.setValue(QStringLiteral("CUSTOM_ALIQ_IBS_MUN"), v.AliqIbsMun);
    q.setValue(QStringLiteral("CUSTOM_ALIQ_CBS"), v.AliqCbs);
    q.setValue(QStringLiteral("CUSTOM_ALIQ_IS"), v.AliqIs);
    q.setValue(QStringLiteral("CUSTOM_CCLASS_TRIB"), v.ClassTrib);
}

void TFrmCadProdutos::edtNCMExit()
{
    const QString ncm = TProdutoDados::LimparNCM(edtNCM->text());
    // With no NCM the label, FReforma and the record all stay as they were.
    if (ncm.isEmpty()) return;
    try {
        // A product that never had the choice stored counts as not customised. Clearing the box in
        // code does not raise clicked, so this alone does not rewrite the values.
        if (QryCadastro->isActive() && !QryCadastro->isEmpty()
            && QryCadastro->value(QStringLiteral("REFORMA_PERSONALIZADA")).isNull())
            chkReformaPersonalizada->setChecked(false);
        // The result is kept in the window so that chkReformaClick can use it without another
        // search. Empty means that the NCM has no settings of its own.
        FReforma = Dados().BuscarReforma(ncm);
        // This is a copy of the label's palette; the colour has no effect until the copy is set
        // back below.
        QPalette p = lblReformaInfo->palette();
        if (FReforma) {
            lblReformaInfo->setText(QStringLiteral("Configuração oficial: %1 - %2").arg(FReforma->CstCodigo, FReforma->CstNome));
            p.setColor(QPalette::WindowText, Qt::darkGreen);
        } else {
            lblReformaInfo->setText(QStringLiteral("Este NCM usará configuração padrão: CST 000 - Tributação integral"));
            p.setColor(QPalette::WindowText, Qt::blue);
        }
        lblReformaInfo->setPalette(p);
        // A customised product gets the label but keeps its own values. Otherwise the settings
        // just found, or the defaults, go into the record if it is being edited.
        if (!chkReformaPersonalizada->isChecked()) AplicarValoresReforma(FReforma.has_value());
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("ERRO_REFORMA_NCM"), zorv::messageOf(e));
        ExibirMensagem(QStringLiteral("Erro ao buscar a configuração da reforma tributária: ") + zorv::messageOf(e),
                       QStringLiteral("ERRO"));
    }
}

void TFrmCadProdutos::chkReformaClick()
{
    HabilitarReforma();
    try {
        // Ticking the box on a record that already has a CST keeps its values as the starting
        // point for the user. Ticking it without one fills them in, and clearing it goes back to
        // the values of the NCM or to the defaults.
        if (chkReformaPersonalizada->isChecked() && QryCadastro->isEditing()
            && !QryCadastro->value(QStringLiteral("CUSTOM_ID_CST_IBS_CBS")).isNull())
            return;
        AplicarValoresReforma(FReforma.has_value());
    } catch (const std::exception& e) {
        ExibirMensagem(zorv::messageOf(e), QStringLiteral("ERRO"));
    }
}

void TFrmCadProdutos::AtualizarPainelReforma()
{
    if (!QryCadastro->isActive() || QryCadastro->isEmpty()) return;
    HabilitarReforma();
    // The settings found for the previous row are dropped before anything else can use them, since
    // chkReformaClick would otherwise apply them to this product.
    FReforma.reset();
    lblReformaInfo->clear();
    const QString ncm = QryCadastro->value(QStringLiteral("ID_NCM")).toString();
    // Settings are applied here only without customisation, and AplicarValoresReforma still
    // ignores the call unless the record is being edited. A search error is logged and the panel
    // goes on.
    if (!chkReformaPersonalizada->isChecked()) {
        try {
            FReforma = Dados().BuscarReforma(ncm);
            AplicarValoresReforma(FReforma.has_value());
        } catch (const std::exception& e) {
            RegistrarErro(QStringLiteral("ERRO_REFORMA_NCM"), zorv::messageOf(e));
        }
    }
    if (!TProdutoDados::LimparNCM(ncm).isEmpty()) {
        // Keeps the edit from sending signals while its exit routine is called directly, so the
        // same routine does not run a second time through editingFinished.
        const QSignalBlocker b(edtNCM);
        // Called for customised products too, because it also writes the label. It reads the NCM
        // from the edit and not from the record, so the edit must already show the current row.
        edtNCMExit();
    }
}

// ---- photo ----------------------------------------------------------------------------

void TFrmCadProdutos::CarregarFoto()
{
    QString caminho;
    try {
        // With no current product the code is 0, the path stays empty and the box is cleared.
        const int codigo =
            QryCadastro->isActive() && !QryCadastro->isEmpty() ? QryCadastro->value(QStringLiteral("CODIGO")).toInt() : 0;
        if (codigo > 0) caminho = Dados().CaminhoFoto(codigo);
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("ERRO_FOTO"), zorv::messageOf(e));
    }
    QPixmap foto;
    if (!caminho.isEmpty() && QFileInfo(caminho).isFile()) {
        QImageReader leitor(caminho);
        // Applies the orientation stored in the image file; without it, photos taken with a turned
        // camera would appear on their side.
        leitor.setAutoTransform(true);
        // The file size is tested before the image is read, so a file over the limit is never
        // decoded and counts as no photo.
        if (QFileInfo(caminho).size() <= TProdutoDados::TamanhoMaximoFoto) foto = QPixmap::fromImageReader(&leitor);
    }
    if (foto.isNull()) {
        imgFoto->clear();
    } else {
        // The proportions are kept within the 130 x 80 box: a 1300 x 400 photo is reduced ten
        // times and shown as 130 x 40.
        imgFoto->setPixmap(foto.scaled(imgFoto->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    // Holds the path of the photo really shown. It is empty when the file is missing, too large or
    // unreadable, even if the product has a path stored.
    imgFoto->setProperty("caminho", foto.isNull() ? QString() : caminho);
    imgFoto->update();
}

bool TFrmCadProdutos::ColocarFoto(const QString& aArquivo)
{
    const int codigo =
        QryCadastro->isActive() && !QryCadastro->isEmpty() ? QryCadastro->value(QStringLiteral("CODIGO")).toInt() : 0;
    // The photo is linked by product code, so the product must be saved first; a record still
    // being inserted is refused even if it already carries a code.
    if (codigo <= 0 || QryCadastro->state() == Dataset::State::Insert) {
        TSistemaMensagens::Informar(QStringLiteral("Este Protudo ainda nao esta registrado para vincular foto."));
        return false;
    }
    bool ok = false;
    try {
        // The check reports a bad file by throwing, which goes straight to the outer catch, and
        // nothing is stored.
        TProdutoDados::ChecarArquivoFoto(aArquivo);
        try {
            // The path is made absolute so that finding the photo later does not depend on the
            // program's working folder.
            Dados().GravarProdutoCaminhoFoto(codigo, QFileInfo(aArquivo).absoluteFilePath());
        } catch (const zorv::db::Error& e) {
            // A database error is turned into a readable text and thrown again, so the outer catch
            // shows every failure of this method in the same way.
            throw zorv::Exception(TUtilitarios::TratarErroSQL(QStringLiteral("GravarProdutoCaminhoFoto"), e));
        }
        ok = true;
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(zorv::messageOf(e));
    }
    // Runs after a failure as well, so the box shows the photo that is stored and not the one that
    // was refused.
    CarregarFoto();
    return ok;
}

void TFrmCadProdutos::btnColocarFotoClick()
{
    const int codigo =
        QryCadastro->isActive() && !QryCadastro->isEmpty() ? QryCadastro->value(QStringLiteral("CODIGO")).toInt() : 0;
    // The same condition as in ColocarFoto, tested here before the dialog so the user does not
    // choose a file in vain. ColocarFoto keeps its own test for callers that come with a file
    // already.
    if (codigo <= 0 || QryCadastro->state() == Dataset::State::Insert) {
        TSistemaMensagens::Informar(QStringLiteral("Este Protudo ainda nao esta registrado para vincular foto."));
        return;
    }
    const QString filtro = QStringLiteral("Todas as imagens (*.gif *.jpg *.jpeg *.bmp *.ico *.emf *.wmf *.png);;"
                                          "GIF (*.gif);;JPEG (*.jpg);;JPEG (*.jpeg);;Bitmaps (*.bmp);;Ícones (*.ico);;"
                                          "Enhanced Metafiles (*.emf);;Metafiles (*.wmf);;PNG (*.png)");
    QFileDialog dialogo(this, QStringLiteral("Foto do Produto"), QString(), filtro);
    dialogo.setFileMode(QFileDialog::ExistingFile);
    if (zorv::ui::execModal(dialogo) == QDialog::Accepted && !dialogo.selectedFiles().isEmpty())
        ColocarFoto(dialogo.selectedFiles().constFirst());
}

void TFrmCadProdutos::btnLimparFotoClick()
{
    // An empty reference is also taken as no product on the screen.
    if (!QryCadastro->isActive() || QryCadastro->isEmpty()
        || QryCadastro->value(QStringLiteral("REFERENCIA")).toString().isEmpty()) {
        TSistemaMensagens::Avisar(QStringLiteral("Não há produto na tela para excluir."));
        CarregarFoto();
        return;
    }
    // The link is cleared only when the record is not being edited. During an edit the click just
    // loads the stored photo again.
    if (!QryCadastro->isEditing()) {
        try {
            Dados().LimparFoto(QryCadastro->value(QStringLiteral("CODIGO")).toInt());
        } catch (const std::exception& e) {
            TSistemaMensagens::Erro(TUtilitarios::TratarErroSQL(QStringLiteral("LimparFoto"), e));
        }
    }
    CarregarFoto();
}

// ---- groups ---------------------------------------------------------------------------

void TFrmCadProdutos::AbrirGrupo(bool aSubGrupo)
{
    zorv::ui::ModalHost host(this);
    // Both branches are cast to the common base because the conditional operator needs one type
    // for its two results.
    TFrmCadGrupoProdutos* janela = aSubGrupo ? static_cast<TFrmCadGrupoProdutos*>(new TFrmCadSubGrupo(&host))
                                             : static_cast<TFrmCadGrupoProdutos*>(new TFrmCadGrupos(&host));
    // Becomes null if the window is destroyed while the modal loop runs, so the code after it can
    // tell whether the selected row can still be read.
    QPointer<TFrmCadGrupoProdutos> guarda(janela);
    try {
        janela->CriarFormulario();
        host.setContent(janela);
        zorv::ui::execModal(host);
        // The result of the dialog is not considered: however the window was closed, its current
        // row goes into the product. This needs the product to be in edit and the group list to
        // have a row.
        if (guarda && QryCadastro->isEditing() && guarda->QryCadastro->isActive() && !guarda->QryCadastro->isEmpty())
            QryCadastro->setValue(aSubGrupo ? QStringLiteral("SUBGRUPO") : QStringLiteral("GRUPO"),
                                  guarda->QryCadastro->value(QStringLiteral("CODIGO")));
    } catch (const std::exception& e) {
        ExibirMensagem(zorv::messageOf(e), QStringLiteral("ERRO"));
    }
}

void TFrmCadProdutos::btnGrupoClick()
{
    AbrirGrupo(false);
}

void TFrmCadProdutos::btnSubGrupoClick()
{
    AbrirGrupo(true);
}

// ---- import mode ----------------------------------------------------------------------

void TFrmCadProdutos::IniciarImportacao()
{
    // Raised before the insertion because GravarRegistro takes the barcode from the record, and
    // skips the return to the list, when it is set.
    FImportando = true;
    pnBotoesImportar->setVisible(true);
    if (FPainelSalvar) FPainelSalvar->setVisible(false);
    // A record can be inserted only into an open data set, and the window may arrive here with the
    // query closed.
    if (!QryCadastro->isActive()) QryCadastro->open();
    // The insertion runs NovoRegistro, so the defaults and the reference are in place before the
    // invoice's values are written over them.
    QryCadastro->insert();
    DefinirEstado(TEstadoFormulario::efInclusao);
    pcFiscal->setCurrentWidget(tsTributacao);
}

bool TFrmCadProdutos::btnConfirmarImportacaoClick()
{
    if (!QryCadastro->isEditing()) return false;
    try {
        // The steps keep the order of a save: the text still in the edits goes into the record,
        // AntesSalvar puts it in its stored form, and GravarRegistro checks and writes it.
        QryCadastro->updateRecord();
        AntesSalvar();
        GravarRegistro();
    } catch (const zorv::Abort&) {
        // A refusal was already explained by Recusar. The window stays open, so the user can
        // correct the field and confirm again.
        return false;
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(QStringLiteral("Erro ao salvar registro: ") + zorv::messageOf(e));
        return false;
    }
    Dataset& q = *QryCadastro;
    // Copies what the import needs while the saved row is still current: code, reference, sale
    // price and profit percentage, by position. The caller reads this copy and not the data set.
    FProdutoImportado = {q.value(QStringLiteral("CODIGO")).toInt(), q.value(QStringLiteral("REFERENCIA")).toString(),
                         valor(q, "PRC_VENDA"), valor(q, "MG_LUCRO")};
    DefinirEstado(TEstadoFormulario::efNavegacao);
    // Ends the modal loop as accepted, which is reached only after the product has been stored.
    zorv::ui::ModalHost::finish(this, QDialog::Accepted);
    return true;
}

void TFrmCadProdutos::btnCancelarImportacaoClick()
{
    // The unfinished record is dropped before the window closes, and the rejected result makes
    // CadastrarProdutoDaNota return no product.
    if (QryCadastro->isEditing()) QryCadastro->cancel();
    DefinirEstado(TEstadoFormulario::efNavegacao);
    zorv::ui::ModalHost::finish(this, QDialog::Rejected);
}

std::optional<TProdutoImportado> TFrmCadProdutos::CadastrarProdutoDaNota(const std::function<void(Dataset&)>& aPreencher,
                                                                         QWidget* parent)
{
    // The host lives on this stack frame and is the parent of the window, so both are gone on
    // return. The result is therefore returned as a value and not as a reference into the window.
    zorv::ui::ModalHost host(parent);
    auto* janela = new TFrmCadProdutos(&host);
    QPointer<TFrmCadProdutos> guarda(janela);
    // The form must be created before it is placed in the host, and the import started before
    // aPreencher runs, since aPreencher writes into the record that IniciarImportacao inserts.
    janela->CriarFormulario();
    host.setContent(janela);
    janela->IniciarImportacao();
    // The function may be empty, and then the user starts from the defaults of a new product.
    if (aPreencher) aPreencher(*janela->QryCadastro);
    // The barcode edit is not bound and the reform panel was worked out before the NCM was filled
    // in, so both are refreshed from the completed record before the window is shown.
    janela->MostrarCodigoBarras();
    janela->AtualizarPainelReforma();
    const int r = zorv::ui::execModal(host);
    // No product is returned when the user cancels or when the window no longer exists after the
    // modal loop.
    if (r != QDialog::Accepted || !guarda) return std::nullopt;
    return guarda->ProdutoImportado();
}
