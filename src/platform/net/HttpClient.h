#pragma once
// HTTP and HTTPS requests over libcurl.
//
// TLS is always 1.2 or newer and the server certificate is always verified: against the CA
// bundle the request names, or against the system's store when it names none. A client
// certificate is given as the bytes of a PFX (PKCS#12) file and its password, or as a key
// handle whose key stays on a smart card or token (see ClientCertificate); PFX files
// protected with the old RC2-40 cipher load, because initialise() loads OpenSSL's legacy
// provider before libcurl starts.
//
// A failed request raises HttpError, which says whether the request may have reached the
// server. For a request that changes something at the other end (an authorisation, an
// event) "the answer never came" is not "refused": the caller has to ask the server what
// happened before it repeats or gives up.
#include "platform/core/Exceptions.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <openssl/types.h>

#include <memory>
#include <utility>

namespace zorv::net {

// Loads the OpenSSL providers "legacy" and "default" and initialises libcurl. Runs once per
// process (later calls do nothing); HttpClient calls it itself. Call it early, before any
// thread uses OpenSSL, when the program has threads of its own.
void initialise();

// A client certificate: the PFX bytes and their password (A1), or a key that stays on a smart
// card or token (A3) given as an OpenSSL key handle whose operations the device makes, with
// its certificate. Nothing set = no client certificate.
struct ClientCertificate {
    QByteArray pfx;
    QByteArray password;
    // A3, opened: the token's key and the certificate (DER). Over such a key the handshake
    // is TLS 1.2 with PKCS#1 v1.5 signatures, which every card can make (TLS 1.3 requires
    // RSA-PSS, which many cards cannot).
    std::shared_ptr<EVP_PKEY> key{};
    QByteArray certificateDer{};
    // A3, not opened yet: the certificate's serial number on a token, and the CNPJ it must
    // belong to. The fiscal layer opens it (asking the PIN) before the first request.
    QString tokenSerial{};
    QString ownerCnpj{};
    bool isNull() const { return pfx.isEmpty() && !key && tokenSerial.isEmpty(); }
    bool isOnToken() const { return key != nullptr || !tokenSerial.isEmpty(); }
};

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method = "GET"; // "GET", "POST" or any other verb
    QString url;
    HeaderList headers;
    QByteArray body; // sent for every method but GET
    // Time allowed to open the connection (TCP and TLS handshake), and for the whole request.
    int connectTimeoutMs = 10000;
    int timeoutMs = 30000;
    ClientCertificate clientCertificate;
    // The CAs trusted for the server's certificate: a PEM file, or PEM bytes. When both are
    // empty the system's store is used. Verification is never switched off.
    QString caBundleFile;
    QByteArray caBundlePem;
    // An answer longer than this is abandoned (a hostile or broken server).
    qint64 maxResponseBytes = 64LL * 1024 * 1024;
};

struct HttpResponse {
    int status = 0;
    HeaderList headers;
    QByteArray body;
    qint64 elapsedMs = 0;
    // First header of that name (case-insensitive), empty when absent.
    QByteArray header(const QByteArray& name) const;
};

class HttpError : public Exception {
public:
    enum class Kind {
        InvalidRequest, // bad URL or option; nothing was sent
        HostNotFound, // the name did not resolve
        ConnectFailed, // no connection (refused, unreachable)
        ConnectTimeout, // no connection within the connect time-out
        ServerNotTrusted, // the server's certificate failed verification
        ClientCertificateInvalid, // the PFX could not be read: wrong password, damaged file
        ClientCertificateRefused, // the server refused our certificate, or asked for one we did not give
        TlsFailed, // any other failure of the TLS handshake
        Timeout, // the request went out and the answer did not come in time
        ConnectionLost, // the connection broke after the request went out
        ResponseTooLarge, // the answer passed maxResponseBytes
    };

    // `message` is what went wrong in Portuguese with libcurl's code and text after it; `text`,
    // when given, the Portuguese sentence alone.
    HttpError(Kind kind, int curlCode, QString message, QString detail, QString text = {})
        : Exception(std::move(message)), m_kind(kind), m_curlCode(curlCode), m_detail(std::move(detail)), m_text(std::move(text))
    {}
    QString className() const override { return QStringLiteral("EHttpError"); }

    Kind kind() const { return m_kind; }
    // The libcurl result code (CURLcode), 0 when the error is not libcurl's.
    int curlCode() const { return m_curlCode; }
    // libcurl's own text (English), for the log.
    const QString& detail() const { return m_detail; }
    // What went wrong in Portuguese, without libcurl's code and text (message() has both).
    QString text() const { return m_text.isEmpty() ? message() : m_text; }
    // True when the request may have reached the server: what happened there is unknown.
    bool outcomeUnknown() const
    {
        return m_kind == Kind::Timeout || m_kind == Kind::ConnectionLost || m_kind == Kind::ResponseTooLarge;
    }

private:
    Kind m_kind;
    int m_curlCode;
    QString m_detail;
    QString m_text;
};

class HttpClient {
public:
    // Sends the request and returns the answer, whatever its HTTP status. Raises HttpError
    // when no complete answer arrived.
    HttpResponse send(const HttpRequest& request) const;

    HttpResponse get(HttpRequest request) const;
    HttpResponse post(HttpRequest request, QByteArray body, const QByteArray& contentType) const;
};

} // namespace zorv::net
