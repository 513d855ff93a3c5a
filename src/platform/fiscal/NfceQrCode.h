#pragma once
// The NFC-e QR code (text of infNFeSupl/qrCode) in the versions the terminal chooses:
//
// Version 2 (CSC):
//   online   <url>?p=<key>|2|<tpAmb>|<cIdToken>|<hash>
//   offline  <url>?p=<key>|2|<tpAmb>|<day>|<vNF>|<digVal>|<cIdToken>|<hash>
//   hash = SHA-1, upper-case hex, of the text before it (without the last '|') followed by
//   the CSC; digVal = the signature's DigestValue text in lower-case hex; day = the two
//   digits of the day of dhEmi; cIdToken = the CSC id without leading zeros.
// Version 3 (no CSC):
//   online   <url>?p=<key>|3|<tpAmb>
//   offline  <url>?p=<key>|3|<tpAmb>|<day>|<vNF>|<tpIdDest>|<idDest>|<signature>
//   tpIdDest 1 CNPJ, 2 CPF, 3 foreign id, empty without recipient; signature = base64 of the
//   issuer's RSA-SHA1 signature (its A1 certificate) over the text before it, without the
//   last '|'.
// Offline means tpEmis 9.
#include "platform/fiscal/Decimal.h"

#include <QString>

namespace zorv::fiscal {

class Certificate;
struct NFe;

enum class QrCodeVersion { V2 = 2, V3 = 3 };

// The terminal's NFCE_QRCODE setting: 3 gives version 3; anything else version 2 (version 1
// is no longer accepted by any state).
QrCodeVersion qrCodeVersionFromSetting(int setting);

struct NfceQrData {
    QString accessKey;
    QrCodeVersion version = QrCodeVersion::V2;
    int tpAmb = 2;
    bool offline = false;
    QString dhEmi; // offline: the day comes from it
    Decimal vNF; // offline
    QString digestValue; // version 2 offline: the signature's DigestValue (base64 text)
    QString cscId; // version 2
    QString csc; // version 2
    QString recipientType; // version 3 offline: "1", "2", "3" or ""
    QString recipientId; // version 3 offline
    const Certificate* certificate = nullptr; // version 3 offline
};

class NfceQrCode {
public:
    // The value of the p= parameter. Throws FiscalError for missing CSC data, a missing
    // certificate (version 3 offline) or a malformed key.
    static QString parameter(const NfceQrData& data);
    // baseUrl + "?p=" + parameter(data).
    static QString text(const QString& baseUrl, const NfceQrData& data);
    // SHA-1 of text + csc, upper-case hexadecimal.
    static QString hashV2(const QString& text, const QString& csc);

    // The QR data of a signed document: its key, environment, emission type, day, total,
    // recipient, and the digest of its signature.
    static NfceQrData dataFor(const NFe& document, QrCodeVersion version, const QString& digestValue, const QString& cscId,
                              const QString& csc, const Certificate* certificate);
};

} // namespace zorv::fiscal
