/*
 * Lays out the window in code, one stretch pushing the footer down and another pushing its exit
 * button to the right, with the click wired to the exit action inherited from TfrmUniversal.
 */
#include "TFrmEtiquetaCaixa.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFrmEtiquetaCaixa::TFrmEtiquetaCaixa(QWidget* parent) : TfrmUniversal(parent)
{
    setWindowTitle(QStringLiteral("Etiqueta de Volumes"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    auto* rodape = new QHBoxLayout();
    rodape->addStretch();
    btnSair = new QPushButton(QStringLiteral("Sair"), this);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    connect(btnSair, &QPushButton::clicked, this, &TfrmUniversal::actSairExecute);
    rodape->addWidget(btnSair);
    layout->addLayout(rodape);
}
