/*
 * Lists the stored label models and lets the user lay one out, preview it, test-print it, export
 * or import it and store it. The list and the layout are two pages of one stacked widget, and the
 * layout page works on FModelo, a copy in memory. An action that needs the layout first calls
 * LerTela, which reads the screen into FModelo and stops the action when a number cannot be read;
 * one that changes the layout then redraws the page from FModelo with MostrarModelo. The database
 * is written only by btnGravarClick, so leaving through btnCancelarClick drops the edit.
 */
#include "TFrmConfigEtiqueta.h"

#include "TImpressaoEtiquetas.h"
#include "TJanelasEtiqueta.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "orders/TEtiquetasDados.h"
#include "platform/core/DataRoot.h"
#include "platform/core/Exceptions.h"
#include "platform/devices/RawPrinter.h"
#include "platform/report/LabelSheet.h"
#include "platform/ui/Modal.h"
#include "platform/ui/ModalHost.h"
#include "platform/ui/Widgets.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

using namespace zorv;
using zorv::ui::named;

// Points to the window built last, and is null once that one is destroyed.
TFrmConfigEtiqueta* FrmConfigEtiqueta = nullptr;

namespace {

// Column positions in GridCampos. They must keep the order of the header labels set in the
// constructor, because both MostrarModelo and ModeloDaTela address the cells through them.
enum ColunaCampo { ccCampo, ccColuna, ccLinha, ccFonte, ccCaracteres };

// Formats a measure with at most two decimals and a decimal comma: 10.5 becomes "10.50", then
// "10.5", then "10,5"; 100 becomes "100.00", then "100.", then "100".
QString numero(double v)
{
    // Two decimals are always written first, so the zeros removed next are decimal ones: the loop
    // stops at the point and the zeros of 100 stay.
    QString t = QString::number(v, 'f', 2);
    while (t.endsWith(u'0')) t.chop(1);
    if (t.endsWith(u'.')) t.chop(1);
    return t.replace(u'.', u',');
}

// Reads back what numero writes, and also accepts a decimal point. Empty text is an error here,
// unlike in lerInteiro; the label goes into the message so the user knows which box to correct.
double lerNumero(const QLineEdit* e, const QString& rotulo)
{
    QString t = e->text().trimmed();
    // A thousands separator is not understood: "1.234,5" turns into "1.234.5" and is refused,
    // while "1.234" is read as a little more than one.
    t.replace(u',', u'.');
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // The finite check is needed because the conversion can accept words such as "inf" and "nan",
    // which are no usable measure.
    if (!ok || !std::isfinite(v)) throw ConvertError(QStringLiteral("Valor inválido para %1: %2").arg(rotulo, e->text()));
    return v;
}

// Reads a whole number from a grid cell; a blank cell counts as 0. Decimals, letters and values
// too large for an int throw ConvertError, with linha naming the row as the user counts it, from
// 1.
int lerInteiro(const QString& texto, const QString& rotulo, int linha)
{
    bool ok = false;
    const int v = texto.trimmed().isEmpty() ? 0 : texto.trimmed().toInt(&ok);
    if (!texto.trimmed().isEmpty() && !ok)
        throw ConvertError(QStringLiteral("Valor inválido para %1 do campo %2: %3").arg(rotulo).arg(linha).arg(texto));
    return v;
}

// Selects an entry by its visible text, ignoring case and outer spaces. A text that is not in the
// list is still shown in an editable box, such as the port; in a fixed list nothing stays
// selected, so no other entry is shown in its place.
void escolher(QComboBox* c, const QString& valor)
{
    const int i = c->findText(valor.trimmed(), Qt::MatchFixedString);
    if (i >= 0)
        c->setCurrentIndex(i);
    else if (c->isEditable())
        c->setEditText(valor);
    else
        c->setCurrentIndex(-1);
}

// The printer settings are stored by their codes ("etqZPLII", "bfOn"); the lists show what a
// person reads, each code beside its name.
using Opcoes = std::vector<std::pair<QString, const char*>>;

// The table is built on the first call and lives until the program ends, which is what makes
// returning a reference valid here and in the option tables below.
const Opcoes& opcoesModelo()
{
    static const Opcoes o = {{QStringLiteral("etqNenhum"), "Nenhuma"}, {QStringLiteral("etqPpla"), "PPLA"},
                             {QStringLiteral("etqPplb"), "PPLB"},      {QStringLiteral("etqZPLII"), "ZPL II"},
                             {QStringLiteral("etqEpl2"), "EPL2"},      {QStringLiteral("etqEscLabel"), "ESC/Label"},
                             {QStringLiteral("etqTSPL"), "TSPL"}};
    return o;
}
const Opcoes& opcoesDpi()
{
    static const Opcoes o = {
        {QStringLiteral("dpi203"), "203 dpi"}, {QStringLiteral("dpi300"), "300 dpi"}, {QStringLiteral("dpi600"), "600 dpi"}};
    return o;
}
const Opcoes& opcoesBackFeed()
{
    static const Opcoes o = {{QStringLiteral("bfNone"), "Padrão da impressora"},
                             {QStringLiteral("bfOn"), "Ligado"},
                             {QStringLiteral("bfOff"), "Desligado"}};
    return o;
}
const Opcoes& opcoesOrigem()
{
    static const Opcoes o = {{QStringLiteral("ogNone"), "Padrão da impressora"},
                             {QStringLiteral("ogTop"), "Topo"},
                             {QStringLiteral("ogBottom"), "Base"}};
    return o;
}
const Opcoes& opcoesPaginaCodigo()
{
    static const Opcoes o = {{QStringLiteral("pceNone"), "Padrão da impressora"},
                             {QStringLiteral("pce437"), "437 (Estados Unidos)"},
                             {QStringLiteral("pce850"), "850 (Multilíngue)"},
                             {QStringLiteral("pce852"), "852 (Europa Central)"},
                             {QStringLiteral("pce860"), "860 (Português)"},
                             {QStringLiteral("pce1250"), "1250 (Windows, Europa Central)"},
                             {QStringLiteral("pce1252"), "1252 (Windows, Europa Ocidental)"}};
    return o;
}

// The list's entry of the stored code; a code the list does not know shows as it is, so that
// saving keeps it.
void escolherCodigo(QComboBox* c, const QString& codigo)
{
    // The search goes by the stored code in the item data, not by the visible text, and ignores
    // case. A code stored as "BFON" selects "bfOn", and that spelling is what a later save writes.
    int i = c->findData(codigo.trimmed(), Qt::UserRole, Qt::MatchFixedString);
    if (i < 0 && !codigo.trimmed().isEmpty()) {
        // Text and data are both the code, so codigoEscolhido returns it unchanged. The entry
        // stays in the list for as long as the window exists.
        c->addItem(codigo.trimmed(), codigo.trimmed());
        i = c->count() - 1;
    }
    // For an empty code the index is -1: nothing is selected, and codigoEscolhido gives an empty
    // string back, so an unset value stays unset.
    c->setCurrentIndex(i);
}

// Returns the code kept as item data, never the text the user sees; it is empty when nothing is
// selected.
QString codigoEscolhido(const QComboBox* c)
{
    return c->currentData().toString();
}

// The name recorded with a stored model; empty when there is no session or nobody is logged in.
QString nomeUsuario()
{
    return SessaoUsuario && SessaoUsuario->EstaLogado() ? SessaoUsuario->NomeUsuario() : QString();
}

} // namespace

