#pragma once
// "Remover item da venda": a barcode read by the scanner removes the first item of the sale
// (FQueryItem, the sale window's item list) whose CODIGOBARRA it is, through Remover (the sale
// window's removal: its stock returned and its row deleted in one posting). An unknown code
// says " Produto não encontrado ". Either way the dialog closes; Removido tells whether an
// item went.
#include "pos/ui/TDialogoPDV.h"

#include <functional>

namespace zorv::db {
class Dataset;
} // namespace zorv::db

class TFrmRemoveProduto : public TDialogoPDV {
    Q_OBJECT
public:
    explicit TFrmRemoveProduto(QWidget* parent = nullptr);
    zorv::db::Dataset* FQueryItem = nullptr;
    std::function<bool(int aItem)> Remover;
    bool Removido = false;

protected:
    void Confirmar() override;
};
