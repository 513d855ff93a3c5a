/*
 * Asks for an item number and closes with OK once it names an item of the sale; the dialog itself
 * removes nothing.
 */
#include "pos/ui/TFrmExcluirItem.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

TFrmExcluirItem::TFrmExcluirItem(QWidget* parent)
    : TDialogoRemoverItem(QStringLiteral("Deletar Item"), QStringLiteral("Número do Item"), "EditNumItem", parent)
{
    FMostrarAoDigitar = true;
    EditNumItem = Edit();
    EditNumItem->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), EditNumItem));
}

int TFrmExcluirItem::Localizar(const QString& aTexto) const
{
    // Converting to a number and back drops leading zeros, so 003 finds item 3; empty text gives
    // 0, which names no item.
    const int numero = aTexto.toInt();
    return numero > 0 ? ItemOnde(QStringLiteral("ITEM"), QString::number(numero)) : 0;
}

void TFrmExcluirItem::NaoEncontrado(const QString& aTexto)
{
    lblItem->setText(QStringLiteral("A venda não tem o item %1.").arg(aTexto.toInt()));
}

void TFrmExcluirItem::Excluir(int aItem)
{
    Q_UNUSED(aItem);
    accept();
}
