/*
 * Feeds the base dialog's search and removal steps for a barcode: Localizar looks the text up,
 * NaoEncontrado ends the dialog on a miss, and Excluir hands the found item to the Remover
 * callback.
 */
#include "pos/ui/TFrmRemoveProduto.h"

#include "platform/ui/Modal.h"

#include <QLineEdit>

TFrmRemoveProduto::TFrmRemoveProduto(QWidget* parent)
    : TDialogoRemoverItem(QStringLiteral("Remover item da venda"), QStringLiteral(" Passe o Código de Barras "), "EditCodigo",
                          parent)
{
    connect(Edit(), &QLineEdit::textEdited, this, [this](const QString& t) {
        // textEdited reports user edits and not setText, so this rewrite does not call itself.
        if (t != t.toUpper()) Edit()->setText(t.toUpper());
    });
}

int TFrmRemoveProduto::Localizar(const QString& aTexto) const
{
    return ItemOnde(QStringLiteral("CODIGOBARRA"), aTexto);
}

void TFrmRemoveProduto::NaoEncontrado(const QString& aTexto)
{
    Q_UNUSED(aTexto);
    Edit()->clear();
    zorv::ui::messageBox(QMessageBox::Information, windowTitle(), QStringLiteral(" Produto não encontrado "), QMessageBox::Ok,
                         QMessageBox::NoButton, this);
    reject();
}

void TFrmRemoveProduto::Excluir(int aItem)
{
    // An unset Remover counts as a failed removal, so the dialog is rejected.
    Removido = Remover && Remover(aItem);
    if (Removido)
        accept();
    else
        reject();
}
