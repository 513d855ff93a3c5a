/*
 * Gives a register window two stacked pages, a search list and an edit form, both working on the
 * one dataset QryCadastro. The constructor builds the widgets; FormCreate then has
 * ConfigurarCamposTabela name the table, keeps the dataset's SQL as a template in FSqlBase and
 * loads the first list. Searches rebuild the SQL from that template, so nothing added for one
 * search stays for the next. FEstadoAtual picks the page shown and what the function keys do.
 * Saving and deleting run hooks before and after the write, record the operation and then search
 * again.
 */
#include "TfrmBaseCadastro.h"

#include "TSistemaMensagens.h"
#include "foundation/TdmConexao.h"
#include "platform/core/Exceptions.h"
#include "platform/db/LikePattern.h"
#include "platform/db/TextSearch.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <optional>

namespace {

// The longest search text the box takes.
constexpr int kTamanhoPesquisa = 200;

// Builds a footer button that can't become the dialog's default, so Enter pressed in an edit
// doesn't click it. The legend is read as UTF-8, the object name as Latin-1, so the name must stay
// plain.
QPushButton* botao(QWidget* parent, const char* nome, const char* legenda)
{
    auto* b = new QPushButton(QString::fromUtf8(legenda), parent);
    b->setObjectName(QString::fromLatin1(nome));
    b->setFlat(true);
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setFocusPolicy(Qt::NoFocus); // a click leaves the focus in the edit it was in
    b->setMinimumHeight(32);
    return b;
}

} // namespace

// The dataset gets a null connection when dmConexao does not exist yet: the window can still be
// built, and FormCreate reports the missing connection later. Dataset and binder are children of
// the window, which deletes them.
TfrmBaseCadastro::TfrmBaseCadastro(QWidget* parent) : TfrmUniversal(parent)
{
    setWindowTitle(QStringLiteral("Base para Cadastro"));
    resize(1025, height());
    QryCadastro = new zorv::db::Dataset(dmConexao ? &dmConexao->DBConexao : nullptr, this);
    QryCadastro->setObjectName(QStringLiteral("QryCadastro"));
    dsCadastro = new zorv::ui::DataBinder(QryCadastro, this);
    dsCadastro->setObjectName(QStringLiteral("dsCadastro"));
    dsCadastro->setEnableMode(zorv::ui::FieldBinding::Enable::WhenEditing);
    MontarJanela();
}

TfrmBaseCadastro::~TfrmBaseCadastro() = default;

