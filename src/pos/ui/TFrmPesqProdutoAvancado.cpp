/*
 * Searches a company's products by four texts and hands the chosen row back to the caller. Typing
 * restarts TPesquisaAdiada, which calls Pesquisar after a pause; showing the window, the button,
 * F8 and Enter make it search at once. Pesquisar refills QryProdutos, which GridProdutos displays,
 * and activating a row leads to Selecionar, which copies the current record into the result fields
 * and accepts. The caller must read those fields after an accepted dialog, since a cancelled one
 * leaves them at their initial values.
 */
#include "pos/ui/TFrmPesqProdutoAvancado.h"

#include "platform/db/Dataset.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Widgets.h"
#include "pos/TPesquisasPDV.h"
#include "pos/ui/TPesquisaAdiada.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TFrmPesqProdutoAvancado::TFrmPesqProdutoAvancado(zorv::db::Connection& aConexao, int aEmpresa, bool aSoComEstoque,
                                                 QWidget* parent)
    : QDialog(parent), FEmpresa(aEmpresa), FSoComEstoque(aSoComEstoque)
{
    setObjectName(QStringLiteral("FrmPesqProdutoAvancado"));
    setWindowTitle(QStringLiteral("Pesquisa Detalhada"));
    resize(900, 520);
    auto* v = new QVBoxLayout(this);
    auto* topo = new QGridLayout();
    // Puts a label in row 0 and its edit in row 1 of the given column, with the common length
    // limit and upper case, and returns both.
    const auto campo = [&](int coluna, const QString& rotulo, const char* nome) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setMaxLength(TPesquisasPDV::TamanhoTexto);
        zorv::ui::upperCase(e);
        auto* l = new QLabel(rotulo, this);
        topo->addWidget(l, 0, coluna);
        topo->addWidget(e, 1, coluna);
        return std::make_pair(l, e);
    };
    EditCodigo = campo(0, QStringLiteral("F2 | Código"), "EditCodigo").second;
    // Replaces the limit set by the helper: nine digits at most, so the largest code, 999999999,
    // still fits a 32-bit int.
    EditCodigo->setMaxLength(9);
    EditCodigo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), EditCodigo));
    EditDescricao = campo(1, QStringLiteral("F3 | Descrição"), "EditDescricao").second;
    EditReferencia = campo(2, QStringLiteral("F4 | Referência"), "EditReferencia").second;
    EditAplicacao = campo(3, QStringLiteral("F5 | Aplicação"), "EditAplicacao").second;
    auto [lblMarca, marca] = campo(4, QStringLiteral("F6 | Marca"), "EditMarca");
    EditMarca = marca;
    EditMarca->hide();
    EditCodBarras = campo(5, QStringLiteral("F7 | Código de Barras"), "EditCodBarras").second;
    BtnPesquisar = new QPushButton(QStringLiteral("F8"), this);
    BtnPesquisar->setObjectName(QStringLiteral("btnPesquisar"));
    BtnPesquisar->setAutoDefault(false);
    // Keeps the button out of the tab order; a click on it ends with the focus in the list anyway.
    BtnPesquisar->setFocusPolicy(Qt::NoFocus);
    topo->addWidget(BtnPesquisar, 1, 6);
    v->addLayout(topo);
    v->addWidget(new QLabel(QStringLiteral("    Dê um duplo clique para selecionar produto"), this));

    QryProdutos = new zorv::db::Dataset(&aConexao, this);
    GridProdutos = new zorv::ui::DataGrid(this);
    GridProdutos->setObjectName(QStringLiteral("GridProdutos"));
    // The grid shows whatever QryProdutos holds, so a new search needs no filling of rows here,
    // and the current row of the grid is the record Selecionar reads.
    GridProdutos->setDataset(QryProdutos);
    GridProdutos->setColumns({{QStringLiteral("CODIGO"), QStringLiteral("Código")},
                              {QStringLiteral("REFERENCIA"), QStringLiteral("Referência")},
                              {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição")},
                              {QStringLiteral("COD_BARRAS"), QStringLiteral("Código de Barras")},
                              {QStringLiteral("UNIDADE"), QStringLiteral("UND")},
                              {QStringLiteral("ESTOQUESALDO"), QStringLiteral("Estoque"), 3},
                              {QStringLiteral("PRC_VENDA"), QStringLiteral("Preço de Venda"), 2}});
    GridProdutos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->addWidget(GridProdutos, 1);

    Pesquisa = new TPesquisaAdiada(this, [this] { Pesquisar(); });
    // EditAplicacao is left out because Pesquisar does not pass its text on: typing there would
    // repeat the same search.
    for (QLineEdit* e : {EditCodigo, EditDescricao, EditReferencia, EditCodBarras})
        connect(e, &QLineEdit::textChanged, Pesquisa, &TPesquisaAdiada::Reiniciar);
    // The click, F8 and Enter all arrive here. The search does not wait for the pause, so the list
    // matches the text typed before the focus moves to it, and the arrows and Enter then work on
    // the rows.
    connect(BtnPesquisar, &QPushButton::clicked, this, [this] {
        Pesquisa->Agora();
        GridProdutos->setFocus();
    });
    connect(GridProdutos, &zorv::ui::DataGrid::rowActivated, this, [this] { Selecionar(); });
    EditDescricao->setFocus();
}

// Passes the texts as they stand, in the order code, description, reference, barcode; a changed
// order would filter the wrong column without any error.
void TFrmPesqProdutoAvancado::Pesquisar()
{
    TPesquisasPDV::PesquisaAvancada(*QryProdutos, FEmpresa, FSoComEstoque,
                                    {EditCodigo->text(), EditDescricao->text(), EditReferencia->text(), EditCodBarras->text()});
}

void TFrmPesqProdutoAvancado::Selecionar()
{
    // With no search open or no row found there is nothing to give back, so the dialog stays open.
    if (!QryProdutos->isActive() || QryProdutos->isEmpty()) return;
    // The values are copied before accept, so the caller needs neither the dataset nor its current
    // row.
    vCodigo = QryProdutos->value(QStringLiteral("CODIGO")).toInt();
    vDescricao = QryProdutos->value(QStringLiteral("DESCRICAO")).toString().trimmed();
    vReferencia = QryProdutos->value(QStringLiteral("REFERENCIA")).toString().trimmed();
    accept();
}

// Fills the list at each showing, before anything is typed.
void TFrmPesqProdutoAvancado::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    Pesquisa->Agora();
}

// Gets the keys the focused control leaves unhandled. F6 has no case, as its edit is hidden, and
// Enter is taken here so that QDialog does not look for a default button.
void TFrmPesqProdutoAvancado::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F2: EditCodigo->setFocus(); return;
    case Qt::Key_F3: EditDescricao->setFocus(); return;
    case Qt::Key_F4: EditReferencia->setFocus(); return;
    case Qt::Key_F5: EditAplicacao->setFocus(); return;
    case Qt::Key_F7: EditCodBarras->setFocus(); return;
    case Qt::Key_F8: BtnPesquisar->click(); return;
    case Qt::Key_Escape: reject(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter in an edit searches at once and goes to the list.
        BtnPesquisar->click();
        return;
    default: QDialog::keyPressEvent(e);
    }
}
