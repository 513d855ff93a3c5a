/*
 * Writes an e-mail as MIME text and delivers it over SMTP with libcurl, in one blocking call.
 * send() owns a Conversation and passes it to sendWith(), which composes the message, builds the
 * envelope from To, Cc and Bcc and runs the transfer. During the transfer readUpload() hands the
 * text to libcurl, while followConversation() watches commands and replies, reports progress and
 * keeps the last refusal. A failed transfer becomes an SmtpError made from libcurl's result and
 * that refusal.
 */
#include "platform/net/SmtpClient.h"

#include "platform/net/HttpClient.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <curl/curl.h>

#include <cstring>
#include <memory>

namespace zorv::net {

// Reads the whole file into memory and raises InOutError when it can't be opened. Only the last
// part of the path becomes the attachment's name, so the recipient does not see the sender's
// folders. An empty contentType keeps the default of MailAttachment.
MailAttachment MailAttachment::fromFile(const QString& path, const QByteArray& contentType)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw InOutError(QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(path, f.errorString()));
    MailAttachment a;
    a.fileName = QFileInfo(path).fileName();
    a.data = f.readAll();
    if (!contentType.isEmpty()) a.contentType = contentType;
    return a;
}

namespace {

constexpr char kCrlf[] = "\r\n";

// Header values never carry a line break (a value with one could add headers of its own) nor
// any other control character: each becomes a blank.
QString oneLine(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QLatin1Char(' ');
    return r.trimmed();
}

// Printable ASCII only, 0x20 to 0x7e, which toLatin1() then writes without loss. An empty string
// counts as plain.
bool isPlainAscii(const QString& s)
{
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) return false;
    return true;
}

// RFC 2047 encoded words ("=?UTF-8?B?...?="), each at most 75 characters, split between
// whole characters and joined by folding white space. ASCII text is written as it is.
QByteArray encodeWords(const QString& text)
{
    const QString t = oneLine(text);
    if (isPlainAscii(t)) return t.toLatin1();
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < t.size(); ++i) {
        // A surrogate pair stays together.
        const qsizetype n = (t.at(i).isHighSurrogate() && i + 1 < t.size()) ? 2 : 1;
        const QByteArray bytes = t.mid(i, n).toUtf8();
        i += n - 1;
        // 45 bytes make 60 base64 characters, and the 12 of "=?UTF-8?B?" and "?=" bring the word
        // to 72, under the limit of 75. Counting whole characters as UTF-8 bytes keeps each word
        // decodable alone.
        if (chunk.size() + bytes.size() > 45) {
            words << chunk;
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty()) words << chunk;
    QByteArray out;
    for (const QByteArray& w : words) {
        // The line break followed by a blank continues the same header; without the blank the next
        // word would be read as a new header line.
        if (!out.isEmpty()) out += "\r\n ";
        out += "=?UTF-8?B?" + w.toBase64() + "?=";
    }
    return out;
}

// A mailbox address: something@something, no blanks, brackets, commas, line breaks or other
// control characters (a NUL would cut the header where the server reads it).
QString checkedAddress(const QString& address)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^[^\s\x{0}-\x{1f}\x{7f}<>(),;:"@]+@[^\s\x{0}-\x{1f}\x{7f}<>(),;:"@]+$)"));
    const QString a = address.trimmed();
    if (!re.match(a).hasMatch())
        throw SmtpError(SmtpError::Kind::InvalidMessage,
                        QStringLiteral("Endereço de e-mail inválido: \"%1\".").arg(oneLine(address)));
    return a;
}

// Blank entries are skipped and do not count as recipients; an entry that is not blank and not
// valid raises. The headers, the counts and the envelope all go through here, so they agree on who
// is in each list.
QStringList checkedAddresses(const QStringList& list)
{
    QStringList out;
    for (const QString& a : list)
        if (!a.trimmed().isEmpty()) out << checkedAddress(a);
    return out;
}

