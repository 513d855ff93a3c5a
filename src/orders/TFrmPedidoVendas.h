#pragma once
// The sales order list ("Cadastro de Pedido Venda"), opened docked in a tab by the main
// window's "Pedido de Vendas" (F8). Its list, entry and report come with the sales orders;
// until then it holds only its exit button, which closes its tab when docked, else the window.
#include "foundation/TfrmUniversal.h"

class QPushButton;

class TFrmPedidoVendas : public TfrmUniversal {
    Q_OBJECT
public:
    explicit TFrmPedidoVendas(QWidget* parent = nullptr);

    QPushButton* btnSair;
};
