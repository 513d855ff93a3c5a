#pragma once
// The bank accounts of the current company (CONTA_CORRENTE) with their boleto settings
// (CONTA_CORRENTE_BOLETO, one row per account). The list shows only the company's own accounts.
// Entering the group "Configurar Boleto Bancário" while the account is edited opens its
// settings row, or starts one filled from the account; the account and its settings are written
// together at the save, in one transaction, and cancelling drops both.
#include "foundation/ui/TfrmBaseCadastro.h"

class QGroupBox;
class QLineEdit;
class QComboBox;
class QPlainTextEdit;
class TIDBEditDialog;
namespace registros {
class GrupoRadio;
} // namespace registros

class TFrmCadContaCorrente : public TfrmBaseCadastro {
    Q_OBJECT
public:
    explicit TFrmCadContaCorrente(QWidget* parent = nullptr);
    ~TFrmCadContaCorrente() override;

    QLineEdit* edtCodigo;
    TIDBEditDialog* edtBanco;
    QLineEdit* edtNomeBanco;
    QLineEdit* edtAgencia;
    QLineEdit* edtAgenciaDig;
    QLineEdit* edtConta;
    QLineEdit* edtContaDig;
    QLineEdit* edtCorrentista;
    QLineEdit* edtNomeAgencia;
    QLineEdit* edtContato;
    QLineEdit* edtFone;
    QLineEdit* edtSaldoInicial;
    QComboBox* cbxStatus;

    QGroupBox* gbBoleto;
    QLineEdit* edtBoletoBanco;
    QLineEdit* edtBoletoBancoNome;
    QLineEdit* edtBoletoAgencia;
    QLineEdit* edtBoletoAgenciaDig;
    QLineEdit* edtCedente;
    QLineEdit* edtCedenteDig;
    QLineEdit* edtNomeCedente;
    QLineEdit* edtCarteira;
    QLineEdit* edtConvenio;
    QLineEdit* edtNossoNumero;
    registros::GrupoRadio* rgInscricao;
    registros::GrupoRadio* rgExportar;
    QPlainTextEdit* mmoInstrucoes;

    // The boleto settings of the current account, as edited (written at the save).
    zorv::db::Dataset* QryBoleto;
    zorv::ui::DataBinder* dsBoleto;

    // The CODIGO of the current account (0 for a new one).
    int FID = 0;

    // Entering the boleto group: the account's settings row goes into edit, or a new one is
    // started from the account (PreencherBoletoPadrao). Nothing is written yet.
    void EditarConfiguracaoBoleto();
    // Leaving the boleto group: what was typed stays with the account until the save.
    void SairConfiguracaoBoleto();
    // The settings of the current account as stored.
    void CarregarBoleto();

protected:
    void ConfigurarCamposTabela() override;
    void FormCreate() override;
    bool ValidarCampos() override;
    void GravarDetalhes() override;
    void DepoisCancelar() override;

private:
    void PreencherBoletoPadrao();
    void FocoMudou(QWidget* AAntes, QWidget* AAgora);
    bool FBoletoPendente = false;
};