// Runs from the constructor, before FormCreate, so it only builds and connects widgets and touches
// no data. The object names match the member names.
void TfrmBaseCadastro::MontarJanela()
{
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    PagePrincipal = new QStackedWidget(this);
    PagePrincipal->setObjectName(QStringLiteral("PagePrincipal"));
    raiz->addWidget(PagePrincipal);

    // Search page.
    TabPesquisa = new QWidget(PagePrincipal);
    TabPesquisa->setObjectName(QStringLiteral("TabPesquisa"));
    auto* pesquisa = new QVBoxLayout(TabPesquisa);
    gbLocalizar = new QGroupBox(QStringLiteral("F6 | Localizar "), TabPesquisa);
    gbLocalizar->setObjectName(QStringLiteral("gbLocalizar"));
    auto* gl = new QVBoxLayout(gbLocalizar);
    EditPesq = new QLineEdit(gbLocalizar);
    EditPesq->setObjectName(QStringLiteral("EditPesq"));
    EditPesq->setMaxLength(kTamanhoPesquisa);
    EditPesq->setAlignment(Qt::AlignCenter);
    EditPesq->setFrame(false);
    QFont f = EditPesq->font();
    f.setPointSize(11);
    EditPesq->setFont(f);
    EditPesq->setToolTip(QStringLiteral("Digite aqui o que deseja pesquisar..."));
    EditPesq->setPlaceholderText(QStringLiteral("Digite aqui o que deseja pesquisar..."));
    // Routes the box's key presses through eventFilter, which handles Enter.
    EditPesq->installEventFilter(this);
    gl->addWidget(EditPesq);
    pesquisa->addWidget(gbLocalizar);

    JvDBGrid1 = new zorv::ui::DataGrid(TabPesquisa);
    JvDBGrid1->setObjectName(QStringLiteral("JvDBGrid1"));
    JvDBGrid1->setDataset(QryCadastro);
    pesquisa->addWidget(JvDBGrid1, 1);

    // The order of the tabs is a contract with ExecutarLocalizar, which reads the index: 0 filters
    // on 'SIM', 1 on 'NAO', and 2 adds no filter. A tab inserted in between would shift these
    // meanings.
    TabSet1 = new QTabBar(TabPesquisa);
    TabSet1->setObjectName(QStringLiteral("TabSet1"));
    TabSet1->setShape(QTabBar::RoundedSouth);
    TabSet1->addTab(QStringLiteral("Ativos"));
    TabSet1->addTab(QStringLiteral("Inativos"));
    TabSet1->addTab(QStringLiteral("Todos"));
    TabSet1->setFocusPolicy(Qt::NoFocus);
    pesquisa->addWidget(TabSet1);

    auto* rodape = new QWidget(TabPesquisa);
    rodape->setObjectName(QStringLiteral("PanelBotoes"));
    auto* rl = new QHBoxLayout(rodape);
    rl->setContentsMargins(0, 0, 0, 0);
    btnNovo = botao(rodape, "btnNovo", "F2 | Novo");
    btnEditar = botao(rodape, "btnEditar", "F3 | Editar");
    btnExcluir = botao(rodape, "btnExcluir", "Del | Excluir");
    btnImprimir = botao(rodape, "btnImprimir", "F4 | Imprimir");
    btnHistorico = botao(rodape, "btnHistorico", "F7 | Historico");
    btnSair = botao(rodape, "btnSair", "Esc | Sair");
    // Both stay hidden until ConfigurarBotoes shows them according to the user's rights at the
    // first show.
    btnImprimir->setVisible(false);
    btnHistorico->setVisible(false);
    for (QPushButton* b : {btnNovo, btnEditar, btnExcluir, btnImprimir, btnHistorico}) rl->addWidget(b);
    rl->addStretch();
    rl->addWidget(btnSair);
    pesquisa->addWidget(rodape);
    PagePrincipal->addWidget(TabPesquisa);

    // Edit page.
    TabCadastro = new QWidget(PagePrincipal);
    TabCadastro->setObjectName(QStringLiteral("TabCadastro"));
    auto* cadastro = new QVBoxLayout(TabCadastro);
    ScrollBoxPrincipal = new QScrollArea(TabCadastro);
    ScrollBoxPrincipal->setObjectName(QStringLiteral("ScrollBoxPrincipal"));
    // Lets the field panel follow the width of the scroll area instead of keeping its own size.
    ScrollBoxPrincipal->setWidgetResizable(true);
    PainelCampos = new QWidget(ScrollBoxPrincipal);
    PainelCampos->setObjectName(QStringLiteral("PainelCampos"));
    LayoutCampos = new QFormLayout(PainelCampos);
    ScrollBoxPrincipal->setWidget(PainelCampos);
    cadastro->addWidget(ScrollBoxPrincipal, 1);
    auto* rodapeCadastro = new QWidget(TabCadastro);
    rodapeCadastro->setObjectName(QStringLiteral("PanelBotoesCadastro"));
    auto* rc = new QHBoxLayout(rodapeCadastro);
    rc->setContentsMargins(0, 0, 0, 0);
    btnSalvar = botao(rodapeCadastro, "btnSalvar", "F5 | Salvar");
    btnCancelar = botao(rodapeCadastro, "btnCancelar", "F4 | Cancelar");
    rc->addWidget(btnSalvar);
    rc->addWidget(btnCancelar);
    rc->addStretch();
    cadastro->addWidget(rodapeCadastro);
    PagePrincipal->addWidget(TabCadastro);
    PagePrincipal->setCurrentWidget(TabPesquisa);

    connect(btnNovo, &QPushButton::clicked, this, &TfrmBaseCadastro::btnNovoClick);
    connect(btnEditar, &QPushButton::clicked, this, &TfrmBaseCadastro::btnEditarClick);
    connect(btnExcluir, &QPushButton::clicked, this, &TfrmBaseCadastro::btnExcluirClick);
    connect(btnImprimir, &QPushButton::clicked, this, &TfrmBaseCadastro::btnImprimirClick);
    connect(btnHistorico, &QPushButton::clicked, this, &TfrmBaseCadastro::btnHistoricoClick);
    connect(btnSair, &QPushButton::clicked, this, &TfrmBaseCadastro::btnSairClick);
    connect(btnSalvar, &QPushButton::clicked, this, &TfrmBaseCadastro::btnSalvarClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TfrmBaseCadastro::btnCancelarClick);
    // The test comes first so that activating an empty grid does nothing, instead of raising the
    // "no record selected" warning of ExecutarEditar.
    connect(JvDBGrid1, &zorv::ui::DataGrid::rowActivated, this, [this] {
        if (TemRegistro()) ExecutarEditar();
    });
    // Every change of the text runs a new query, so the list narrows while the user types. These
    // two connections come after the tabs were added: adding the first tab also emits
    // currentChanged, which here reaches nobody.
    connect(EditPesq, &QLineEdit::textChanged, this, &TfrmBaseCadastro::Localizar);
    connect(TabSet1, &QTabBar::currentChanged, this, &TfrmBaseCadastro::Localizar);
}

