#pragma once
// "Deletar Item": the number of the item to cancel, digits only (EditNumItem).
#include "pos/ui/TDialogoPDV.h"

class TFrmExcluirItem : public TDialogoPDV {
    Q_OBJECT
public:
    explicit TFrmExcluirItem(QWidget* parent = nullptr);
    QLineEdit* EditNumItem;
};
