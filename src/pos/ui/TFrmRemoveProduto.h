#pragma once
// "Remover item da venda": a barcode read by the scanner names the first item of the sale
// (FQueryItem, the sale window's item list) whose CODIGOBARRA it is; Enter (the scanner's)
// shows that item and asks for the confirmation, and "F5 - Confirmar" removes it through
// Remover (the sale window's removal: its stock returned and its row deleted in one posting)
// and closes. An unknown code says " Produto não encontrado " and closes. Removido tells
// whether an item went.
#include "pos/ui/TDialogoRemoverItem.h"

#include <functional>

class TFrmRemoveProduto : public TDialogoRemoverItem {
    Q_OBJECT
public:
    explicit TFrmRemoveProduto(QWidget* parent = nullptr);
    std::function<bool(int aItem)> Remover;
    bool Removido = false;

protected:
    int Localizar(const QString& aTexto) const override;
    void NaoEncontrado(const QString& aTexto) override;
    void Excluir(int aItem) override;
};
