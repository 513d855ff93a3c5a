#pragma once
// Web-service settings that talk to a SefazStandIn: its endpoint table, the test CA, the test
// company's certificate (which also signs events and voiding requests), short time-outs.
// Header only, for tests that link zorv_platform_fiscal_ws.
#include "SefazStandIn.h"
#include "SefazTestDocs.h"
#include "TestPki.h"
#include "TestSupport.h"
#include "platform/fiscal/ws/SefazClient.h"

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

} // namespace zorv::test
