#pragma once
// "Reforma Tributária - Cadastro NCM": the reform defaults of each NCM (REFORMA_TRIBUTARIA_NCM).
// The NCM is chosen by its code (typed or picked in the search); the link keeps the NCM's id.
#include "foundation/ui/TfrmUniversal.h"

#include "platform/db/Dataset.h"
#include "platform/ui/DataBinding.h"
#include "platform/ui/DataGrid.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TIDBEditDialog;

class TFrmReformaTributariaNCM : public TfrmUniversal {
    Q_OBJECT
public:
    explicit TFrmReformaTributariaNCM(QWidget* parent = nullptr);

    void btnPesquisarClick();
    void btnNovoClick();
    void btnEditarClick();
    void btnSalvarClick();
    void btnCancelarClick();
    void btnExcluirClick();
    void btnAtualizarClick();
    // Takes the NCM whose code the lookup holds (none when no row has that code).
    void SelecionarNCM();
    int NCMSelecionado() const { return FIDNCMSelecionado; }

    QLineEdit* edtPesquisa;
    QPushButton* btnPesquisar;
    QPushButton* btnNovo;
    QPushButton* btnEditar;
    QPushButton* btnSalvar;
    QPushButton* btnCancelar;
    QPushButton* btnExcluir;
    QPushButton* btnAtualizar;
    zorv::ui::DataGrid* grdReforma;
    QLabel* lblModo;
    QLabel* lblRegistros;
    QTabWidget* pgcDetalhes;
    TIDBEditDialog* edtNCM;
    QLineEdit* edtNCMDescricao;
    QComboBox* cbxCST;
    QCheckBox* chkAtivo;
    QLineEdit* edtAliqIBSUF;
    QLineEdit* edtAliqIBSMun;
    QLineEdit* edtAliqCBS;
    QLineEdit* edtAliqIS;
    QCheckBox* chkTemIS;
    QLineEdit* edtCSTIS;
    QLineEdit* edtCClassTribIS;
    QLineEdit* edtCredPres;
    QPlainTextEdit* mmObservacoes;
    zorv::db::Dataset* QryReforma;
    zorv::ui::DataBinder* dsReforma;

protected:
    void FormCreate() override;
    bool FormKeyDown(QKeyEvent* AEvento) override;
    bool FormCloseQuery() override;

private:
    void AtualizarEstado();
    void CarregarClassificacoes();
    void MostrarNCM(int AId);
    int FIDNCMSelecionado = 0;
};
