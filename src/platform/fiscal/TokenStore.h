#pragma once
// A3 certificates: certificates whose private key lives on a smart card or a USB token,
// reached through PKCS#11 with libp11. By default the module loaded is p11-kit's proxy, which
// gathers every driver registered with p11-kit (/usr/share/p11-kit/modules/*.module: OpenSC
// for cards, the token makers' own drivers, SoftHSM), so whatever driver the shop installed
// is found without naming it here. ZORV_PKCS11_MODULE names another module (a driver that
// does not register itself with p11-kit).
//
// The PIN is asked through a callback (the window shows a masked box) the first time a
// certificate's key is needed in the program run; the token stays logged in afterwards, so it
// is not asked again until the token is removed. The PIN is never written anywhere, and a PIN
// the token refused is never tried again by this code: one wrong try costs one try of the
// card, the next one is the user's decision.
//
// Everything the checks can tell before the PIN is asked is checked first: the certificate
// is on a token present, it is within its validity, it belongs to the company, and the
// token's PIN is not blocked. All of it before a document number is spent.
#include "platform/fiscal/Certificate.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace zorv::fiscal {

// A certificate found on a token (without its key): what the picker lists.
struct TokenCertificate {
    Certificate certificate; // holder, CNPJ/CPF, issuer, validity, serial number
    QString tokenLabel; // the token's or card's label
    QString tokenSerial; // the token's own serial number
};

// What the PIN box says.
struct PinRequest {
    QString tokenLabel;
    QString certificateName; // the certificate's common name
    bool countLow = false; // the token reports wrong tries already made
    bool finalTry = false; // one more wrong PIN blocks the token
};

// The PIN typed, or nothing when the user cancelled. Called on the thread that needs the key:
// a window's callback brings the box to its own thread.
using PinPrompt = std::function<std::optional<QByteArray>(const PinRequest&)>;

class TokenStore {
public:
    // `modulePath` empty: ZORV_PKCS11_MODULE when set, else p11-kit's proxy module. Nothing is
    // loaded until a list or a certificate is asked for.
    explicit TokenStore(QString modulePath = {});
    ~TokenStore();
    TokenStore(const TokenStore&) = delete;
    TokenStore& operator=(const TokenStore&) = delete;

    // The program's store: its logins last the program run.
    static TokenStore& shared();
    // Logs out and unloads the program's store (the next use loads it again and asks the
    // PIN again); for the end of the program and for tests that change tokens.
    static void resetShared();

    QString modulePath() const;
    // Where PINs are asked. Without a prompt, a certificate that needs a PIN gives
    // CertificateError(PinCancelled).
    void setPinPrompt(PinPrompt prompt);

    // The certificates on the tokens present now, in slot order. Asks no PIN. A module that
    // cannot be loaded throws CertificateError(TokenNotFound); no token gives an empty list.
    QList<TokenCertificate> certificates();
    // The certificate of that serial number as the token shows it (no key, no PIN asked):
    // the certificate check. Throws CertificateError(TokenNotFound) when no token holds it.
    TokenCertificate find(const QString& serial);

    // The certificate of that serial number (hexadecimal, any case, leading zeros ignored)
    // with its key on the token, logged in. The same certificate asked again returns at once
    // while its token stays logged in. Throws CertificateError: TokenNotFound (no token
    // present holds it), Expired / NotYetValid, OtherCompany (when `companyCnpj` is given and
    // is not the certificate's), PinLocked, PinCancelled, WrongPin, NoPrivateKey.
    Certificate open(const QString& serial, const QString& companyCnpj = {});

    // Ends every login and forgets the opened certificates (copies of them stop signing).
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Serial numbers as compared: hexadecimal upper case without blanks, colons or leading zeros.
QString normalisedSerial(const QString& serial);

} // namespace zorv::fiscal
