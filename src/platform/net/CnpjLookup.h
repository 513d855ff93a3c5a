#pragma once
// A company's public registration by its CNPJ, from one of three providers:
//   ReceitaWS      https://receitaws.com.br/v1/cnpj/<cnpj>
//   BrasilAPI      https://brasilapi.com.br/api/cnpj/v1/<cnpj>
//   MinhaReceita   https://minhareceita.org/<cnpj>
// Each answers in its own JSON layout (BrasilAPI passes MinhaReceita's on); the answer is read
// into one record. The addresses are data (URL templates with "%1" for the CNPJ), so a test or
// a proxy points them elsewhere. Safe to call from a worker thread.
#include "LookupError.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace zorv::net {

enum class CnpjProvider { ReceitaWS, BrasilAPI, MinhaReceita };

// "ReceitaWS", "BrasilAPI", "MinhaReceita".
QString providerName(CnpjProvider provider);

struct CnpjCompany {
    QString cnpj; // as the provider wrote it
    QString razaoSocial;
    QString fantasia;
    QDate abertura;
    QString situacao; // "ATIVA", "BAIXADA"...
    QDate dataSituacao;
    QString logradouro; // the street with its type in front
    QString numero;
    QString complemento;
    QString bairro;
    QString municipio; // upper case, without accents, as the Federal Revenue writes it
    QString uf;
    QString cep; // "00000-000"; empty when the answer has none
    QString codigoIbge; // empty when the provider does not give it (ReceitaWS)
    QString telefone;
    QString email;
    QString cnae1Codigo; // main activity: its code ("94.30-8-00" or "9430800")
    QString cnae1; // the code and the description
    QStringList cnae2; // secondary activities, "code description" each
    QString naturezaJuridica;
};

class CnpjLookup {
public:
    static QString defaultUrl(CnpjProvider provider);

    explicit CnpjLookup(int timeoutMs = 15000);
    void setUrl(CnpjProvider provider, const QString& urlTemplate);
    QString url(CnpjProvider provider) const;
    int timeoutMs() const { return m_timeoutMs; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    // Asks one provider for the company of `cnpj` (14 characters, no punctuation). Raises
    // LookupError when there is no company in the answer, whatever the reason.
    CnpjCompany query(CnpjProvider provider, const QString& cnpj) const;

    // Reads an answer (status and body) of a provider.
    static CnpjCompany parse(CnpjProvider provider, int httpStatus, const QByteArray& body);

private:
    QString m_urls[3];
    int m_timeoutMs;
};

} // namespace zorv::net
