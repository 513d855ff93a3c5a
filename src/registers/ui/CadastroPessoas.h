#pragma once
// What the people registers (customers, suppliers, carriers, staff) and the company register
// share, without widgets: the duplicate check of a CPF/CNPJ, the city of an IBGE code with its
// state, the filling of a row from the CNPJ and CEP look-ups, and the check that a text fits
// the database's character set.
#include "platform/db/Dataset.h"
#include "registers/TCEPService.h"
#include "registers/TCNPJService.h"

#include <optional>

class QWidget;

namespace zorv::registers {

struct CadastroExistente {
    int codigo = 0;
    QString nome;
};

// The first row of `tabela` (a register table named by the program, never by the user) other
// than `codigoAtual` whose CPF_CNPJ is `documento`, punctuated or not. Runs with parameters.
std::optional<CadastroExistente> buscarDocumento(db::Connection& conexao, const QString& tabela, const QString& documento,
                                                 int codigoAtual);

// "CPF informado já está cadastrado.\r\rCódigo: 12\rNome: MARIA" ("CNPJ" likewise).
QString mensagemDocumentoExistente(const QString& tipo, const CadastroExistente& existente);

// A municipality of VIEW_MUNICIPIO_ESTADO.
struct Cidade {
    int codigo = 0; // IBGE code (CODIGO_MUNICIPIO)
    int codigoUF = 0; // IBGE state code (CODIGO_UF)
    QString uf; // UF_SIGLA
    QString nome; // NOME_MUNICIPIO
};

std::optional<Cidade> buscarCidade(db::Connection& conexao, int codigo);

// END_IDCIDADE, END_IDUF, END_UF and END_CIDADE from the city (the row must be in editing).
void aplicarCidade(db::Dataset& dados, const Cidade& cidade);

// Sets a text field, cut to the column's length (a service may answer longer texts than the
// column holds); empty text is NULL.
void escreverTexto(db::Dataset& dados, const QString& campo, const QString& texto);

// The first character of `texto` that the database's character set (WIN1252) cannot hold;
// a null QChar when every one fits.
QChar caractereForaDoBanco(const QString& texto);

// The first text field of the record holding such a character, with the message to show
// ("O campo "NOME" contém o caractere "汉", que o banco de dados não aceita."); nullopt when all fit.
std::optional<std::pair<QString, QString>> textoForaDoBanco(const db::Dataset& dados);

// What a register's record cannot be saved with, as textoForaDoBanco says it: a character the
// database does not take, or a CEP (END_CEP) filled but not of eight digits ("O CEP deve ter
// 8 dígitos, como 59000-000."); nullopt when the record may be saved.
std::optional<std::pair<QString, QString>> campoInvalido(const db::Dataset& dados);

// The CEP and CNPJ look-ups as a window runs them: the network part off the screen's thread,
// with the window's keys blocked and the cursor busy, then the city on this thread, looked up
// on the window's connection.
TCEPDados consultarCEP(QWidget* janela, db::Connection& conexao, const QString& cep);
TCNPJDados consultarCNPJ(QWidget* janela, db::Connection& conexao, const QString& cnpj);

// The columns a CNPJ look-up fills, where they differ between the registers.
struct CamposConsultaCNPJ {
    QString documento = QStringLiteral("CPF_CNPJ");
    QString nome = QStringLiteral("NOME");
    QString fone = QStringLiteral("FONE");
};

// Writes a successful CNPJ look-up into the row being edited: document, names, address,
// phone, e-mail and, when the city was found (IDCidade above 0), the city with its state.
// A city not found leaves END_IDCIDADE as it was. False when the city was not found.
bool aplicarConsultaCNPJ(db::Connection& conexao, db::Dataset& dados, const TCNPJDados& r, const CamposConsultaCNPJ& campos = {});
// Writes a successful CEP look-up: city name, street, district, state, CEP and, when the city
// was found, the city with its state. False when the city was not found.
bool aplicarConsultaCEP(db::Connection& conexao, db::Dataset& dados, const TCEPDados& r);

} // namespace zorv::registers
