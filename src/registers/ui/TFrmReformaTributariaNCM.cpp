/*
 * Maintains the rows that tie an NCM to its IBS, CBS and IS rates, with a searchable grid above
 * and tabs bound to the current row below. The state of QryReforma rules the window:
 * AtualizarEstado reads it and sets the buttons, the mode label and the NCM shown. The NCM
 * bypasses the binder: SelecionarNCM turns the typed code into FIDNCMSelecionado, and
 * btnSalvarClick writes that id to ID_NCM. So btnNovoClick and btnEditarClick have to set
 * FIDNCMSelecionado whenever an edit begins. The constructor builds the controls, and FormCreate
 * then opens the dataset and fills the classification list.
 */
#include "TFrmReformaTributariaNCM.h"

#include "foundation/TdmConexao.h"
#include "foundation/ui/LookupCadastro.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "lookup/TIDBEditDialog.h"
#include "platform/core/Exceptions.h"
#include "platform/db/LikePattern.h"
#include "platform/db/Query.h"
#include "platform/db/TextSearch.h"
#include "platform/ui/Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using State = zorv::db::Dataset::State;

namespace {

// The base of the opening list, the search and the single-row read after a save, so all three give
// the same columns. A link without a classification stays in the list through the LEFT JOIN, while
// one whose NCM is gone drops out through the INNER JOIN. The text ends in a space so that a WHERE
// can follow directly.
const char* const kSqlLista = "SELECT RT.*, NCM.CODIGO AS NCM_CODIGO, NCM.DESCRICAO AS NCM_DESCRICAO, CST.CCLASSTRIB, "
                              "CST.DESCRICAO_CCLASSTRIB, CST.CST_CODIGO, CST.NOME AS CST_NOME "
                              "FROM REFORMA_TRIBUTARIA_NCM RT "
                              "INNER JOIN CAD_NCM NCM ON NCM.ID = RT.ID_NCM "
                              "LEFT JOIN CAD_CST_IBS_CBS CST ON CST.ID = RT.ID_CST_IBS_CBS ";

// The button is made without a parent and gets the window as parent when its layout is joined to
// the window's. The caption is read as UTF-8, so it may hold accents; the object name is plain
// Latin-1.
QPushButton* Botao(const char* nome, const char* texto)
{
    auto* b = new QPushButton(QString::fromUtf8(texto));
    b->setObjectName(QString::fromLatin1(nome));
    return b;
}

} // namespace

