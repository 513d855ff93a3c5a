#pragma once
// The box label window ("Etiqueta de Volumes"), opened docked in a tab by the main window's
// "Volume de Etiquetas". Finding a note and previewing its shipping label come with the labels;
// until then it holds only its exit button, which closes its tab when docked, else the window.
#include "foundation/TfrmUniversal.h"

class QPushButton;

class TFrmEtiquetaCaixa : public TfrmUniversal {
    Q_OBJECT
public:
    explicit TFrmEtiquetaCaixa(QWidget* parent = nullptr);

    QPushButton* btnSair;
};