TFrmConfigEtiqueta::TFrmConfigEtiqueta(QWidget* parent) : TfrmUniversal(parent)
{
    FrmConfigEtiqueta = this;
    // FormCreate passes this object name on to Inicializar, so it has to be set by then.
    setObjectName(QStringLiteral("FrmConfigEtiqueta"));
    setWindowTitle(QStringLiteral("Configurar Etiqueta"));
    resize(980, 640);
    auto* layout = new QVBoxLayout(this);
    PageControl = named<QStackedWidget>(QStringLiteral("PageControl"), this);
    layout->addWidget(PageControl);

    // ---- Lista ----
    TabLista = named<QWidget>(QStringLiteral("TabLista"), PageControl);
    auto* lLista = new QVBoxLayout(TabLista);
    GridLista = named<QTableWidget>(QStringLiteral("GridLista"), TabLista, 0, 2);
    GridLista->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Descrição")});
    GridLista->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridLista->setSelectionMode(QAbstractItemView::SingleSelection);
    GridLista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridLista->horizontalHeader()->setStretchLastSection(true);
    GridLista->verticalHeader()->hide();
    lLista->addWidget(GridLista);
    auto* bLista = new QHBoxLayout();
    btnAlterar = named<QPushButton>(QStringLiteral("btnAlterar"), TabLista, QStringLiteral("Alterar"));
    btnNovo = named<QPushButton>(QStringLiteral("btnNovo"), TabLista, QStringLiteral("Novo"));
    btnSairLista = named<QPushButton>(QStringLiteral("btnSairLista"), TabLista, QStringLiteral("Sair"));
    bLista->addWidget(btnAlterar);
    bLista->addWidget(btnNovo);
    bLista->addStretch();
    bLista->addWidget(btnSairLista);
    lLista->addLayout(bLista);
    PageControl->addWidget(TabLista);

    // ---- Configurações ----
    TabConfiguracoes = named<QWidget>(QStringLiteral("TabConfiguracoes"), PageControl);
    auto* lConfig = new QVBoxLayout(TabConfiguracoes);
    auto* grade = new QGridLayout();
    // Creates a text box, places it with its label in the grid and returns it for the member. The
    // 20 character limit suits the numbers; a longer text has to raise it afterwards, as
    // edtDescricao does.
    const auto edit = [&](const char* nome, int linha, int coluna, const char* rotulo, int colunas = 1) {
        auto* e = named<QLineEdit>(QString::fromLatin1(nome), TabConfiguracoes);
        e->setMaxLength(20);
        return ui::labelled(grade, linha, coluna, QString::fromUtf8(rotulo), e, colunas);
    };
    const auto combo = [&](const char* nome, int linha, int coluna, const char* rotulo, const QStringList& itens) {
        auto* c = named<QComboBox>(QString::fromLatin1(nome), TabConfiguracoes);
        c->addItems(itens);
        return ui::labelled(grade, linha, coluna, QString::fromUtf8(rotulo), c);
    };
    // Shows the readable text and keeps the code as item data, where escolherCodigo and
    // codigoEscolhido look for it. The texts are plain char literals with accents, hence the UTF-8
    // decoding.
    const auto comboCodigos = [&](const char* nome, int linha, int coluna, const char* rotulo, const Opcoes& opcoes) {
        auto* c = named<QComboBox>(QString::fromLatin1(nome), TabConfiguracoes);
        for (const auto& [codigo, texto] : opcoes) c->addItem(QString::fromUtf8(texto), codigo);
        return ui::labelled(grade, linha, coluna, QString::fromUtf8(rotulo), c);
    };
    edtDescricao = edit("edtDescricao", 0, 0, "Descrição", 4);
    edtDescricao->setMaxLength(100);
    edtLargura = edit("edtLargura", 1, 0, "Largura");
    edtAltura = edit("edtAltura", 1, 1, "Altura");
    edtEsquerda = edit("edtEsquerda", 1, 2, "Esquerda");
    edtTopo = edit("edtTopo", 1, 3, "Topo");
    cbColunas = combo("cbColunas", 2, 0, "Colunas", {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    edtBarraAltura = edit("edtBarraAltura", 2, 1, "Barra Altura");
    edtBarraLargura = edit("edtBarraLargura", 2, 2, "Barra Largura");
    edtBarraFina = edit("edtBarraFina", 2, 3, "Barra Fina");
    cbModelo = comboCodigos("cbModelo", 3, 0, "Modelo", opcoesModelo());
    cbPorta =
        ui::labelled(grade, 3, 1, QStringLiteral("Porta"), named<QComboBox>(QStringLiteral("cbPorta"), TabConfiguracoes), 3);
    // The list only suggests ports. Being editable lets the user type another one, and lets
    // escolher show a stored port that this computer does not have.
    cbPorta->setEditable(true);
    cbBackFeed = comboCodigos("cbBackFeed", 4, 0, "BackFeed", opcoesBackFeed());
    cbDPI = comboCodigos("cbDPI", 4, 1, "DPI Impressão", opcoesDpi());
    cbOrigem = comboCodigos("cbOrigem", 4, 2, "Origem", opcoesOrigem());
    cbPagCodigo = comboCodigos("cbPagCodigo", 4, 3, "Pag.codigo", opcoesPaginaCodigo());
    cbTipo = combo("cbTipo", 0, 4, "Tipo", {QStringLiteral("PRODUTO"), QStringLiteral("CAIXA")});
    lConfig->addLayout(grade);

    auto* meio = new QHBoxLayout();
    auto* lCampos = new QVBoxLayout();
    lCampos->addWidget(new QLabel(QStringLiteral("Campos"), TabConfiguracoes));
    GridCampos = named<QTableWidget>(QStringLiteral("GridCampos"), TabConfiguracoes, 0, 5);
    GridCampos->setHorizontalHeaderLabels({QStringLiteral("Campo"), QStringLiteral("Coluna"), QStringLiteral("Linha"),
                                           QStringLiteral("T.Fonte"), QStringLiteral("Caracteres")});
    GridCampos->verticalHeader()->hide();
    GridCampos->setColumnWidth(ccCampo, 170);
    lCampos->addWidget(GridCampos);
    auto* bCampos = new QHBoxLayout();
    btnIncluirCampo = named<QPushButton>(QStringLiteral("btnIncluirCampo"), TabConfiguracoes, QStringLiteral("Incluir Campo"));
    btnExcluirCampo = named<QPushButton>(QStringLiteral("btnExcluirCampo"), TabConfiguracoes, QStringLiteral("Excluir Campo"));
    btnAjustar = named<QPushButton>(QStringLiteral("btnAjustar"), TabConfiguracoes, QStringLiteral("Distribuir Campos"));
    for (QPushButton* b : {btnIncluirCampo, btnExcluirCampo, btnAjustar}) bCampos->addWidget(b);
    lCampos->addLayout(bCampos);
    meio->addLayout(lCampos, 1);
    auto* rolagem = new QScrollArea(TabConfiguracoes);
    lblPreview = named<QLabel>(QStringLiteral("lblPreview"), rolagem);
    lblPreview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    rolagem->setWidget(lblPreview);
    // The label fills the scroll area while the preview is small, and scroll bars appear once the
    // image is larger than the visible part.
    rolagem->setWidgetResizable(true);
    rolagem->setMinimumWidth(380);
    meio->addWidget(rolagem, 1);
    lConfig->addLayout(meio, 1);

    auto* botoes = new QHBoxLayout();
    btnAssistente = named<QPushButton>(QStringLiteral("btnAssistente"), TabConfiguracoes, QStringLiteral("Assistente"));
    btnTemplate = named<QPushButton>(QStringLiteral("btnTemplate"), TabConfiguracoes, QStringLiteral("Modelo Pronto"));
    btnExportar = named<QPushButton>(QStringLiteral("btnExportar"), TabConfiguracoes, QStringLiteral("Exportar"));
    btnImportar = named<QPushButton>(QStringLiteral("btnImportar"), TabConfiguracoes, QStringLiteral("Importar"));
    btnVisualizar = named<QPushButton>(QStringLiteral("btnVisualizar"), TabConfiguracoes, QStringLiteral("Visualizar"));
    btnImprimir = named<QPushButton>(QStringLiteral("btnImprimir"), TabConfiguracoes, QStringLiteral("Imprimir"));
    btnGravar = named<QPushButton>(QStringLiteral("btnGravar"), TabConfiguracoes, QStringLiteral("Gravar"));
    btnCancelar = named<QPushButton>(QStringLiteral("btnCancelar"), TabConfiguracoes, QStringLiteral("Cancelar"));
    for (QPushButton* b : {btnAssistente, btnTemplate, btnExportar, btnImportar}) botoes->addWidget(b);
    botoes->addStretch();
    for (QPushButton* b : {btnVisualizar, btnImprimir, btnGravar, btnCancelar}) botoes->addWidget(b);
    lConfig->addLayout(botoes);
    PageControl->addWidget(TabConfiguracoes);
    PageControl->setCurrentWidget(TabLista);

    // The lambdas take no arguments, so the values the signals carry are dropped; this lets a
    // double click on any cell of a row do the same as the button.
    connect(btnAlterar, &QPushButton::clicked, this, [this] { btnAlterarClick(); });
    connect(GridLista, &QTableWidget::cellDoubleClicked, this, [this] { btnAlterarClick(); });
    connect(btnNovo, &QPushButton::clicked, this, [this] { btnNovoClick(); });
    connect(btnSairLista, &QPushButton::clicked, this, &TfrmUniversal::actSairExecute);
    connect(btnGravar, &QPushButton::clicked, this, [this] { btnGravarClick(); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { btnCancelarClick(); });
    connect(btnVisualizar, &QPushButton::clicked, this, [this] { btnVisualizarClick(); });
    connect(btnImprimir, &QPushButton::clicked, this, [this] { btnImprimirClick(); });
    connect(btnIncluirCampo, &QPushButton::clicked, this, [this] { btnIncluirCampoClick(); });
    connect(btnExcluirCampo, &QPushButton::clicked, this, [this] { btnExcluirCampoClick(); });
    connect(btnAjustar, &QPushButton::clicked, this, [this] { AjustarCamposAutomaticamente(); });
    connect(btnAssistente, &QPushButton::clicked, this, [this] { ExecutarAssistente(); });
    connect(btnTemplate, &QPushButton::clicked, this, [this] { btnTemplateClick(); });
    connect(btnExportar, &QPushButton::clicked, this, [this] { ExportarConfiguracaoEtiqueta(); });
    connect(btnImportar, &QPushButton::clicked, this, [this] { ImportarConfiguracaoEtiqueta(); });
}

// The global is cleared only while it still points here; if a second window has been built
// meanwhile, its pointer must survive the end of the first.
TFrmConfigEtiqueta::~TFrmConfigEtiqueta()
{
    if (FrmConfigEtiqueta == this) FrmConfigEtiqueta = nullptr;
}

// Gathers the suggestions for the port box: the system's print queues, marked with "RAW:", then
// the USB printer devices, then a network, a text file and a PDF entry that are offered whether or
// not they exist.
QStringList TFrmConfigEtiqueta::PortasDisponiveis()
{
    QStringList portas;
    for (const QString& fila : devices::systemPrinters()) portas << QStringLiteral("RAW:") + fila;
    // QDir::System is needed because device nodes are not regular files and QDir::Files alone
    // would leave them out. Where the folder does not exist the list is simply empty.
    for (const QFileInfo& f : QDir(QStringLiteral("/dev/usb")).entryInfoList({QStringLiteral("lp*")}, QDir::System | QDir::Files))
        portas << f.absoluteFilePath();
    portas << QStringLiteral("192.168.0.100:9100") << DataRoot::path(QStringLiteral("etiquetas.txt"))
           << QDir::homePath() + QStringLiteral("/etiquetas.pdf");
    return portas;
}

void TFrmConfigEtiqueta::FormCreate()
{
    TfrmUniversal::FormCreate();
    Inicializar(TTipoFormulario::tfCadastro, objectName());
    // The ports are filled in before any model can be opened, so MostrarModelo finds the stored
    // port among them when it is present.
    cbPorta->addItems(PortasDisponiveis());
    // A failure to read the list is logged and shown but does not escape, so the window still
    // opens, with whatever rows were loaded.
    try {
        CarregarLista();
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("ERRO_CARREGAR_ETIQUETAS"), messageOf(e));
        Mensagem(QStringLiteral("Erro ao carregar as etiquetas: ") + messageOf(e));
    }
}

void TFrmConfigEtiqueta::AvisarSemAcesso()
{
    TJanelasEtiqueta::AvisarSemAcesso(this);
}

// Returning true marks the key as handled, so on the layout page Esc goes back to the list; on the
// list page it goes to the base form.
bool TFrmConfigEtiqueta::FormKeyDown(QKeyEvent* AEvento)
{
    // Esc on the layout page cancels the edit first, as "Cancelar" does.
    if (AEvento->key() == Qt::Key_Escape && PageControl->currentWidget() == TabConfiguracoes) {
        btnCancelarClick();
        return true;
    }
    return TfrmUniversal::FormKeyDown(AEvento);
}

void TFrmConfigEtiqueta::Mensagem(const QString& ATexto)
{
    TJanelasEtiqueta::Mensagem(this, ATexto);
}

// Hands the right and the name of the action to the shared label dialogs; callers go on only when
// it returns true.
bool TFrmConfigEtiqueta::Permitido(bool APode, const QString& AAcao)
{
    return TJanelasEtiqueta::Permitido(this, APode, AAcao);
}

// Rebuilds the list from the database and selects its first row, so "Alterar" has a row to work
// on. Without a data module the list stays empty; a database error goes to the caller.
void TFrmConfigEtiqueta::CarregarLista()
{
    GridLista->setRowCount(0);
    if (!dmConexao) return;
    for (const TResumoModeloEtiqueta& m : TEtiquetasDados::ListarModelos(dmConexao->DBConexao)) {
        const int r = GridLista->rowCount();
        GridLista->insertRow(r);
        auto* codigo = new QTableWidgetItem(QString::number(m.CODIGO));
        // The code is also kept as a number in the item's data; btnAlterarClick and btnGravarClick
        // identify the model by it and not by the displayed text.
        codigo->setData(Qt::UserRole, m.CODIGO);
        GridLista->setItem(r, 0, codigo);
        GridLista->setItem(r, 1, new QTableWidgetItem(m.DESCRICAO));
    }
    if (GridLista->rowCount() > 0) GridLista->selectRow(0);
}

// The entry to the layout page for both a new and a stored model. It takes its own copy, and
// clears the preview because that image belongs to the model edited before.
void TFrmConfigEtiqueta::Editar(const TModeloEtiqueta& AModelo)
{
    FModelo = AModelo;
    MostrarModelo();
    lblPreview->clear();
    PageControl->setCurrentWidget(TabConfiguracoes);
    edtDescricao->setFocus();
}

// Redraws the whole page from FModelo and so discards anything typed but not yet read. Apart from
// Editar, which brings in a new model, every caller has run LerTela first.
void TFrmConfigEtiqueta::MostrarModelo()
{
    const TModeloEtiqueta& m = FModelo;
    edtDescricao->setText(m.DESCRICAO);
    edtLargura->setText(numero(m.LARGURA));
    edtAltura->setText(numero(m.ALTURA));
    edtEsquerda->setText(numero(m.ESQUERDA));
    edtTopo->setText(numero(m.TOPO));
    escolher(cbColunas, QString::number(m.COLUNAS));
    edtBarraAltura->setText(numero(m.BARRA_ALTURA));
    edtBarraLargura->setText(numero(m.BARRA_LARGURA));
    edtBarraFina->setText(numero(m.BARRA_FINA));
    escolherCodigo(cbModelo, m.MODELO);
    escolher(cbPorta, m.PORTA);
    escolherCodigo(cbBackFeed, m.BACKFEED);
    escolherCodigo(cbDPI, m.DPI);
    escolherCodigo(cbOrigem, m.ORIGEM);
    escolherCodigo(cbPagCodigo, m.PAG_CODIGO);
    escolher(cbTipo, m.TIPO_ETIQUETA);
    // Dropping all the rows also removes the combo boxes set in their cells; the rows are then
    // added in the order of Campos, which btnExcluirCampoClick relies on.
    GridCampos->setRowCount(0);
    for (const TCampoEtiqueta& c : m.Campos) {
        const int r = GridCampos->rowCount();
        GridCampos->insertRow(r);
        auto* nome = new QComboBox(GridCampos);
        nome->addItems(TModeloEtiqueta::NomesCampos());
        escolher(nome, c.DESCRICAO);
        GridCampos->setCellWidget(r, ccCampo, nome);
        auto* codigo = new QTableWidgetItem(QString::number(c.COLUNA));
        // The field's CODIGO travels on the Coluna item, since the Campo cell holds a combo box
        // and has no item of its own. ModeloDaTela reads it from there to recognise the field
        // again.
        codigo->setData(Qt::UserRole, c.CODIGO);
        GridCampos->setItem(r, ccColuna, codigo);
        GridCampos->setItem(r, ccLinha, new QTableWidgetItem(QString::number(c.LINHA)));
        GridCampos->setItem(r, ccFonte, new QTableWidgetItem(c.FONTES));
        GridCampos->setItem(r, ccCaracteres, new QTableWidgetItem(QString::number(c.CARACTERES)));
    }
}

// Builds a model from the screen without touching FModelo. It starts as a copy so that what the
// page does not show, such as CODIGO, is kept; a number that cannot be read throws ConvertError.
TModeloEtiqueta TFrmConfigEtiqueta::ModeloDaTela() const
{
    TModeloEtiqueta m = FModelo;
    m.DESCRICAO = edtDescricao->text().trimmed();
    m.LARGURA = lerNumero(edtLargura, QStringLiteral("Largura"));
    m.ALTURA = lerNumero(edtAltura, QStringLiteral("Altura"));
    m.ESQUERDA = lerNumero(edtEsquerda, QStringLiteral("Esquerda"));
    m.TOPO = lerNumero(edtTopo, QStringLiteral("Topo"));
    m.COLUNAS = cbColunas->currentText().toInt();
    m.BARRA_ALTURA = lerNumero(edtBarraAltura, QStringLiteral("Barra Altura"));
    m.BARRA_LARGURA = lerNumero(edtBarraLargura, QStringLiteral("Barra Largura"));
    m.BARRA_FINA = lerNumero(edtBarraFina, QStringLiteral("Barra Fina"));
    m.MODELO = codigoEscolhido(cbModelo);
    m.PORTA = cbPorta->currentText().trimmed();
    m.BACKFEED = codigoEscolhido(cbBackFeed);
    m.DPI = codigoEscolhido(cbDPI);
    m.ORIGEM = codigoEscolhido(cbOrigem);
    m.PAG_CODIGO = codigoEscolhido(cbPagCodigo);
    m.TIPO_ETIQUETA = cbTipo->currentText();
    m.Campos.clear();
    for (int r = 0; r < GridCampos->rowCount(); ++r) {
        // A cell without an item reads as empty text, which lerInteiro turns into 0.
        const auto texto = [&](int c) { return GridCampos->item(r, c) ? GridCampos->item(r, c)->text() : QString(); };
        TCampoEtiqueta f;
        f.CODIGO = GridCampos->item(r, ccColuna) ? GridCampos->item(r, ccColuna)->data(Qt::UserRole).toInt() : 0;
        // The row is matched with its earlier field by CODIGO, and the earlier data is the base,
        // so values without a column in the grid are kept. Code 0 is left out because several
        // fields without a code could share it and would take over each other's data.
        for (const TCampoEtiqueta& antes : FModelo.Campos)
            if (antes.CODIGO == f.CODIGO && f.CODIGO > 0) f = antes;
        auto* nome = qobject_cast<QComboBox*>(GridCampos->cellWidget(r, ccCampo));
        f.DESCRICAO = nome ? nome->currentText() : QString();
        // The field's previous CAMPO is passed along with the description, so this has to come
        // after the earlier field was copied into f.
        f.CAMPO = TModeloEtiqueta::CampoDaDescricao(f.DESCRICAO, f.CAMPO);
        f.COLUNA = lerInteiro(texto(ccColuna), QStringLiteral("Coluna"), r + 1);
        f.LINHA = lerInteiro(texto(ccLinha), QStringLiteral("Linha"), r + 1);
        f.FONTES = texto(ccFonte).trimmed();
        f.CARACTERES = lerInteiro(texto(ccCaracteres), QStringLiteral("Caracteres"), r + 1);
        m.Campos.push_back(f);
    }
    return m;
}

// The gate before each action on the layout. ModeloDaTela must finish before the assignment
// happens, so on a bad number FModelo keeps its former content, the message is shown and the
// caller stops.
bool TFrmConfigEtiqueta::LerTela()
{
    try {
        FModelo = ModeloDaTela();
        return true;
    } catch (const std::exception& e) {
        Mensagem(messageOf(e));
        return false;
    }
}

void TFrmConfigEtiqueta::btnAlterarClick()
{
    // With no row selected or no data module the click does nothing. The right to change is not
    // asked here but in btnGravarClick.
    if (GridLista->currentRow() < 0 || !dmConexao) return;
    try {
        // The model is read afresh from the database, as the list holds only code and description.
        // If that fails, the list is loaded again so that it shows what is stored now.
        Editar(TEtiquetasDados::CarregarModelo(dmConexao->DBConexao,
                                               GridLista->item(GridLista->currentRow(), 0)->data(Qt::UserRole).toInt()));
    } catch (const std::exception& e) {
        Mensagem(messageOf(e));
        CarregarLista();
    }
}

void TFrmConfigEtiqueta::btnNovoClick()
{
    if (!Permitido(PodeIncluir(), QStringLiteral("incluir registros"))) return;
    Editar(TModeloEtiqueta::Novo());
}

// Reads the screen, asks for the right, checks the model and only then writes. Each refusal leaves
// the layout page open with the typed values, so the user can correct them and try again.
void TFrmConfigEtiqueta::btnGravarClick()
{
    if (!LerTela()) return;
    // CODIGO 0 means the model is not stored yet, so the right to include applies; any other code
    // needs the right to change.
    if (!Permitido(FModelo.CODIGO == 0 ? PodeIncluir() : PodeAlterar(),
                   FModelo.CODIGO == 0 ? QStringLiteral("incluir registros") : QStringLiteral("alterar registros")))
        return;
    if (const QString erro = FModelo.Verificar(); !erro.isEmpty()) {
        Mensagem(erro);
        return;
    }
    try {
        TEtiquetasDados::GravarModelo(dmConexao->DBConexao, FModelo, nomeUsuario());
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("ERRO_GRAVAR_ETIQUETA"), messageOf(e));
        Mensagem(QStringLiteral("Erro ao gravar a etiqueta: ") + messageOf(e));
        return;
    }
    // Reached only after a successful write, so a failed one is recorded as an error and not as an
    // operation.
    RegistrarOperacao(QStringLiteral("ETIQUETAS"), QStringLiteral("GRAVAR"), FModelo.CODIGO, {}, FModelo.DESCRICAO);
    CarregarLista();
    // CarregarLista has just selected the first row; this moves the selection to the model that
    // was saved.
    for (int r = 0; r < GridLista->rowCount(); ++r)
        if (GridLista->item(r, 0)->data(Qt::UserRole).toInt() == FModelo.CODIGO) GridLista->selectRow(r);
    PageControl->setCurrentWidget(TabLista);
    Mensagem(QStringLiteral("Configuração salva com sucesso!"));
}

void TFrmConfigEtiqueta::btnCancelarClick()
{
    // The working copy is replaced by an empty model, without a question about unsaved changes.
    FModelo = TModeloEtiqueta();
    lblPreview->clear();
    PageControl->setCurrentWidget(TabLista);
}

// Draws the first row of labels with sample data. Only readable numbers are required, not a model
// that passes Verificar, so an unfinished layout can be looked at; if the drawing fails, the old
// preview is removed so it is not taken for the new one.
void TFrmConfigEtiqueta::btnVisualizarClick()
{
    if (!LerTela()) return;
    try {
        constexpr double pontosPorMm = 6;
        const report::LabelSheet amostra(FModelo.Impressora(true), FModelo.Formato(), FModelo.AmostrasTeste());
        QImage imagem = amostra.rowImage(0, pontosPorMm);
        // The edges of each label, on screen only.
        QPainter pintor(&imagem);
        pintor.setPen(QColor(160, 160, 160));
        // One frame for each label across the row. With LARGURA 40 and 3 columns the frames start
        // at 0, 240 and 480 and are 239 wide; the 1 taken off keeps the right and bottom lines
        // inside the image.
        for (int k = 0; k < FModelo.COLUNAS; ++k)
            pintor.drawRect(QRectF(k * FModelo.LARGURA * pontosPorMm, 0, FModelo.LARGURA * pontosPorMm - 1, imagem.height() - 1));
        // Painting has to be finished before the image is converted to a pixmap.
        pintor.end();
        lblPreview->setPixmap(QPixmap::fromImage(imagem));
    } catch (const std::exception& e) {
        lblPreview->clear();
        Mensagem(messageOf(e));
    }
}

// Test-prints sample data with the layout as it is on the screen, saved or not. The right and the
// model are checked before the number of copies is asked, so nobody answers a question in vain.
void TFrmConfigEtiqueta::btnImprimirClick()
{
    if (!LerTela()) return;
    if (!Permitido(PodeImprimir(), QStringLiteral("imprimir"))) return;
    if (const QString erro = FModelo.Verificar(); !erro.isEmpty()) {
        Mensagem(erro);
        return;
    }
    QInputDialog pergunta(this);
    pergunta.setObjectName(QStringLiteral("InputQuantidade"));
    pergunta.setWindowTitle(QStringLiteral("Quantidade"));
    pergunta.setLabelText(QStringLiteral("Informe o numero de cópias"));
    pergunta.setTextValue(QStringLiteral("1"));
    if (ui::execModal(pergunta) != QDialog::Accepted) return;
    bool ok = false;
    const int copias = pergunta.textValue().trimmed().toInt(&ok);
    // Empty text, "2,5", "0" and "-1" all end here, as only a whole number from 1 up is accepted.
    if (!ok || copias < 1) {
        Mensagem(QStringLiteral("Número de cópias inválido."));
        return;
    }
    try {
        TImpressaoEtiquetas::Imprimir(this, FModelo.Impressora(true), FModelo.Formato(), FModelo.AmostrasTeste(), copias,
                                      FModelo.PortaPdf());
    } catch (const devices::PortOpenError& e) {
        // The printer could not be opened: said so, then as every failed test print.
        RegistrarErro(QStringLiteral("ERRO_IMPRIMIR_ETIQUETA"), messageOf(e));
        // This handler stands before the general one, which would otherwise catch the error first
        // and show only the second message.
        Mensagem(QStringLiteral("Erro ao ativar impressora: ") + messageOf(e));
        Mensagem(QStringLiteral("Erro ao imprimir etiqueta: ") + messageOf(e));
        return;
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("ERRO_IMPRIMIR_ETIQUETA"), messageOf(e));
        Mensagem(QStringLiteral("Erro ao imprimir etiqueta: ") + messageOf(e));
        return;
    }
    Mensagem(QStringLiteral("Etiqueta impressa com sucesso!"));
}

