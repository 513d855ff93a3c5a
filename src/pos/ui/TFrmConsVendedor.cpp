/*
 * Lets the operator pick a seller from a list filtered by the text typed. The focus stays in the
 * edit: the event filter turns Up and Down into moves of the dataset cursor, which the grid shows.
 * Whatever closes the dialog passes through done, which copies the cursor's row into idVendedor
 * and vNome.
 */
#include "pos/ui/TFrmConsVendedor.h"

#include "platform/db/Dataset.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Widgets.h"
#include "pos/TPesquisasPDV.h"
#include "pos/ui/TPesquisaAdiada.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

TFrmConsVendedor::TFrmConsVendedor(zorv::db::Connection& aConexao, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmConsVendedor"));
    setWindowTitle(QStringLiteral("Lista de Vendedores"));
    resize(480, 360);
    auto* v = new QVBoxLayout(this);
    EditPesquisa = new QLineEdit(this);
    EditPesquisa->setObjectName(QStringLiteral("EditPesquisa"));
    EditPesquisa->setPlaceholderText(QStringLiteral("pesquisar..."));
    EditPesquisa->setMaxLength(TPesquisasPDV::TamanhoTexto);
    zorv::ui::upperCase(EditPesquisa);
    v->addWidget(EditPesquisa);
    QryVendedores = new zorv::db::Dataset(&aConexao, this);
    GridVendedores = new zorv::ui::DataGrid(this);
    GridVendedores->setObjectName(QStringLiteral("GridVendedores"));
    GridVendedores->setDataset(QryVendedores);
    GridVendedores->setColumns(
        {{QStringLiteral("CODIGO"), QStringLiteral("Código")}, {QStringLiteral("NOME"), QStringLiteral("Nome")}});
    GridVendedores->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The grid never takes the keyboard focus, so the arrows keep arriving at the edit's filter.
    GridVendedores->setFocusPolicy(Qt::NoFocus);
    v->addWidget(GridVendedores, 1);
    Pesquisa = new TPesquisaAdiada(this, [this] { Pesquisar(); });
    connect(EditPesquisa, &QLineEdit::textChanged, Pesquisa, &TPesquisaAdiada::Reiniciar);
    connect(GridVendedores, &zorv::ui::DataGrid::rowActivated, this, [this] { accept(); });
    EditPesquisa->installEventFilter(this);
    EditPesquisa->setFocus();
}

void TFrmConsVendedor::Pesquisar()
{
    TPesquisasPDV::Vendedores(*QryVendedores, EditPesquisa->text());
    // Puts the cursor back on the seller known so far after each search; with idVendedor 0 there
    // is none to look for. Moving in the list does not change idVendedor, which done alone
    // updates.
    if (idVendedor > 0) QryVendedores->locate(QStringLiteral("CODIGO"), zorv::db::Value(idVendedor));
}

void TFrmConsVendedor::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The first search waits for the show, so an idVendedor set by the caller after construction
    // is honoured.
    Pesquisa->Agora();
}

bool TFrmConsVendedor::eventFilter(QObject* o, QEvent* e)
{
    if (o == EditPesquisa && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        switch (k->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
            // A pending search would replace the rows after the move, so it runs first and the
            // arrow acts on the list for the current text.
            Pesquisa->AgoraSePendente();
            if (QryVendedores->isActive()) k->key() == Qt::Key_Up ? QryVendedores->prior() : QryVendedores->next();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: accept(); return true;
        default: break;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TFrmConsVendedor::done(int r)
{
    // The list's current row is the answer, however the list closes; a search still waiting
    // runs first, so the answer is from the text as typed.
    Pesquisa->AgoraSePendente();
    const TVendedor v = TPesquisasPDV::VendedorAtual(*QryVendedores);
    // Both fields are filled before QDialog::done, so code that reacts to the closing finds the
    // answer ready.
    idVendedor = v.Codigo;
    vNome = v.Nome;
    QDialog::done(r);
}
