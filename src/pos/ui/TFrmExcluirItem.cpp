#include "pos/ui/TFrmExcluirItem.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

TFrmExcluirItem::TFrmExcluirItem(QWidget* parent)
    : TDialogoPDV(QStringLiteral("Deletar Item"), QStringLiteral("Número do Item"), "EditNumItem", parent)
{
    EditNumItem = Edit();
    EditNumItem->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), EditNumItem));
}
