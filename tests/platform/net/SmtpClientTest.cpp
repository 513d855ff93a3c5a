// The SMTP client against a real server on loopback (aiosmtpd): delivery with attachments as
// another mail library reads them, STARTTLS, refusals, a server that is down, bad input.
#include "platform/net/SmtpClient.h"
#include "SmtpPeer.h"
#include "TestPki.h"

#include <QTcpServer>

#include <gtest/gtest.h>

using namespace zorv;
using net::MailMessage;
using net::SmtpClient;
using net::SmtpError;
using net::SmtpSecurity;
using net::SmtpSettings;
using net::SmtpStep;
using zorv::test::SmtpPeer;

namespace {

// The CA file is set even for plain connections, so a test can switch to STARTTLS by changing the
// security alone. No user or password is set.
SmtpSettings settingsFor(const SmtpPeer& peer, SmtpSecurity security = SmtpSecurity::None)
{
    SmtpSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = peer.port();
    s.security = security;
    s.caBundleFile = test::TestPki::instance().caFile;
    s.connectTimeoutMs = 3000;
    s.timeoutMs = 10000;
    return s;
}

// Each part is chosen to be hard to carry: accents in the name and the subject, a subject too long
// for one short header line, a lone dot in the body and a binary attachment. Tests change their
// own copy.
MailMessage sampleMessage()
{
    MailMessage m;
    m.fromAddress = QStringLiteral("loja@exemplo.com.br");
    m.fromName = QStringLiteral("Mercado São João");
    m.to << QStringLiteral("cliente@exemplo.com.br");
    m.cc << QStringLiteral("copia@exemplo.com.br");
    m.bcc << QStringLiteral("oculta@exemplo.com.br");
    m.subject = QStringLiteral("Nota Fiscal Nº: 001234 de MERCADO SÃO JOÃO — filial centro, emissão de março");
    // A line with a single dot ends the message in SMTP unless the sender doubles it. Without
    // that, the last line of this body would be lost.
    m.body = QStringLiteral("Segue em anexo o arquivo XML referente à Nota Fiscal de Número 001234\n.\nlinha após um ponto");
    QByteArray binary;
    // 7 and 256 share no factor, so the values run through all 256 bytes before they repeat: 0, 7,
    // 14 up to 252, then 3. In 3000 bytes each value occurs at least 11 times, including NUL, CR
    // and LF, which an encoding error would damage.
    for (int i = 0; i < 3000; ++i) binary.append(char(i * 7 % 256));
    m.attachments.append({QStringLiteral("35240312345678000195550010000012341000012345-nfe.xml"),
                          QByteArray("<?xml version=\"1.0\"?><nfeProc><NFe>ação</NFe></nfeProc>"),
                          "application/xml",
                          {},
                          false});
    m.attachments.append({QStringLiteral("danfe.pdf"), binary, "application/pdf", {}, false});
    return m;
}

// Returns the error so that kind and message can both be checked. If the send succeeds it records
// a failure and returns an InvalidMessage error with no text, and the caller's checks still run.
SmtpError sendExpectingError(const SmtpSettings& s, const MailMessage& m)
{
    try {
        SmtpClient(s).send(m);
    } catch (const SmtpError& e) {
        return e;
    }
    ADD_FAILURE() << "the message was sent";
    return SmtpError(SmtpError::Kind::InvalidMessage, {});
}

// The system assigns a free port, and the socket closes on return, after the number has been read.
// A connection to it is then refused.
int closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}

} // namespace