// Rows appear in the order of the calls. FocarEdicao finds the edit afterwards because the layout
// puts it inside PainelCampos.
void TfrmBaseCadastro::adicionarCampo(const QString& rotulo, QWidget* edit)
{
    LayoutCampos->addRow(rotulo, edit);
}

// Clears only the maximized and minimized bits and keeps the other state flags. A form embedded in
// another widget is no window of its own and is left as it is.
void TfrmBaseCadastro::ConfigurarFormulario()
{
    TfrmUniversal::ConfigurarFormulario();
    if (isWindow()) setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
}

// The steps depend on each other: ConfigurarCamposTabela must have filled FTabelaPrincipal and the
// dataset's SQL before the checks, the template copy and the first search. A failure is logged and
// shown but not passed on. If it comes before the template is copied, FSqlBase stays empty and
// Localizar does nothing from then on.
void TfrmBaseCadastro::FormCreate()
{
    TfrmUniversal::FormCreate();
    try {
        if (windowTitle().trimmed().isEmpty()) setWindowTitle(NomeClasse());
        {
            // Without the blocker, a change of tab here would call Localizar through
            // currentChanged. The first list is loaded further down, once the table is set up.
            const QSignalBlocker bloqueio(TabSet1);
            TabSet1->setCurrentIndex(0);
        }
        PagePrincipal->setCurrentWidget(TabPesquisa);
        Inicializar(TTipoFormulario::tfCadastro, objectName());
        ConfigurarCamposTabela();
        if (FTabelaPrincipal.trimmed().isEmpty())
            throw zorv::Exception(QStringLiteral("TabelaPrincipal não foi configurada! Implemente ConfigurarCamposTabela."));
        if (!dmConexao) throw zorv::InvalidOperation(QStringLiteral("Não há conexão com o banco de dados."));
        FSqlBase = QryCadastro->sql();
        // FCampoCodigo is the key that identifies the row when the dataset writes changes to the
        // table; ExecutarLocalizar later replaces the SQL but not this setting.
        QryCadastro->setUpdateTable(FTabelaPrincipal, {FCampoCodigo});
        // The list of the first status tab shows at once.
        ExecutarLocalizar();
        // Comes after the search because AtualizarBotoes asks TemRegistro whether the list has a
        // row to edit or delete.
        DefinirEstado(TEstadoFormulario::efNavegacao);
    } catch (const std::exception& e) {
        const QString msg = zorv::messageOf(e);
        RegistrarErro(QStringLiteral("ERRO_FORM_CREATE"), msg);
        ExibirMensagem(QStringLiteral("Erro ao inicializar formulário: ") + msg, QStringLiteral("ERRO"));
    }
}

void TfrmBaseCadastro::AvisarSemAcesso()
{
    ExibirMensagem(QStringLiteral("Você não tem permissão para acessar este cadastro."), QStringLiteral("ERRO"));
}

// The buttons are set up at the first show only; FPermissaoCarregada keeps later shows from
// repeating it. The focus goes to the search box only while the search page is in front, so
// showing the window again during an edit does not move it.
void TfrmBaseCadastro::FormShow()
{
    // The view right was checked before (TfrmUniversal::showEvent).
    try {
        if (!FPermissaoCarregada) {
            ConfigurarBotoes();
            FPermissaoCarregada = true;
        }
        if (PagePrincipal->currentWidget() == TabPesquisa && EditPesq->isEnabled()) EditPesq->setFocus();
    } catch (const std::exception& e) {
        const QString msg = zorv::messageOf(e);
        RegistrarErro(QStringLiteral("ERRO_FORM_SHOW"), msg);
        ExibirMensagem(QStringLiteral("Erro ao exibir formulário: ") + msg, QStringLiteral("ERRO"));
    }
}

