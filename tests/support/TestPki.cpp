/*
 * Makes RSA keys, X.509 certificates and PKCS#12 bundles with OpenSSL and writes part of them to
 * disk. makeCert shapes a certificate by its kind string, small helpers turn the results into PEM,
 * DER, PFX or PKCS#7 bytes, and make gathers them into the single TestPki that instance keeps for
 * the process. issueChain takes the common name and PFX password from that object but creates its
 * own keys and certificates at each call. Failed checks end as std::runtime_error.
 */
#include "TestPki.h"

#include "TestSupport.h"
#include "platform/net/HttpClient.h"

#include <QFile>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace zorv::test {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

void check(bool ok, const char* what)
{
    if (!ok) throw std::runtime_error(std::string("TestPki: ") + what);
}

Key newKey()
{
    EVP_PKEY* k = EVP_RSA_gen(2048);
    check(k != nullptr, "RSA key");
    return Key(k, EVP_PKEY_free);
}

// Builds the extension from OpenSSL's configuration text syntax, for example "critical,CA:TRUE",
// where the critical prefix sets the critical flag.
void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The value "hash" is computed from the public key of the certificate in this context, so
    // makeCert sets the key before it adds extensions.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "extension");
    // X509_add_ext stores a copy, at the end of the list because of -1, so ext must still be freed
    // here.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate for key, issued by issuer/issuerKey (self-signed when issuer is null), valid