TFrmReformaTributariaNCM::TFrmReformaTributariaNCM(QWidget* parent) : TfrmUniversal(parent)
{
    setObjectName(QStringLiteral("FrmReformaTributariaNCM"));
    setWindowTitle(QStringLiteral("Reforma Tributária - Cadastro NCM"));
    // Without the data module the window is still built, on a dataset with no connection; the
    // methods that query test dmConexao again.
    zorv::db::Connection* conexao = dmConexao ? &dmConexao->DBConexao : nullptr;
    auto* raiz = new QVBoxLayout(this);

    auto* topo = new QHBoxLayout;
    topo->addWidget(new QLabel(QStringLiteral("Pesquisar:")));
    edtPesquisa = new QLineEdit;
    edtPesquisa->setObjectName(QStringLiteral("edtPesquisa"));
    edtPesquisa->setPlaceholderText(QStringLiteral("Digite o código NCM, descrição ou CST para pesquisar..."));
    btnPesquisar = Botao("btnPesquisar", "Pesquisar");
    topo->addWidget(edtPesquisa, 1);
    topo->addWidget(btnPesquisar);
    raiz->addLayout(topo);

    auto* botoes = new QHBoxLayout;
    btnNovo = Botao("btnNovo", "Novo (F2)");
    btnEditar = Botao("btnEditar", "Editar (F3)");
    btnSalvar = Botao("btnSalvar", "Salvar");
    btnCancelar = Botao("btnCancelar", "Cancelar (ESC)");
    btnExcluir = Botao("btnExcluir", "Excluir (Ctrl+Del)");
    btnAtualizar = Botao("btnAtualizar", "Atualizar (F5)");
    for (QPushButton* b : {btnNovo, btnEditar, btnSalvar, btnCancelar, btnExcluir, btnAtualizar}) botoes->addWidget(b);
    botoes->addStretch();
    raiz->addLayout(botoes);

    QryReforma = new zorv::db::Dataset(conexao, this);
    // A condition that is never true gives an open dataset with its columns but no rows. A new
    // link can thus be added at once, and existing ones are read when a search asks for them.
    QryReforma->setSql(QString::fromLatin1(kSqlLista) + QStringLiteral("WHERE 1=0"));
    // The list joins three tables, but changes go to this one alone, with the row found by its ID.
    QryReforma->setUpdateTable(QStringLiteral("REFORMA_TRIBUTARIA_NCM"), {QStringLiteral("ID")});
    // Starting values of a new row: active, without IS, registered today. DATA_ALTERACAO stays
    // unset until the row is edited later.
    QryReforma->onNewRecord = [](zorv::db::Dataset& q) {
        q.setValue(QStringLiteral("ATIVO"), QStringLiteral("SIM"));
        q.setValue(QStringLiteral("TEM_IMPOSTO_SELETIVO"), QStringLiteral("NAO"));
        q.setValue(QStringLiteral("DATA_CADASTRO"), QDate::currentDate());
    };
    grdReforma = new zorv::ui::DataGrid;
    grdReforma->setDataset(QryReforma);
    grdReforma->setColumns({{QStringLiteral("ID"), QStringLiteral("ID")},
                            {QStringLiteral("NCM_CODIGO"), QStringLiteral("Código NCM")},
                            {QStringLiteral("NCM_DESCRICAO"), QStringLiteral("Descrição NCM")},
                            {QStringLiteral("CCLASSTRIB"), QStringLiteral("cClassTrib")},
                            {QStringLiteral("ALIQUOTA_IBS_UF"), QStringLiteral("Alíq. IBS UF (%)"), 2},
                            {QStringLiteral("ALIQUOTA_IBS_MUN"), QStringLiteral("Alíq. IBS MUN (%)"), 2},
                            {QStringLiteral("ALIQUOTA_CBS"), QStringLiteral("Alíq. CBS (%)"), 2},
                            {QStringLiteral("TEM_IMPOSTO_SELETIVO"), QStringLiteral("Tem IS")},
                            {QStringLiteral("ATIVO"), QStringLiteral("Ativo")}});
    raiz->addWidget(grdReforma, 1);

    dsReforma = new zorv::ui::DataBinder(QryReforma, this);
    pgcDetalhes = new QTabWidget;
    {
        auto* p = new QWidget;
        auto* f = new QFormLayout(p);
        // The NCM is looked up by its code; the link stores the NCM's id (FIDNCMSelecionado).
        edtNCMDescricao = new QLineEdit(QStringLiteral("Nenhum NCM selecionado"));
        // This edit shows the NCM's code while the row stores its id, so it is not bound through
        // dsReforma like the other fields. MostrarNCM fills it when browsing and SelecionarNCM
        // reads it when editing.
        edtNCM = CriarLookup(nullptr, "edtNCM", QStringLiteral("CAD_NCM"), QString(), true, QStringLiteral("DESCRICAO"),
                             QStringLiteral("Descrição"), edtNCMDescricao);
        f->addRow(QStringLiteral("Tabela MCM"), edtNCM);
        f->addRow(QString(), edtNCMDescricao);
        cbxCST = new QComboBox;
        cbxCST->setObjectName(QStringLiteral("cbxCST"));
        // The classifications' official texts run to thousands of characters: the box shows the
        // start of one, its tip the whole text.
        zorv::ui::compactCombo(cbxCST, 50);
        f->addRow(QStringLiteral("CST IBS/CBS:"), cbxCST);
        chkAtivo = new QCheckBox(QStringLiteral("Registro Ativo"));
        f->addRow(chkAtivo);
        pgcDetalhes->addTab(p, QStringLiteral("Dados Principais"));
    }
    {
        auto* p = new QWidget;
        auto* f = new QFormLayout(p);
        edtAliqIBSUF = new QLineEdit;
        edtAliqIBSMun = new QLineEdit;
        edtAliqCBS = new QLineEdit;
        edtAliqIS = new QLineEdit;
        f->addRow(QStringLiteral("Alíquota IBS UF:"), edtAliqIBSUF);
        f->addRow(QStringLiteral("Alíquota IBS MUN:"), edtAliqIBSMun);
        f->addRow(QStringLiteral("Alíquota CBS:"), edtAliqCBS);
        f->addRow(QStringLiteral("Alíquota IS:"), edtAliqIS);
        pgcDetalhes->addTab(p, QStringLiteral("Alíquotas"));
    }
    {
        auto* p = new QWidget;
        auto* f = new QFormLayout(p);
        chkTemIS = new QCheckBox(QStringLiteral("Tem Imposto Seletivo"));
        edtCSTIS = new QLineEdit;
        edtCClassTribIS = new QLineEdit;
        edtCredPres = new QLineEdit;
        f->addRow(chkTemIS);
        f->addRow(QStringLiteral("CST IS:"), edtCSTIS);
        f->addRow(QStringLiteral("Classificação Tributária IS:"), edtCClassTribIS);
        f->addRow(QStringLiteral("Crédito Presumido:"), edtCredPres);
        pgcDetalhes->addTab(p, QStringLiteral("Imposto Seletivo"));
    }
    mmObservacoes = new QPlainTextEdit;
    pgcDetalhes->addTab(mmObservacoes, QStringLiteral("Observações"));
    raiz->addWidget(pgcDetalhes);

    auto* status = new QHBoxLayout;
    lblModo = new QLabel(QStringLiteral("Modo: CONSULTA"));
    lblRegistros = new QLabel(QStringLiteral("Registros: 0"));
    status->addWidget(lblModo, 1);
    status->addWidget(lblRegistros);
    raiz->addLayout(status);

    dsReforma->bind(cbxCST, QStringLiteral("ID_CST_IBS_CBS"));
    // The column holds the words SIM and NAO, so the check box needs to be told which text stands
    // for each state.
    dsReforma->bind(chkAtivo, QStringLiteral("ATIVO"))->setCheckValues(QStringLiteral("SIM"), QStringLiteral("NAO"));
    // The rates are edited with four decimals, so a fraction such as 0,1250 can be entered in
    // full.
    dsReforma->bind(edtAliqIBSUF, QStringLiteral("ALIQUOTA_IBS_UF"))->setDecimals(4);
    dsReforma->bind(edtAliqIBSMun, QStringLiteral("ALIQUOTA_IBS_MUN"))->setDecimals(4);
    dsReforma->bind(edtAliqCBS, QStringLiteral("ALIQUOTA_CBS"))->setDecimals(4);
    dsReforma->bind(edtAliqIS, QStringLiteral("ALIQUOTA_IS"))->setDecimals(4);
    dsReforma->bind(chkTemIS, QStringLiteral("TEM_IMPOSTO_SELETIVO"))
        ->setCheckValues(QStringLiteral("SIM"), QStringLiteral("NAO"));
    dsReforma->bind(edtCSTIS, QStringLiteral("CST_IS"));
    dsReforma->bind(edtCClassTribIS, QStringLiteral("CCLASS_TRIB_IS"));
    dsReforma->bind(edtCredPres, QStringLiteral("CCRED_PRES"));
    dsReforma->bind(mmObservacoes, QStringLiteral("OBSERVACOES"));

    connect(edtNCM, &QLineEdit::editingFinished, this, &TFrmReformaTributariaNCM::SelecionarNCM);
    // Text put into the edit by code gives no editingFinished, so textChanged is listened to as
    // well. The id therefore follows the text at each change, at the cost of one query per
    // keystroke.
    connect(edtNCM, &QLineEdit::textChanged, this, [this] {
        if (QryReforma->isEditing()) SelecionarNCM();
    });

    connect(btnPesquisar, &QPushButton::clicked, this, &TFrmReformaTributariaNCM::btnPesquisarClick);
    connect(btnNovo, &QPushButton::clicked, this, &TFrmReformaTributariaNCM::btnNovoClick);
    connect(btnEditar, &QPushButton::clicked, this, &TFrmReformaTributariaNCM::btnEditarClick);
    connect(btnSalvar, &QPushButton::clicked, this, &TFrmReformaTributariaNCM::btnSalvarClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TFrmReformaTributariaNCM::btnCancelarClick);
    connect(btnExcluir, &QPushButton::clicked, this, &TFrmReformaTributariaNCM::btnExcluirClick);
    connect(btnAtualizar, &QPushButton::clicked, this, &TFrmReformaTributariaNCM::btnAtualizarClick);
    // Both a change of state and a move to another row lead to AtualizarEstado, so the buttons and
    // the NCM shown follow the dataset whoever moved it.
    connect(QryReforma, &zorv::db::Dataset::stateChanged, this, &TFrmReformaTributariaNCM::AtualizarEstado);
    connect(QryReforma, &zorv::db::Dataset::currentChanged, this, &TFrmReformaTributariaNCM::AtualizarEstado);
}