// Shows and enables each button by the user's right alone, whether or not the list has a row.
// ExecutarEditar and ExecutarExcluir therefore test TemRegistro themselves. A failure here is
// logged without a message to the user.
void TfrmBaseCadastro::ConfigurarBotoes()
{
    try {
        const struct {
            QPushButton* botao;
            bool pode;
        } botoes[] = {{btnNovo, PodeIncluir()},
                      {btnEditar, PodeAlterar()},
                      {btnExcluir, PodeExcluir()},
                      {btnImprimir, PodeImprimir()},
                      {btnHistorico, PodeVisualizar()}};
        for (const auto& b : botoes) {
            b.botao->setEnabled(b.pode);
            b.botao->setVisible(b.pode);
        }
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("ERRO_CONFIGURAR_BOTOES"), zorv::messageOf(e));
    }
}

// The order matters: the row count and position are asked only of an open dataset. A negative
// recNo means that no row is current, even if the list has some.
bool TfrmBaseCadastro::TemRegistro() const
{
    return QryCadastro->isActive() && !QryCadastro->isEmpty() && QryCadastro->recNo() >= 0;
}

// Rebuilds the SQL from FSqlBase, binds the search text and opens the dataset. It lets exceptions
// through: FormCreate and Localizar each report them with their own message.
void TfrmBaseCadastro::ExecutarLocalizar()
{
    QString filtro;
    if (!FCampoStatus.isEmpty()) {
        switch (TabSet1->currentIndex()) {
        case 0: filtro = QStringLiteral(" AND %1='SIM' ").arg(FCampoStatus); break;
        case 1: filtro = QStringLiteral(" AND %1='NAO' ").arg(FCampoStatus); break;
        default: break;
        }
    }
    // Dots and commas typed with digits are dropped ("12.345,6" searches 123456); a blank
    // between words matches anything in between ("JOAO SILVA" finds "JOAO DA SILVA"); anything
    // else typed matches itself ("%" and "_" are no wildcards).
    const QString texto = EditPesq->text().trimmed();
    // Only the pattern loses its dots and commas. Whether a search was typed at all is decided on
    // texto: a lone "." gives an empty limpo and the pattern "%%", which finds the same rows as
    // "%".
    QString semPontos = texto;
    semPontos.remove(u'.').remove(u',');
    // Two blanks in a row give an empty word and so "%%", which matches the same as one "%".
    QStringList palavras = semPontos.split(u' ');
    // The words are escaped before they are joined; escaping after the join would also turn the
    // "%" placed between them into plain text.
    for (QString& p : palavras) p = zorv::db::likeLiteral(p);
    const QString limpo = palavras.join(u'%');

    // The grid is detached while the dataset closes, changes its SQL and opens again, so it does
    // not follow the steps in between.
    JvDBGrid1->setDataset(nullptr);
    // Attaches the grid again when the method is left, also when open() or the preparation throws;
    // otherwise a failed search would leave the grid without its dataset.
    struct Religar {
        TfrmBaseCadastro* w;
        ~Religar() { w->JvDBGrid1->setDataset(w->QryCadastro); }
    } religar{this};
    QryCadastro->close();
    QString sql = FSqlBase;
    // A template without this exact marker, in lower case, is not filtered by the status tabs.
    sql.replace(QStringLiteral("/*where*/"), filtro, Qt::CaseSensitive);
    // The search text is compared with columns of several sizes: it is given a size of its own
    // (the text escaped, with its wildcards), or the engine takes the shortest column's and a
    // longer text fails ("string right truncation") instead of finding nothing. Each LIKE it is
    // the pattern of declares its escape.
    static const QRegularExpression jaMedido(QStringLiteral("CAST\\(\\s*:PROCURAR\\s+AS\\s+VARCHAR\\(\\d+\\)\\s*\\)"),
                                             QRegularExpression::CaseInsensitiveOption);
    // The lookbehind and the word boundary keep the match to the whole parameter name, so
    // :PROCURAR2 is left alone.
    static const QRegularExpression procurar(QStringLiteral("(?<!\\w):PROCURAR\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression padrao(
        QStringLiteral(
            "(LIKE\\s+(?:UPPER\\(\\s*CAST\\(:PROCURAR AS VARCHAR\\(\\d+\\)\\)\\s*\\)|CAST\\(:PROCURAR AS VARCHAR\\(\\d+\\)\\)))"),
        QRegularExpression::CaseInsensitiveOption);
    // The three replacements only work in this order. A size the register wrote itself is removed
    // first, or the next step would put one CAST inside another. Then each parameter gets the
    // common size. Last, the escape is added after each LIKE, recognized by the exact CAST text
    // the second step wrote. For example, "LIKE UPPER(:procurar)" becomes "LIKE
    // UPPER(CAST(:PROCURAR AS VARCHAR(n)))" followed by the escape clause, which also settles the
    // parameter name in upper case.
    sql.replace(jaMedido, QStringLiteral(":PROCURAR"));
    sql.replace(procurar, QStringLiteral("CAST(:PROCURAR AS VARCHAR(%1))").arg(zorv::db::likePatternLength(kTamanhoPesquisa)));
    sql.replace(padrao, QStringLiteral("\\1") + QLatin1String(zorv::db::LikeEscape));
    // Case and accents ignored, as in every search ("jose" finds "JOSÉ").
    sql = zorv::db::searchableComparisons(sql, QStringLiteral("PROCURAR"));
    QryCadastro->setSql(sql);
    // A register's SQL may leave the parameter out, and nothing is bound then. With no text the
    // pattern is "%", which any non-null value matches; "JOAO SILVA" is bound as "%JOAO%SILVA%".
    if (QryCadastro->paramNames().contains(QStringLiteral("PROCURAR")))
        QryCadastro->bind(QStringLiteral("PROCURAR"), texto.isEmpty() ? QStringLiteral("%") : u'%' + limpo + u'%');
    QryCadastro->open();
}

// The search used by the events and after a save or delete. Errors end here with a log entry and a
// message, so callers can't rely on the dataset being open afterwards.
void TfrmBaseCadastro::Localizar()
{
    if (FSqlBase.isEmpty()) return; // not set up (yet)
    try {
        ExecutarLocalizar();
    } catch (const std::exception& e) {
        const QString msg = zorv::messageOf(e);
        RegistrarErro(QStringLiteral("ERRO_LOCALIZA"), msg);
        ExibirMensagem(QStringLiteral("Erro ao pesquisar: ") + msg, QStringLiteral("ERRO"));
    }
}

// State changes go through here so that the page and the buttons follow FEstadoAtual;
// FormCloseQuery sets the field directly, as the window is closing.
void TfrmBaseCadastro::DefinirEstado(TEstadoFormulario AEstado)
{
    FEstadoAtual = AEstado;
    AtualizarBotoes();
}

// In navigation, edit and delete need both the right and a current row. The other states share the
// edit page, where saving and cancelling are available. Visibility is not touched here;
// ConfigurarBotoes decides it.
void TfrmBaseCadastro::AtualizarBotoes()
{
    if (FEstadoAtual == TEstadoFormulario::efNavegacao) {
        PagePrincipal->setCurrentWidget(TabPesquisa);
        const bool temRegistro = TemRegistro();
        btnNovo->setEnabled(PodeIncluir());
        btnEditar->setEnabled(PodeAlterar() && temRegistro);
        btnExcluir->setEnabled(PodeExcluir() && temRegistro);
        btnImprimir->setEnabled(PodeImprimir());
        btnHistorico->setEnabled(PodeVisualizar());
        EditPesq->setEnabled(true);
        JvDBGrid1->setEnabled(true);
        TabSet1->setEnabled(true);
    } else {
        PagePrincipal->setCurrentWidget(TabCadastro);
        btnSalvar->setEnabled(true);
        btnCancelar->setEnabled(true);
    }
}

// The state is set first because it brings the search page to the front; before that the search
// box is not visible and would not get the focus.
void TfrmBaseCadastro::VoltarNavegacao()
{
    DefinirEstado(TEstadoFormulario::efNavegacao);
    if (EditPesq->isVisible() && EditPesq->isEnabled()) EditPesq->setFocus();
}

void TfrmBaseCadastro::FocarEdicao()
{
    // The first edit that takes focus; the scroll box itself when none does.
    QWidget* w = PainelCampos->nextInFocusChain();
    while (w && w != PainelCampos) {
        // Widgets that take focus only by click are passed over. isVisibleTo asks whether the edit
        // is hidden within the panel, which also gives the right answer while the window itself is
        // not on screen.
        if (PainelCampos->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled()
            && w->isVisibleTo(PainelCampos)) {
            w->setFocus();
            return;
        }
        w = w->nextInFocusChain();
    }
    if (ScrollBoxPrincipal->isEnabled()) ScrollBoxPrincipal->setFocus();
}

// Common end of a failed operation: the bare message goes to the log under the code in acao, and
// the user sees it with the prefix in front.
void TfrmBaseCadastro::ErroOperacao(const char* acao, const QString& prefixo, const std::exception& e)
{
    const QString msg = zorv::messageOf(e);
    RegistrarErro(QString::fromLatin1(acao), msg);
    ExibirMensagem(prefixo + msg, QStringLiteral("ERRO"));
}

// The right is tested again here because the call may come from a place other than the button. The
// dataset enters insert state before the focus is set: the binder enables edits by WhenEditing,
// and FocarEdicao skips disabled ones.
void TfrmBaseCadastro::ExecutarNovo()
{
    if (!PodeIncluir()) {
        ExibirMensagem(QStringLiteral("Você não tem permissão para incluir registros."), QStringLiteral("ERRO"));
        return;
    }
    try {
        if (!QryCadastro->isActive()) QryCadastro->open();
        // Zero means "no code yet"; ExecutarSalvar fills it in after the insert and does not look
        // for the row while it is zero.
        FCodigoAtual = 0;
        QryCadastro->insert(); // the register's defaults come from QryCadastro->onNewRecord
        DefinirEstado(TEstadoFormulario::efInclusao);
        FocarEdicao();
    } catch (const zorv::Abort&) {
    } catch (const std::exception& e) {
        ErroOperacao("ERRO_EXECUTAR_NOVO", QStringLiteral("Erro ao iniciar novo registro: "), e);
    }
}

void TfrmBaseCadastro::ExecutarEditar()
{
    if (!PodeAlterar()) {
        ExibirMensagem(QStringLiteral("Você não tem permissão para alterar registros."), QStringLiteral("ERRO"));
        return;
    }
    if (!TemRegistro()) {
        ExibirMensagem(QStringLiteral("Nenhum registro selecionado para edição."), QStringLiteral("AVISO"));
        return;
    }
    try {
        // Remembered for the whole edit: the save uses it for the operation record and to find the
        // row again after the list is reloaded.
        FCodigoAtual = QryCadastro->value(FCampoCodigo).toInt();
        QryCadastro->edit();
        DefinirEstado(TEstadoFormulario::efEdicao);
        FocarEdicao();
    } catch (const zorv::Abort&) {
    } catch (const std::exception& e) {
        ErroOperacao("ERRO_EXECUTAR_EDITAR", QStringLiteral("Erro ao editar registro: "), e);
    }
}

void TfrmBaseCadastro::ExecutarExcluir()
{
    if (!PodeExcluir()) {
        ExibirMensagem(QStringLiteral("Você não tem permissão para excluir registros."), QStringLiteral("ERRO"));
        return;
    }
    if (!TemRegistro()) {
        ExibirMensagem(QStringLiteral("Nenhum registro selecionado para exclusão."), QStringLiteral("AVISO"));
        return;
    }
    try {
        // Code and label are read while the row still exists; both are needed for the record of
        // the operation after the delete.
        const int codigo = QryCadastro->value(FCampoCodigo).toInt();
        const QString rotulo =
            FCampoDescricao.isEmpty() ? QStringLiteral("Código %1").arg(codigo) : QryCadastro->value(FCampoDescricao).toString();
        if (!TSistemaMensagens::Confirmar(
                QStringLiteral("Deseja realmente excluir o registro:%1%2?").arg(QStringLiteral("\r\n"), rotulo),
                QStringLiteral("Confirmar Exclusão")))
            return;
        // An exception from this hook leaves the row in place, since it runs before
        // ExcluirRegistro.
        AntesExcluir();
        ExcluirRegistro();
        RegistrarOperacao(FTabelaPrincipal, QStringLiteral("DELETE"), codigo, rotulo, QString());
        DepoisExcluir();
        ExibirMensagem(QStringLiteral("Registro excluído com sucesso!"), QStringLiteral("SUCESSO"));
        Localizar();
    } catch (const zorv::Abort&) {
    } catch (const std::exception& e) {
        ErroOperacao("ERRO_EXECUTAR_EXCLUIR", QStringLiteral("Erro ao excluir registro: "), e);
    }
}

// Kept apart from ExecutarExcluir, so that the confirmation, hooks and logging there don't depend
// on how the row is removed.
void TfrmBaseCadastro::ExcluirRegistro()
{
    QryCadastro->remove();
}

// Stops at the first required field that is null, so the user gets one message at a time.
// Autoincrement fields are passed over, as they may have no value before the insert. The focus
// moves only if the field has an enabled widget bound to it.
bool TfrmBaseCadastro::ValidarCampos()
{
    for (int i = 0; i < QryCadastro->fieldCount(); ++i) {
        const zorv::db::DatasetField& f = QryCadastro->field(i);
        if (!f.required || f.autoIncrement || !QryCadastro->value(i).isNull()) continue;
        ExibirMensagem(QStringLiteral("O campo \"%1\" é obrigatório").arg(f.displayName()), QStringLiteral("AVISO"));
        if (QWidget* w = dsCadastro->widgetFor(f.name); w && w->isEnabled()) w->setFocus();
        return false;
    }
    return true;
}

void TfrmBaseCadastro::ExecutarSalvar()
{
    if (!QryCadastro->isEditing()) {
        VoltarNavegacao();
        ExibirMensagem(QStringLiteral("Nenhuma alteração para salvar"), QStringLiteral("AVISO"));
        return;
    }
    try {
        QryCadastro->updateRecord(); // what the edits hold, before the checks see the row
        if (!ValidarCampos()) return;
        // Must be read before GravarRegistro, because posting takes the dataset out of the insert
        // state.
        const bool inserindo = QryCadastro->state() == zorv::db::Dataset::State::Insert;
        AntesSalvar();
        GravarRegistro();
        if (inserindo) {
            // Read after the post, when a code assigned during the insert is in the row.
            FCodigoAtual = QryCadastro->value(FCampoCodigo).toInt();
            RegistrarOperacao(FTabelaPrincipal, QStringLiteral("INSERT"), FCodigoAtual, QString(),
                              QStringLiteral("Novo registro"));
            ExibirMensagem(QStringLiteral("Registro incluído com sucesso!"), QStringLiteral("SUCESSO"));
        } else {
            RegistrarOperacao(FTabelaPrincipal, QStringLiteral("UPDATE"), FCodigoAtual, QString(),
                              QStringLiteral("Registro alterado"));
            ExibirMensagem(QStringLiteral("Registro alterado com sucesso!"), QStringLiteral("SUCESSO"));
        }
        DepoisSalvar();
        Localizar();
        // The list stays on the row just saved when the search still shows it.
        if (QryCadastro->isActive() && FCodigoAtual != 0) QryCadastro->locate(FCampoCodigo, FCodigoAtual);
        VoltarNavegacao();
    } catch (const zorv::Abort&) {
    } catch (const std::exception& e) {
        ErroOperacao("ERRO_EXECUTAR_SALVAR", FPrefixoErroSalvar, e);
    }
}

// Writes the row and its details in one transaction; without a connection the same steps run with
// no transaction. On failure the exception goes on to ExecutarSalvar, which reports it and stays
// on the edit page.
void TfrmBaseCadastro::GravarRegistro()
{
    const zorv::db::Dataset::Snapshot antes = QryCadastro->snapshot();
    try {
        std::optional<zorv::db::TransactionGuard> transacao;
        if (QryCadastro->connection()) transacao.emplace(*QryCadastro->connection());
        QryCadastro->post();
        GravarDetalhes();
        if (transacao) transacao->commit();
    } catch (...) {
        // The guard was declared inside the try block, so it is already destroyed here and the
        // transaction has ended. If the post succeeded and GravarDetalhes then failed, the dataset
        // has left its editing state; the snapshot brings back the row as typed, so the user can
        // correct it and save again. If the state did not change, the edits are still there and
        // are left alone.
        if (QryCadastro->state() != antes.state) QryCadastro->restore(antes);
        throw;
    }
}

// With nothing being edited it returns to the list without asking. Answering no leaves both the
// edits and the page as they were. If cancelling fails, the error is only logged and the window
// still returns to the list.
void TfrmBaseCadastro::ExecutarCancelar()
{
    if (!QryCadastro->isEditing()) {
        VoltarNavegacao();
        return;
    }
    try {
        if (TSistemaMensagens::Confirmar(QStringLiteral("Deseja realmente cancelar? As alterações serão perdidas."),
                                         QStringLiteral("Confirmar Cancelamento"))) {
            QryCadastro->cancel();
            DepoisCancelar();
            VoltarNavegacao();
        }
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("ERRO_EXECUTAR_CANCELAR"), zorv::messageOf(e));
        VoltarNavegacao();
    }
}