// Lines of at most 76 characters, the MIME limit, each closed by CRLF, the last one too, so a
// boundary can follow directly. 100 bytes give 136 characters: one line of 76 and one of 60. Empty
// data gives no line at all.
QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        out += b64.mid(i, 76);
        out += kCrlf;
    }
    return out;
}

// A MIME parameter value: quoted ASCII, or an encoded word for other names.
QByteArray parameterValue(const QString& value)
{
    QString v = oneLine(value);
    // Quotes and backslashes are dropped, not escaped: a"b.pdf becomes "ab.pdf". Neither can then
    // end the quoted value early.
    v.remove(QLatin1Char('"')).remove(QLatin1Char('\\'));
    if (isPlainAscii(v)) return '"' + v.toLatin1() + '"';
    // The folds between encoded words become single blanks, because the value stays inside one
    // pair of quotes on one line.
    return '"' + encodeWords(v).replace("\r\n ", " ") + '"';
}

// Writes the value as it comes, so it must already be clean: the only line breaks it may hold are
// the folds made by encodeWords().
QByteArray headerLine(const char* name, const QByteArray& value)
{
    return QByteArray(name) + ": " + value + kCrlf;
}

// The address must have passed checkedAddress(), since it is written here unchanged. Without a
// name the bare address is the whole value.
QByteArray mailbox(const QString& name, const QString& address)
{
    const QString n = oneLine(name);
    if (n.isEmpty()) return address.toLatin1();
    QByteArray display;
    if (isPlainAscii(n)) {
        QString q = n;
        // Backslashes are doubled before quotes are escaped; in the other order the backslash
        // added for a quote would be doubled as well and the quote would close the name.
        q.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        display = '"' + q.toLatin1() + '"';
    } else {
        // Encoded words stand outside quotes, because a reader does not decode them inside a
        // quoted name.
        display = encodeWords(n);
    }
    return display + " <" + address.toLatin1() + '>';
}

// The composed message and how much of it libcurl has already taken; offset only grows, up to
// data.size().
struct Upload {
    QByteArray data;
    qsizetype offset = 0;
};

// libcurl calls this until the text is used up, and 0 means the end. A message of 20000 bytes read
// through a buffer of 16384 goes out as 16384 bytes, then 3616.
size_t readUpload(char* buffer, size_t size, size_t count, void* user)
{
    auto* u = static_cast<Upload*>(user);
    const qsizetype room = qsizetype(size * count);
    const qsizetype n = std::min(room, u->data.size() - u->offset);
    if (n <= 0) return 0;
    memcpy(buffer, u->data.constData() + u->offset, size_t(n));
    u->offset += n;
    return size_t(n);
}

// What the debug callback follows of the conversation: the server's last refusal, and the
// steps our commands start.
struct Conversation {
    QByteArray lastRefusal;
    const std::function<void(SmtpStep)>* onStep = nullptr;
    SmtpStep told = SmtpStep::Start;
    // Set by sendWith() before the transfer; they let the callback tell from a recipient's
    // position which list it came from.
    int toCount = 0, ccCount = 0, bccCount = 0;
    bool replyTo = false;
    int recipientsSent = 0;

    // Each step once, in order.
    void step(SmtpStep s)
    {
        // The order is that of the SmtpStep enumerators, so a step equal to or earlier than the
        // last one told is dropped. Several AUTH or RCPT commands therefore report once.
        if (s <= told) return;
        told = s;
        // Both tests are needed: the pointer may be unset, and the function it points to may be
        // empty.
        if (onStep && *onStep) (*onStep)(s);
    }
};

