#pragma once
// Whether a signer's certificate chains to a trusted root, the way a received document's
// signature is judged. Only the roots are trusted (by default the ICP-Brasil roots the program
// ships); every other certificate is a candidate intermediate that the chain may use only if
// OpenSSL verifies it up to one of those roots (X509_STORE / X509_verify_cert):
//   - the certificates the document itself carries (those of each of its signatures);
//   - the intermediates kept between runs in a cache under the data root;
//   - when the chain still misses an issuer, the issuer the certificate names in its
//     Authority Information Access (caIssuers, http or https; DER, PEM or PKCS#7), fetched
//     within a bounded time. A fetched authority is cached only once it is itself verified up
//     to a root: an authority of unknown origin never enters the cache, and one in the cache
//     still counts only through its chain (the cache is never trusted by itself).
// A chain that still cannot be completed is "not verified", which a caller must treat as not
// trustworthy: a certificate of an unknown authority looks exactly like that.
//
// An intermediate revoked from the cache (revoke()) is removed and remembered: it is neither
// used from the document nor fetched again, so chains through it are no longer verified.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

typedef struct x509_st X509;

namespace zorv::fiscal {

// What a certificate's chain came to.
enum class ChainKind {
    Trusted, // verified up to a trusted root
    IssuerUnavailable, // an issuing authority could not be found, nor fetched: not verified
    Untrusted, // self-signed, a root that is not trusted, outside its validity, an authority's
    // signature that does not verify, a revoked intermediate, or no certificate
};

// The text of a chain that could not be completed.
inline constexpr const char* ChainNotVerifiedText = "não confiável: cadeia de certificação não verificada";

// Where the authorities of a chain come from.
struct ChainSources {
    QString roots; // PEM file of the trusted roots; empty: the shipped ICP-Brasil roots
    QString cacheDir; // the intermediates' cache; empty: IntermediateCache::defaultDir()
    bool fetch = true; // follow caIssuers when an issuer is missing (a failure is quick offline)
    int fetchTimeoutMs = 15000; // all the fetches of one verification together
    int maxFetches = 4; // addresses fetched by one verification at most
};

// The intermediates kept under the data root: one DER file per certificate, named by its
// SHA-256 fingerprint (".cer"), and a marker per revoked one (".revogado"). Files are the
// owner's alone.
class IntermediateCache {
public:
    explicit IntermediateCache(QString dir = {});
    // <data root>/Certificados/Intermediarias
    static QString defaultDir();
    const QString& dir() const { return m_dir; }

    // The certificates kept (DER), revoked ones excluded; at most 512 files are read.
    QList<QByteArray> certificates() const;
    bool contains(const QByteArray& der) const;
    // Keeps a certificate (an authority already verified by the caller). Throws InOutError.
    void add(const QByteArray& der) const;
    // Removes a certificate and remembers it as revoked. Throws InOutError.
    void revoke(const QByteArray& der) const;
    bool isRevoked(const QByteArray& der) const;

    // Lower-case hex SHA-256 of the DER bytes.
    static QString fingerprint(const QByteArray& der);

private:
    QString m_dir;
};

struct ChainVerdict {
    ChainKind kind = ChainKind::Untrusted;
    QString problem; // why it is not trusted, in Portuguese ("" when trusted)
    QStringList fetched; // the addresses fetched
    int cached = 0; // authorities added to the cache
};

// The chain check of one document: roots, cache and the document's certificates are read once,
// then each signer's certificate is verified. Not shared between threads.
class ChainVerifier {
public:
    // Certificates are judged valid at `at` when it is valid, else now.
    explicit ChainVerifier(const ChainSources& sources, const QDateTime& at = {});
    ~ChainVerifier();
    ChainVerifier(const ChainVerifier&) = delete;
    ChainVerifier& operator=(const ChainVerifier&) = delete;

    // A certificate the document carries, a candidate intermediate.
    void addCandidate(X509* certificate);
    // Verifies `certificate`; with `mayFetch` (and the sources allowing it) the authorities it
    // names are fetched when missing.
    ChainVerdict verify(X509* certificate, bool mayFetch);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zorv::fiscal
