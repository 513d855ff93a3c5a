/*
 * Runs a Python mail server as a child process and reads back the messages it accepted. start()
 * writes the handler script into a temporary folder, picks a port, launches the interpreter and
 * polls until a connection succeeds. The handler then writes one JSON file per message into the
 * inbox folder, which received() reads afresh on each call; that folder is how messages get from
 * one process to the other. start() has to come before port() and received(), and the destructor
 * stops the server. The macro at the end fails the test, even outside CI, if Python has aiosmtpd
 * but the server did not start.
 */
#pragma once
// A real SMTP server on loopback for the mail tests: aiosmtpd (Debian package python3-aiosmtpd)
// with a handler of ours that refuses recipients whose address starts with "recusa" and saves
// each message it accepts as JSON, parsed by Python's own e-mail library (an independent
// reading of what our client composed): envelope, headers, decoded subject, body and
// attachments (files sent apart or inline, with their descriptions). Plain, or with STARTTLS
// when given a certificate.
//
// Header only; the test executable links Qt6::Network.
#include "TestSupport.h"
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <optional>

namespace zorv::test {

// Keeps the envelope apart from the headers, since they may differ: a blind-copy recipient appears
// in rcptTos without being in to or cc. Recipients the server refused are not in rcptTos.
struct ReceivedMail {
    QString mailFrom; // envelope sender
    QStringList rcptTos; // envelope recipients
    QString from, to, cc, subject, body;
    // In message order, with a repeated header listed each time, so a test can also check that a
    // header is absent or not doubled.
    QStringList headerNames;
    bool overTls = false;
    // received() fills this by position, so the order of the fields matters: swapping two of the
    // strings would still compile and mix up their values.
    struct Attachment {
        QString fileName;
        QString contentType;
        QByteArray data;
        QString disposition; // "attachment" or "inline"
        QString description; // Content-Description, decoded
    };
    QList<Attachment> attachments;
};

// Owns the server process and is therefore not copyable. Start it once, or again after stop().
class SmtpPeer {
public:
    // With both paths empty the server speaks plain SMTP.
    struct Options {
        QString tlsCertFile; // with the key: STARTTLS offered and required
        QString tlsKeyFile;
    };

    SmtpPeer() = default;
    SmtpPeer(const SmtpPeer&) = delete;
    SmtpPeer& operator=(const SmtpPeer&) = delete;
    ~SmtpPeer() { stop(); }

    // The Python interpreter that has aiosmtpd, or none.
    static std::optional<QString> python()
    {
        // Tried once per test process and remembered, a negative result included. Each candidate
        // must really import aiosmtpd; one that is missing or fails gives a non-zero result and
        // the next is tried. The system interpreter comes first because the Debian package
        // installs for it, while python3 on the PATH may be another one.
        static const std::optional<QString> found = []() -> std::optional<QString> {
            for (const QString& p : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")})
                if (QProcess::execute(p, {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")}) == 0) return p;
            return std::nullopt;
        }();
        return found;
    }
    static QString unavailableReason()
    {
        return QStringLiteral("no Python 3 with aiosmtpd here (Debian package python3-aiosmtpd)");
    }

    // Starts the server on a free loopback port and waits until it accepts connections.
    bool start(const Options& options = {})
    {
        const auto py = python();
        if (!py) return false;
        m_dir = makeTempDir(QStringLiteral("smtp"));
        m_inbox = m_dir + QStringLiteral("/inbox");
        // The handler does not create this folder itself, so it must exist before the first
        // message arrives.
        QDir().mkpath(m_inbox);
        QFile handler(m_dir + QStringLiteral("/zorv_smtp_peer.py"));
        if (!handler.open(QIODevice::WriteOnly)) return false;
        handler.write(handlerSource());
        // Closing flushes the script to disk before Python imports it.
        handler.close();
        {
            // Listening without a port number lets the system choose a free one. The probe lives
            // in its own block so that the port is released before aiosmtpd binds it.
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost)) return false;
            m_port = probe.serverPort();
        }
        // Without -n, aiosmtpd tries to switch to the user nobody, which an ordinary user may not
        // do.
        QStringList args{QStringLiteral("-m"), QStringLiteral("aiosmtpd"), QStringLiteral("-n"), QStringLiteral("-l"),
                         QStringLiteral("127.0.0.1:%1").arg(m_port)};
        // The certificate path alone decides: a key given without it is ignored.
        if (!options.tlsCertFile.isEmpty())
            args << QStringLiteral("--tlscert") << options.tlsCertFile << QStringLiteral("--tlskey") << options.tlsKeyFile;
        // What follows the class name is handed to the handler's from_cli(), which takes the inbox
        // as its first argument, so these stay at the end. The module name must match the script's
        // file name above.
        args << QStringLiteral("-c") << QStringLiteral("zorv_smtp_peer.Handler") << m_inbox;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Lets Python find the handler module in the temporary folder; it takes the place of an
        // inherited PYTHONPATH.
        env.insert(QStringLiteral("PYTHONPATH"), m_dir);
        m_process.setProcessEnvironment(env);
        // Python's error output, such as a traceback from the handler, shows up in the test's own
        // output.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(*py, args);
        if (!m_process.waitForStarted(5000)) return false;
        QElapsedTimer t;
        t.start();
        // Connections are refused while Python is still loading, so each round tries a new socket
        // and pauses 50 ms, until 15 seconds have passed.
        while (t.elapsed() < 15000) {
            if (m_process.state() != QProcess::Running) return false;
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, quint16(m_port));
            if (s.waitForConnected(200)) {
                // This connection sends no message, so it leaves nothing in the inbox.
                s.waitForReadyRead(2000); // the greeting: the server is serving
                s.disconnectFromHost();
                return true;
            }
            QThread::msleep(50);
        }
        return false;
    }

    // Asks the server to end and kills it if it is still there after 3 seconds. Does nothing when
    // it is not running, so a test may call it before the destructor does. The inbox stays, and
    // received() still works afterwards.
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(3000)) {
                m_process.kill();
                m_process.waitForFinished(3000);
            }
        }
    }

    // 0 until start() has picked a port.
    int port() const { return m_port; }

    // The messages accepted so far, oldest first.
    QList<ReceivedMail> received() const
    {
        QList<ReceivedMail> out;
        // The file names are numbers padded to four digits, so name order is arrival order: 0002
        // comes before 0010. This holds up to 9999 messages. The pattern leaves out the .tmp files
        // still being written.
        const QStringList files = QDir(m_inbox).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
        for (const QString& name : files) {
            QFile f(m_inbox + QLatin1Char('/') + name);
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
            ReceivedMail m;
            m.mailFrom = o.value(QStringLiteral("mail_from")).toString();
            for (const auto v : o.value(QStringLiteral("rcpt_tos")).toArray()) m.rcptTos << v.toString();
            for (const auto v : o.value(QStringLiteral("headers")).toArray()) m.headerNames << v.toString();
            m.from = o.value(QStringLiteral("from")).toString();
            m.to = o.value(QStringLiteral("to")).toString();
            m.cc = o.value(QStringLiteral("cc")).toString();
            m.subject = o.value(QStringLiteral("subject")).toString();
            m.body = o.value(QStringLiteral("body")).toString();
            m.overTls = o.value(QStringLiteral("tls")).toBool();
            for (const auto v : o.value(QStringLiteral("attachments")).toArray()) {
                const QJsonObject a = v.toObject();
                // The order must match the fields of Attachment. The content travels as base64
                // because JSON cannot hold raw bytes; an attachment without a file name arrives as
                // null and gives an empty string.
                m.attachments.append({a.value(QStringLiteral("filename")).toString(), a.value(QStringLiteral("type")).toString(),
                                      QByteArray::fromBase64(a.value(QStringLiteral("data")).toString().toLatin1()),
                                      a.value(QStringLiteral("disposition")).toString(),
                                      a.value(QStringLiteral("description")).toString()});
            }
            out << m;
        }
        return out;
    }