// A failure to open the list or load the classifications is reported and the window stays up.
// AtualizarEstado comes after the try block so that the buttons match whatever state was reached.
void TFrmReformaTributariaNCM::FormCreate()
{
    TfrmUniversal::FormCreate();
    DefinirCodigoFormulario(objectName()); // its rights: the FORMULARIO row of its name
    try {
        if (dmConexao) QryReforma->open();
        CarregarClassificacoes();
    } catch (const std::exception& e) {
        TSistemaMensagens::TratarErro(e, windowTitle());
    }
    AtualizarEstado();
}

void TFrmReformaTributariaNCM::CarregarClassificacoes()
{
    cbxCST->clear();
    // The blank first entry carries a null value, so a link can be left without a classification.
    // It is there even when there is no connection.
    cbxCST->addItem(QString(), QVariant());
    if (!dmConexao) return;
    // The entries show the description and carry the ID as their data, which is what the binding
    // to ID_CST_IBS_CBS works with. Their order is by CCLASSTRIB, not by the text shown.
    zorv::db::Query q(dmConexao->DBConexao, QStringLiteral("SELECT ID, CCLASSTRIB, DESCRICAO_CCLASSTRIB FROM CAD_CST_IBS_CBS "
                                                           "WHERE ATIVO = 'SIM' ORDER BY CCLASSTRIB"));
    q.open();
    while (q.next()) cbxCST->addItem(q.value(2).toString(), q.value(0).toInt());
}