// The server's replies reach the debug callback as incoming header data: the last refusal
// (4xx or 5xx) names why a command was refused ("550 5.1.1 Mailbox unavailable"). Our
// commands reach it as outgoing header data.
int followConversation(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    auto* c = static_cast<Conversation*>(user);
    // libcurl passes a length and no terminating NUL, so the bytes are copied by size before they
    // are examined.
    const QByteArray line = QByteArray(data, qsizetype(size)).trimmed();
    if (type == CURLINFO_HEADER_IN) {
        if (line.startsWith('4') || line.startsWith('5')) c->lastRefusal = line;
    } else if (type == CURLINFO_HEADER_OUT) {
        // Nine characters are enough for the longest prefix compared, "MAIL FROM".
        const QByteArray command = line.left(9).toUpper();
        if (command.startsWith("EHLO") || command.startsWith("HELO") || command.startsWith("AUTH")) {
            c->step(SmtpStep::Login);
        } else if (command.startsWith("MAIL FROM")) {
            c->step(SmtpStep::StartSending);
        } else if (command.startsWith("RCPT TO")) {
            const int n = c->recipientsSent++;
            // Recipients go out in the order To, Cc, Bcc. With two To and one Cc, positions 0 and
            // 1 report Recipients, 2 reports Cc and 3 reports Bcc.
            c->step(n < c->toCount ? SmtpStep::Recipients : n < c->toCount + c->ccCount ? SmtpStep::Cc : SmtpStep::Bcc);
        } else if (command.startsWith("DATA")) {
            // Reply-To has no SMTP command of its own, being a header of the message, so it is
            // reported just before the data that carries it.
            if (c->replyTo) c->step(SmtpStep::ReplyTo);
            c->step(SmtpStep::Data);
        } else if (command.startsWith("QUIT")) {
            c->step(SmtpStep::Logout);
        }
    }
    return 0;
}

// These two release the handle and the recipient list on every way out of sendWith(), exceptions
// included.
struct EasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

} // namespace

// Builds the complete text: headers, a base64 text part, then one base64 part per attachment.
// Raises SmtpError(InvalidMessage) for a missing sender, a bad address or no recipient. Bcc
// addresses count as recipients but are not written into any header; they travel only in the
// envelope that sendWith() builds.
QByteArray SmtpClient::compose(const MailMessage& m)
{
    if (m.fromAddress.trimmed().isEmpty())
        throw SmtpError(SmtpError::Kind::InvalidMessage, QStringLiteral("O remetente do e-mail não está configurado."));
    const QString from = checkedAddress(m.fromAddress);
    const QStringList to = checkedAddresses(m.to);
    const QStringList cc = checkedAddresses(m.cc);
    if (to.isEmpty() && cc.isEmpty() && checkedAddresses(m.bcc).isEmpty())
        throw SmtpError(SmtpError::Kind::InvalidMessage, QStringLiteral("O e-mail não tem destinatário."));

    // Each part's content is base64, whose alphabet has no underscore, so the boundary cannot
    // occur inside one.
    const QByteArray boundary = "=_zorv_" + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    QByteArray out;
    out += headerLine("Date", QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1());
    out += headerLine("From", mailbox(m.fromName, from));
    if (!to.isEmpty()) out += headerLine("To", to.join(QStringLiteral(", ")).toLatin1());
    if (!cc.isEmpty()) out += headerLine("Cc", cc.join(QStringLiteral(", ")).toLatin1());
    if (!m.replyTo.trimmed().isEmpty()) out += headerLine("Reply-To", checkedAddress(m.replyTo).toLatin1());
    out += headerLine("Subject", encodeWords(m.subject));
    // checkedAddress() allows exactly one "@", so the search finds it and the rest is the domain.
    const QString domain = from.mid(from.indexOf(QLatin1Char('@')) + 1);
    out += headerLine("Message-ID",
                      '<' + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '@' + domain.toLatin1() + '>');
    out += headerLine("MIME-Version", "1.0");
    out += headerLine("Content-Type", "multipart/mixed; boundary=\"" + boundary + '"');
    // The empty line ends the headers; what follows is the body.
    out += kCrlf;
    out += "This is a multi-part message in MIME format.";
    out += kCrlf;

    out += "--" + boundary + kCrlf;
    out += headerLine("Content-Type", "text/plain; charset=UTF-8");
    out += headerLine("Content-Transfer-Encoding", "base64");
    out += kCrlf;
    QString body = m.body;
    // Going through "\n" first gives every line break the same form: a text mixing "\r\n" and "\n"
    // ends with "\r\n" throughout, and an existing "\r\n" does not become "\r\r\n".
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    out += base64Lines(body.toUtf8());

    for (const MailAttachment& a : m.attachments) {
        const QByteArray name = parameterValue(a.fileName.isEmpty() ? QStringLiteral("anexo") : a.fileName);
        const QByteArray type = a.contentType.isEmpty() ? QByteArray("application/octet-stream") : a.contentType;
        out += "--" + boundary + kCrlf;
        out += headerLine("Content-Type", type + "; name=" + name);
        out +=
            headerLine("Content-Disposition", QByteArray(a.inlineDisposition ? "inline" : "attachment") + "; filename=" + name);
        if (!a.description.trimmed().isEmpty()) out += headerLine("Content-Description", encodeWords(a.description));
        out += headerLine("Content-Transfer-Encoding", "base64");
        out += kCrlf;
        out += base64Lines(a.data);
    }
    // The two dashes after the boundary mark the end of the last part.
    out += "--" + boundary + "--" + kCrlf;
    return out;
}

