#pragma once
// The customer register over CAD_CLIENTES ("Cadastro de Clientes"), shared by all companies.
//
// One row per customer, natural ("FISICA") or legal ("JURIDICA") person: the type chooses the
// document edit (CPF, or CNPJ with its consult button) and the tabs shown. The CPF/CNPJ is
// checked, written punctuated and refused when another customer has it, on leaving its edit and
// again when saving; a legal person's state registration must be valid for its state. The
// first time the register is shown on an empty table it creates the default consumer
// "CONSUMIDOR FINAL" with the company's city. The "Históricos" tab lists the customer's orders
// and receivables of the session company with their totals.
#include "foundation/ui/TfrmBaseCadastro.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class TGrupoRadio;
class TPainelEndereco;

class TFrmCadClientes : public TfrmBaseCadastro {
    Q_OBJECT
public:
    explicit TFrmCadClientes(QWidget* parent = nullptr);
    ~TFrmCadClientes() override;

    QLineEdit* edtCodigo;
    QLineEdit* edtNome;
    TGrupoRadio* rgTipo;
    TGrupoRadio* rgAtivo;
    QTabWidget* pgDados;
    QWidget* TabDadosCadastrais;
    QWidget* TabCobranca;
    QWidget* TabHistoricos;
    QWidget* TabObservacoes;
    QStackedWidget* pgDocumento;
    QLineEdit* edtCPF;
    QLineEdit* edtRG;
    QLineEdit* edtOrgaoEmissor;
    QLineEdit* edtCNPJ;
    QPushButton* btnConsultarCNPJ;
    QLineEdit* edtNomeFantasia;
    QLineEdit* edtIE;
    TGrupoRadio* rgContribuinte;
    TPainelEndereco* pnlEndereco;
    QLineEdit* edtLimiteCredito;
    QLineEdit* edtCreditoUtilizado;
    QLineEdit* edtCreditoDisponivel;
    TGrupoRadio* rgProtesto;
    TGrupoRadio* rgBloqueado;
    zorv::ui::DataGrid* grdPedidos;
    zorv::ui::DataGrid* grdFinanceiro;
    QLabel* lblQtdeVendida;
    QLabel* lblTotalVendas;
    QLabel* lblAReceber;
    QLabel* lblRecebidos;
    QLabel* lblSaldoReceber;

    zorv::db::Dataset* QryPedido;
    zorv::db::Dataset* QryCtaReceber;
    zorv::db::Dataset* QryPedidoSum;
    zorv::db::Dataset* QryCtaReceberSum;

    // Leaving the CPF / CNPJ edit: formats, checks and looks for another customer with it.
    // False when the number was refused (the edit then has the focus, or was emptied).
    bool SairDocumento(QLineEdit* AEdit);
    // The consult button of the legal person's CNPJ.
    void ConsultarCNPJ();
    // Creates "CONSUMIDOR FINAL" when the table is empty.
    void CriarConsumidorFinal();
    // Reopens the history of the current customer and writes the totals line.
    void AtualizarHistoricos();

protected:
    void ConfigurarCamposTabela() override;
    bool ValidarCampos() override;
    void FormShow() override;
    bool eventFilter(QObject* AObjeto, QEvent* AEvento) override;

private:
    bool Fisica() const;
    void MostrarTipo();
    void EstadoMudou();
    bool DocumentoDuplicado(QLineEdit* AEdit, const QString& ATipo);
    zorv::db::Connection& Conexao() const;
};

extern TFrmCadClientes* FrmCadClientes;
