#pragma once
// "Cadastro NCM": the NCM register over CAD_NCM, with the CEST lookup and the scale
// indicator; "F7 | Atualizar NCM" adds the codes of the IBPT table that CAD_NCM lacks.
#include "foundation/ui/TfrmBaseCadastro.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class TIDBEditDialog;

class TFrmCadTabelaNCM : public TfrmBaseCadastro {
    Q_OBJECT
public:
    explicit TFrmCadTabelaNCM(QWidget* parent = nullptr);

    // "F7 | Atualizar NCM": the fill from CAD_IBPT, in a worker with the wait window shown.
    void CadastrarNCMsDaTabelaIBPT();

    QLineEdit* edtCodigo;
    QComboBox* cbxStatus;
    QPlainTextEdit* mmDescricao;
    TIDBEditDialog* edtCEST;
    QLineEdit* edtCESTDescricao;
    QComboBox* cbxEscala;

protected:
    void ConfigurarCamposTabela() override;
    bool ValidarCampos() override;
    bool FormKeyDown(QKeyEvent* AEvento) override;
};
