#pragma once
// The company configuration window ("Configuração e padronização do sistema"): the current
// company's CONFIG_EMPRESAS row on six pages, and on the NFC-e page the terminals of every
// company.
// The work itself is TConfiguracaoEmpresa's; the window binds its controls to the row and
// runs the buttons:
//   "&Gravar e Sair"     the state registration checked, then TConfiguracaoEmpresa::Gravar
//                        (company and changed terminals together, session reloaded, terminal
//                        registered, NF-e engine configured), then the window closes;
//   "&Cancelar e Sair"   every change since the last save dropped, the window closes;
//   "Cadastrar Empresa"  a copy of the company, with the new company's own CNPJ.
// "Verificar Data de Validade" checks the A1 certificate. The reserved settings ("Tipo de
// Cadastro", the terminal's "Qual tipo de emissão?") show to administrators and to users with
// the right ESPECIAL on this window (TConfiguracaoEmpresa::ConfiguracoesReservadas).
#include "foundation/ui/TfrmUniversal.h"

#include "registers/TConfiguracaoEmpresa.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TIDBEditDialog;

namespace zorv::ui {
class DataBinder;
class DataGrid;
} // namespace zorv::ui
namespace registros {
class GrupoRadio;
} // namespace registros

class TFrmConfigEmpresa : public TfrmUniversal {
    Q_OBJECT
public:
    // The window works on `conexao`; the program's connection (dmConexao) when null.
    explicit TFrmConfigEmpresa(QWidget* parent = nullptr, zorv::db::Connection* conexao = nullptr);
    ~TFrmConfigEmpresa() override;

    TConfiguracaoEmpresa* Configuracao;
    zorv::db::Dataset* QryParametros;
    zorv::db::Dataset* QryTerminal;
    zorv::ui::DataBinder* dsParametros;
    zorv::ui::DataBinder* dsTerminal;

    QTabWidget* PageControl1;
    QWidget* TabDadosEmpresa;
    QWidget* TabCertificado;
    QWidget* TabNFe;
    QWidget* TabNFCe;
    QWidget* TabSistema;
    QWidget* TabReforma;
    QTabWidget* PageSistema;
    QTabWidget* PagePlanoContas;
    QTabWidget* PageTerminal;

    // "Dados da Empresa"
    QLineEdit* edtEmpresa;
    QLineEdit* edtRazaoSocial;
    QLineEdit* edtNomeFantasia;
    QLineEdit* edtCNPJ;
    QLineEdit* edtIE;
    QLineEdit* edtIM;
    QLineEdit* edtCNAE;
    QLineEdit* edtFone;
    QLineEdit* edtSite;
    QLineEdit* edtEmail;
    QLineEdit* edtCEP;
    QPushButton* btnBuscarCEP;
    QLineEdit* edtEndereco;
    QLineEdit* edtNumero;
    QLineEdit* edtComplemento;
    QLineEdit* edtBairro;
    QLineEdit* edtUF;
    TIDBEditDialog* edtCidade;
    QLineEdit* edtNomeCidade;
    QLabel* imgLogo;
    QPushButton* btnLogo;
    registros::GrupoRadio* rgRegime;
    QGroupBox* pnTipoCadastro;
    registros::GrupoRadio* rgTipo;

    // "Certificado | Email"
    registros::GrupoRadio* rgTLS;
    registros::GrupoRadio* rgSSL;
    QLineEdit* edtCertificadoA1;
    QPushButton* btnCertificadoA1;
    QLineEdit* EditSenhaA1;
    QPushButton* btnVerificarValidade;
    QLineEdit* edtNumSerieA3;
    QPushButton* btnNumSerieA3;
    QLineEdit* edtCNPJContador;
    QLineEdit* edtPop;
    QLineEdit* edtPopPorta;
    QLineEdit* edtSmtp;
    QLineEdit* edtSmtpPorta;
    QLineEdit* edtEmailUsuario;
    QLineEdit* edtEmailSenha;
    QCheckBox* chkSSL;
    QLineEdit* edtEmailNome;
    QCheckBox* chkEnviaXMLContador;
    QCheckBox* chkEnviaNFeCliente;
    QLineEdit* edtEmailContador;

    // "Configurarções NFe"
    registros::GrupoRadio* rgTipoDanfe;
    registros::GrupoRadio* rgAmbiente;
    registros::GrupoRadio* rgFrete;
    registros::GrupoRadio* rgFormaEmissao;
    TIDBEditDialog* edtCFOPDentro;
    TIDBEditDialog* edtCFOPFora;
    QLineEdit* edtNFeModelo;
    QLineEdit* edtNFeSerie;
    QLineEdit* edtNFeSequencia;
    QLineEdit* edtNFeLote;

    // "Configurações NFC-e" and its terminal page
    QLineEdit* edtNFCeSequencia;
    QLineEdit* edtIdCSC;
    QLineEdit* edtCSC;
    QLineEdit* edtNFCeSerie;
    zorv::ui::DataGrid* gridTerminal;
    registros::GrupoRadio* rgQRCode;
    registros::GrupoRadio* rgTipoEmissao;
    registros::GrupoRadio* rgFormatoImpressao;
    TIDBEditDialog* edtTerminalCFOP;
    registros::GrupoRadio* rgAbreGaveta;
    QComboBox* cbxModeloEscPos;
    QComboBox* cbxPortaEscPos;

    // "Configurações Sistema"
    TIDBEditDialog* edtContador;
    TIDBEditDialog* edtAdministrador;
    QCheckBox* chkEstoqueNegativo;
    TIDBEditDialog* edtClientePadrao;
    TIDBEditDialog* edtVendedorPadrao;
    registros::GrupoRadio* rgComissao;
    TIDBEditDialog* edtBancoPix;
    registros::GrupoRadio* rgTipoChavePix;
    QLineEdit* edtChavePix;
    // The ten chart-of-accounts look-ups, by column.
    QList<TIDBEditDialog*> edtContas;

    // "Reforma Tributária"
    registros::GrupoRadio* rgReforma;

    QPushButton* btnCancelar;
    QPushButton* btnCadastrarEmpresa;
    QPushButton* btnGravar;

    // The buttons.
    void btnGravarClick();
    void btnCancelarClick();
    void btnCadastrarEmpresaClick();
    void btnVerificarValidadeClick();
    void btnCertificadoA1Click();
    void btnNumSerieA3Click();
    void btnBuscarCEPClick();
    // The certificate file chosen (what the file dialog's OK does).
    void DefinirCertificado(const QString& AArquivo);
    // Fills the printer model and port lists (each time the page "Impresora" is shown).
    void PreencherListasImpressora();
    // The port list: serial ports, the stored port, "RAW:" + each printer, then the examples.
    static QStringList PortasImpressora(const QStringList& ASeriais, const QString& APortaAtual, const QStringList& AImpressoras);
    static const QStringList& ModelosImpressora();

protected:
    void FormCreate() override;
    void FormShow() override;
    void AvisarSemAcesso() override;
    bool FormCloseQuery() override;

private:
    void MontarDadosEmpresa();
    void MontarCertificado();
    void MontarNFe();
    void MontarNFCe();
    void MontarSistema();
    void MontarReforma();
    void MostrarLogo();
    void SairCidade();
    void SairCEP();
    // The state registration of "I.E." for the state in "&UF", written in its form; an
    // invalid one is refused with its message ("I.E." left empty is not checked).
    bool ValidarIE();
    bool Editar();

    zorv::db::Connection* FConexao;
    bool FFechando = false;
};

extern TFrmConfigEmpresa* FrmConfigEmpresa;
