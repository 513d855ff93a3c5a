#pragma once
// The CEP service: cleans, checks and writes a CEP, fetches its address from the CEP web
// service (ViaCEP) and finds the municipality in the database (MUNICIPIOS) by its IBGE code,
// else by its name and state (case and accents ignored). One instance for the program (it holds
// the service's address); the database it looks in is the caller's, given to each call.
//
// BuscarCEP never raises: the result says Sucesso or carries MensagemErro. A window runs the
// network half (ConsultarEndereco) off the screen's thread and then CompletarCidade on the
// thread of the connection; BuscarCEP runs both in turn.
#include "platform/net/CepLookup.h"

#include <QString>

namespace zorv::db {
class Connection;
} // namespace zorv::db

struct TCEPDados {
    QString CEP; // "00000-000"
    QString Logradouro; // street type and street
    QString Complemento;
    QString Bairro;
    QString Cidade;
    QString UF;
    QString IBGE;
    int IDCidade = 0; // MUNICIPIOS.COD_MUNIC; 0 when not found
    bool Sucesso = false;
    QString MensagemErro; // in Portuguese
    QString Detalhes; // what the transfer library said of a failure, when it said anything
    // The message as a window shows it: MensagemErro, then the library's text under "Detalhes".
    QString MensagemCompleta() const;
};

class TCEPService {
public:
    static TCEPService* GetInstance();
    static void ReleaseInstance();

    // The digits of ACEP, in order.
    QString LimparCEP(const QString& ACEP) const;
    // Exactly eight digits once cleaned.
    bool ValidarCEP(const QString& ACEP) const;
    // "00000-000" for eight cleaned digits; otherwise ACEP unchanged.
    QString FormatarCEP(const QString& ACEP) const;

    // The address of ACEP, its city looked up on AConexao.
    TCEPDados BuscarCEP(zorv::db::Connection& AConexao, const QString& ACEP);
    // The web service's part, without the database: IDCidade stays 0.
    TCEPDados ConsultarEndereco(const QString& ACEP) const;
    // Fills IDCidade of a successful result from AConexao; a database error (a connection not
    // open among them) turns it into a failure.
    void CompletarCidade(zorv::db::Connection& AConexao, TCEPDados& ADados);

    // MUNICIPIOS.COD_MUNIC of an IBGE code; 0 when empty, not a number or not found.
    // Raises "Erro ao buscar ID da cidade por IBGE: ..." on a database error.
    int BuscarIDCidadePorIBGE(zorv::db::Connection& AConexao, const QString& AIBGE);
    // The city id of an answer: by its IBGE code, else by its name and state; 0 when neither.
    int BuscarIDCidade(zorv::db::Connection& AConexao, const QString& AIBGE, const QString& ACidade, const QString& AUF);
    // MUNICIPIOS.COD_MUNIC of a name and state, case and accents ignored; 0 when not found.
    // Raises "Erro ao buscar ID da cidade: ..." on a database error.
    int BuscarIDCidade(zorv::db::Connection& AConexao, const QString& ACidade, const QString& AUF);

    // The web service's address (a URL template with %1 for the eight digits) and time-out.
    void DefinirURL(const QString& AURL, int ATempoLimiteMs = 15000);
    QString URL() const { return FURL; }

private:
    TCEPService();
    QString FURL;
    int FTempoLimiteMs = 15000;
};

// Text without accents, upper case and with single blanks: the way city names are compared.
QString NormalizarNomeCidade(const QString& ANome);
