#pragma once
// The payment forms (CAD_FORMAPAGTO) with their instalment terms (CAD_FORMAPAGTODIAS, one row
// per instalment, by DIAS). The terms are edited with the form and written with it at the
// save, in the same transaction; cancelling drops both.
#include "foundation/ui/TfrmBaseCadastro.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TFrmCadFormaPagto : public TfrmBaseCadastro {
    Q_OBJECT
public:
    explicit TFrmCadFormaPagto(QWidget* parent = nullptr);

    QLineEdit* edtCodigo;
    QLineEdit* edtNome;
    QComboBox* cbxStatus;
    QComboBox* cbxTipoPagamento;
    QComboBox* cbxCentavos;
    QLineEdit* edtAcrescimo;
    QLineEdit* edtDesconto;
    QSpinBox* spnDiaFixo;
    QLineEdit* edtParcelaMinima;
    QLineEdit* edtTaxaCartao;
    QGroupBox* gbPrazos;
    zorv::ui::DataGrid* grdPrazos;
    QSpinBox* spnDias;
    QPushButton* btnIncluirPrazo;
    QPushButton* btnExcluirPrazo;
    // The terms of the current form, as edited (written at the save).
    zorv::db::Dataset* QryPrazos;

    // Adds a term of spnDias days (in order of days); a term of the same days is refused.
    void IncluirPrazo();
    // Removes the term chosen in the grid.
    void ExcluirPrazo();
    // The terms of the current form as stored.
    void CarregarPrazos();

protected:
    void ConfigurarCamposTabela() override;
    bool ValidarCampos() override;
    void GravarDetalhes() override;
    void DepoisCancelar() override;

private:
    void AtualizarPrazos();
    bool FPrazosAlterados = false;
};
