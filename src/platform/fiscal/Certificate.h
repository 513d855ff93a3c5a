#pragma once
// The issuer's A1 certificate: a PFX (PKCS#12) file read through OpenSSL 3 with its legacy
// provider, so files protected with RC2-40 load as well as the AES ones. The object is cheap
// to copy (shared) and safe to use from several threads.
//
// An A3 certificate lives on a smart card or token: TokenStore (PKCS#11) finds it by its
// serial number and gives a Certificate whose private key stays on the device (every
// signature is made by the token). The rest of the program uses both kinds alike.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <openssl/types.h>

#include <memory>

namespace zorv::fiscal {

class Certificate {
public:
    Certificate();
    ~Certificate();
    Certificate(const Certificate&);
    Certificate& operator=(const Certificate&);

    // Throws CertificateError: FileNotFound, Unreadable, WrongPassword, NoPrivateKey.
    static Certificate fromPfxFile(const QString& path, const QByteArray& password);
    static Certificate fromPfx(const QByteArray& pfx, const QByteArray& password);
    // A certificate alone (no private key), as a signature's X509Certificate carries it.
    // Throws CertificateError(Unreadable).
    static Certificate fromDer(const QByteArray& der);
    // From the company's settings: the PFX file and its password; with no file, the A3
    // certificate of that serial number on a token (TokenStore::shared(), which may ask for
    // the PIN); nothing at all gives FileNotFound.
    static Certificate fromSettings(const QString& pfxPath, const QByteArray& password, const QString& storeSerial);
    // A certificate whose private key is a handle kept elsewhere (a token's key). `keeper`
    // holds whatever the key needs to stay usable (the token's session) for as long as a
    // copy of this object lives. Takes ownership of `cert` and `key`.
    static Certificate fromKeyHandle(X509* cert, EVP_PKEY* key, std::shared_ptr<void> keeper);

    bool isNull() const { return !d; }
    // True for an A3 certificate (its key on a token or card), false for an A1 file.
    bool isOnToken() const;

    // "CN=EMPRESA EXEMPLO LTDA:12345678000195,OU=...,O=ICP-Brasil,C=BR" (RFC 2253, UTF-8).
    QString subject() const;
    QString issuer() const;
    QString commonName() const;
    // The CNPJ an ICP-Brasil certificate carries (OID 2.16.76.1.3.3), or the 14 characters
    // (0-9/A-Z) after the last ':' of the common name; "" when neither is there.
    QString cnpj() const;
    // The CPF of an e-CPF (OID 2.16.76.1.3.1, after the date of birth); "" when absent.
    QString cpf() const;
    // Hexadecimal, upper case, as the certificate stores it.
    QString serialNumber() const;
    QDateTime notBefore() const; // UTC
    QDateTime notAfter() const; // UTC
    bool isValidAt(const QDateTime& when) const;
    bool isExpired() const { return notAfter() < QDateTime::currentDateTimeUtc(); }
    // Whole days until expiry (negative once expired).
    qint64 daysToExpiry() const;
    // Throws CertificateError(Expired or NotYetValid) with the date, in Portuguese.
    void ensureValidAt(const QDateTime& when = QDateTime::currentDateTimeUtc()) const;
    // Throws CertificateError(OtherCompany) unless the certificate is the company's: its CNPJ
    // has the same root (first 8 characters) as `cnpj`, or, for an e-CPF, its CPF is `cnpj`.
    // `cnpj` may be formatted; an empty one accepts any certificate.
    void ensureOwnedBy(const QString& cnpj) const;
    // The issuer's common name ("AC SOLUTI Multipla v5"), "" when it has none.
    QString issuerCommonName() const;

    QByteArray certificateDer() const;
    QByteArray certificatePem() const;
    // The private key as unencrypted PKCS#8 PEM (for a TLS client that takes PEM blobs);
    // keep it in memory only. Empty for a key on a token, which never leaves it.
    QByteArray privateKeyPem() const;
    // The PFX bytes and password as given (for a TLS client that takes the PFX itself);
    // empty for a certificate on a token.
    QByteArray pfx() const;
    QByteArray password() const;

    // RSA PKCS#1 v1.5 signature of `data` with SHA-1 (the NFC-e offline QR code, version 3).
    QByteArray signSha1(const QByteArray& data) const;

    // OpenSSL handles, owned by this object (valid while a copy of it lives).
    EVP_PKEY* privateKey() const;
    X509* x509() const;

private:
    QString otherName(const char* oid) const;
    struct Data;
    std::shared_ptr<const Data> d;
};

} // namespace zorv::fiscal