void TFrmConfigEtiqueta::btnIncluirCampoClick()
{
    // The grid is about to be rebuilt, so the typed values are read first or they would be lost.
    if (!LerTela()) return;
    try {
        TCampoEtiqueta c;
        c.DESCRICAO = TModeloEtiqueta::NomesCampos().first();
        // The model can refuse another field with InvalidOperation; the grid is then left as it
        // was.
        FModelo.AdicionarCampo(c);
    } catch (const InvalidOperation& e) {
        Mensagem(e.message());
        return;
    }
    MostrarModelo();
    // The new field is expected in the last row, which becomes the current one so the user can go
    // on there.
    GridCampos->setCurrentCell(GridCampos->rowCount() - 1, ccCampo);
}

void TFrmConfigEtiqueta::btnExcluirCampoClick()
{
    const int r = GridCampos->currentRow();
    if (r < 0 || !LerTela()) return;
    // LerTela has just rebuilt Campos with one entry per grid row in the same order, so the row
    // number is also the index. The stored model keeps the field until "Gravar".
    FModelo.Campos.erase(FModelo.Campos.begin() + r);
    MostrarModelo();
}

void TFrmConfigEtiqueta::btnTemplateClick()
{
    QInputDialog pergunta(this);
    pergunta.setObjectName(QStringLiteral("InputTemplate"));
    pergunta.setWindowTitle(QStringLiteral("Modelo Pronto"));
    pergunta.setLabelText(QStringLiteral("Escolha: PADRAO, COMPACTO"));
    pergunta.setTextValue(QStringLiteral("PADRAO"));
    if (ui::execModal(pergunta) != QDialog::Accepted) return;
    // The name goes on as typed; AplicarTemplate judges it and reports one it does not know.
    AplicarTemplate(pergunta.textValue());
}

