#pragma once
// The address and contact tabs of the people registers ("Endereço": CEP with its search
// button, street, number, complement, district, the city look-up "Cód. Cidade [IBGE] | Cidade"
// with the name beside it, landmark, state; "Contatos": phone, mobile, e-mail, contact),
// bound to END_... , FONE, CELULAR, EMAIL and CONTATO of the register's row.
//
// The CEP search fills the address from the CEP service; leaving the CEP edit writes it as
// "00000-000"; leaving the city look-up (code typed or picked in the search) sets END_IDCIDADE,
// END_IDUF, END_UF and END_CIDADE from the city's row, or clears the state when the code is
// no city.
#include <QTabWidget>

#include <functional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class TIDBEditDialog;
class TfrmUniversal;

namespace zorv::db {
class Connection;
class Dataset;
} // namespace zorv::db
namespace zorv::ui {
class DataBinder;
} // namespace zorv::ui

class TPainelEndereco : public QTabWidget {
    Q_OBJECT
public:
    // ANomesCurtos: the look-up reads the view's COD_MUNIC, NOME_MUNIC and UF (the staff's);
    // otherwise CODIGO_MUNICIPIO, NOME_MUNICIPIO and UF_SIGLA.
    TPainelEndereco(zorv::ui::DataBinder* ABinder, zorv::db::Connection* AConexao, QWidget* parent = nullptr,
                    bool ANomesCurtos = false);

    // Title of the messages (the window's caption).
    std::function<QString()> Titulo;

    QWidget* TabEndereco;
    QWidget* TabContatos;
    QLineEdit* edtCEP;
    QPushButton* btnBuscarCEP;
    QLineEdit* edtEndereco;
    QLineEdit* edtNumero;
    QLineEdit* edtComplemento;
    QLineEdit* edtBairro;
    TIDBEditDialog* edtCidade;
    QLineEdit* edtNomeCidade;
    QLineEdit* edtReferencia;
    QLineEdit* edtUF;
    QLineEdit* edtFone;
    QLineEdit* edtCelular;
    QLineEdit* edtEmail;
    QLineEdit* edtContato;

    // The search button: only while editing and with a CEP typed.
    void BuscarCEP();
    // Leaving the CEP edit.
    void SairCEP();
    // Leaving the city look-up (and after a city is picked in the search).
    void SairCidade();

protected:
    bool eventFilter(QObject* AObjeto, QEvent* AEvento) override;

private:
    zorv::ui::DataBinder* FBinder;
    zorv::db::Connection* FConexao;
};

// The CNPJ consult button of a register window: only while the row is edited; an empty or
// invalid CNPJ in `edtCNPJ` is refused with its warning; else the CNPJ service fills the row
// (the button disabled, the keys blocked and the cursor busy meanwhile), warns when the city
// was not found, and says "CNPJ consultado com sucesso!"; a failure shows the service's message.
void ConsultarCNPJCadastro(TfrmUniversal* AJanela, QLineEdit* AEdtCNPJ, QPushButton* ABotao, zorv::db::Dataset* ADados);

// A new edit with its caption above it, placed in a grid (caption on row 2*linha, edit below).
QLineEdit* CaixaRotulada(QWidget* APai, QGridLayout* AGrade, const QString& ARotulo, int ALinha, int AColuna, int ALargura = 1,
                         QLabel** ARotuloCriado = nullptr);

// Makes an edit turn what is typed into upper case (alta) or lower case as it is typed.
void ForcarCaixa(QLineEdit* AEdit, bool AAlta = true);

// A lookup edit of VIEW_MUNICIPIO_ESTADO by the city's IBGE code, with the name shown in `nome`
// and the search over code, name and state (the view's short column names when asked).
TIDBEditDialog* CriarLookupCidade(QWidget* parent, QLineEdit* nome, zorv::db::Connection* conexao, bool nomesCurtos = false);
