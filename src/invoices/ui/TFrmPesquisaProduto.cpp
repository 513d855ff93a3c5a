/*
 * Runs one product query for each pause in the typing and hands back the row on which the query's
 * dataset stands. Each change of text restarts a timer; its timeout calls Pesquisar, which takes
 * the SQL and parameters for idx and the text from TItensCompra and reopens QryProduto, the
 * dataset the grid shows. Choosing a product or moving with the arrows first runs a search still
 * waiting on the timer, so both act on the list for the text as typed. Produto() reads the live
 * dataset, so the caller needs it before the dialog is destroyed.
 */
#include "TFrmPesquisaProduto.h"

#include "invoices/TItensCompra.h"

#include "platform/db/Dataset.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Modal.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using zorv::db::Dataset;

namespace {

// The grid's columns in the order of idx: ClicarTitulo uses a clicked column's number as idx, so
// this order, the title lists and the numbering PesquisaProdutos expects must change together.
const char* const kCampos[] = {"REFERENCIA", "CODIGO_BARRA", "DESCRICAO"};

} // namespace

TFrmPesquisaProduto::TFrmPesquisaProduto(zorv::db::Connection* AConexao, int AEmpresa, QWidget* parent)
    : QDialog(parent), FConexao(AConexao), FEmpresa(AEmpresa)
{
    setObjectName(QStringLiteral("FrmPesquisaProduto"));
    setWindowTitle(QStringLiteral("Pesquisa de Produtos"));
    resize(696, 272);

    QryProduto = new Dataset(FConexao, this);
    QryProduto->setObjectName(QStringLiteral("QryProduto"));

    auto* v = new QVBoxLayout(this);
    GrupoPesquisa = new QGroupBox(QStringLiteral("Descrição"), this);
    GrupoPesquisa->setObjectName(QStringLiteral("GrupoPesquisa"));
    auto* lp = new QHBoxLayout(GrupoPesquisa);
    edtPesquisa = new QLineEdit(GrupoPesquisa);
    edtPesquisa->setObjectName(QStringLiteral("edtPesquisa"));
    edtPesquisa->setMaxLength(35);
    lp->addWidget(edtPesquisa);
    lp->addStretch(1);
    v->addWidget(GrupoPesquisa);

    GridProdutos = new zorv::ui::DataGrid(this);
    GridProdutos->setObjectName(QStringLiteral("GridProdutos"));
    GridProdutos->setDataset(QryProduto);
    GridProdutos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->addWidget(GridProdutos, 1);
    // The mark starts on the description because idx starts at 2.
    DefinirTitulos({QStringLiteral("Cód. Referencia"), QStringLiteral("Cód. Barra"), QStringLiteral(">>Descrição")});

    auto* botoes = new QHBoxLayout();
    btnVincular = new QPushButton(QStringLiteral("F2 | Vincular"), this);
    btnVincular->setObjectName(QStringLiteral("btnVincular"));
    btnSair = new QPushButton(QStringLiteral("Esc | Sair"), this);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    for (QPushButton* b : {btnVincular, btnSair}) {
        // Without autoDefault, QDialog does not press a button by itself on Enter, which this
        // class handles in its own key code. NoFocus leaves the caret in the search box after a
        // click on a button.
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        botoes->addWidget(b);
    }
    botoes->addStretch(1);
    v->addLayout(botoes);

    FTimer = new QTimer(this);
    // Single shot and restarted by each change, so a quick run of keystrokes costs one query, 200
    // ms after the last.
    FTimer->setSingleShot(true);
    FTimer->setInterval(200);

    connect(btnVincular, &QPushButton::clicked, this, &TFrmPesquisaProduto::btnVincularClick);
    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);
    connect(GridProdutos, &zorv::ui::DataGrid::rowActivated, this, [this](int) { btnVincularClick(); });
    connect(GridProdutos->horizontalHeader(), &QHeaderView::sectionClicked, this, &TFrmPesquisaProduto::ClicarTitulo);
    connect(edtPesquisa, &QLineEdit::textChanged, this, [this](const QString& t) {
        const QString maiusculas = t.toUpper();
        // setText emits textChanged again, and that inner call finds the text already in capitals
        // and starts the timer. The outer call therefore returns: typing "ab" becomes "AB" and
        // starts the timer from the inner call.
        if (maiusculas != t) {
            edtPesquisa->setText(maiusculas);
            return;
        }
        FTimer->start();
    });
    connect(FTimer, &QTimer::timeout, this, &TFrmPesquisaProduto::Pesquisar);
    // The filter sees the keys before the line edit does, which lets the arrows move the list
    // while the focus stays in the box.
    edtPesquisa->installEventFilter(this);
}

TFrmPesquisaProduto::~TFrmPesquisaProduto() = default;

void TFrmPesquisaProduto::DefinirTitulos(const QStringList& ATitulos)
{
    QList<zorv::db::DatasetModel::Column> colunas;
    for (int i = 0; i < 3; ++i) colunas << zorv::db::DatasetModel::Column{QString::fromLatin1(kCampos[i]), ATitulos.value(i), -1};
    GridProdutos->setColumns(colunas);
}

