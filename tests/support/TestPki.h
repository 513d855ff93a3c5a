#pragma once
// Certificates for the tests, made when first asked for (nothing is committed): a test CA, a
// server certificate for 127.0.0.1/localhost, client certificates of a company (PFX with the
// current cipher and with the old RC2-40 one), and the bad cases: a server certificate of a CA
// the client does not trust, a client certificate of an unknown CA and an expired one, and
// forgers' certificates that pose as the company's; on demand, a chain with an intermediate
// authority published at an address (IssuedChain).
#include <QByteArray>
#include <QString>

namespace zorv::test {

// A chain as the ICP-Brasil issues certificates, made for the addresses given: a root (to be
// given as trusted), an intermediate authority under it that is never shipped, and the
// company's certificate under the intermediate, whose Authority Information Access names where
// the intermediate is published (caIssuers). Beside it, the attacks: a certificate in the
// company's name issued by an authority of the attacker's own (published too), and one issued
// by a forged intermediate (the real one's names, another key). Every PFX holds the
// certificate and its key without any authority, password TestPki::pfxPassword.
struct IssuedChain {
    QString rootFile; // PEM of the root
    QByteArray intermediateDer; // the publication at intermediateUrl, in DER
    QByteArray intermediatePem;
    QByteArray intermediatePkcs7; // the intermediate and the root in a PKCS#7 certs-only (DER)
    QByteArray leafPfx; // the company's certificate, caIssuers = intermediateUrl
    QByteArray rogueRootDer; // the attacker's self-signed authority, the publication at rogueUrl
    QByteArray rogueLeafPfx; // the company's name under it, caIssuers = rogueUrl
    QByteArray forgedIntermediateDer; // the publication at forgedUrl
    QByteArray forgedLeafPfx; // the company's name under it, caIssuers = forgedUrl
};

struct TestPki {
    // The certificates of this test process, made once in a folder under the data root.
    static const TestPki& instance();

    QString dir;
    QString caFile; // PEM of the trusted test CA
    QString serverCertFile; // server certificate (CN 127.0.0.1; SAN 127.0.0.1, localhost), PEM
    QString serverKeyFile;
    QString untrustedServerCertFile; // same names, issued by a CA no client trusts
    QString untrustedServerKeyFile;
    QString untrustedCaFile;

    QByteArray pfxPassword; // of every PFX below
    QByteArray clientPfx; // the company's A1 certificate (PBES2/AES-256)
    QByteArray clientPfxRc2; // the same certificate and key, RC2-40 / 3DES
    QByteArray foreignClientPfx; // a client certificate issued by the untrusted CA
    QByteArray expiredClientPfx; // issued by the trusted CA, valid until yesterday
    QByteArray otherCompanyPfx; // another company's certificate (CNPJ 99888777000166), trusted CA
    QString clientPfxFile; // clientPfx on disk
    QString clientLeafPfxFile; // the company's certificate and key without the CA, on disk
    QString clientPfxRc2File;
    QString expiredClientPfxFile;
    QString expiredNowClientPfxFile; // the company's certificate, expired 90 seconds before it was made
    QString clientCertFile; // the company's certificate alone, PEM

    // Forgers' certificates, each with a key of its own (not the company's): one self-signed
    // certificate naming the company (its common name and CNPJ), and one whose issuer name is
    // the subject of the company's certificate (signed by the forger's key, not the company's).
    QByteArray selfMadeClientPfx;
    QByteArray underClientPfx;

    // The tax authority's certificate that signs its protocols (issued by the test CA; it names
    // the shipped table's São Paulo hosts and 127.0.0.1), with its key.
    QByteArray authorityPfx;

    // A new chain and its attacks (see IssuedChain); each call makes new keys.
    IssuedChain issueChain(const QString& intermediateUrl, const QString& rogueUrl = {}, const QString& forgedUrl = {}) const;

    // Subject of the company's certificate.
    QString clientCnpj; // "11222333000181"
    QString clientCommonName; // "EMPRESA TESTE LTDA:11222333000181"
};

} // namespace zorv::test