void TFrmConfigEtiqueta::ExecutarAssistente()
{
    // Works only while the layout page is showing. The typed values are read before the questions,
    // so a bad number is reported before the user answers anything.
    if (PageControl->currentWidget() != TabConfiguracoes || !LerTela()) return;
    if (ui::messageBox(QMessageBox::Question, windowTitle(),
                       QStringLiteral("Deseja usar o assistente para configurar a etiqueta?"), QMessageBox::Yes | QMessageBox::No,
                       QMessageBox::Yes, this)
        != QMessageBox::Yes)
        return;
    QInputDialog pergunta(this);
    pergunta.setObjectName(QStringLiteral("InputAssistente"));
    pergunta.setWindowTitle(QStringLiteral("Tipo de Etiqueta"));
    pergunta.setLabelText(QStringLiteral("Escolha: PRODUTO, PRECO, PROMOCAO"));
    pergunta.setTextValue(QStringLiteral("PRODUTO"));
    if (ui::execModal(pergunta) != QDialog::Accepted) return;
    // False means the typed name is not a known label type; the page is then not redrawn.
    if (!FModelo.AplicarAssistente(pergunta.textValue())) {
        Mensagem(QStringLiteral("Tipo de etiqueta inválido! Use: PRODUTO, PRECO ou PROMOCAO"));
        return;
    }
    MostrarModelo();
}

