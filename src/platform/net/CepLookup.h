#pragma once
// The address of a CEP from the ViaCEP web service ("https://viacep.com.br/ws/<8 digits>/json/").
//
// The address of the service is data: a URL template with "%1" where the eight digits go, so
// a test or a proxy points it elsewhere. Safe to call from a worker thread (no shared state).
#include "LookupError.h"

#include <QString>
#include <optional>

namespace zorv::net {

struct CepAddress {
    QString cep; // "00000-000"
    QString logradouro; // the street with its type ("Praça da Sé")
    QString complemento;
    QString bairro;
    QString municipio; // with accents ("São Paulo")
    QString uf;
    QString ibge; // the municipality's IBGE code, 7 digits; empty when the answer has none
};

class CepLookup {
public:
    static const QString kViaCepUrl;

    explicit CepLookup(QString urlTemplate = kViaCepUrl, int timeoutMs = 15000);

    // The address of the CEP (eight digits). nullopt when the service says it does not exist;
    // raises LookupError when no usable answer came (time-out, no connection, HTTP error,
    // garbage) and zorv::ArgumentError when `cep8` is not eight digits.
    std::optional<CepAddress> find(const QString& cep8) const;

    // Reads ViaCEP's answer: nullopt for {"erro": "true"} (or true); LookupError(Malformed)
    // when the body is no such object.
    static std::optional<CepAddress> parse(const QByteArray& body);

private:
    QString m_url;
    int m_timeoutMs;
};

} // namespace zorv::net