private:
    // The script's JSON names are the ones received() looks up; a name changed on one side alone
    // gives empty values, not an error.
    static QByteArray handlerSource()
    {
        // handle_RCPT has to add accepted addresses to the envelope itself, and it compares in
        // lower case, so "Recusa@" is refused too. The body is the first text/plain part that is
        // not an attachment; an inline part without a file name counts as body text, and a message
        // with HTML alone leaves the body empty. Each file is written under a .tmp name and then
        // renamed, so a reader does not see half a file. The 250 reply follows the rename: once
        // the client's send has succeeded, received() finds the message.
        return R"PY(
import base64, email, email.policy, json, os

class Handler:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    @classmethod
    def from_cli(cls, parser, *args):
        return cls(args[0])

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().startswith('recusa'):
            return '550 5.1.1 Caixa postal inexistente'
        envelope.rcpt_tos.append(address)
        return '250 OK'

    async def handle_DATA(self, server, session, envelope):
        raw = envelope.original_content or envelope.content
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        out = {
            'mail_from': envelope.mail_from,
            'rcpt_tos': list(envelope.rcpt_tos),
            'headers': list(msg.keys()),
            'from': str(msg.get('from', '')),
            'to': str(msg.get('to', '')),
            'cc': str(msg.get('cc', '')),
            'subject': str(msg.get('subject', '')),
            'tls': getattr(session, 'ssl', None) is not None,
            'body': '',
            'attachments': [],
        }
        for part in msg.walk():
            if part.is_multipart():
                continue
            disposition = part.get_content_disposition()
            if disposition == 'attachment' or (disposition == 'inline' and part.get_filename()):
                out['attachments'].append({
                    'filename': part.get_filename(),
                    'type': part.get_content_type(),
                    'data': base64.b64encode(part.get_payload(decode=True)).decode('ascii'),
                    'disposition': disposition,
                    'description': str(part.get('Content-Description', '')),
                })
            elif part.get_content_type() == 'text/plain' and not out['body']:
                out['body'] = part.get_content()
        self.count += 1
        path = os.path.join(self.folder, '%04d.json' % self.count)
        with open(path + '.tmp', 'w', encoding='utf-8') as f:
            json.dump(out, f)
        os.replace(path + '.tmp', path)
        return '250 Message accepted for delivery'
)PY";
    }

    QProcess m_process;
    // Holds the handler script and the inbox.
    QString m_dir;
    QString m_inbox;
    int m_port = 0;
};

} // namespace zorv::test

// Skips (outside CI) or fails (in CI) when the SMTP peer cannot run here.
#define ZORV_START_SMTP_PEER(peer, ...)                                                                                          \
    if (!(peer).start(__VA_ARGS__)) {                                                                                            \
        if (::zorv::test::inCI() || ::zorv::test::SmtpPeer::python()) FAIL() << "the SMTP peer (aiosmtpd) did not start";        \
        GTEST_SKIP() << ::zorv::test::SmtpPeer::unavailableReason().toStdString();                                               \
    }
