/*
 * Builds and judges certificate chains with OpenSSL, and keeps intermediates on disk between runs.
 * A ChainVerifier loads the roots into an X509_STORE and the cached intermediates into a separate
 * untrusted pool; addCandidate() should come before verify(), so that the document's own
 * authorities are already in that pool. verify() then alternates attempts and fetches: a failed
 * attempt names the certificate whose issuer is missing, fetchIssuerOf() downloads authorities
 * into the pool, and the next attempt tries again. Finally cacheVerified() writes to
 * IntermediateCache the fetched authorities that verify themselves. The pool, the visited
 * addresses, the fetch count and the clock belong to the verifier, so successive verify() calls
 * share them.
 */
#include "platform/fiscal/CertificateChain.h"

#include "platform/core/DataRoot.h"
#include "platform/core/Exceptions.h"
#include "platform/fiscal/FiscalInit.h"
#include "platform/fiscal/FiscalPaths.h"
#include "platform/net/HttpClient.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QUrl>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <vector>

namespace zorv::fiscal {

namespace {

using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;

constexpr qint64 kMaxCertificateFile = 64 * 1024; // a certificate is 1 to 3 KB
constexpr qint64 kMaxPublication = 256 * 1024; // a caIssuers publication: one certificate or a few
// Caps both the PKCS#7 and the PEM reading, so one publication cannot flood the candidate pool.
constexpr int kMaxCertificatesPerPublication = 10;
constexpr int kMaxCachedFiles = 512;
constexpr int kMaxRedirects = 2;

constexpr QFile::Permissions kOwnerFile = QFile::ReadOwner | QFile::WriteOwner;
// The owner's execute bit is what lets the owner enter the directory on Unix.
constexpr QFile::Permissions kOwnerDir = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Takes over the caller's reference without adding one. A pointer borrowed from a stack or a
// context needs X509_up_ref first, or it would be freed twice.
X509Ptr own(X509* c)
{
    return X509Ptr(c, X509_free);
}

// i2d_X509 allocates the buffer itself when given a null pointer, hence the copy and the
// OPENSSL_free. An encoding failure gives an empty array, which add() refuses.
QByteArray derOf(X509* certificate)
{
    unsigned char* der = nullptr;
    const int length = i2d_X509(certificate, &der);
    QByteArray out = length > 0 ? QByteArray(reinterpret_cast<const char*>(der), length) : QByteArray();
    OPENSSL_free(der);
    return out;
}

// One certificate in DER, the whole of the bytes.
X509Ptr fromDer(const QByteArray& der)
{
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509Ptr c = own(d2i_X509(nullptr, &p, long(der.size())));
    // d2i_X509 moves p past what it parsed. If the certificate takes 990 of 1000 bytes, p stops 10
    // short of the end and the result is dropped, so a fingerprint of the given bytes always
    // matches the certificate.
    if (c && p != reinterpret_cast<const unsigned char*>(der.constData()) + der.size()) c.reset();
    // OpenSSL's error queue is per thread. A failed parse is an expected outcome here, and its
    // entries must not surface in a later, unrelated call.
    ERR_clear_error();
    return c;
}

void takeAll(STACK_OF(X509) * stack, std::vector<X509Ptr>& out)
{
    for (int i = 0; stack && i < sk_X509_num(stack) && int(out.size()) < kMaxCertificatesPerPublication; ++i) {
        X509* c = sk_X509_value(stack, i);
        // The stack keeps its own reference and releases it with the PKCS7, so each certificate
        // taken out needs one more to outlive it.
        X509_up_ref(c);
        out.push_back(own(c));
    }
}

void certificatesOfPkcs7(PKCS7* p7, std::vector<X509Ptr>& out)
{
    // d is a union: d.sign has meaning only after the type check has confirmed signed data.
    if (p7 && PKCS7_type_is_signed(p7) && p7->d.sign) takeAll(p7->d.sign->cert, out);
}

// The certificates of a publication: one certificate in DER, a PKCS#7 "certs-only" in DER, or
// PEM certificates or PKCS#7. Anything else gives none.
std::vector<X509Ptr> certificatesOf(const QByteArray& bytes)
{
    std::vector<X509Ptr> out;
    // The formats are tried from strictest to loosest, and the first that yields a certificate
    // wins. A PKCS#7 is not a valid X509 structure, so it falls through to the next step.
    if (X509Ptr one = fromDer(bytes)) {
        out.push_back(std::move(one));
        return out;
    }
    {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
        PKCS7* p7 = d2i_PKCS7(nullptr, &p, long(bytes.size()));
        certificatesOfPkcs7(p7, out);
        PKCS7_free(p7);
        ERR_clear_error();
        if (!out.empty()) return out;
    }
    if (!bytes.contains("-----BEGIN")) return out;
    BIO* bio = BIO_new_mem_buf(bytes.constData(), int(bytes.size()));
    // Each call continues where the last one stopped in the BIO, so a bundle is read block by
    // block until the end of the data, a bad block or the cap.
    while (int(out.size()) < kMaxCertificatesPerPublication) {
        X509* c = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
        if (!c) break;
        out.push_back(own(c));
    }
    BIO_free(bio);
    ERR_clear_error();
    if (out.empty()) {
        // The first BIO was consumed by the search for certificates, so the PKCS#7 attempt needs a
        // new one from the start of the bytes.
        bio = BIO_new_mem_buf(bytes.constData(), int(bytes.size()));
        PKCS7* p7 = PEM_read_bio_PKCS7(bio, nullptr, nullptr, nullptr);
        certificatesOfPkcs7(p7, out);
        PKCS7_free(p7);
        BIO_free(bio);
        ERR_clear_error();
    }
    return out;
}

// The caIssuers addresses of a certificate's Authority Information Access (http and https only).
QStringList caIssuersOf(X509* certificate)
{
    QStringList urls;
    // Null when the extension is absent or unreadable; the loop is then skipped, the free accepts
    // null and the list comes back empty.
    auto* aia = static_cast<AUTHORITY_INFO_ACCESS*>(X509_get_ext_d2i(certificate, NID_info_access, nullptr, nullptr));
    for (int i = 0; aia && i < sk_ACCESS_DESCRIPTION_num(aia); ++i) {
        const ACCESS_DESCRIPTION* ad = sk_ACCESS_DESCRIPTION_value(aia, i);
        // The same extension also lists OCSP responders, which publish no certificates, and a
        // location may be something other than a URI. The type must be checked before the union
        // member is read.
        if (OBJ_obj2nid(ad->method) != NID_ad_ca_issuers || ad->location->type != GEN_URI) continue;
        const ASN1_IA5STRING* uri = ad->location->d.uniformResourceIdentifier;
        const QString url =
            QString::fromLatin1(reinterpret_cast<const char*>(ASN1_STRING_get0_data(uri)), ASN1_STRING_length(uri)).trimmed();
        const QString scheme = QUrl(url).scheme().toLower();
        if ((scheme == u"http" || scheme == u"https") && !urls.contains(url)) urls << url;
    }
    AUTHORITY_INFO_ACCESS_free(aia);
    ERR_clear_error();
    return urls;
}

// X509_check_issued compares names, key identifiers and key usage but verifies no signature. That
// is enough to sort out candidates; the proof is left to X509_verify_cert.
bool selfIssued(X509* c)
{
    const bool self = X509_check_issued(c, c) == X509_V_OK;
    ERR_clear_error();
    return self;
}

bool isAuthority(X509* c)
{
    return X509_check_ca(c) > 0;
}

// These two codes alone make verify() look for an issuer; any other failure is final.
bool issuerMissing(int code)
{
    return code == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT || code == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY;
}

// The texts are lower-case fragments without a final period because verify() may append " e ..."
// with the reason a fetch failed. Codes without a text of their own fall back to OpenSSL's
// wording.
QString chainError(int code)
{
    switch (code) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        return QStringLiteral("a autoridade que o emitiu não está entre as autoridades certificadoras confiáveis");
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        return QStringLiteral("é um certificado autoassinado, de fora das autoridades certificadoras confiáveis");
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        return QStringLiteral("a sua cadeia termina numa autoridade raiz que não é confiável");
    case X509_V_ERR_CERT_HAS_EXPIRED: return QStringLiteral("o certificado está vencido");
    case X509_V_ERR_CERT_NOT_YET_VALID: return QStringLiteral("o certificado ainda não é válido");
    case X509_V_ERR_CERT_SIGNATURE_FAILURE: return QStringLiteral("a assinatura da autoridade no certificado não confere");
    case X509_V_ERR_INVALID_CA: return QStringLiteral("foi emitido por um certificado que não é de autoridade certificadora");
    default: return QString::fromUtf8(X509_verify_cert_error_string(code));
    }
}

void makePrivateDir(const QString& dir)
{
    if (!QDir().mkpath(dir)) throw InOutError(QStringLiteral("Não foi possível criar a pasta %1.").arg(dir));
    // Applied on every call, so a directory that already existed with wider permissions is
    // narrowed too.
    QFile::setPermissions(dir, kOwnerDir);
}

void writePrivateFile(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and renames it on commit, so a reader never finds a
    // half-written certificate and a failed write leaves any previous file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw InOutError(QStringLiteral("Não foi possível gravar %1: %2").arg(path, f.errorString()));
    QFile::setPermissions(path, kOwnerFile);
}

} // namespace

