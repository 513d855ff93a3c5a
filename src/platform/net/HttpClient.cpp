/*
 * Sends one HTTP request through libcurl and returns the whole answer or throws HttpError. send
 * makes a new handle for each call, and two callbacks gather headers and body in a Transfer on its
 * stack; get and post only prepare the request and call it. When the transfer breaks, fail sorts
 * the curl code, the error text and the transfer counters into a kind, keeping requests that never
 * left apart from those the server may have received. An HTTP status such as 404 or 500 is no
 * failure here: it comes back in the response.
 */
#include "platform/net/HttpClient.h"

#include <QElapsedTimer>
#include <QUrl>

#include <curl/curl.h>
#include <openssl/provider.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>
#include <mutex>

namespace zorv::net {

// Runs its body once per process; a thread that arrives meanwhile waits in call_once until it is
// done. send calls it first each time, because curl_global_init has to come before any other use
// of libcurl.
void initialise()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Loading one provider by hand stops OpenSSL from loading "default" by itself, so
        // both are loaded. "legacy" reads PFX files protected with RC2-40; a system without
        // it still works for every other file.
        OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER_load(nullptr, "default");
        curl_global_init(CURL_GLOBAL_DEFAULT);
    });
}

QByteArray HttpResponse::header(const QByteArray& name) const
{
    // HTTP header names ignore case. The first match wins when a name is repeated, and an absent
    // header gives the same empty value as an empty one.
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

namespace {

// These deleters let unique_ptr free the handle and the header list on every way out of send,
// including the throws.
struct EasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// What the callbacks share with send. limit must be set before the transfer, since its initial 0
// refuses any body that is not empty. tooLarge tells a stop made by writeBody from other write
// errors.
struct Transfer {
    QByteArray body;
    HeaderList headers;
    qint64 limit = 0;
    bool tooLarge = false;
};

size_t writeBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Checked before appending, so the body never grows past the limit: with a limit of 100 and 90
    // bytes held, a piece of 10 is kept and one of 11 ends the transfer.
    if (t->body.size() + qint64(n) > t->limit) {
        t->tooLarge = true;
        return 0; // makes libcurl stop with CURLE_WRITE_ERROR
    }
    t->body.append(data, qsizetype(n));
    return n;
}

size_t writeHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // libcurl hands over one complete header line per call, with its line end, which trimmed
    // removes.
    const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
    if (line.startsWith("HTTP/")) {
        t->headers.clear(); // a new answer (after "100 Continue", say) starts over
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        // Splits at the first colon, so "Host: a:8443" keeps "a:8443" as its value. Lines without
        // a name, such as the blank one that closes the headers, are skipped.
        t->headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return n;
}

QString hostOf(const QString& url)
{
    const QUrl u(url);
    if (!u.isValid() || u.host().isEmpty()) return url;
    // port() is -1 when the URL names no port, and then the host stands alone in the messages.
    return u.port() > 0 ? u.host() + QLatin1Char(':') + QString::number(u.port()) : u.host();
}

// A TLS alert sent by the server about our certificate (or the lack of one).
bool certificateAlert(const QByteArray& text)
{
    // The entries are lower case, so the text must be lowered before the call, as fail does.
    static const char* const alerts[] = {
        "alert certificate required", "alert unknown ca",          "alert bad certificate",         "alert certificate expired",
        "alert certificate revoked",  "alert certificate unknown", "alert unsupported certificate", "alert access denied"};
    for (const char* a : alerts)
        if (text.contains(a)) return true;
    return false;
}

// Turns a failed transfer into one HttpError and never returns. The first matching branch decides,
// so the specific causes stand before the general ones, and moving a branch can change the kind
// the caller sees.
[[noreturn]] void fail(CURLcode code, const char* errorBuffer, CURL* h, const Transfer& t, const QString& url,
                       bool gaveCertificate)
{
    // The buffer holds the precise message when libcurl wrote one; otherwise the general text for
    // the code is used.
    const QByteArray detailBytes = (errorBuffer && *errorBuffer) ? QByteArray(errorBuffer) : QByteArray(curl_easy_strerror(code));
    const QByteArray lower = detailBytes.toLower();
    const QString detail = QString::fromUtf8(detailBytes);
    const QString host = hostOf(url);

    // Starting at 0 makes a counter that could not be read count as nothing sent. The types are
    // fixed by curl_easy_getinfo: long for the request size, curl_off_t for the values ending in
    // _T.
    long requestSize = 0;
    curl_off_t pretransfer = 0, uploaded = 0, downloaded = 0;
    curl_easy_getinfo(h, CURLINFO_REQUEST_SIZE, &requestSize);
    curl_easy_getinfo(h, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
    curl_easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &uploaded);
    curl_easy_getinfo(h, CURLINFO_SIZE_DOWNLOAD_T, &downloaded);
    // Once the connection was ready for the transfer, the request may have gone out.
    const bool mayHaveBeenSent = requestSize > 0 || pretransfer > 0 || uploaded > 0;
    const bool answerStarted = downloaded > 0 || !t.headers.isEmpty();

    using K = HttpError::Kind;
    K kind;
    QString text;
    // Asks whether an answer began, not whether the request left: in TLS 1.3 the server's verdict
    // on the client certificate can arrive after the client has already sent data.
    const bool tlsAlert = lower.contains("alert") && !answerStarted;
    // libcurl reports the server's "certificate expired" alert about our certificate as a failed
    // verification, with this text; its own verification failures read "SSL certificate
    // problem: ..." and name mismatches "... host name ...".
    const bool serverVerified = lower.contains("ssl certificate verification failed") && !lower.contains("certificate problem")
                                && !lower.contains("host name");
    // Without a certificate of ours, a handshake the server aborts is its demand for one.
    const bool certificateDemanded =
        !gaveCertificate && tlsAlert && (lower.contains("certificate required") || lower.contains("handshake failure"));

    if (code == CURLE_WRITE_ERROR && t.tooLarge) {
        kind = K::ResponseTooLarge;
        text = QStringLiteral("A resposta de %1 passou do tamanho máximo aceito e foi abandonada; "
                              "não se sabe se a requisição foi processada.")
                   .arg(host);
    } else if (code == CURLE_SSL_CERTPROBLEM) {
        kind = K::ClientCertificateInvalid;
        text = QStringLiteral("Não foi possível ler o certificado digital: senha incorreta ou arquivo inválido.");
    } else if (certificateDemanded) {
        // Stands before the certificateAlert branch, which also matches "alert certificate
        // required" and would speak of a refused certificate when none was given.
        kind = K::ClientCertificateRefused;
        text = QStringLiteral("O servidor %1 exige o certificado digital do cliente e nenhum foi informado.").arg(host);
    } else if (code == CURLE_PEER_FAILED_VERIFICATION && serverVerified && gaveCertificate) {
        kind = K::ClientCertificateRefused;
        text = QStringLiteral("O servidor %1 recusou o certificado digital (certificado vencido, revogado ou de uma "
                              "autoridade não reconhecida).")
                   .arg(host);
    } else if (code == CURLE_PEER_FAILED_VERIFICATION) {
        // What is left of this code after the branch above concerns the server's own certificate:
        // its issuer or its name.
        kind = K::ServerNotTrusted;
        text = QStringLiteral("O certificado do servidor %1 não é confiável: não foi emitido por uma autoridade "
                              "da lista de certificados configurada ou não corresponde ao endereço.")
                   .arg(host);
    } else if (code == CURLE_SSL_CACERT_BADFILE) {
        kind = K::InvalidRequest;
        text = QStringLiteral("Não foi possível ler a lista de autoridades certificadoras configurada.");
    } else if (tlsAlert && certificateAlert(lower)) {
        kind = K::ClientCertificateRefused;
        text = QStringLiteral("O servidor %1 recusou o certificado digital (certificado vencido, revogado ou de uma "
                              "autoridade não reconhecida).")
                   .arg(host);
    } else if (tlsAlert || code == CURLE_SSL_CONNECT_ERROR || code == CURLE_SSL_CIPHER || code == CURLE_SSL_ENGINE_INITFAILED
               || code == CURLE_SSL_ENGINE_NOTFOUND) {
        // Takes the alerts not recognised above as well as the handshake errors that carry no
        // alert.
        kind = K::TlsFailed;
        text = QStringLiteral("Falha na conexão segura (TLS) com o servidor %1.").arg(host);
    } else if (code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_BAD_FUNCTION_ARGUMENT
               || code == CURLE_UNKNOWN_OPTION || code == CURLE_NOT_BUILT_IN) {
        kind = K::InvalidRequest;
        text = QStringLiteral("Endereço ou parâmetro inválido na requisição para %1.").arg(url);
    } else if (code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_RESOLVE_PROXY) {
        kind = K::HostNotFound;
        text = QStringLiteral("Não foi possível localizar o servidor %1. Verifique a conexão com a internet.").arg(host);
    } else if (code == CURLE_OPERATION_TIMEDOUT && !mayHaveBeenSent) {
        // libcurl uses one code for both time-outs. With all counters at 0 the request never left
        // and this kind is thrown; a pretransfer time of 120000 microseconds is enough to make it
        // Timeout, where repeating could process the request twice.
        kind = K::ConnectTimeout;
        text = QStringLiteral("Tempo esgotado ao conectar ao servidor %1; a requisição não foi enviada.").arg(host);
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        kind = K::Timeout;
        text = QStringLiteral("Tempo esgotado aguardando a resposta do servidor %1. A requisição pode ter sido "
                              "recebida: consulte a situação antes de repetir.")
                   .arg(host);
    } else if (!mayHaveBeenSent) {
        kind = K::ConnectFailed;
        text = QStringLiteral("Não foi possível conectar ao servidor %1; a requisição não foi enviada.").arg(host);
    } else {
        // Reached only when the request may have gone out, so the text tells the user to check
        // before repeating.
        kind = K::ConnectionLost;
        text = QStringLiteral("A conexão com o servidor %1 foi interrompida antes da resposta completa. A requisição "
                              "pode ter sido recebida: consulte a situação antes de repetir.")
                   .arg(host);
    }
    // Both arg calls act on the added suffix alone, so a percent sign in text, from a URL for
    // instance, is not taken for a placeholder.
    throw HttpError(kind, int(code), text + QStringLiteral(" (código curl %1: %2)").arg(int(code)).arg(detail), detail, text);
}

// Puts a token's key and its certificate into the TLS context libcurl is about to use.
CURLcode useKeyHandle(CURL*, void* sslCtx, void* user)
{
    const auto* c = static_cast<const ClientCertificate*>(user);
    auto* ctx = static_cast<SSL_CTX*>(sslCtx);
    // d2i_X509 moves the pointer it is given, so it gets this copy.
    const auto* p = reinterpret_cast<const unsigned char*>(c->certificateDer.constData());
    X509* cert = d2i_X509(nullptr, &p, long(c->certificateDer.size()));
    // With the minimum set in send, the limit here makes the connection exactly TLS 1.2. The two
    // settings belong together: the listed signatures are the PKCS #1 v1.5 kind, while TLS 1.3
    // handshakes sign with RSA keys only by PSS.
    const bool ok = cert && SSL_CTX_use_certificate(ctx, cert) == 1 && SSL_CTX_use_PrivateKey(ctx, c->key.get()) == 1
                    && SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION) == 1
                    && SSL_CTX_set1_client_sigalgs_list(ctx, "RSA+SHA256:RSA+SHA384:RSA+SHA512:RSA+SHA1") == 1;
    // The context took its own reference to the certificate, so ours is released here. X509_free
    // accepts null, which covers bytes that could not be read.
    X509_free(cert);
    // An error returned here stops the connection, and fail turns this code into
    // ClientCertificateInvalid.
    return ok ? CURLE_OK : CURLE_SSL_CERTPROBLEM;
}

} // namespace

