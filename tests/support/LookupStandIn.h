#pragma once
// A local stand-in for the public look-up services (ViaCEP and the three CNPJ providers), for
// the tests. Plain HTTP on 127.0.0.1 (a free port); every answer body is one of the recorded
// answers kept in tests/support/services/ (copies of the services' documented answers).
//
// Known numbers: CEP 01001000 and 05010000 (found), 99999999 ({"erro": "true"}), 00000000
// ({"erro": true}); CNPJ 19131243000197 (found by all three), 27865757000102 (ReceitaWS only).
// Other valid numbers get each provider's recorded "not found" answer.
//
// Each service can be switched to answer otherwise: Down (HTTP 5xx), RateLimited (429),
// Malformed (a broken body with 200) or Slow (waits delayMs before answering normally).
#include <QString>

#include <memory>

namespace zorv::test {

class LookupStandIn {
public:
    enum class Service { ViaCep, ReceitaWS, BrasilAPI, MinhaReceita };
    enum class Mode { Normal, Down, RateLimited, Malformed, Slow };

    LookupStandIn();
    ~LookupStandIn();
    LookupStandIn(const LookupStandIn&) = delete;
    LookupStandIn& operator=(const LookupStandIn&) = delete;

    // The service's URL template with "%1" where the number goes.
    QString url(Service service) const;
    void setMode(Service service, Mode mode, int delayMs = 0);
    // Requests received by the service.
    int count(Service service) const;
    // A URL template on a port nobody listens on.
    static QString closedUrl();
    // The recorded answer file, from tests/support/services/.
    static QByteArray recorded(const QString& relativePath);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zorv::test