TEST(SmtpClientTest, DeliversBodyAndAttachmentsToEveryRecipient)
{
    SmtpPeer peer;
    ZORV_START_SMTP_PEER(peer);
    MailMessage m = sampleMessage();
    m.replyTo = QStringLiteral("resposta@exemplo.com.br");
    // The second attachment gets a description and inline disposition while the first keeps an
    // empty description and the default, so one message covers both forms.
    m.attachments[1].description = QStringLiteral("DANFE da nota nº 001234");
    m.attachments[1].inlineDisposition = true;
    QList<SmtpStep> steps;
    SmtpClient(settingsFor(peer)).send(m, [&steps](SmtpStep s) { steps << s; });
    // Every step, once, in order: each recipients' list by its own.
    using S = SmtpStep;
    // Comparing whole lists catches a step that is missing, repeated or out of order. Login is
    // reported although the settings hold no credentials.
    EXPECT_EQ(steps, (QList<SmtpStep>{S::Start, S::Headers, S::Parts, S::Login, S::StartSending, S::Recipients, S::Cc, S::Bcc,
                                      S::ReplyTo, S::Data, S::Logout, S::Done}));

    const auto mails = peer.received();
    ASSERT_EQ(mails.size(), 1);
    const test::ReceivedMail& r = mails.first();
    EXPECT_EQ(r.mailFrom, m.fromAddress);
    // These are the envelope recipients, which decide who gets the mail. The hidden copy must be
    // here and, as checked below, must not appear as a header that the others could read.
    EXPECT_EQ(r.rcptTos, (QStringList{QStringLiteral("cliente@exemplo.com.br"), QStringLiteral("copia@exemplo.com.br"),
                                      QStringLiteral("oculta@exemplo.com.br")}));
    EXPECT_EQ(r.subject, m.subject);
    EXPECT_EQ(r.from, QStringLiteral("Mercado São João <loja@exemplo.com.br>"));
    EXPECT_EQ(r.to, QStringLiteral("cliente@exemplo.com.br"));
    EXPECT_EQ(r.cc, QStringLiteral("copia@exemplo.com.br"));
    EXPECT_FALSE(r.headerNames.contains(QStringLiteral("Bcc"), Qt::CaseInsensitive));
    EXPECT_TRUE(r.headerNames.contains(QStringLiteral("Date")));
    EXPECT_TRUE(r.headerNames.contains(QStringLiteral("Message-ID")));
    QString body = r.body;
    // The transport uses CR LF and may end the text with a line break, so both are evened out
    // before comparing. The lone dot in the middle must have survived.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(body.trimmed(), m.body);
    // Stops the test on a wrong count, because the loop below indexes both lists up to 2.
    ASSERT_EQ(r.attachments.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(r.attachments[i].fileName, m.attachments[i].fileName);
        EXPECT_EQ(r.attachments[i].contentType.toLatin1(), m.attachments[i].contentType);
        EXPECT_EQ(r.attachments[i].data, m.attachments[i].data);
        EXPECT_EQ(r.attachments[i].description, m.attachments[i].description);
    }
    EXPECT_EQ(r.attachments[0].disposition, QStringLiteral("attachment"));
    EXPECT_EQ(r.attachments[1].disposition, QStringLiteral("inline"));
    EXPECT_FALSE(r.overTls);
}

TEST(SmtpClientTest, StartTlsVerifiesTheServer)
{
    const test::TestPki& pki = test::TestPki::instance();
    SmtpPeer peer;
    // The certificate and key options let this peer offer STARTTLS; the peers of the other tests
    // are started without them.
    ZORV_START_SMTP_PEER(peer, SmtpPeer::Options{pki.serverCertFile, pki.serverKeyFile});

    SmtpClient(settingsFor(peer, SmtpSecurity::StartTls)).send(sampleMessage());
    ASSERT_EQ(peer.received().size(), 1);
    EXPECT_TRUE(peer.received().first().overTls);

    // The same server, trusted through a CA that did not issue its certificate.
    SmtpSettings impostor = settingsFor(peer, SmtpSecurity::StartTls);
    // Only the trusted CA changes, so the refusal can come from nothing but the check of the
    // server's certificate.
    impostor.caBundleFile = pki.untrustedCaFile;
    const SmtpError e = sendExpectingError(impostor, sampleMessage());
    EXPECT_EQ(e.kind(), SmtpError::Kind::ServerNotTrusted) << e.message().toStdString();
    EXPECT_TRUE(e.message().contains(QStringLiteral("não é confiável")));
    // Still the one mail of the first send: the client stopped before handing over the second.
    EXPECT_EQ(peer.received().size(), 1);
}

// The peer was started without a certificate and has no STARTTLS to offer. The client must give up
// with TlsFailed, since going on would send the message in clear text; the empty inbox shows that
// it did not.
TEST(SmtpClientTest, RequiredTlsIsNeverDroppedToPlainText)
{
    SmtpPeer peer;
    ZORV_START_SMTP_PEER(peer);
    const SmtpError e = sendExpectingError(settingsFor(peer, SmtpSecurity::StartTls), sampleMessage());
    EXPECT_EQ(e.kind(), SmtpError::Kind::TlsFailed) << e.message().toStdString();
    EXPECT_TRUE(peer.received().isEmpty());
}

