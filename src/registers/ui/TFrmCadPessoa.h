#pragma once
// The register window the suppliers, carriers and staff share: one layout and one behaviour
// over a table with the same core columns (CODIGO, NOME, TIPO "J"/"F", ATIVO, CPF_CNPJ, RG_IE,
// NOME_FANTASIA, the address, the contacts, OBS, DATA_CADASTRO). The three windows
// (TFrmCadFornecedor, TFrmCadTransportadora, TFrmCadColaborador) only say what differs.
//
// The document (CNPJ, or CPF for "Física") must be filled and valid when its edit is left and
// when the row is saved; it is stored punctuated and refused when another row of the same table
// has it. The state registration is checked for the row's state on leaving its edit and on
// saving (the suppliers check it on saving for legal persons only); typed before the address it
// is checked at the save, once the state is known.
#include "foundation/ui/TfrmBaseCadastro.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TGrupoRadio;
class TPainelEndereco;

struct TConfigCadPessoa {
    QString FormCodigo; // "FrmCadFornecedor"
    QString Caption; // "Cadastro de Fornecedor"
    QString Tabela; // "CAD_FORNECEDOR"
    QList<zorv::db::DatasetModel::Column> ColunasPesquisa; // empty = every column
    bool IESempre = true; // false: the save checks the registration of legal persons only
    bool Colaborador = false; // the staff's classification, salary and commission
};

class TFrmCadPessoa : public TfrmBaseCadastro {
    Q_OBJECT
public:
    TFrmCadPessoa(const TConfigCadPessoa& AConfig, QWidget* parent = nullptr);

    QLineEdit* edtCodigo;
    QLineEdit* edtNome;
    TGrupoRadio* rgTipo;
    TGrupoRadio* rgAtivo;
    QLabel* lblDocumento;
    QLineEdit* edtDocumento;
    QPushButton* btnConsultarCNPJ;
    QLineEdit* edtIE;
    QLineEdit* edtNomeFantasia;
    TPainelEndereco* pnlEndereco;
    QPlainTextEdit* mmoDetalhes;
    // Staff only (null otherwise).
    TGrupoRadio* rgClassificacao = nullptr;
    QLineEdit* edtSalario = nullptr;
    QLineEdit* edtComissao = nullptr;

    // Leaving the document edit: required, checked, punctuated, and not another row's. False
    // when refused (the focus is back on the edit, or the edit was emptied).
    bool SairDocumento();
    // Leaving "Inscrição Estadual" (and the save, AGravando): checks it for the row's state and
    // writes its usual form. On leaving, a registration typed before the state is left to the
    // save.
    bool SairIE(bool AGravando);
    void ConsultarCNPJ();

protected:
    void ConfigurarCamposTabela() override;
    bool ValidarCampos() override;
    bool eventFilter(QObject* AObjeto, QEvent* AEvento) override;

private:
    bool Fisica() const;
    QString TipoDocumento() const;
    void MostrarTipo();
    void EstadoMudou();
    zorv::db::Connection& Conexao() const;

    TConfigCadPessoa FConfig;
};
