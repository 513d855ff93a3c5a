#pragma once
// "Peso do Produto": a weight typed by hand (EditPeso): digits, "," and "." only.
#include "pos/ui/TDialogoPDV.h"

class TFrmInformarPesoManual : public TDialogoPDV {
    Q_OBJECT
public:
    explicit TFrmInformarPesoManual(QWidget* parent = nullptr);
    QLineEdit* EditPeso;
};
