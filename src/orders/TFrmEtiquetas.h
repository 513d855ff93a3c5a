#pragma once
// The label printing window ("Impressão de Etiquetas"), opened docked in a tab by the main
// window's "Impressão de Etiquetas". Two pages without visible tabs, the print queue and the
// product list, each with an exit button that closes the tab when docked, else the window.
// The queue, the product search and the printing come with the labels.
#include "foundation/TfrmUniversal.h"

class QPushButton;
class QStackedWidget;

class TFrmEtiquetas : public TfrmUniversal {
    Q_OBJECT
public:
    explicit TFrmEtiquetas(QWidget* parent = nullptr);

    QStackedWidget* PageControl1;
    QWidget* TabImpressao;   // "Lista de Impressão"
    QWidget* TabProdutos;    // "Lista de Produtos"
    QPushButton* btnSairImpressao;
    QPushButton* btnSairProdutos;
};
