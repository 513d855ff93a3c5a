#pragma once
// "Carnês para Pagamento": "F8 - Procurar... " searches the company's instalments (VIEW_BOLETOS:
// customer, document, invoice, bank number, seller) and lists every instalment of the chosen
// one's sale (the same company, customer, sale and number); "F9 - Gerar Carnês.." previews the
// booklet of the listed instalments, the company as "Cedente"; "Fechar" and Esc close. Modal,
// opened by the main window's "Carnês a Receber".
#include "domain/TRelatoriosReceber.h"

#include "foundation/ui/TfrmUniversal.h"

#include <vector>

class QPushButton;
class QTableWidget;
class TIDBEditDialog;

class TFrmCarneImprimir : public TfrmUniversal {
    Q_OBJECT
public:
    explicit TFrmCarneImprimir(QWidget* parent = nullptr);

    // Lists the instalments of the sale of the instalment ACodigo (none: an empty list).
    void AbrirParcelas(int ACodigo);
    const std::vector<TParcelaCarne>& Parcelas() const { return FParcelas; }

    void btnProcurarClick();
    void btnGerarClick();

    QTableWidget* grdBoletos;
    QPushButton* btnProcurar;
    QPushButton* btnGerar;
    QPushButton* btnFechar;
    TIDBEditDialog* edtProcurar;

protected:
    void FormCreate() override;
    bool FormKeyDown(QKeyEvent* AEvento) override;

private:
    int Empresa() const;
    std::vector<TParcelaCarne> FParcelas;
};
