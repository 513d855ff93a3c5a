#pragma once
// The bank register (CAD_BANCOS): the bank's number, typed by the user, its name and status.
#include "foundation/ui/TfrmBaseCadastro.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class TfrmCadBancos : public TfrmBaseCadastro {
    Q_OBJECT
public:
    explicit TfrmCadBancos(QWidget* parent = nullptr);

    QLineEdit* edtCodigo;
    QLineEdit* edtNome;
    QComboBox* cbxAtivo;
    QPushButton* btnAjuda;

    // The "?" button: what the bank's number is.
    void btnAjudaClick();

protected:
    void ConfigurarCamposTabela() override;
    // The number above 0, and not one another bank already has.
    bool ValidarCampos() override;
};