void TFrmConfigEtiqueta::AplicarTemplate(const QString& Template)
{
    if (PageControl->currentWidget() != TabConfiguracoes || !LerTela()) return;
    try {
        if (!FModelo.AplicarTemplate(Template)) {
            Mensagem(QStringLiteral("Template não encontrado! Use: PADRAO ou COMPACTO"));
            return;
        }
    } catch (const InvalidOperation& e) {
        // After this message the page is still redrawn, so it shows what FModelo holds now; an
        // unknown template name returns earlier, without a redraw.
        Mensagem(e.message());
    }
    MostrarModelo();
}

void TFrmConfigEtiqueta::AjustarCamposAutomaticamente()
{
    if (PageControl->currentWidget() != TabConfiguracoes || !LerTela()) return;
    // The typed values were read just before, so the arrangement works on what the screen shows.
    FModelo.AjustarCamposAutomaticamente();
    MostrarModelo();
}

void TFrmConfigEtiqueta::ExportarConfiguracaoEtiqueta()
{
    if (PageControl->currentWidget() != TabConfiguracoes || !LerTela()) return;
    QFileDialog dialogo(this, QStringLiteral("Exportar Configuração de Etiqueta"), QDir::homePath(),
                        QStringLiteral("Configuração de Etiqueta (*.ini)"));
    dialogo.setObjectName(QStringLiteral("SaveDialog"));
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets one: "caixa" is written as "caixa.ini".
    dialogo.setDefaultSuffix(QStringLiteral("ini"));
    // Qt's own dialog is used instead of the system's.
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    if (ui::execModal(dialogo) != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return;
    try {
        // Exports the layout as typed, which may differ from the stored model.
        FModelo.Exportar(dialogo.selectedFiles().first());
    } catch (const std::exception& e) {
        Mensagem(QStringLiteral("Erro ao exportar configuração: ") + messageOf(e));
        return;
    }
    Mensagem(QStringLiteral("Configuração exportada com sucesso!"));
}

void TFrmConfigEtiqueta::ImportarConfiguracaoEtiqueta()
{
    if (PageControl->currentWidget() != TabConfiguracoes || !LerTela()) return;
    QFileDialog dialogo(this, QStringLiteral("Importar Configuração de Etiqueta"), QDir::homePath(),
                        QStringLiteral("Configuração de Etiqueta (*.ini)"));
    dialogo.setObjectName(QStringLiteral("OpenDialog"));
    dialogo.setAcceptMode(QFileDialog::AcceptOpen);
    dialogo.setFileMode(QFileDialog::ExistingFile);
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    if (ui::execModal(dialogo) != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return;
    QString mensagem;
    try {
        // The import works on a copy, and FModelo takes it over only when the whole file was read;
        // a failure midway leaves the current layout as it was.
        TModeloEtiqueta m = FModelo;
        mensagem = m.Importar(dialogo.selectedFiles().first());
        FModelo = m;
    } catch (const std::exception& e) {
        Mensagem(QStringLiteral("Erro ao importar configuração: ") + messageOf(e));
        return;
    }
    MostrarModelo();
    // The text returned by Importar is shown after the redraw, so the user already sees the
    // imported layout behind it.
    Mensagem(mensagem);
}
