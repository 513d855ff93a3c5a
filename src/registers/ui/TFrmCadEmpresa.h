#pragma once
// The first-company register: on a database without a company, the start-up opens this window
// on a new CONFIG_EMPRESAS row; it is saved with "&Gravar e Sair" (OK) or dropped with
// "&Cancelar e Sair" (cancel).
//
//   TFrmCadEmpresa::CadastrarPrimeiraEmpresa()   opens the window modally on a new row; true
//                                                when the row was saved.
//
// The CNPJ box holds a CPF while "Física" is chosen; leaving it checks and formats the number.
// The CNPJ and CEP buttons fill the row from the public look-up services; the city is chosen by
// its IBGE code ("Cód. Cidade [IBGE] | Cidade"), which sets the city and state codes and the
// read-only state. The save checks the state registration and requires the city, so the
// company can issue fiscal documents. Enter moves to the next control (except on buttons).
// Texts are typed in upper case, except the site and the e-mail (lower case).
#include "platform/db/Dataset.h"

#include <QDialog>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TIDBEditDialog;

namespace zorv::ui {
class DataBinder;
class FieldLink;
} // namespace zorv::ui

class TFrmCadEmpresa : public QDialog {
    Q_OBJECT
public:
    // The dataset works on `conexao`; the program's connection (dmConexao) when null.
    explicit TFrmCadEmpresa(zorv::db::Connection* conexao = nullptr, QWidget* parent = nullptr);
    ~TFrmCadEmpresa() override;

    // Creates the window, opens its dataset on the empty key -1, appends a row and shows it
    // modally. True when the row was saved.
    static bool CadastrarPrimeiraEmpresa(zorv::db::Connection* conexao = nullptr, QWidget* parent = nullptr);

    // The CONFIG_EMPRESAS row whose EMPRESA is the parameter EMPRESA.
    zorv::db::Dataset* QryCadEmpresa;
    zorv::ui::DataBinder* dsCadEmpresa;

    QRadioButton* rbJuridica;
    QRadioButton* rbFisica;
    QLineEdit* edtEmpresa;
    QLineEdit* edtRazaoSocial;
    QLineEdit* edtNomeFantasia;
    QLabel* lblCNPJ;
    QLineEdit* edtCNPJ;
    QPushButton* btnConsultarCNPJ;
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
    QPushButton* btnLogo;
    QLabel* imgLogo;
    QRadioButton* rbRegime1;
    QRadioButton* rbRegime2;
    QRadioButton* rbRegime3;
    QPushButton* btnCancelar;
    QPushButton* btnGravar;

    // Leaving the CNPJ box: a number typed is formatted as a CPF ("Física") or a CNPJ and
    // written back; an invalid one shows "<kind> inválido ou não informado!", focuses the box
    // and returns false. An empty box passes.
    bool edtCNPJExit();
    // Leaving the CEP box: a CEP typed is written back as "00000-000".
    void edtCEPExit();
    // The CNPJ button: checks the number and fills the row from the CNPJ service.
    void btnConsultarCNPJClick();
    // The CEP button: fills the address from the CEP service.
    void btnBuscarCEPClick();
    // Leaving the city look-up (code typed or picked): the city's name and state codes.
    void edtCidadeExit();
    // The state registration for the row's state; written in its usual form. False (with the
    // error shown and the focus in the box) when invalid.
    bool ValidarIE();
    // The picture dialog; on OK the file chosen goes into the logo.
    void btnLogoClick();
    // Loads a picture file into the logo (IMG_LOGO), putting the row into editing if needed.
    // False (with the error shown) when the file cannot be read.
    bool CarregarLogo(const QString& arquivo);
    // Checks the CNPJ box, posts a row being inserted or edited and closes with OK. A failed
    // check or a database error leaves the window open with the row as it was.
    void btnGravarClick();
    // Drops a pending insert or edit and closes with cancel.
    void btnCancelarClick();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void showEvent(QShowEvent* evento) override;

private:
    void TipoCadastroClick();
    void MostrarTipo();
    void MostrarRegime();
    void MostrarLogo();
    void EscreverCampo(const QString& campo, const zorv::db::Value& valor);
    zorv::db::Value ValorTipo() const;
    zorv::db::Connection* conexao() const;

    QButtonGroup* FTipo;
    QButtonGroup* FRegime;
    zorv::ui::FieldLink* FLinkTipo;
    zorv::ui::FieldLink* FLinkRegime;
    zorv::ui::FieldLink* FLinkLogo;
    bool FMostrando = false;
    zorv::db::Connection* FConexao = nullptr;
};

// The window while it exists (the start-up's reference to it).
extern TFrmCadEmpresa* FrmCadEmpresa;
