#pragma once
// The issuer's A1 certificate: a PFX (PKCS#12) file read through OpenSSL 3 with its legacy
// provider, so files protected with RC2-40 load as well as the AES ones. The object is cheap
// to copy (shared) and safe to use from several threads.
//
// The engine's SSL presets "OPENSSL", "WINCRYPT", "CAPICOM" and an empty preset all mean this
// same path here. A certificate known only by the serial number of a Windows certificate
// store cannot be used: fromSettings() says so clearly.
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
    // From the company's settings: the PFX file and its password; with no file, a store
    // serial number gives CertificateError(NotSupported), nothing at all FileNotFound.
    static Certificate fromSettings(const QString& pfxPath, const QByteArray& password, const QString& storeSerial);

    bool isNull() const { return !d; }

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

    QByteArray certificateDer() const;
    QByteArray certificatePem() const;
    // The private key as unencrypted PKCS#8 PEM (for a TLS client that takes PEM blobs);
    // keep it in memory only.
    QByteArray privateKeyPem() const;
    // The PFX bytes and password as given (for a TLS client that takes the PFX itself).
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