// ---- the cache --------------------------------------------------------------------------------

IntermediateCache::IntermediateCache(QString dir) : m_dir(dir.isEmpty() ? defaultDir() : QDir::cleanPath(dir)) {}

QString IntermediateCache::defaultDir()
{
    return DataRoot::path(QStringLiteral("Certificados/Intermediarias"));
}

QString IntermediateCache::fingerprint(const QByteArray& der)
{
    return QString::fromLatin1(QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex());
}

QList<QByteArray> IntermediateCache::certificates() const
{
    QList<QByteArray> out;
    const QStringList files = QDir(m_dir).entryList({QStringLiteral("*.cer")}, QDir::Files, QDir::Name);
    // The limit counts files, not accepted certificates: skipped ones use it up too. The listing
    // is sorted by name, so beyond 512 files it is those with the highest fingerprints that are
    // left out.
    for (qsizetype i = 0; i < files.size() && i < kMaxCachedFiles; ++i) {
        QFile f(m_dir + u'/' + files[i]);
        if (f.size() > kMaxCertificateFile || !f.open(QIODevice::ReadOnly)) continue;
        const QByteArray der = f.readAll();
        // The revocation check hashes the content just read and does not rely on the file's name.
        if (!der.isEmpty() && !isRevoked(der)) out << der;
    }
    return out;
}