// Derives the look of the window from the dataset alone, so it can be called at any time and more
// than once. The keyboard shortcuts rely on it too, since FormKeyDown asks the buttons whether
// they are enabled.
void TFrmReformaTributariaNCM::AtualizarEstado()
{
    const State s = QryReforma->state();
    // A closed dataset counts as browsing, so after a failed search the search controls are
    // enabled for another try.
    const bool navegando = s == State::Browse || s == State::Inactive;
    const bool temLinha = navegando && !QryReforma->isEmpty();
    // The casts give the braced list one element type, without which the loop would not compile.
    // Grid and search are locked during an edit so the user cannot leave the row or replace the
    // list under it.
    for (QWidget* w : {static_cast<QWidget*>(btnNovo), static_cast<QWidget*>(btnAtualizar), static_cast<QWidget*>(grdReforma),
                       static_cast<QWidget*>(edtPesquisa), static_cast<QWidget*>(btnPesquisar)})
        w->setEnabled(navegando);
    btnEditar->setEnabled(temLinha);
    btnExcluir->setEnabled(temLinha);
    btnSalvar->setEnabled(!navegando);
    btnCancelar->setEnabled(!navegando);
    edtNCM->setEnabled(!navegando);
    lblModo->setText(s == State::Insert ? QStringLiteral("Modo: INCLUSÃO")
                     : s == State::Edit ? QStringLiteral("Modo: EDIÇÃO")
                                        : QStringLiteral("Modo: CONSULTA"));
    lblRegistros->setText(QStringLiteral("Registros: %1").arg(QryReforma->recordCount()));
    // Skipped while editing, because it would replace the code being typed with the one stored in
    // the row. After a cancel it is what brings the stored code back.
    if (navegando) MostrarNCM(QryReforma->isEmpty() ? 0 : QryReforma->value(QStringLiteral("ID_NCM")).toInt());
}