namespace {

// Raises SmtpError on failure and returns normally only when libcurl reports success. The
// settings, the message and its addresses are checked before any connection is opened.
void sendWith(const SmtpSettings& s, const MailMessage& message, Conversation& conversation)
{
    if (!s.isConfigured())
        throw SmtpError(SmtpError::Kind::InvalidMessage, QStringLiteral("O servidor de e-mail (SMTP) não está configurado."));
    conversation.step(SmtpStep::Headers);
    Upload upload{SmtpClient::compose(message)};
    conversation.step(SmtpStep::Parts);
    // The counts must be set before the transfer starts, because followConversation() reads them
    // at the first RCPT command.
    conversation.toCount = int(checkedAddresses(message.to).size());
    conversation.ccCount = int(checkedAddresses(message.cc).size());
    conversation.bccCount = int(checkedAddresses(message.bcc).size());
    conversation.replyTo = !message.replyTo.trimmed().isEmpty();
    const QString server = QStringLiteral("%1:%2").arg(s.host.trimmed()).arg(s.port);

    initialise();
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) throw SmtpError(SmtpError::Kind::ConnectFailed, QStringLiteral("Não foi possível iniciar o envio de e-mail."));
    CURL* h = easy.get();

    // smtps speaks TLS from the first byte; smtp starts in clear and may change to TLS later, as
    // CURLOPT_USE_SSL decides below.
    const QByteArray url =
        QStringLiteral("%1://%2:%3")
            .arg(s.security == SmtpSecurity::Tls ? QStringLiteral("smtps") : QStringLiteral("smtp"), s.host.trimmed())
            .arg(s.port)
            .toUtf8();
    const QByteArray from = '<' + checkedAddress(message.fromAddress).toLatin1() + '>';
    std::unique_ptr<curl_slist, ListDeleter> rcpt;
    // The order of the lists must match the counts in Conversation, or the steps would name the
    // wrong one.
    for (const QStringList* list : {&message.to, &message.cc, &message.bcc})
        for (const QString& a : checkedAddresses(*list))
            rcpt.reset(curl_slist_append(rcpt.release(), ('<' + a.toLatin1() + '>').constData()));
    const QByteArray user = s.user.toUtf8();
    const QByteArray password = s.password.toUtf8();
    const QByteArray ca = QFile::encodeName(s.caBundleFile);
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
    // libcurl keeps only the pointer to this list, and likewise to upload and conversation, so
    // they must live until the transfer ends; plain strings such as the URL are copied.
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt.get());
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(h, CURLOPT_READDATA, &upload);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.data.size()));
    if (!s.user.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    }
    // CURLUSESSL_ALL makes TLS a condition: a server that does not offer it ends the transfer with
    // CURLE_USE_SSL_FAILED instead of going on in clear.
    curl_easy_setopt(h, CURLOPT_USE_SSL, long(s.security == SmtpSecurity::None ? CURLUSESSL_NONE : CURLUSESSL_ALL));
    curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // With no file named, libcurl's default CAs stay in force.
    if (!ca.isEmpty()) curl_easy_setopt(h, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(s.connectTimeoutMs));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(s.timeoutMs));
    // Keeps libcurl from using signals for its time-outs, which would disturb a program with
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, followConversation);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &conversation);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L); // feeds the debug callback only
    // The connection closes (QUIT) before the send returns: nothing of it outlives the call.
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);

    const CURLcode rc = curl_easy_perform(h);
    if (rc == CURLE_OK) return;

    long reply = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply);
    // libcurl does not fill the buffer for every error; when it is still empty, the general text
    // of the code stands in.
    const QString curlText = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc));
    const QString replyText = QString::fromUtf8(conversation.lastRefusal);
    const QString detail = replyText.isEmpty() ? curlText : curlText + QStringLiteral(" | ") + replyText;
    using K = SmtpError::Kind;
    K kind = K::ConnectionLost;
    QString text;
    // Codes with a clear meaning choose the kind directly. The others depend on whether the server
    // answered with a refusal; if it did not, the kind stays ConnectionLost.
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
        kind = K::HostNotFound;
        text = QStringLiteral("Servidor de e-mail não encontrado: %1.").arg(s.host.trimmed());
        break;
    case CURLE_COULDNT_CONNECT:
        kind = K::ConnectFailed;
        text = QStringLiteral("Não foi possível conectar ao servidor de e-mail %1: o servidor está fora do ar "
                              "ou a porta está fechada.")
                   .arg(server);
        break;
    case CURLE_OPERATION_TIMEDOUT:
        kind = K::Timeout;
        text = QStringLiteral("O servidor de e-mail %1 não respondeu a tempo.").arg(server);
        break;
    case CURLE_LOGIN_DENIED:
        kind = K::LoginRefused;
        text = QStringLiteral("O servidor de e-mail %1 recusou o usuário ou a senha.").arg(server);
        break;
    case CURLE_USE_SSL_FAILED:
        kind = K::TlsFailed;
        text = QStringLiteral("O servidor de e-mail %1 não oferece conexão segura (TLS).").arg(server);
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
        kind = K::ServerNotTrusted;
        text = QStringLiteral("O certificado do servidor de e-mail %1 não é confiável.").arg(server);
        break;
    case CURLE_SSL_CONNECT_ERROR:
        kind = K::TlsFailed;
        text = QStringLiteral("Não foi possível estabelecer conexão segura (TLS) com o servidor de e-mail %1.").arg(server);
        break;
    default:
        // A refusal: the server answered a command with a 4xx or 5xx reply.
        if (!replyText.isEmpty() || reply >= 400) {
            kind = K::Refused;
            // The server's own line is preferred, such as "550 5.1.1 Mailbox unavailable"; without
            // one, the bare reply number is shown.
            text = QStringLiteral("O servidor de e-mail %1 recusou o envio: %2")
                       .arg(server, replyText.isEmpty() ? QString::number(reply) : replyText);
        } else {
            text = QStringLiteral("A conexão com o servidor de e-mail %1 foi interrompida: %2").arg(server, curlText);
        }
    }
    throw SmtpError(kind, text, detail, int(rc), int(reply));
}

} // namespace

// Blocks until the message is accepted or an exception leaves. onStep runs on the calling thread,
// partly in the middle of the transfer, so a slow one uses up the request's time-out.
void SmtpClient::send(const MailMessage& message, const std::function<void(SmtpStep)>& onStep) const
{
    Conversation conversation;
    conversation.onStep = &onStep;
    // Told directly, since Conversation begins at Start and step() would drop it.
    if (onStep) onStep(SmtpStep::Start);
    try {
        sendWith(m_settings, message, conversation);
    } catch (...) {
        // Error also bypasses step(), so it is told whatever step was reached. The exception then
        // goes on to the caller unchanged, and Done is not told.
        if (onStep) onStep(SmtpStep::Error);
        throw;
    }
    // Has an effect only when no QUIT was seen; otherwise Logout was already told and is dropped.
    conversation.step(SmtpStep::Logout);
    conversation.step(SmtpStep::Done);
}

} // namespace zorv::net
