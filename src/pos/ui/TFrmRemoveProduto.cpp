#include "pos/ui/TFrmRemoveProduto.h"

#include "platform/db/Dataset.h"
#include "platform/ui/Modal.h"

#include <QLineEdit>

TFrmRemoveProduto::TFrmRemoveProduto(QWidget* parent)
    : TDialogoPDV(QStringLiteral("Remover item da venda"), QStringLiteral(" Passe o Código de Barras "), "EditCodigo", parent)
{
    connect(Edit(), &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != t.toUpper()) Edit()->setText(t.toUpper());
    });
}

void TFrmRemoveProduto::Confirmar()
{
    const QString codigo = Edit()->text().trimmed();
    Edit()->clear();
    if (codigo.isEmpty()) return;
    int item = 0;
    if (FQueryItem && FQueryItem->isActive()) {
        for (int i = 0; i < FQueryItem->recordCount(); ++i) {
            FQueryItem->moveTo(i);
            if (FQueryItem->value(QStringLiteral("CODIGOBARRA")).toString().trimmed() == codigo) {
                item = FQueryItem->value(QStringLiteral("ITEM")).toInt();
                break;
            }
        }
    }
    if (item == 0) {
        zorv::ui::messageBox(QMessageBox::Information, windowTitle(), QStringLiteral(" Produto não encontrado "), QMessageBox::Ok,
                             QMessageBox::NoButton, this);
        reject();
        return;
    }
    Removido = Remover && Remover(item);
    if (Removido)
        accept();
    else
        reject();
}
