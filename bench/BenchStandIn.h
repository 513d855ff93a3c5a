#pragma once
// NFC-e settings that talk to the tax authority's stand-in of the tests (which answers at
// once): the test company's certificate and CSC, the test CA, and the files of the run (the
// saved documents, the endpoint table, the receipt printer's output) under `folder`.
// For benchmarks that build the stand-in's sources in (their CMakeLists does).
#include "SefazStandIn.h"
#include "TestPki.h"
#include "pos/TNFCeService.h"

#include <QDir>
#include <QString>

namespace zorv::bench {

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