bool IntermediateCache::contains(const QByteArray& der) const
{
    return QFileInfo::exists(m_dir + u'/' + fingerprint(der) + QStringLiteral(".cer"));
}

void IntermediateCache::add(const QByteArray& der) const
{
    // A revoked certificate is ignored without an error, so adding it again cannot undo a
    // revocation.
    if (der.isEmpty() || isRevoked(der)) return;
    makePrivateDir(m_dir);
    writePrivateFile(m_dir + u'/' + fingerprint(der) + QStringLiteral(".cer"), der);
}

void IntermediateCache::revoke(const QByteArray& der) const
{
    makePrivateDir(m_dir);
    const QString stem = m_dir + u'/' + fingerprint(der);
    // The marker is written before the .cer is removed. If the removal fails, certificates()
    // already leaves the certificate out. The marker is also written for a certificate that was
    // never cached, which blocks it in advance.
    writePrivateFile(stem + QStringLiteral(".revogado"), der);
    if (QFileInfo::exists(stem + QStringLiteral(".cer")) && !QFile::remove(stem + QStringLiteral(".cer")))
        throw InOutError(QStringLiteral("Não foi possível remover %1.cer.").arg(stem));
}

bool IntermediateCache::isRevoked(const QByteArray& der) const
{
    return QFileInfo::exists(m_dir + u'/' + fingerprint(der) + QStringLiteral(".revogado"));
}