// Shows the code and description of an NCM id. An id of 0, or one that is not found, leaves the
// code blank and shows the text for no selection. It does not touch FIDNCMSelecionado.
void TFrmReformaTributariaNCM::MostrarNCM(int AId)
{
    QString codigo, descricao = QStringLiteral("Nenhum NCM selecionado");
    if (AId > 0 && dmConexao) {
        zorv::db::Query q(dmConexao->DBConexao, QStringLiteral("SELECT CODIGO, DESCRICAO FROM CAD_NCM WHERE ID = :ID"));
        q.bind(QStringLiteral("ID"), AId).open();
        if (q.next()) {
            codigo = q.value(0).toString();
            descricao = q.value(1).toString();
        }
    }
    // The code set here comes from the row and is no choice by the user, so the edit's signals are
    // held back until the method ends.
    const QSignalBlocker b(edtNCM);
    edtNCM->setText(codigo);
    edtNCMDescricao->setText(descricao);
}

// Looks up the exact code typed and keeps its id for the save. Outside an edit it does nothing, so
// leaving the field while browsing changes nothing.
void TFrmReformaTributariaNCM::SelecionarNCM()
{
    if (!QryReforma->isEditing() || !dmConexao) return;
    const QString codigo = edtNCM->text().trimmed();
    // Cleared before the lookup, so a half-typed or unknown code cannot leave the previous NCM's
    // id behind; btnSalvarClick then refuses the save.
    FIDNCMSelecionado = 0;
    if (!codigo.isEmpty()) {
        // One code may occur on several rows, and the first in this order wins. With ATIVO holding
        // SIM or NAO, SIM sorts first in descending order: of ids 12 (NAO), 30 (SIM) and 41 (SIM),
        // 30 is taken.
        zorv::db::Query q(dmConexao->DBConexao, QStringLiteral("SELECT FIRST 1 ID, DESCRICAO FROM CAD_NCM WHERE CODIGO = :C "
                                                               "ORDER BY ATIVO DESC, ID"));
        q.bind(QStringLiteral("C"), codigo).open();
        if (q.next()) {
            FIDNCMSelecionado = q.value(0).toInt();
            edtNCMDescricao->setText(q.value(1).toString());
        }
    }
    if (!FIDNCMSelecionado) edtNCMDescricao->setText(QStringLiteral("Nenhum NCM selecionado"));
}

