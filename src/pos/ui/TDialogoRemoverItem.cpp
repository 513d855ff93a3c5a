/*
 * Removes an item in two steps: the typed text is resolved to an item number, the item is shown,
 * and only Confirmar calls Excluir. FItem links the steps: it holds the number on show, or 0 when
 * there is none, and changing the text resets it.
 */
#include "pos/ui/TDialogoRemoverItem.h"

#include "platform/db/Dataset.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using zorv::db::Dataset;

TDialogoRemoverItem::TDialogoRemoverItem(const QString& aTitulo, const QString& aRotulo, const char* aNomeEdit, QWidget* parent)
    : TDialogoPDV(aTitulo, aRotulo, aNomeEdit, parent)
{
    FF5Confirma = true;
    lblItem = new QLabel(this);
    lblItem->setObjectName(QStringLiteral("lblItem"));
    lblItem->setWordWrap(true);
    lblItem->setMinimumWidth(360);
    // The base layout holds the caption at 0, the edit at 1 and the buttons at 2, so the item text
    // lands between edit and buttons.
    if (auto* v = qobject_cast<QVBoxLayout*>(layout())) v->insertWidget(2, lblItem);
    // A new text names another item: it must be shown (and confirmed) again.
    connect(Edit(), &QLineEdit::textChanged, this, [this](const QString& t) {
        Mostrar(FMostrarAoDigitar && !t.trimmed().isEmpty() ? Localizar(t.trimmed()) : 0, false);
    });
}

// Returns the ITEM of the first row whose trimmed column equals aValor, or 0. aValor itself is not
// trimmed here, and the search moves the dataset's current row.
int TDialogoRemoverItem::ItemOnde(const QString& aColuna, const QString& aValor) const
{
    if (!FQueryItem || !FQueryItem->isActive() || aValor.isEmpty()) return 0;
    for (int i = 0; i < FQueryItem->recordCount(); ++i) {
        FQueryItem->moveTo(i);
        if (FQueryItem->value(aColuna).toString().trimmed() == aValor) return FQueryItem->value(QStringLiteral("ITEM")).toInt();
    }
    return 0;
}

void TDialogoRemoverItem::Mostrar(int aItem, bool aPedirConfirmacao)
{
    FItem = aItem;
    // An item that cannot be located resets FItem, so a number above 0 always stands for an item
    // that was found. The locate also sets the row read below.
    if (aItem <= 0 || !FQueryItem || !FQueryItem->locate(QStringLiteral("ITEM"), zorv::db::Value(aItem))) {
        FItem = 0;
        lblItem->clear();
        return;
    }
    const Dataset& i = *FQueryItem;
    // The texts go into one arg call, which fills them in a single pass: a "%3" inside a
    // description is not taken for a placeholder.
    QString texto = QStringLiteral("Item %1: %2\n%3 x R$ %4 = R$ %5")
                        .arg(aItem)
                        .arg(i.value(QStringLiteral("DESCRICAO")).toString().trimmed(),
                             i.value(QStringLiteral("QUANTIDADE")).toMoney().format(3),
                             i.value(QStringLiteral("VLR_UNIT")).toMoney().format(2),
                             i.value(QStringLiteral("VLR_TOTAL")).toMoney().format(2));
    if (aPedirConfirmacao) texto += QStringLiteral("\nPressione F5 para confirmar a exclusão deste item, ou Esc para sair.");
    lblItem->setText(texto);
}

// Enter only looks up and shows the item, with the prompt for F5; it deletes nothing.
void TDialogoRemoverItem::Enter()
{
    const QString texto = Edit()->text().trimmed();
    if (texto.isEmpty()) return;
    const int item = Localizar(texto);
    if (item <= 0) {
        NaoEncontrado(texto);
        return;
    }
    Mostrar(item, true);
}

void TDialogoRemoverItem::Confirmar()
{
    const QString texto = Edit()->text().trimmed();
    if (texto.isEmpty()) return;
    // The item on show is the one removed; the text is looked up again only when none is.
    const int item = FItem > 0 ? FItem : Localizar(texto);
    if (item <= 0) {
        NaoEncontrado(texto);
        return;
    }
    Excluir(item);
}
