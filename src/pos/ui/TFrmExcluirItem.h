#pragma once
// "Deletar Item": the number of the item to cancel, digits only (EditNumItem). The item of that
// number is shown as it is typed; Enter asks for the confirmation, and "F5 - Confirmar" closes
// with OK for an item of the sale (the sale window then cancels it). A number that names no
// item is said in the dialog, which stays open.
#include "pos/ui/TDialogoRemoverItem.h"

class TFrmExcluirItem : public TDialogoRemoverItem {
    Q_OBJECT
public:
    explicit TFrmExcluirItem(QWidget* parent = nullptr);
    QLineEdit* EditNumItem;

protected:
    int Localizar(const QString& aTexto) const override;
    void NaoEncontrado(const QString& aTexto) override;
    void Excluir(int aItem) override;
};