// ---- the verifier -----------------------------------------------------------------------------

struct ChainVerifier::Impl {
    ChainSources sources;
    QDateTime at;
    IntermediateCache cache;
    X509_STORE* store = nullptr;
    // Kept instead of thrown: the constructor finishes, and each verify() returns this text as its
    // problem.
    QString storeError;
    STACK_OF(X509) * pool = nullptr; // every candidate intermediate, one reference each
    QSet<QString> inPool; // their fingerprints
    // Each entry holds a reference besides the pool's, so erasing one here does not remove it from
    // the chain candidates.
    std::vector<X509Ptr> fetched; // fetched and in the pool, not yet judged for the cache
    QSet<QString> visited; // addresses already fetched
    // Never reset, like visited and clock: with maxFetches at 4, a first verify() that fetches 3
    // addresses leaves 1 for the next.
    int fetches = 0;
    QElapsedTimer clock; // from the first fetch

    Impl(const ChainSources& s, const QDateTime& when) : sources(s), at(when), cache(s.cacheDir)
    {
        initFiscalLibraries();
        const QString roots = s.roots.isEmpty() ? FiscalPaths::icpBrasilRoots() : s.roots;
        store = X509_STORE_new();
        if (!store || X509_STORE_load_file(store, QFile::encodeName(roots).constData()) != 1)
            storeError = QStringLiteral("não foi possível ler as autoridades certificadoras de %1").arg(roots);
        ERR_clear_error();
        pool = sk_X509_new_null();
        // Cached certificates go to the untrusted pool, never to the store. Putting them in the
        // store would make each one a trust anchor.
        for (const QByteArray& der : cache.certificates())
            if (X509Ptr c = fromDer(der)) add(c.get());
    }

    ~Impl()
    {
        sk_X509_pop_free(pool, X509_free);
        X509_STORE_free(store);
    }

    // Adds a candidate unless it is revoked or there already.
    bool add(X509* c)
    {
        // The return value means "new to the pool". fetchIssuerOf() counts an issuer as found only
        // then, so a certificate already tried cannot trigger another identical round.
        const QByteArray der = derOf(c);
        if (der.isEmpty() || cache.isRevoked(der)) return false;
        const QString print = IntermediateCache::fingerprint(der);
        if (inPool.contains(print)) return false;
        // The pool owns this reference and releases it in the destructor; the caller keeps its
        // own.
        X509_up_ref(c);
        sk_X509_push(pool, c);
        inPool.insert(print);
        return true;
    }

    // The outcome of one X509_verify_cert run. missingIssuerOf is set only when the failure is a
    // missing issuer.
    struct Attempt {
        bool ok = false;
        int error = 0;
        X509Ptr missingIssuerOf{nullptr, X509_free}; // the certificate whose issuer was not found
    };

    // Verifies with the store as trusted and the pool as untrusted helpers. If the context cannot
    // be set up, the error is unspecified, which verify() treats as Untrusted without fetching.
    Attempt attempt(X509* certificate)
    {
        Attempt a;
        X509_STORE_CTX* ctx = X509_STORE_CTX_new();
        if (!ctx || X509_STORE_CTX_init(ctx, store, certificate, pool) != 1) {
            X509_STORE_CTX_free(ctx);
            ERR_clear_error();
            a.error = X509_V_ERR_UNSPECIFIED;
            return a;
        }
        if (at.isValid()) X509_STORE_CTX_set_time(ctx, 0, time_t(at.toSecsSinceEpoch()));
        a.ok = X509_verify_cert(ctx) == 1;
        a.error = X509_STORE_CTX_get_error(ctx);
        // The current certificate is the last one the chain reached, not necessarily the signer's.
        // If the signer was issued by A and A's issuer is missing, it is A, so the next fetch
        // follows A's addresses.
        if (!a.ok && issuerMissing(a.error))
            if (X509* current = X509_STORE_CTX_get_current_cert(ctx)) {
                // The context drops its chain when freed, so the certificate needs a reference of
                // its own to be returned.
                X509_up_ref(current);
                a.missingIssuerOf.reset(current);
            }
        X509_STORE_CTX_free(ctx);
        ERR_clear_error();
        return a;
    }