HttpResponse HttpClient::send(const HttpRequest& request) const
{
    initialise();
    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle)
        throw HttpError(HttpError::Kind::InvalidRequest, 0, QStringLiteral("Falha ao iniciar a biblioteca de rede."), {});
    CURL* h = handle.get();

    // Zeroed so that fail can tell an untouched buffer from one holding a message.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Transfer t;
    t.limit = request.maxResponseBytes;
    const QByteArray url = request.url.toUtf8();
    const QByteArray caFile = request.caBundleFile.toLocal8Bit();
    const QByteArray method = request.method.toUpper();

    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    // Any other scheme in the URL ends in fail as InvalidRequest.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its time-outs, which would not suit a program with
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // A redirect is returned as it is, with its 3xx status and Location header, for the caller to
    // handle.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(request.connectTimeoutMs));
    // This limit covers the whole transfer, connecting included, so the connect limit above
    // matters only when it is the shorter one.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(request.timeoutMs));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, writeHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);

    // TLS: 1.2 or newer, the server always verified.
    curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_blob caBlob{};
    // Certificates in memory win over a file. Either way CAPATH is cleared, so that a default
    // directory of authorities does not widen the configured list. With neither, libcurl's default
    // authorities apply.
    if (!request.caBundlePem.isEmpty()) {
        caBlob = {const_cast<char*>(request.caBundlePem.constData()), size_t(request.caBundlePem.size()), CURL_BLOB_COPY};
        curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &caBlob);
        curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    } else if (!caFile.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
        curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    }
    curl_blob certBlob{};
    // An open key handle comes first, then the PFX bytes. A token serial without a key means the
    // token was not opened, and the call ends before any connection is made.
    if (request.clientCertificate.key) {
        curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, useKeyHandle);
        curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &request.clientCertificate);
    } else if (!request.clientCertificate.tokenSerial.isEmpty()) {
        throw HttpError(HttpError::Kind::ClientCertificateInvalid, 0,
                        QStringLiteral("O certificado digital A3 não foi aberto antes da conexão."), {});
    } else if (!request.clientCertificate.isNull()) {
        certBlob = {const_cast<char*>(request.clientCertificate.pfx.constData()), size_t(request.clientCertificate.pfx.size()),
                    CURL_BLOB_COPY};
        curl_easy_setopt(h, CURLOPT_SSLCERT_BLOB, &certBlob);
        curl_easy_setopt(h, CURLOPT_SSLCERTTYPE, "P12");
        curl_easy_setopt(h, CURLOPT_KEYPASSWD, request.clientCertificate.password.constData());
    }

    curl_slist* list = nullptr;
    // curl_slist_append copies the text, so the temporary QByteArray may die at the end of the
    // statement.
    for (const auto& [name, value] : request.headers) list = curl_slist_append(list, QByteArray(name + ": " + value).constData());
    list = curl_slist_append(list, "Expect:"); // no "100-continue" round trip
    // libcurl does not copy the list, so it has to live until curl_easy_perform is done.
    std::unique_ptr<curl_slist, ListDeleter> headers(list);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

    if (method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else {
        // POSTFIELDS already makes the request a POST. For another method, such as PUT, only the
        // verb is replaced and the body travels the same way.
        if (method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.constData());
        // The explicit size lets a body with zero bytes go out whole. libcurl reads the body
        // straight from request, which must stay unchanged during the transfer.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.constData());
    }

    QElapsedTimer timer;
    timer.start();
    const CURLcode rc = curl_easy_perform(h);
    // fail always throws, so the lines below run only after a complete transfer.
    if (rc != CURLE_OK) fail(rc, errorBuffer, h, t, request.url, !request.clientCertificate.isNull());

    HttpResponse response;
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    response.status = int(status);
    response.headers = std::move(t.headers);
    response.body = std::move(t.body);
    response.elapsedMs = timer.elapsed();
    return response;
}

HttpResponse HttpClient::get(HttpRequest request) const
{
    // request is a copy, so the caller's own object keeps its method and headers.
    request.method = "GET";
    return send(request);
}

HttpResponse HttpClient::post(HttpRequest request, QByteArray body, const QByteArray& contentType) const
{
    request.method = "POST";
    request.body = std::move(body);
    // Added to the headers already in the request, not in place of one. With an empty type and no
    // such header, libcurl sends its default for forms, application/x-www-form-urlencoded.
    if (!contentType.isEmpty()) request.headers.append({"Content-Type", contentType});
    return send(request);
}

} // namespace zorv::net
