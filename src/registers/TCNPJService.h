#pragma once
// The CNPJ service: cleans, checks and writes a CNPJ and fetches the company's public
// registration, asking ReceitaWS, then BrasilAPI, then MinhaReceita (15 s each) until one
// answers; the municipality is then found in the database like the CEP service does. One
// instance for the program.
//
// ConsultarCNPJ never raises: the result says Sucesso or carries MensagemErro. A window runs the
// network half (ConsultarProvedores) off the screen's thread and then CompletarCidade on the
// thread of the connection; ConsultarCNPJ runs both.
#include "platform/net/CnpjLookup.h"

#include <QDateTime>
#include <QString>

namespace zorv::db {
class Connection;
} // namespace zorv::db

struct TCNPJDados {
    QString CNPJ; // "00.000.000/0000-00"
    QString RazaoSocial;
    QString NomeFantasia;
    QDateTime DataAbertura;
    QString Situacao;
    QDateTime DataSituacao;
    QString Logradouro;
    QString Numero;
    QString Complemento;
    QString Bairro;
    QString Cidade;
    QString UF;
    QString CEP;
    QString IBGE_Municipio;
    int IDCidade = 0; // MUNICIPIOS.COD_MUNIC; 0 when not found
    QString Telefone;
    QString Email;
    QString AtividadePrincipal;
    QString CodigoAtividadePrincipal;
    QString NaturezaJuridica;
    bool Sucesso = false;
    QString MensagemErro;
    QString ProvedorUtilizado; // "ReceitaWS", "BrasilAPI" or "MinhaReceita"
};

class TCNPJService {
public:
    static TCNPJService* GetInstance();
    static void ReleaseInstance();

    // The characters of the number (digits, and the letters of an alphanumeric CNPJ, upper case).
    QString LimparCNPJ(const QString& ACNPJ) const;
    bool ValidarCNPJ(const QString& ACNPJ) const;
    // "00.000.000/0000-00" for 14 cleaned characters; otherwise ACNPJ unchanged.
    QString FormatarCNPJ(const QString& ACNPJ) const;

    // The registration of ACNPJ, its city looked up on AConexao.
    TCNPJDados ConsultarCNPJ(zorv::db::Connection& AConexao, const QString& ACNPJ);
    // The providers' part, without the database: IDCidade stays 0.
    TCNPJDados ConsultarProvedores(const QString& ACNPJ) const;
    // Fills IDCidade of a successful result from AConexao (by IBGE code, else by name and
    // state); a database error turns it into a failure.
    void CompletarCidade(zorv::db::Connection& AConexao, TCNPJDados& ADados);

    // The providers' addresses and the time-out of each.
    zorv::net::CnpjLookup& Provedores() { return FConsulta; }

private:
    TCNPJService() = default;
    void Preencher(TCNPJDados& ADados, const QString& ACNPJ, const zorv::net::CnpjCompany& AEmpresa) const;
    zorv::net::CnpjLookup FConsulta{15000};
};