    // The budget left for all fetches together. With 15000 ms, it is the full 15000 before the
    // first fetch, 3000 after 12 seconds, and 0 from then on once it has run out.
    int remainingMs() const
    {
        if (!clock.isValid()) return sources.fetchTimeoutMs;
        return int(std::max<qint64>(0, sources.fetchTimeoutMs - clock.elapsed()));
    }

    // The bytes published at `url`, following at most two redirections. Throws on failure.
    QByteArray download(QString url)
    {
        const net::HttpClient http;
        for (int hop = 0;; ++hop) {
            // Recomputed at each hop, so redirections spend the same budget instead of getting a
            // new timeout each.
            const int remaining = remainingMs();
            if (remaining <= 0) throw Exception(QStringLiteral("tempo esgotado"));
            net::HttpRequest request;
            request.url = url;
            request.connectTimeoutMs = std::min(remaining, 5000);
            request.timeoutMs = remaining;
            request.maxResponseBytes = kMaxPublication;
            const net::HttpResponse response = http.get(request);
            // Hops 0 and 1 may redirect, so there are at most three requests. A redirection at hop
            // 2 falls through to the status check and fails as, for example, "HTTP 302".
            if (response.status >= 300 && response.status < 400 && hop < kMaxRedirects) {
                // Location may be relative, so it is resolved against the address just requested.
                // The scheme is checked again because a redirection could otherwise leave http and
                // https.
                const QUrl next = QUrl(url).resolved(QUrl(QString::fromLatin1(response.header("Location"))));
                const QString scheme = next.scheme().toLower();
                if (scheme != u"http" && scheme != u"https") throw Exception(QStringLiteral("redirecionamento recusado"));
                url = next.toString();
                continue;
            }
            if (response.status != 200) throw Exception(QStringLiteral("HTTP %1").arg(response.status));
            return response.body;
        }
    }

    // Fetches the authorities `certificate` names (caIssuers) and adds them as candidates.
    // True when one of them issued it.
    bool fetchIssuerOf(X509* certificate, ChainVerdict& verdict, QString& problem)
    {
        const QStringList urls = caIssuersOf(certificate);
        if (urls.isEmpty()) {
            problem = QStringLiteral("o certificado não informa onde obtê-la");
            return false;
        }
        bool found = false;
        for (const QString& url : urls) {
            // If every address was visited before, the result is false and problem stays
            // unchanged.
            if (visited.contains(url)) continue;
            if (fetches >= sources.maxFetches || remainingMs() <= 0) {
                problem = QStringLiteral("limite de consultas às autoridades certificadoras atingido");
                break;
            }
            if (!clock.isValid()) clock.start();
            // Recorded and counted before the download, so an address that fails also uses up the
            // limit and is not tried again by this verifier.
            visited.insert(url);
            ++fetches;
            verdict.fetched << url;
            QByteArray bytes;
            try {
                bytes = download(url);
            } catch (const std::exception& e) {
                problem = QStringLiteral("não foi possível obtê-la de %1: %2").arg(url, messageOf(e));
                // A certificate may name several addresses; one failing does not stop the others.
                continue;
            }
            bool issuerHere = false;
            bool revoked = false;
            for (X509Ptr& c : certificatesOf(bytes)) {
                // Roots come only from the trusted list; a publication's other authorities may
                // complete the chain further up.
                if (selfIssued(c.get()) || !isAuthority(c.get())) continue;
                const bool issues = X509_check_issued(c.get(), certificate) == X509_V_OK;
                ERR_clear_error();
                // add() refuses a revoked certificate just as it refuses a duplicate. Noting it
                // here lets the problem say that the authority was revoked and not merely absent.
                if (issues && cache.isRevoked(derOf(c.get()))) revoked = true;
                if (!add(c.get())) continue;
                issuerHere = issuerHere || issues;
                // The other authorities of the publication are kept as well, even when they did
                // not issue this certificate. add() has taken its own reference, so moving c away
                // leaves the pool intact.
                fetched.push_back(std::move(c));
            }
            if (issuerHere) {
                found = true;
                break;
            }
            problem = revoked ? QStringLiteral("a autoridade publicada em %1 foi revogada").arg(url)
                              : QStringLiteral("%1 não trouxe a autoridade que emitiu o certificado").arg(url);
        }
        return found;
    }

