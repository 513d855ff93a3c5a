#pragma once
// Web-service settings that talk to a SefazStandIn: its endpoint table, the test CA, the test
// company's certificate (which also signs events and voiding requests), short time-outs.
// Header only, for tests that link zorv_platform_fiscal_ws.
#include "SefazStandIn.h"
#include "SefazTestDocs.h"
#include "TestPki.h"
#include "TestSupport.h"
#include "platform/fiscal/ws/SefazClient.h"

#include <QFile>

#include <stdexcept>

namespace zorv::test {

// svc: a second stand-in answering for the virtual contingency authorizers (SVC-AN, SVC-RS).
inline fiscal::ws::Settings standInSettings(const SefazStandIn& sefaz, const QString& saveDir, int model = 65,
                                            const SefazStandIn* svc = nullptr)
{
    const TestPki& pki = TestPki::instance();
    fiscal::ws::Settings s;
    s.uf = QStringLiteral("SP");
    s.model = model;
    s.environment = fiscal::ws::Environment::Homologation;
    s.certificate = {pki.clientPfx, pki.pfxPassword};
    s.caBundleFile = pki.caFile;
    s.timeoutMs = 5000;
    s.connectTimeoutMs = 3000;
    s.receiptWaitMs = 10;
    s.receiptIntervalMs = 10;
    s.saveDir = saveDir;
    s.dataDir = sefaz.writeEndpointTable(makeTempDir(QStringLiteral("endpoints")), svc);
    return s;
}

// The stand-in's endpoint table written into dir with every address moved to `endereco`
// ("host:port"): a name that does not resolve ("sefaz.invalid:443") or a port where nothing
// listens ("127.0.0.1:1") makes the authority unreachable while the stand-in keeps answering
// the internet probe. Returns dir.
inline QString unreachableEndpointTable(const SefazStandIn& sefaz, const QString& dir, const QString& endereco)
{
    sefaz.writeEndpointTable(dir);
    QFile f(dir + QStringLiteral("/nfe-webservices.csv"));
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the endpoint table");
    QByteArray csv = f.readAll();
    f.close();
    csv.replace(QStringLiteral("127.0.0.1:%1").arg(sefaz.port()).toLatin1(), endereco.toLatin1());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(csv) != csv.size())
        throw std::runtime_error("cannot write the endpoint table");
    return dir;
}

} // namespace zorv::test