// from now + fromDays to now + toDays + toSeconds.
Cert makeCert(EVP_PKEY* key, const char* cn, const char* org, X509* issuer, EVP_PKEY* issuerKey, long fromDays, long toDays,
              const char* kind, long toSeconds = 0, const QByteArray& caIssuers = {})
{
    Cert cert(X509_new(), X509_free);
    X509* c = cert.get();
    // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(c, 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the serial below 2^127, so a first byte of 0xff becomes 0x7f and
    // the DER integer needs no extra leading zero byte.
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(c));
    BN_free(bn);
    // Both ends are offsets in seconds from now. With fromDays -1 the validity starts 86400
    // seconds ago, so a new certificate is already valid.
    X509_gmtime_adj(X509_getm_notBefore(c), fromDays * 86400);
    X509_gmtime_adj(X509_getm_notAfter(c), toDays * 86400 + toSeconds);
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("BR"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(org), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
    // Without an issuer the certificate's own subject is copied as the issuer name, so the subject
    // entries must be complete by now.
    X509_set_issuer_name(c, issuer ? X509_get_subject_name(issuer) : name);
    X509_set_pubkey(c, key);
    X509* signer = issuer ? issuer : c;
    const std::string k = kind;
    if (k == "ca") {
        addExtension(c, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        addExtension(c, signer, NID_subject_key_identifier, "hash");
    } else if (k == "authority") {
        // The tax authority's certificate that signs its protocols: one of its servers (the
        // shipped table's São Paulo hosts, and the stand-in's address).
        addExtension(c, signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(c, signer, NID_key_usage, "critical,digitalSignature,nonRepudiation,keyEncipherment");
        addExtension(c, signer, NID_subject_alt_name,
                     "DNS:nfe.fazenda.sp.gov.br,DNS:homologacao.nfe.fazenda.sp.gov.br,IP:127.0.0.1,DNS:localhost");
    } else if (k == "server") {
        addExtension(c, signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(c, signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        addExtension(c, signer, NID_ext_key_usage, "serverAuth");
        addExtension(c, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    } else {
        // Any kind not matched above ends here, so a misspelt one gives a client certificate
        // instead of an error.
        addExtension(c, signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(c, signer, NID_key_usage, "critical,digitalSignature,nonRepudiation,keyEncipherment");
        addExtension(c, signer, NID_ext_key_usage, "clientAuth,emailProtection");
    }
    // An empty address leaves the Authority Information Access extension out. The temporary
    // QByteArray lives until the call returns, so its pointer stays valid for that long.
    if (!caIssuers.isEmpty()) addExtension(c, signer, NID_info_access, QByteArray("caIssuers;URI:" + caIssuers).constData());
    // Signing comes last because the signature covers every field set above. OpenSSL does not
    // check that issuerKey belongs to issuer, and make and issueChain rely on this to build
    // forgeries. X509_sign returns the signature's size, hence the comparison with zero.
    check(X509_sign(c, issuerKey ? issuerKey : key, EVP_sha256()) > 0, "sign certificate");
    return cert;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    check(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size(), "write file");
}

// Returns a copy of the memory BIO's content, so the result outlives the BIO; call it before
// BIO_free.
QByteArray bioBytes(BIO* bio)
{
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(n));
}

QByteArray certPem(X509* c)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, c);
    QByteArray out = bioBytes(bio);
    BIO_free(bio);
    return out;
}

// No cipher is passed, so the key is written unencrypted and can be loaded without a password.
QByteArray keyPem(EVP_PKEY* k)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, k, nullptr, nullptr, 0, nullptr, nullptr);
    QByteArray out = bioBytes(bio);
    BIO_free(bio);
    return out;
}

// Packs the key and certificate, plus ca when it is not null, under the password. The legacy form
// encrypts the certificates with RC2-40 and the key with 3DES; otherwise both use AES-256.
QByteArray pfx(EVP_PKEY* key, X509* cert, X509* ca, const QByteArray& password, bool legacy)
{
    STACK_OF(X509)* chain = sk_X509_new_null();
    if (ca) sk_X509_push(chain, ca);
    const int keyNid = legacy ? NID_pbe_WithSHA1And3_Key_TripleDES_CBC : NID_aes_256_cbc;
    const int certNid = legacy ? NID_pbe_WithSHA1And40BitRC2_CBC : NID_aes_256_cbc;
    // The trailing zeros leave the iteration counts and the key type at OpenSSL's defaults.
    PKCS12* p12 = PKCS12_create(password.constData(), "certificado", key, cert, chain, keyNid, certNid, 0, 0, 0);
    // Frees only the stack. The ca in it is borrowed from the caller, so sk_X509_pop_free would
    // release a certificate still in use.
    sk_X509_free(chain);
    check(p12 != nullptr, legacy ? "PKCS12 RC2-40 (legacy provider?)" : "PKCS12");
    BIO* bio = BIO_new(BIO_s_mem());
    i2d_PKCS12_bio(bio, p12);
    QByteArray out = bioBytes(bio);
    BIO_free(bio);
    PKCS12_free(p12);
    return out;
}

QByteArray certDer(X509* c)
{
    unsigned char* der = nullptr;
    // Given a null pointer, i2d_X509 allocates the buffer itself, which is why it is released with
    // OPENSSL_free after the copy.
    const int n = i2d_X509(c, &der);
    check(n > 0, "DER");
    QByteArray out(reinterpret_cast<const char*>(der), n);
    OPENSSL_free(der);
    return out;
}

// A PKCS#7 "certs-only" (DER) holding the certificates, as ".p7b"/".p7c" publications are.
QByteArray certsOnly(const std::vector<X509*>& certs)
{
    PKCS7* p7 = PKCS7_new();
    // A signed-data structure that never gets a signer serves as a plain container for
    // certificates. The type must be set before certificates can be added.
    check(p7 && PKCS7_set_type(p7, NID_pkcs7_signed) == 1 && PKCS7_content_new(p7, NID_pkcs7_data) == 1, "PKCS#7");
    // The structure takes its own reference to each certificate, so PKCS7_free leaves the caller's
    // usable.
    for (X509* c : certs) check(PKCS7_add_certificate(p7, c) == 1, "PKCS#7 certificate");
    BIO* bio = BIO_new(BIO_s_mem());
    i2d_PKCS7_bio(bio, p7);
    QByteArray out = bioBytes(bio);
    BIO_free(bio);
    PKCS7_free(p7);
    return out;
}

// Certificates come first, then the files, then the PFX bundles. Variants of the same party share
// a key, so they differ only in issuer, names, dates or extensions.
TestPki make()
{
    net::initialise(); // the legacy provider, for the RC2-40 PFX
    TestPki p;
    p.dir = makeTempDir(QStringLiteral("pki"));
    p.pfxPassword = "1234";
    p.clientCnpj = QStringLiteral("11222333000181");
    p.clientCommonName = QStringLiteral("EMPRESA TESTE LTDA:11222333000181");

    Key caKey = newKey(), otherCaKey = newKey(), serverKey = newKey(), clientKey = newKey();
    Cert ca = makeCert(caKey.get(), "Zorv Test CA", "Zorv Testes", nullptr, nullptr, -1, 3650, "ca");
    Cert otherCa = makeCert(otherCaKey.get(), "Untrusted Test CA", "Outra AC", nullptr, nullptr, -1, 3650, "ca");
    Cert server = makeCert(serverKey.get(), "127.0.0.1", "SEFAZ Teste", ca.get(), caKey.get(), -1, 365, "server");
    Cert authority =
        makeCert(serverKey.get(), "nfe.fazenda.sp.gov.br", "SEFAZ Teste", ca.get(), caKey.get(), -1, 365, "authority");
    // Uses the same key and common name as the trusted server, so trust in the issuing CA is what
    // tells the two apart.
    Cert untrustedServer =
        makeCert(serverKey.get(), "127.0.0.1", "SEFAZ Falsa", otherCa.get(), otherCaKey.get(), -1, 365, "server");
    const QByteArray cn = p.clientCommonName.toUtf8();
    Cert client = makeCert(clientKey.get(), cn.constData(), "ICP-Brasil Teste", ca.get(), caKey.get(), -1, 365, "client");
    // Has the company's common name and key but comes from the other CA, so a check of the name
    // alone would accept it.
    Cert foreign = makeCert(clientKey.get(), cn.constData(), "Outra AC", otherCa.get(), otherCaKey.get(), -1, 365, "client");
    Cert otherCompany = makeCert(clientKey.get(), "OUTRA EMPRESA LTDA:99888777000166", "ICP-Brasil Teste", ca.get(), caKey.get(),
                                 -1, 365, "client");
    // Valid from 400 days ago until one day ago.
    Cert expired = makeCert(clientKey.get(), cn.constData(), "ICP-Brasil Teste", ca.get(), caKey.get(), -400, -1, "client");
    // The end is 0 * 86400 - 90, that is 90 seconds before now, so it has expired by far less than
    // a day.
    Cert expiredNow =
        makeCert(clientKey.get(), cn.constData(), "ICP-Brasil Teste", ca.get(), caKey.get(), -400, 0, "client", -90);
    Key forgerKey = newKey();
    // With no issuer and no issuer key, the company's name stands as both subject and issuer, and
    // the forger's own key signs.
    Cert selfMade = makeCert(forgerKey.get(), cn.constData(), "ICP-Brasil Teste", nullptr, nullptr, -1, 365, "client");
    // The issuer name comes from the company's certificate, but forgerKey signs, so the signature
    // does not verify with the company's public key.
    Cert underClient = makeCert(forgerKey.get(), "FALSARIO", "Falsarios", client.get(), forgerKey.get(), -1, 365, "client");

    // Captures p by reference and reads p.dir at each call, so p.dir must be set before the first
    // use.
    auto path = [&p](const char* name) { return p.dir + QLatin1Char('/') + QLatin1String(name); };
    p.caFile = path("ca.crt");
    p.untrustedCaFile = path("untrusted-ca.crt");
    p.serverCertFile = path("server.crt");
    p.serverKeyFile = path("server.key");
    p.untrustedServerCertFile = path("untrusted-server.crt");
    p.untrustedServerKeyFile = path("untrusted-server.key");
    p.clientCertFile = path("client.crt");
    writeFile(p.caFile, certPem(ca.get()));
    writeFile(p.untrustedCaFile, certPem(otherCa.get()));
    writeFile(p.serverCertFile, certPem(server.get()));
    writeFile(p.serverKeyFile, keyPem(serverKey.get()));
    writeFile(p.untrustedServerCertFile, certPem(untrustedServer.get()));
    // Writes serverKey again because the untrusted server certificate was made for that same key.
    writeFile(p.untrustedServerKeyFile, keyPem(serverKey.get()));
    writeFile(p.clientCertFile, certPem(client.get()));

    p.clientPfx = pfx(clientKey.get(), client.get(), ca.get(), p.pfxPassword, false);
    p.clientPfxRc2 = pfx(clientKey.get(), client.get(), ca.get(), p.pfxPassword, true);
    p.foreignClientPfx = pfx(clientKey.get(), foreign.get(), otherCa.get(), p.pfxPassword, false);
    p.otherCompanyPfx = pfx(clientKey.get(), otherCompany.get(), ca.get(), p.pfxPassword, false);
    p.expiredClientPfx = pfx(clientKey.get(), expired.get(), ca.get(), p.pfxPassword, false);
    p.clientPfxFile = path("client.pfx");
    p.clientPfxRc2File = path("client-rc2.pfx");
    p.expiredClientPfxFile = path("client-expired.pfx");
    writeFile(p.clientPfxFile, p.clientPfx);
    p.clientLeafPfxFile = path("client-leaf.pfx");
    // Null for the CA leaves only the certificate and its key in the file, so a reader has to find
    // the issuer elsewhere.
    writeFile(p.clientLeafPfxFile, pfx(clientKey.get(), client.get(), nullptr, p.pfxPassword, false));
    writeFile(p.clientPfxRc2File, p.clientPfxRc2);
    writeFile(p.expiredClientPfxFile, p.expiredClientPfx);
    p.expiredNowClientPfxFile = path("client-expired-now.pfx");
    writeFile(p.expiredNowClientPfxFile, pfx(clientKey.get(), expiredNow.get(), ca.get(), p.pfxPassword, false));
    p.selfMadeClientPfx = pfx(forgerKey.get(), selfMade.get(), nullptr, p.pfxPassword, false);
    // The authority certificate was made for serverKey, so the PFX must carry that key.
    p.authorityPfx = pfx(serverKey.get(), authority.get(), nullptr, p.pfxPassword, false);
    p.underClientPfx = pfx(forgerKey.get(), underClient.get(), nullptr, p.pfxPassword, false);
    return p;
}

} // namespace