TEST(SmtpClientTest, RefusedRecipientAndServerDownAreClearErrors)
{
    SmtpPeer peer;
    ZORV_START_SMTP_PEER(peer);
    MailMessage m = sampleMessage();
    m.to = {QStringLiteral("recusa@exemplo.com.br")};
    // Clearing the copies leaves the refused address as the sole recipient, so nobody else could
    // receive the mail.
    m.cc.clear();
    m.bcc.clear();
    QList<SmtpStep> steps;
    // Written out because sendExpectingError takes no step callback. This send checks the steps;
    // the same message is sent again below to check the error itself.
    try {
        SmtpClient(settingsFor(peer)).send(m, [&steps](SmtpStep s) { steps << s; });
        ADD_FAILURE() << "a refused recipient was sent to";
    } catch (const SmtpError&) {}
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_EQ(steps.last(), SmtpStep::Error) << "a failed send ends on its error step";
    EXPECT_FALSE(steps.contains(SmtpStep::Done));
    const SmtpError refused = sendExpectingError(settingsFor(peer), m);
    EXPECT_EQ(refused.kind(), SmtpError::Kind::Refused);
    // The server's own reply is kept word for word after the translated sentence, so the user can
    // see the reason for the refusal.
    EXPECT_EQ(
        refused.message(),
        QStringLiteral("O servidor de e-mail 127.0.0.1:%1 recusou o envio: 550 5.1.1 Caixa postal inexistente").arg(peer.port()))
        << refused.message().toStdString();
    EXPECT_TRUE(peer.received().isEmpty());

    // Same settings with just the port changed, which separates a server that is down from one
    // that refuses.
    SmtpSettings down = settingsFor(peer);
    down.port = closedPort();
    const SmtpError e = sendExpectingError(down, sampleMessage());
    EXPECT_EQ(e.kind(), SmtpError::Kind::ConnectFailed);
    EXPECT_EQ(e.message(), QStringLiteral("Não foi possível conectar ao servidor de e-mail 127.0.0.1:%1: o servidor está fora "
                                          "do ar ou a porta está fechada.")
                               .arg(down.port));
}

// Nothing leaves for a malformed message, and no text can add a header of its own.
TEST(SmtpClientTest, MalformedMessagesAreRefusedBeforeSending)
{
    // Each change is applied to a fresh sample message, so the cases do not affect one another.
    // The text is compared in full, not as a fragment.
    struct Case {
        const char* name;
        std::function<void(MailMessage&)> change;
        const char* text;
    };
    const Case cases[] = {
        {"no sender", [](MailMessage& m) { m.fromAddress.clear(); }, "O remetente do e-mail não está configurado."},
        {"no recipient",
         [](MailMessage& m) {
             m.to.clear();
             m.cc.clear();
             // An address made of blanks must count as no address; otherwise the message would
             // pass as having one recipient.
             m.bcc = {QStringLiteral("  ")};
         },
         "O e-mail não tem destinatário."},
        {"address without @", [](MailMessage& m) { m.to = {QStringLiteral("cliente.exemplo.com")}; },
         "Endereço de e-mail inválido: \"cliente.exemplo.com\"."},
        {"address with a line break", [](MailMessage& m) { m.to = {QStringLiteral("a@b.com\r\nBcc: x@y.com")}; },
         "Endereço de e-mail inválido: \"a@b.com  Bcc: x@y.com\"."},
        // A NUL cuts the header where the server reads it: what follows would be lost or read
        // apart.
        {"address with a NUL", [](MailMessage& m) { m.to = {QStringLiteral("a@b.com") + QChar(0) + QStringLiteral("x@y.com")}; },
         "Endereço de e-mail inválido: \"a@b.com x@y.com\"."},
        {"copy address with a NUL", [](MailMessage& m) { m.cc = {QStringLiteral("a@b.com") + QChar(0) + QStringLiteral(">")}; },
         "Endereço de e-mail inválido: \"a@b.com >\"."},
        {"reply address with a control character",
         [](MailMessage& m) { m.replyTo = QStringLiteral("a@b") + QChar(0x1b) + QStringLiteral(".com"); },
         "Endereço de e-mail inválido: \"a@b .com\"."},
    };
    // These settings lead to a closed port. If the client tried to connect before checking the
    // message, the error would be ConnectFailed and not InvalidMessage, so the kind proves the
    // order.
    SmtpSettings unused;
    unused.host = QStringLiteral("127.0.0.1");
    unused.port = closedPort();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MailMessage m = sampleMessage();
        c.change(m);
        const SmtpError e = sendExpectingError(unused, m);
        EXPECT_EQ(e.kind(), SmtpError::Kind::InvalidMessage);
        // Control characters appear as blanks in the quoted address, one for each: CR LF gives two
        // and NUL gives one. The error text therefore stays on one line.
        EXPECT_EQ(e.message(), QString::fromUtf8(c.text));
    }

    MailMessage m = sampleMessage();
    // Unlike in an address, a line break in the subject or the sender's name is no reason to
    // refuse the message. It must be written so that it cannot start a new header line.
    m.subject = QStringLiteral("Assunto\r\nBcc: intruso@exemplo.com");
    m.fromName = QStringLiteral("Loja\r\nX-Injetado: sim");
    const QByteArray wire = SmtpClient::compose(m);
    // Cut at the first empty line, where the headers end, so text in the body or the attachments
    // cannot affect the checks.
    const QByteArray headers = wire.left(wire.indexOf("\r\n\r\n"));
    // Looks for the name at the start of a line only. The words may remain inside the subject,
    // where they are plain text.
    EXPECT_FALSE(headers.contains("\r\nBcc:"));
    EXPECT_FALSE(headers.contains("\r\nX-Injetado:"));
}
