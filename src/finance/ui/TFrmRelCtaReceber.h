#pragma once
// "Relatório de Contas a Receber": the period (today - 90 to today + 90 days), the report (the
// statement or the open titles), the order (due, issue or payment date, which the period
// filters), the customers' credit block, and six filters each with its "all" box and its
// lookup (customer, seller, payment form, wallet, cash register, bank account). "&Imprimir..."
// reads the titles off the screen's thread on an attachment of its own and shows the report's
// preview; "Sai&r" and Esc close. Modal, opened by the main window's "Relatórios Receber".
#include "domain/TRelatoriosReceber.h"

#include "foundation/ui/TfrmUniversal.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class TIDBEditDialog;

namespace zorv::ui {
class RadioGroup;
} // namespace zorv::ui

class TFrmRelCtaReceber : public TfrmUniversal {
    Q_OBJECT
public:
    explicit TFrmRelCtaReceber(QWidget* parent = nullptr);

    // The filter as the fields hold it now. Throws TErroValorInvalido for a date that is not one.
    TFiltroRelatorioReceber Filtro() const;
    TTipoRelatorioReceber Tipo() const;
    // "&Imprimir...": reads the report and previews it; a failure is shown as "Erro ao gerar
    // relatório: " with the reason.
    void btnImprimirClick();

    QLineEdit* edtDataIni;
    QLineEdit* edtDataFim;
    zorv::ui::RadioGroup* rgRelatorios;
    zorv::ui::RadioGroup* rgOrdem;
    zorv::ui::RadioGroup* rgRestricao;
    QCheckBox* chkClientes;
    QCheckBox* chkRepres;
    QCheckBox* chkFormaPagto;
    QCheckBox* chkCarteira;
    QCheckBox* chkContaCaixa;
    QCheckBox* chkContaBancaria;
    TIDBEditDialog* edtCliente;
    TIDBEditDialog* edtVendedor;
    TIDBEditDialog* edtFormaPagto;
    TIDBEditDialog* edtCarteira;
    TIDBEditDialog* edtContaCaixa;
    TIDBEditDialog* edtContaCorrente;
    QLineEdit* edtNomeCliente;
    QLineEdit* edtNomeVendedor;
    QLineEdit* edtNomeFormaPagto;
    QLineEdit* edtNomeCarteira;
    QLineEdit* edtNomeContaCaixa;
    QLineEdit* edtNomeContaCorrente;
    QPushButton* btnImprimir;
    QPushButton* btnSair;

protected:
    void FormCreate() override;

private:
    int Empresa() const;
};
