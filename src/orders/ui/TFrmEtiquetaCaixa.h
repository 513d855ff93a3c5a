#pragma once
// The box label window ("Etiqueta de Volumes"), opened docked in a tab by the main window's
// "Volume de Etiquetas". "&Procurar - F8" finds an NF-e of the company (the search dialog over
// VIEW_NOTAFISCAL); the grid shows its recipient, value, volumes and carrier, and "Cópias:"
// takes the note's number of volumes. "Imprimir..." prints that many box labels of each
// recipient with the company as sender: on the label printer of the first layout of kind
// "CAIXA" when there is one, else in the print preview (100 x 150 mm pages). Rights of the form
// code FrmEtiquetaCaixa: seeing the window, printing.
#include "foundation/ui/TfrmUniversal.h"

class QLineEdit;
class QPushButton;
class TIDBEditDialog;

namespace zorv::db {
class Dataset;
} // namespace zorv::db
namespace zorv::ui {
class DataGrid;
} // namespace zorv::ui

class TFrmEtiquetaCaixa : public TfrmUniversal {
    Q_OBJECT
public:
    explicit TFrmEtiquetaCaixa(QWidget* parent = nullptr);

    zorv::db::Dataset* QryNota;
    zorv::ui::DataGrid* GridNota;
    QLineEdit* edtCopias;
    QPushButton* btnImprimir;
    QPushButton* btnProcurar;
    QPushButton* btnSair;
    TIDBEditDialog* edtProcurar; // used only for its search dialog

    // Shows the company's note with that number (what a choice in the search dialog does).
    void AbrirNota(int ANumeroNota);

protected:
    void FormCreate() override;
    void AvisarSemAcesso() override;
    bool FormKeyDown(QKeyEvent* AEvento) override;

private:
    void Mensagem(const QString& ATexto, bool AErro = false);
    int Empresa() const;
    void MostrarVolumes();
    void btnProcurarClick();
    void btnImprimirClick();
};