    // Fetched authorities that verify up to a root on their own are kept for the next time.
    void cacheVerified(ChainVerdict& verdict)
    {
        // Each authority is tried as if it were the end certificate, with the whole pool
        // available, so their order does not matter. One that does not verify yet stays in the
        // list, and a later verify() may complete its chain.
        for (auto it = fetched.begin(); it != fetched.end();) {
            if (!attempt(it->get()).ok) {
                ++it;
                continue;
            }
            try {
                cache.add(derOf(it->get()));
                ++verdict.cached;
            } catch (const std::exception&) {
                // Not kept: it is fetched again next time.
            }
            // Also reached when writing failed: the authority leaves the list uncounted but stays
            // in the pool for this verifier.
            it = fetched.erase(it);
        }
    }
};

ChainVerifier::ChainVerifier(const ChainSources& sources, const QDateTime& at) : d(std::make_unique<Impl>(sources, at)) {}

ChainVerifier::~ChainVerifier() = default;

void ChainVerifier::addCandidate(X509* certificate)
{
    // A self-issued certificate from the document is left out, as roots come from the trusted
    // file, and so is the signer's own certificate when it is not an authority.
    if (certificate && !selfIssued(certificate) && isAuthority(certificate)) d->add(certificate);
}

ChainVerdict ChainVerifier::verify(X509* certificate, bool mayFetch)
{
    ChainVerdict verdict;
    if (!certificate) {
        // The kind stays at its default, Untrusted, here and for unreadable roots.
        verdict.problem = QStringLiteral("não há certificado");
        return verdict;
    }
    if (!d->storeError.isEmpty()) {
        verdict.problem = d->storeError;
        return verdict;
    }
    QString fetchProblem;
    // Each round either completes the chain, ends it, or adds the issuer it was missing.
    for (int round = 0; round <= d->sources.maxFetches + 1; ++round) {
        Impl::Attempt a = d->attempt(certificate);
        if (a.ok) {
            verdict.kind = ChainKind::Trusted;
            verdict.problem.clear();
            break;
        }
        verdict.problem = chainError(a.error);
        if (!issuerMissing(a.error)) {
            verdict.kind = ChainKind::Untrusted;
            break;
        }
        verdict.kind = ChainKind::IssuerUnavailable;
        // Without permission to fetch, the verdict stays IssuerUnavailable and not Untrusted: the
        // chain is incomplete, not proven bad.
        if (!mayFetch || !d->sources.fetch || !a.missingIssuerOf) break;
        if (!d->fetchIssuerOf(a.missingIssuerOf.get(), verdict, fetchProblem)) break;
    }
    if (verdict.kind == ChainKind::IssuerUnavailable && !fetchProblem.isEmpty())
        verdict.problem += QStringLiteral(" e %1").arg(fetchProblem);
    // Runs whatever the verdict: when the signer's certificate has expired, the authorities
    // fetched for it may still verify and be worth keeping.
    d->cacheVerified(verdict);
    return verdict;
}

} // namespace zorv::fiscal
