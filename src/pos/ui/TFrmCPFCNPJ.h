#pragma once
// "Informar CPF/CNPJ": the customer's document for the sale (F9). Enter or "F5 - Confirmar"
// checks it (TDocumentoCliente): a refused one is told and the dialog stays; an accepted one
// closes it with EditDocumento holding the document (empty: none). Esc cancels; the F5 key
// itself does nothing. Letters are taken for the alphanumeric CNPJ.
#include "pos/ui/TDialogoPDV.h"

class TFrmCPFCNPJ : public TDialogoPDV {
    Q_OBJECT
public:
    explicit TFrmCPFCNPJ(QWidget* parent = nullptr);
    QLineEdit* EditDocumento;

protected:
    void Confirmar() override;
};
