#pragma once
// From the document model to the final signed bytes of an NF-e or NFC-e, in the order the
// authority requires:
//   1. the access key from the document's own fields (cNF drawn when empty, cDV, Id);
//   2. the XML (NFeXml), signed (Signer) over infNFe;
//   3. NFC-e: the QR code (which needs the signature's digest when offline) and
//      infNFeSupl, added after signing and before the Signature;
//   4. validation against nfe_v4.00.xsd (SchemaValidationError with the alerts);
//   5. one serialisation: those bytes are what is sent and stored, never rewritten.
// Contingency rebuilds the document (tpEmis, dhCont, xJust), which changes its key, and is
// signed again through the same path.
#include "platform/fiscal/NFeDocument.h"
#include "platform/fiscal/NfceQrCode.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace zorv::fiscal {

class Signer;

// The terminal's NFC-e settings.
struct NfceSettings {
    QrCodeVersion qrVersion = QrCodeVersion::V2;
    QString cscId;
    QString csc;
    QString qrCodeUrl; // empty: the state's address from the shipped table
    QString urlChave; // empty: the state's address from the shipped table
};

struct SignedDocument {
    QByteArray xml; // the NFe element on one line, no XML declaration (withXmlDeclaration for files)
    QString accessKey;
    QString digestValue;
    QString qrCode; // NFC-e only
    QString urlChave; // NFC-e only
};

class DocumentSigner {
public:
    // Prepares `document` (its key fields, infNFeSupl and signature are updated to match
    // what was signed) and returns the final bytes. Throws ArgumentError for missing key
    // parts, CertificateError, SignatureError, FiscalError (QR data) and, when `validate`,
    // SchemaValidationError.
    static SignedDocument sign(NFe& document, const Signer& signer, const NfceSettings& nfce = {}, bool validate = true);

    // A copy of the document for contingency: tpEmis (9 = NFC-e offline), dhCont and
    // xJust set, the key recomputed with the same cNF, signature and infNFeSupl removed.
    // Sign it with sign().
    static NFe contingencyCopy(const NFe& document, const QDateTime& dhCont, const QString& xJust, int tpEmis = 9);
};

} // namespace zorv::fiscal
