#pragma once
// The tax authority's web-service addresses, read from the data files the program ships
// (share/fiscal): nfe-webservices.csv (model, authorizer, environment, service, version,
// url), nfe-authorizers.csv (uf, cuf, authorizer of model 55, of model 65, SVC of model 55)
// and ufs.csv (uf, cuf, name). An address that changes is a change of those files, not of
// the program.
#include <QHash>
#include <QString>
#include <QStringList>

namespace zorv::fiscal::ws {

enum class Environment { Production = 1, Homologation = 2 };

enum class Service {
    StatusServico, // NFeStatusServico4
    Autorizacao, // NFeAutorizacao4
    RetAutorizacao, // NFeRetAutorizacao4
    ConsultaProtocolo, // NFeConsultaProtocolo4
    RecepcaoEvento, // NFeRecepcaoEvento4
    Inutilizacao, // NFeInutilizacao4
    DistribuicaoDFe, // NFeDistribuicaoDFe (Ambiente Nacional)
};

// The service's name as the data files and the WSDL write it ("NFeAutorizacao4").
QString serviceName(Service service);

struct Endpoint {
    QString authorizer; // "SP", "SVRS", "SVC-AN", "AN"...
    QString version; // data version of the service ("4.00", "1.00", "1.01")
    QString url;
};

class WebServiceTable {
public:
    // Reads the three files of a folder. Throws FiscalError naming the file and line.
    static WebServiceTable load(const QString& dir);
    // The folder the program ships its tables in (share/fiscal). Throws FiscalError when the
    // tables are not found.
    static QString defaultDir();

    // The address of a service for documents of a state, model and environment. tpEmis 6
    // and 7 (SVC-AN, SVC-RS contingency) use the contingency authorizer; the distribution
    // service is always the Ambiente Nacional's. Throws FiscalError when the table has no
    // such address (the message names the state, model, environment and service).
    Endpoint endpoint(const QString& uf, int model, Environment environment, Service service, int tpEmis = 1) const;
    // The authorizer of a state's documents ("SVRS" for most states' NFC-e...).
    QString authorizer(const QString& uf, int model, int tpEmis = 1) const;

    // The tpEmis of a state's NF-e in SVC contingency: 6 (SVC-AN) or 7 (SVC-RS); 0 when unknown.
    int svcEmissionType(const QString& uf) const;

    // IBGE code of a state ("SP" -> 35) and back; 0 / empty when unknown.
    int ufCode(const QString& uf) const;
    QString ufOf(int code) const;

    // The hosts of every address of the table, in lower case, each once: the authorities'
    // servers, whose certificates sign the authority's answers and protocols.
    QStringList hosts() const;

private:
    struct Authorizers {
        QString mod55, mod65, svc55;
    };
    QHash<QString, Authorizers> m_authorizers; // by UF
    QHash<QString, int> m_ufCodes;
    QHash<QString, Endpoint> m_endpoints; // by "model|authorizer|environment|service"
};

} // namespace zorv::fiscal::ws
