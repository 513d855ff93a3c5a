/*
 * Looks up one product from the text typed and shows its name and price in large type. A text
 * change restarts the delayed search, while Enter runs it at once; both end in Pesquisar, which
 * overwrites the two labels. The keys are taken in an event filter on the edit, before the edit or
 * the dialog sees them.
 */
#include "pos/ui/TFrmBuscaPreco.h"

#include "platform/ui/Widgets.h"
#include "pos/TPesquisasPDV.h"
#include "pos/ui/TPesquisaAdiada.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TFrmBuscaPreco::TFrmBuscaPreco(zorv::db::Connection& aConexao, int aEmpresa, QWidget* parent)
    : QDialog(parent), FConexao(aConexao), FEmpresa(aEmpresa)
{
    setObjectName(QStringLiteral("FrmBuscaPreco"));
    setWindowTitle(QStringLiteral("Busca Preço"));
    resize(640, 240);
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Passe o Código de Barras, Descrição ou Referência"), this));
    EditBusca = new QLineEdit(this);
    EditBusca->setObjectName(QStringLiteral("EditBusca"));
    EditBusca->setMaxLength(TPesquisasPDV::TamanhoTexto);
    zorv::ui::upperCase(EditBusca);
    QFont f = EditBusca->font();
    f.setPointSize(18);
    EditBusca->setFont(f);
    v->addWidget(EditBusca);
    lblProduto = new QLabel(this);
    lblProduto->setObjectName(QStringLiteral("lblProduto"));
    lblProduto->setFont(f);
    lblPreco = new QLabel(this);
    lblPreco->setObjectName(QStringLiteral("lblPreco"));
    QFont fp = f;
    fp.setPointSize(28);
    fp.setBold(true);
    lblPreco->setFont(fp);
    v->addWidget(lblProduto);
    v->addWidget(lblPreco);
    // Created before the connect below, which needs it as the receiver.
    Pesquisa = new TPesquisaAdiada(this, [this] { Pesquisar(); });
    connect(EditBusca, &QLineEdit::textChanged, Pesquisa, &TPesquisaAdiada::Reiniciar);
    EditBusca->installEventFilter(this);
    EditBusca->setFocus();
}

void TFrmBuscaPreco::Pesquisar()
{
    // The labels are set from whatever the lookup returns, so the result of an earlier text does
    // not stay on screen.
    const TPrecoProduto p = TPesquisasPDV::BuscarPreco(FConexao, FEmpresa, EditBusca->text());
    lblProduto->setText(p.TextoProduto());
    lblPreco->setText(p.TextoPreco());
}

bool TFrmBuscaPreco::eventFilter(QObject* o, QEvent* e)
{
    if (o == EditBusca && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        switch (k->key()) {
        // Delete drops the whole text instead of one character, and the resulting textChanged
        // restarts the search delay.
        case Qt::Key_Delete: EditBusca->clear(); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: Pesquisa->Agora(); return true;
        case Qt::Key_Escape: reject(); return true;
        default: break;
        }
    }
    return QDialog::eventFilter(o, e);
}
