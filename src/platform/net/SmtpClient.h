#pragma once
// Sending e-mail through an SMTP server over libcurl: one message with a plain-text body and
// file attachments (MIME multipart/mixed, every part in base64), to one or more recipients.
//
// Security: none (plain SMTP), STARTTLS (required: the message is never sent in clear when
// the server does not offer it) or TLS from the first byte (SMTPS, usually port 465). Under
// TLS the server certificate is always verified (the CA bundle named, or the system store),
// TLS 1.2 or newer.
//
// Nothing is kept or changed on disk: a message that could not be sent raises SmtpError with
// a Portuguese text for the operator, and the caller still holds everything it had.
#include "platform/core/Exceptions.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace zorv::net {

enum class SmtpSecurity {
    None, // plain SMTP
    StartTls, // plain connection upgraded with STARTTLS; refused when the server lacks it
    Tls, // TLS from the start (smtps)
};

struct SmtpSettings {
    QString host;
    int port = 25;
    QString user; // empty: no authentication
    QString password;
    SmtpSecurity security = SmtpSecurity::None;
    QString caBundleFile; // CAs trusted for the server's certificate; empty = system store
    int connectTimeoutMs = 15000;
    int timeoutMs = 120000; // the whole conversation, message included

    bool isConfigured() const { return !host.trimmed().isEmpty(); }
};

struct MailAttachment {
    QString fileName; // the name the recipient sees
    QByteArray data;
    QByteArray contentType = "application/octet-stream";
    QString description; // the part's Content-Description; empty: none
    bool inlineDisposition = false; // shown in the message ("inline") rather than apart

    // Reads the file; the name is its file name. Throws InOutError when it cannot be read.
    static MailAttachment fromFile(const QString& path, const QByteArray& contentType = {});
};

struct MailMessage {
    QString fromAddress;
    QString fromName;
    QStringList to;
    QStringList cc;
    QStringList bcc; // receive the message, appear in no header
    QString replyTo;
    QString subject;
    QString body; // plain text, UTF-8
    QList<MailAttachment> attachments;
};

// The steps of a send, in the order they come: the message put together (its headers, then
// its parts), the session opened (greeting and login), the sender, the recipients of each list,
// the data, the session closed. A step a message does not need (no Cc, no Reply-To) is not
// told; Error ends a send that failed.
enum class SmtpStep { Start, Headers, Parts, Login, StartSending, Recipients, Cc, Bcc, ReplyTo, Data, Logout, Done, Error };

class SmtpError : public Exception {
public:
    enum class Kind {
        InvalidMessage, // nothing was sent: no sender, no recipient, a malformed address
        HostNotFound, // the server's name did not resolve
        ConnectFailed, // no connection: server down, port closed
        Timeout, // the server did not answer in time
        TlsFailed, // TLS could not be set up (STARTTLS not offered, handshake failed)
        ServerNotTrusted, // the server's certificate failed verification
        LoginRefused, // the server refused the user or password
        Refused, // the server refused the sender, a recipient or the message
        ConnectionLost, // the connection broke during the conversation
    };

    SmtpError(Kind kind, QString message, QString detail = {}, int curlCode = 0, int replyCode = 0)
        : Exception(std::move(message)), m_kind(kind), m_detail(std::move(detail)), m_curlCode(curlCode), m_replyCode(replyCode)
    {}
    QString className() const override { return QStringLiteral("ESmtpError"); }

    Kind kind() const { return m_kind; }
    // libcurl's text and the server's last reply, for the log.
    const QString& detail() const { return m_detail; }
    int curlCode() const { return m_curlCode; }
    // The server's last SMTP reply code (550...), 0 when none came.
    int replyCode() const { return m_replyCode; }

private:
    Kind m_kind;
    QString m_detail;
    int m_curlCode;
    int m_replyCode;
};

class SmtpClient {
public:
    explicit SmtpClient(SmtpSettings settings) : m_settings(std::move(settings)) {}
    const SmtpSettings& settings() const { return m_settings; }

    // Sends the message; returns when the server has accepted it. Throws SmtpError. onStep,
    // when given, is told each step as it starts, on the calling thread.
    void send(const MailMessage& message, const std::function<void(SmtpStep)>& onStep = {}) const;

    // The message as it goes on the wire (headers, CRLF line ends, MIME parts), without the
    // Bcc recipients. Throws SmtpError(InvalidMessage) for a malformed message.
    static QByteArray compose(const MailMessage& message);

private:
    SmtpSettings m_settings;
};

} // namespace zorv::net