void TFrmReformaTributariaNCM::btnPesquisarClick()
{
    // The text is put in capitals because the query compares it with UPPER of each column, which
    // makes the search ignore case.
    const QString texto = edtPesquisa->text().trimmed().toUpper();
    QString sql = QString::fromLatin1(kSqlLista);
    // An empty search lists all the links. Otherwise one FILTRO value serves the three
    // comparisons, and arg puts the escape clause in each place marked %1. A link without a
    // classification has a null CST_CODIGO but can still match by the NCM's code or description.
    if (texto.isEmpty())
        sql += QStringLiteral("WHERE 1=1 ");
    else
        sql += zorv::db::searchableComparisons(
            QStringLiteral("WHERE (UPPER(NCM.CODIGO) LIKE :FILTRO%1 \n   OR UPPER(NCM.DESCRICAO) LIKE :FILTRO%1 \n"
                           "   OR UPPER(CST.CST_CODIGO) LIKE :FILTRO%1) ")
                .arg(QLatin1String(zorv::db::LikeEscape)),
            QStringLiteral("FILTRO"));
    sql += QStringLiteral("ORDER BY RT.ID DESC");
    try {
        // The order matters: the old list is closed before its SQL is replaced, and FILTRO is
        // bound once the text that names it is in place. The unfiltered list has no such
        // parameter, so nothing is bound for it.
        QryReforma->close();
        QryReforma->setSql(sql);
        if (!texto.isEmpty()) QryReforma->bind(QStringLiteral("FILTRO"), zorv::db::likeContains(texto));
        QryReforma->open();
    } catch (const std::exception& e) {
        TSistemaMensagens::TratarErro(e, windowTitle());
    }
    AtualizarEstado();
}

void TFrmReformaTributariaNCM::btnAtualizarClick()
{
    try {
        // Reads the current list again with the SQL and filter of the last search. Text typed in
        // edtPesquisa since then has no effect until btnPesquisar is pressed.
        QryReforma->refresh();
    } catch (const std::exception& e) {
        TSistemaMensagens::TratarErro(e, windowTitle());
    }
    AtualizarEstado();
}

void TFrmReformaTributariaNCM::btnNovoClick()
{
    // A new row needs an open dataset, and a second append during an edit is ignored.
    if (!QryReforma->isActive() || QryReforma->isEditing()) return;
    if (!ConferirPermissao(QStringLiteral("INCLUIR"), QStringLiteral("incluir vínculos"))) return;
    QryReforma->append();
    // Forgets the NCM of an earlier edit. Without this, saving before a code is typed would link
    // the new row to that old NCM.
    FIDNCMSelecionado = 0;
    {
        // The code is emptied without signals, since the id and the description are reset by hand
        // here.
        const QSignalBlocker b(edtNCM);
        edtNCM->clear();
    }
    edtNCMDescricao->setText(QStringLiteral("Nenhum NCM selecionado"));
    pgcDetalhes->setCurrentIndex(0);
    edtNCM->setFocus();
    AtualizarEstado();
}

void TFrmReformaTributariaNCM::btnEditarClick()
{
    if (QryReforma->isEmpty() || QryReforma->isEditing()) return;
    if (!ConferirPermissao(QStringLiteral("ALTERAR"), QStringLiteral("alterar vínculos"))) return;
    // Starting an edit does not change the text of edtNCM, so nothing else would load the id. If
    // the last edit left 7 here and this row holds 9, saving without this line would write 7 to
    // it.
    FIDNCMSelecionado = QryReforma->value(QStringLiteral("ID_NCM")).toInt();
    QryReforma->edit();
    pgcDetalhes->setCurrentIndex(0);
    AtualizarEstado();
}