void TFrmPesquisaProduto::DefinirPesquisa(int AIdx, const QString& ATexto)
{
    // A column out of range is clamped, not refused: -1 searches the reference and 7 the
    // description.
    idx = qBound(0, AIdx, 2);
    // The titles say which column the text is searched in.
    QStringList titulos = {QStringLiteral("Cód. Referencia"), QStringLiteral("Cód. Barra"), QStringLiteral("Descrição")};
    GrupoPesquisa->setTitle(titulos[idx]);
    titulos[idx] = QStringLiteral(">>") + titulos[idx];
    DefinirTitulos(titulos);
    // With the signal blocked the timer does not start, so the caller can prepare the search
    // before showing the dialog; showEvent runs it. The handler that makes capitals is silenced
    // too, so the next line does that itself, with the same limit of 35 as the box.
    const QSignalBlocker bloqueio(edtPesquisa);
    edtPesquisa->setText(ATexto.toUpper().left(35));
}

void TFrmPesquisaProduto::Pesquisar()
{
    // A direct call takes the place of the waiting one; otherwise the same query would run again
    // when the timer fired.
    FTimer->stop();
    // With no connection the dataset stays closed, and Produto() then reports no product.
    if (!FConexao) return;
    const TItensCompra::TConsulta c = TItensCompra::PesquisaProdutos(FEmpresa, idx, edtPesquisa->text());
    QryProduto->close();
    QryProduto->setSql(c.Sql);
    for (const auto& [nome, valor] : c.Parametros) QryProduto->bind(nome, valor);
    QryProduto->open();
}

void TFrmPesquisaProduto::ClicarTitulo(int AColuna)
{
    // Unlike DefinirPesquisa, a column out of range leaves the search as it was.
    if (AColuna < 0 || AColuna > 2) return;
    idx = AColuna;
    QStringList titulos = {QStringLiteral("Código"), QStringLiteral("Código Barras"), QStringLiteral("Descrição")};
    const QString titulo = titulos[AColuna];
    titulos[AColuna] = QStringLiteral(">>") + titulo;
    DefinirTitulos(titulos);
    GrupoPesquisa->setTitle(QStringLiteral("F5 | Localizar <<") + titulo + QStringLiteral(">>"));
    // The box follows the width of the column searched: a column of 120 pixels gives a box of 170.
    edtPesquisa->setFixedWidth(GridProdutos->columnWidth(AColuna) + 50);
    edtPesquisa->setFocus();
    Pesquisar();
}

TFrmPesquisaProduto::TProdutoEscolhido TFrmPesquisaProduto::Produto() const
{
    TProdutoEscolhido p;
    // A closed or empty dataset gives the default record, whose Codigo of 0 is what
    // btnVincularClick takes as nothing chosen.
    if (!QryProduto->isActive() || QryProduto->isEmpty()) return p;
    p.Codigo = QryProduto->value(QStringLiteral("CODIGO")).toInt();
    p.Referencia = QryProduto->value(QStringLiteral("REFERENCIA")).toString().trimmed();
    p.MgLucro = QryProduto->value(QStringLiteral("MG_LUCRO")).toMoney();
    p.PrcVenda = QryProduto->value(QStringLiteral("PRC_VENDA")).toMoney();
    p.QtdFracao = QryProduto->value(QStringLiteral("QTD_FRACAO")).toMoney();
    return p;
}

void TFrmPesquisaProduto::btnVincularClick()
{
    // F2 pressed within 200 ms of the last keystroke would otherwise choose from the list of the
    // previous text.
    if (FTimer->isActive()) Pesquisar();
    if (Produto().Codigo <= 0) {
        zorv::ui::messageBox(QMessageBox::Information, windowTitle(), QStringLiteral("Selecione um produto!"), QMessageBox::Ok,
                             QMessageBox::NoButton, this);
        return;
    }
    accept();
}

void TFrmPesquisaProduto::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    edtPesquisa->setFocus();
    // The list is filled on showing, so idx and the text have to be set before that.
    Pesquisar();
}

void TFrmPesquisaProduto::keyPressEvent(QKeyEvent* e)
{
    // Serves the keys that reach the dialog itself, for instance when the focus is not in the
    // search box; eventFilter handles the box's own.
    switch (e->key()) {
    case Qt::Key_F2:
    case Qt::Key_Return:
    case Qt::Key_Enter: btnVincularClick(); return;
    case Qt::Key_Escape: reject(); return;
    default: QDialog::keyPressEvent(e);
    }
}

bool TFrmPesquisaProduto::eventFilter(QObject* AObjeto, QEvent* AEvento)
{
    if (AObjeto == edtPesquisa && AEvento->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(AEvento);
        if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
            // The pending search runs first, as reopening the dataset after the move would lose
            // the row just reached.
            if (FTimer->isActive()) Pesquisar();
            if (QryProduto->isActive()) k->key() == Qt::Key_Up ? QryProduto->prior() : QryProduto->next();
            return true;
        }
        if (k->key() == Qt::Key_F2 || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            btnVincularClick();
            // Consumed here, so the key does not travel on to keyPressEvent and run the choice a
            // second time.
            return true;
        }
    }
    return QDialog::eventFilter(AObjeto, AEvento);
}
