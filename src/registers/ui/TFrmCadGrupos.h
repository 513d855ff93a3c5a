#pragma once
// The product group and subgroup registers (shared by every company). The product register
// opens them modally from its "..." buttons; the main window opens them in tabs.
#include "foundation/ui/TfrmBaseCadastro.h"

class QLineEdit;
namespace zorv::ui {
class RadioGroup;
} // namespace zorv::ui

// What both registers share: "Código", "Descrição" (upper case, required) and "Status".
class TFrmCadGrupoProdutos : public TfrmBaseCadastro {
    Q_OBJECT
public:
    QLineEdit* edtCodigo;
    QLineEdit* edtDescricao;
    zorv::ui::RadioGroup* rgStatus;

protected:
    // aParametro: the spelling of the search parameter in the register's query.
    TFrmCadGrupoProdutos(const QString& aTabela, const QString& aParametro, QWidget* parent);
    void ConfigurarCamposTabela() override;
    bool ValidarCampos() override;

private:
    QString FTabela;
};

class TFrmCadGrupos : public TFrmCadGrupoProdutos {
    Q_OBJECT
public:
    explicit TFrmCadGrupos(QWidget* parent = nullptr);
    ~TFrmCadGrupos() override;
};

class TFrmCadSubGrupo : public TFrmCadGrupoProdutos {
    Q_OBJECT
public:
    explicit TFrmCadSubGrupo(QWidget* parent = nullptr);
    ~TFrmCadSubGrupo() override;
};

// The windows while they exist.
extern TFrmCadGrupos* FrmCadGrupos;
extern TFrmCadSubGrupo* FrmCadSubGrupo;