void TfrmBaseCadastro::btnImprimirClick()
{
    try {
        if (PodeImprimir())
            ExibirMensagem(QStringLiteral("Função de impressão não implementada."), QStringLiteral("AVISO"));
        else
            ExibirMensagem(QStringLiteral("Você não tem permissão para imprimir."), QStringLiteral("ERRO"));
    } catch (const std::exception& e) {
        ErroOperacao("ERRO_IMPRIMIR", QStringLiteral("Erro ao imprimir: "), e);
    }
}

void TfrmBaseCadastro::btnHistoricoClick()
{
    try {
        if (PodeVisualizar())
            ExibirMensagem(QStringLiteral("Função de histórico não implementada."), QStringLiteral("AVISO"));
        else
            ExibirMensagem(QStringLiteral("Você não tem permissão para visualizar o histórico."), QStringLiteral("ERRO"));
    } catch (const std::exception& e) {
        ErroOperacao("ERRO_HISTORICO", QStringLiteral("Erro ao acessar histórico: "), e);
    }
}

// Returns true when the key was used up and false to let it go on, which includes keys whose
// button is disabled. Combinations with Ctrl, Alt or Meta are never taken; Shift is not tested. F4
// depends on the state: it prints in the list and cancels in the edit form.
bool TfrmBaseCadastro::FormKeyDown(QKeyEvent* AEvento)
{
    if (AEvento->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const int tecla = AEvento->key();
    if (FEstadoAtual == TEstadoFormulario::efNavegacao) {
        switch (tecla) {
        case Qt::Key_Escape: FecharJanela(); return true;
        case Qt::Key_F2:
            if (!btnNovo->isEnabled()) return false;
            ExecutarNovo();
            return true;
        case Qt::Key_F3:
            if (!btnEditar->isEnabled()) return false;
            ExecutarEditar();
            return true;
        case Qt::Key_Delete:
            if (!btnExcluir->isEnabled()) return false;
            ExecutarExcluir();
            return true;
        case Qt::Key_F4:
            if (!btnImprimir->isEnabled()) return false;
            btnImprimirClick();
            return true;
        case Qt::Key_F6:
            if (!EditPesq->isEnabled()) return false;
            EditPesq->setFocus();
            EditPesq->selectAll();
            return true;
        case Qt::Key_F7:
            if (!btnHistorico->isEnabled()) return false;
            btnHistoricoClick();
            return true;
        default: return false;
        }
    }
    switch (tecla) {
    case Qt::Key_Escape: ExecutarCancelar(); return true;
    case Qt::Key_F4:
        if (!btnCancelar->isEnabled()) return false;
        ExecutarCancelar();
        return true;
    case Qt::Key_F5:
        if (!btnSalvar->isEnabled()) return false;
        ExecutarSalvar();
        return true;
    default: return false;
    }
}

bool TfrmBaseCadastro::eventFilter(QObject* AObjeto, QEvent* AEvento)
{
    // Enter in the search box searches again; the key goes no further.
    if (AObjeto == EditPesq && AEvento->type() == QEvent::KeyPress) {
        // Return is the main key and Enter the one on the numeric keypad; Qt reports them
        // separately.
        const int tecla = static_cast<QKeyEvent*>(AEvento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            Localizar();
            return true;
        }
    }
    return TfrmUniversal::eventFilter(AObjeto, AEvento);
}

// Returning false keeps the window open. Unsaved edits are dropped only after the user agrees, and
// the dataset is cancelled before the window closes.
bool TfrmBaseCadastro::FormCloseQuery()
{
    if (!QryCadastro->isEditing()) return true;
    if (!TSistemaMensagens::Confirmar(QStringLiteral("Deseja realmente cancelar? As alterações serão perdidas."),
                                      QStringLiteral("Confirmar Cancelamento")))
        return false;
    QryCadastro->cancel();
    DepoisCancelar();
    FEstadoAtual = TEstadoFormulario::efNavegacao;
    return true;
}
