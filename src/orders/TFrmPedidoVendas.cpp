/*
 * Lays out the window in code, with stretches that keep the single exit button at the bottom
 * right, and wires its click to the exit action inherited from TfrmUniversal.
 */
#include "TFrmPedidoVendas.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFrmPedidoVendas::TFrmPedidoVendas(QWidget* parent) : TfrmUniversal(parent)
{
    setWindowTitle(QStringLiteral("Cadastro de Pedido Venda"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    auto* rodape = new QHBoxLayout();
    rodape->addStretch();
    btnSair = new QPushButton(QStringLiteral("Sair | Esc."), this);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    connect(btnSair, &QPushButton::clicked, this, &TfrmUniversal::actSairExecute);
    rodape->addWidget(btnSair);
    layout->addLayout(rodape);
}