// Makes three leaf certificates with the same key and common name, under the real intermediate,
// the rogue authority and the forged intermediate. They differ in who signed them and in the
// address they name, so a verifier has to follow the chain to tell them apart.
IssuedChain TestPki::issueChain(const QString& intermediateUrl, const QString& rogueUrl, const QString& forgedUrl) const
{
    IssuedChain ch;
    Key rootKey = newKey(), intermediateKey = newKey(), leafKey = newKey(), rogueKey = newKey(), forgedKey = newKey();
    Cert root = makeCert(rootKey.get(), "AC Raiz Teste", "ICP-Brasil Teste", nullptr, nullptr, -1, 3650, "ca");
    Cert intermediate =
        makeCert(intermediateKey.get(), "AC Intermediaria Teste", "ICP-Brasil Teste", root.get(), rootKey.get(), -1, 3650, "ca");
    const QByteArray cn = clientCommonName.toUtf8();
    // The 0 fills toSeconds only to reach the caIssuers argument after it.
    Cert leaf = makeCert(leafKey.get(), cn.constData(), "ICP-Brasil Teste", intermediate.get(), intermediateKey.get(), -1, 365,
                         "client", 0, intermediateUrl.toUtf8());
    // The attacker's own authority, and a certificate of it in the company's name.
    Cert rogue = makeCert(rogueKey.get(), "AC Raiz Propria", "Autoridade Propria", nullptr, nullptr, -1, 3650, "ca");
    // The signature is valid under the rogue authority, so this chain fails only because its root
    // is not the trusted one. An empty rogueUrl gives a leaf without an issuer address.
    Cert rogueLeaf = makeCert(leafKey.get(), cn.constData(), "ICP-Brasil Teste", rogue.get(), rogueKey.get(), -1, 365, "client",
                              0, rogueUrl.toUtf8());
    // An intermediate with the real one's name and issuer's name, signed by another key.
    Cert forged =
        makeCert(forgedKey.get(), "AC Intermediaria Teste", "ICP-Brasil Teste", root.get(), forgedKey.get(), -1, 3650, "ca");
    // The issuer name equals the real intermediate's, yet the signature verifies only with
    // forgedKey. The forged intermediate in turn names the root as issuer without the root's
    // signature, so the chain breaks at that step.
    Cert forgedLeaf = makeCert(leafKey.get(), cn.constData(), "ICP-Brasil Teste", forged.get(), forgedKey.get(), -1, 365,
                               "client", 0, forgedUrl.toUtf8());

    // The root is the only part written to disk; the others are returned as bytes.
    ch.rootFile = makeTempDir(QStringLiteral("raiz")) + QStringLiteral("/raiz.pem");
    writeFile(ch.rootFile, certPem(root.get()));
    ch.intermediateDer = certDer(intermediate.get());
    ch.intermediatePem = certPem(intermediate.get());
    ch.intermediatePkcs7 = certsOnly({intermediate.get(), root.get()});
    // No authority is packed with any of the three leaves, so the intermediate has to be obtained
    // separately.
    ch.leafPfx = pfx(leafKey.get(), leaf.get(), nullptr, pfxPassword, false);
    ch.rogueRootDer = certDer(rogue.get());
    ch.rogueLeafPfx = pfx(leafKey.get(), rogueLeaf.get(), nullptr, pfxPassword, false);
    ch.forgedIntermediateDer = certDer(forged.get());
    ch.forgedLeafPfx = pfx(leafKey.get(), forgedLeaf.get(), nullptr, pfxPassword, false);
    return ch;
}

// The function-local static runs make once, even with several threads calling. If make throws, the
// next call tries again.
const TestPki& TestPki::instance()
{
    static const TestPki pki = make();
    return pki;
}

} // namespace zorv::test
