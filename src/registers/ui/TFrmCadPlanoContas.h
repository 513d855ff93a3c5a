#pragma once
// The chart of accounts (PLANO_CONTAS_DETALHES): classification code, name, kind (grouping or
// posting account), the parent grouping account and the revenue-statement group (ESTRUTURA_DRE).
#include "foundation/ui/TfrmBaseCadastro.h"

class QComboBox;
class QLineEdit;
class QTabWidget;

class TFrmCadPlanoContas : public TfrmBaseCadastro {
    Q_OBJECT
public:
    explicit TFrmCadPlanoContas(QWidget* parent = nullptr);

    QLineEdit* edtCodigo;
    QComboBox* cbxGrupo; // ID_PAI: the active grouping accounts
    QLineEdit* edtClassificacao;
    QComboBox* cbxTipo;
    QLineEdit* edtDescricao;
    QComboBox* cbxSituacao;
    QTabWidget* pgcPlano;
    QComboBox* cbxGrupoDRE; // ID_DRE: the revenue-statement groups

    // Fills the two lists again from the database.
    void CarregarListas();

protected:
    void ConfigurarCamposTabela() override;
    void FormCreate() override;
    bool ValidarCampos() override;
    // DRE follows ID_DRE: "SIM" with a group, "NAO" without.
    void AntesSalvar() override;
    // A grouping account saved shows in the parent list at once.
    void DepoisSalvar() override;
};