// Rights are not asked again here, as btnNovoClick and btnEditarClick checked them before the edit
// began.
void TFrmReformaTributariaNCM::btnSalvarClick()
{
    if (!QryReforma->isEditing()) return;
    // Zero means that no NCM was chosen or that the typed code was not found. The edit stays open
    // so the user can correct it.
    if (FIDNCMSelecionado <= 0) {
        TSistemaMensagens::Avisar(QStringLiteral("Selecione um NCM!"), QStringLiteral("Atenção"));
        return;
    }
    try {
        // The controls are written to the row first, then the values that no control is bound to.
        // The state has to be read before post, which ends the edit; a new row has its
        // DATA_CADASTRO from onNewRecord instead.
        dsReforma->updateRecord();
        QryReforma->setValue(QStringLiteral("ID_NCM"), FIDNCMSelecionado);
        if (QryReforma->state() == State::Edit) QryReforma->setValue(QStringLiteral("DATA_ALTERACAO"), QDate::currentDate());
        QryReforma->post();
        // The id is taken after post and before refresh, since the reread may make another row
        // current.
        const zorv::db::Value id = QryReforma->value(QStringLiteral("ID"));
        TSistemaMensagens::Sucesso(QStringLiteral("Registro salvo com sucesso!"), QStringLiteral("Sucesso"));
        // The save set ID_NCM but not the joined NCM_CODIGO and NCM_DESCRICAO; reading the list
        // again brings those up to date.
        QryReforma->refresh();
        // The row just saved stays in the grid and current, even when the list shown (the
        // empty one the window opens with, or a search) does not take it.
        if (!id.isNull() && !QryReforma->locate(QStringLiteral("ID"), id)) {
            // The column is written as RT.ID because the joined tables have an ID too. Using the
            // same SELECT gives the merged row the columns the grid expects.
            zorv::db::Query q(dmConexao->DBConexao, QString::fromLatin1(kSqlLista) + QStringLiteral("WHERE RT.ID = :ID"));
            q.bind(QStringLiteral("ID"), id).open();
            QryReforma->merge(q);
        }
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(QStringLiteral("Erro ao salvar: ") + zorv::messageOf(e), QStringLiteral("Erro"));
    }
    AtualizarEstado();
}

void TFrmReformaTributariaNCM::btnCancelarClick()
{
    // Cancelling returns the dataset to browsing, and AtualizarEstado then shows the row's stored
    // NCM again in place of the typed one.
    if (QryReforma->isEditing()) QryReforma->cancel();
    AtualizarEstado();
}

void TFrmReformaTributariaNCM::btnExcluirClick()
{
    if (QryReforma->isEmpty() || QryReforma->isEditing()) return;
    // The right is checked before the question, so a user without it is never asked to confirm.
    if (!ConferirPermissao(QStringLiteral("EXCLUIR"), QStringLiteral("excluir vínculos"))) return;
    if (!TSistemaMensagens::Confirmar(QStringLiteral("Confirma a exclusão?"), QStringLiteral("Confirmação"))) return;
    try {
        QryReforma->remove();
        TSistemaMensagens::Sucesso(QStringLiteral("Registro excluído!"), QStringLiteral("Sucesso"));
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(QStringLiteral("Erro: ") + zorv::messageOf(e), QStringLiteral("Erro"));
    }
    AtualizarEstado();
}

// True means the key was used and goes no further. The handlers are called directly and not
// through click, so whether the button is enabled has to be tested here.
bool TFrmReformaTributariaNCM::FormKeyDown(QKeyEvent* AEvento)
{
    const int k = AEvento->key();
    const auto m = AEvento->modifiers();
    // Esc cancels an edit; outside one it is left to the base window.
    if (k == Qt::Key_Escape && QryReforma->isEditing()) {
        btnCancelarClick();
        return true;
    }
    // Used up even when nothing can be deleted, so a text field does not get Ctrl+Del. The
    // modifiers must be Ctrl alone, so the keypad's Del, which Qt marks with a modifier of its
    // own, does not match.
    if (k == Qt::Key_Delete && m == Qt::ControlModifier) {
        if (btnExcluir->isEnabled()) btnExcluirClick();
        return true;
    }
    // The function keys count only without modifiers, so combinations such as Alt or Shift with
    // them still reach the base window.
    if (m == Qt::NoModifier) {
        if (k == Qt::Key_F2) {
            if (btnNovo->isEnabled()) btnNovoClick();
            return true;
        }
        if (k == Qt::Key_F3) {
            if (btnEditar->isEnabled()) btnEditarClick();
            return true;
        }
        if (k == Qt::Key_F5) {
            if (btnAtualizar->isEnabled()) btnAtualizarClick();
            return true;
        }
    }
    return TfrmUniversal::FormKeyDown(AEvento);
}

// Closing is always allowed. An edit in progress is cancelled first and its changes are dropped
// without a question.
bool TFrmReformaTributariaNCM::FormCloseQuery()
{
    if (!QryReforma->isEditing()) return true;
    QryReforma->cancel();
    return true;
}
