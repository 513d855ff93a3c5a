#pragma once
// NFC-e settings that talk to the tax authority's stand-in of the tests (which answers at
// once): the test company's certificate and CSC, the test CA, and the files of the run (the
// saved documents, the endpoint table, the receipt printer's output) under `folder`.
// For benchmarks that build the stand-in's sources in (their CMakeLists does).
#include "SefazStandIn.h"
#include "TestPki.h"
#include "pos/TNFCeService.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <stdexcept>

namespace zorv::bench {

// The web-service settings of a benchmark's terminal, a process of its own that reaches the
// parent's stand-in: the test PKI as the parent wrote it in `pki` (client.pfx, opened with
// `password`, and ca.crt), the endpoint table in `endpoints`, the documents saved in `saveDir`;
// homologation in SP. The time-outs are the settings' own unless the caller sets them.
inline zorv::fiscal::ws::Settings terminalStandIn(const QString& pki, const QString& password, const QString& endpoints,
                                                  const QString& saveDir, int model)
{
    zorv::fiscal::ws::Settings w;
    w.uf = QStringLiteral("SP");
    w.model = model;
    w.environment = zorv::fiscal::ws::Environment::Homologation;
    QFile pfx(pki + QStringLiteral("/client.pfx"));
    if (!pfx.open(QIODevice::ReadOnly)) throw std::runtime_error("no client certificate in " + pki.toStdString());
    w.certificate = {pfx.readAll(), password.toUtf8()};
    w.caBundleFile = pki + QStringLiteral("/ca.crt");
    w.saveDir = saveDir;
    w.dataDir = endpoints;
    return w;
}

inline TConfigNFCe standInNfce(const zorv::test::SefazStandIn& sefaz, const QString& folder)
{
    const zorv::test::TestPki& pki = zorv::test::TestPki::instance();
    TConfigNFCe c;
    c.WebServices.uf = QStringLiteral("SP");
    c.WebServices.model = 65;
    c.WebServices.environment = zorv::fiscal::ws::Environment::Homologation;
    c.WebServices.certificate = {pki.clientPfx, pki.pfxPassword};
    c.WebServices.caBundleFile = pki.caFile;
    c.WebServices.saveDir = folder + QStringLiteral("/nfce-xml");
    QDir().mkpath(folder + QStringLiteral("/endpoints"));
    c.WebServices.dataDir = sefaz.writeEndpointTable(folder + QStringLiteral("/endpoints"));
    c.NFCe.cscId = QStringLiteral("000001");
    c.NFCe.csc = QStringLiteral("CSC-DE-TESTE-DA-EMPRESA-0000000000000");
    c.Impressora = zorv::devices::ReceiptPrinterSettings::forModel(zorv::devices::ReceiptPrinterModel::EscPosEpson,
                                                                   folder + QStringLiteral("/impressora.bin"));
    c.VerificarInternet = [] { return true; };
    return c;
}

} // namespace zorv::bench
