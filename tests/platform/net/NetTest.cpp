// The HTTP client against real peers on loopback: the tax authority's stand-in (TLS with a
// required client certificate), a closed port and a socket that never speaks TLS.
#include "SefazStandIn.h"
#include "TestPki.h"
#include "platform/net/HttpClient.h"
#include "platform/net/InternetProbe.h"

#include <QFile>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace zorv;
using zorv::net::HttpError;
using zorv::test::SefazStandIn;
using zorv::test::TestPki;

namespace {

// Sent as it stands and later compared byte for byte with what the peer received, so any rewriting
// of the body by the client would show.
const QByteArray kStatusRequest =
    "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
    "<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"
    "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF>"
    "<xServ>STATUS</xServ></consStatServ></nfeDadosMsg></soap12:Body></soap12:Envelope>";

net::HttpRequest statusRequest(const SefazStandIn& sefaz, const QByteArray& pfx)
{
    const TestPki& pki = TestPki::instance();
    net::HttpRequest r;
    r.method = "POST";
    r.url = sefaz.url(SefazStandIn::Service::Status);
    r.headers = {{"Content-Type", "application/soap+xml; charset=utf-8"}};
    r.body = kStatusRequest;
    r.caBundleFile = pki.caFile;
    r.clientCertificate = {pfx, pki.pfxPassword};
    // Short enough to keep a failing test quick. Tests that provoke a time-out lower one of the
    // two further, so that this limit is the one that runs out.
    r.connectTimeoutMs = 3000;
    r.timeoutMs = 5000;
    return r;
}

// Turns the exception into a value, so a test can check several of its properties. An unexpected
// success records a failure and returns a dummy error, and the test goes on with its remaining
// checks.
HttpError sendExpectingError(const net::HttpRequest& r)
{
    try {
        net::HttpClient().send(r);
    } catch (const HttpError& e) {
        return e;
    }
    ADD_FAILURE() << "the request succeeded";
    return HttpError(HttpError::Kind::InvalidRequest, 0, {}, {});
}

// A port nobody listens on.
int closedPort()
{
    // Listening without a port number lets the system pick a free one. The number is read before
    // the destructor closes the socket, so on return nothing listens there.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}

} // namespace

TEST(HttpClientTest, MutualTlsWithCurrentAndLegacyPfx)
{
    SefazStandIn sefaz;
    const TestPki& pki = TestPki::instance();
    // The same client identity in two PFX encryptions: both must open, and both must present the
    // certificate that the subject check below looks for.
    for (const QByteArray& pfx : {pki.clientPfx, pki.clientPfxRc2}) {
        const net::HttpResponse res = net::HttpClient().send(statusRequest(sefaz, pfx));
        EXPECT_EQ(res.status, 200);
        EXPECT_TRUE(res.body.contains("<cStat>107</cStat>")) << res.body.constData();
        EXPECT_TRUE(res.header("content-type").startsWith("application/soap+xml"));
    }
    const auto received = sefaz.received();
    ASSERT_EQ(received.size(), 2);
    for (const auto& r : received) {
        // The subject comes from the server's side of the handshake, so it shows that the
        // certificate was really presented and not just loaded.
        EXPECT_TRUE(r.clientSubject.contains(pki.clientCommonName)) << r.clientSubject.toStdString();
        EXPECT_EQ(r.body, kStatusRequest);
    }
}

TEST(HttpClientTest, CaBundleGivenAsPemBytes)
{
    SefazStandIn sefaz;
    net::HttpRequest r = statusRequest(sefaz, TestPki::instance().clientPfx);
    QFile ca(TestPki::instance().caFile);
    ASSERT_TRUE(ca.open(QIODevice::ReadOnly));
    r.caBundlePem = ca.readAll();
    // With the file cleared, the PEM bytes are the one source of trust left that knows the test
    // CA, so success proves they were used.
    r.caBundleFile.clear();
    EXPECT_EQ(net::HttpClient().send(r).status, 200);
}

// A 500 must come back as a normal response and not as an exception, because its body holds the
// SOAP Fault that the caller needs to read.
TEST(HttpClientTest, AnyHttpStatusIsAnAnswer)
{
    SefazStandIn sefaz;
    net::HttpRequest r = statusRequest(sefaz, TestPki::instance().clientPfx);
    r.body = "<nada/>";
    const net::HttpResponse res = net::HttpClient().send(r);
    EXPECT_EQ(res.status, 500);
    EXPECT_TRUE(res.body.contains("Fault"));
}

// Certificates and trust: each failure is its own clear error, and none of them leaves the
// outcome in doubt (the request was never processed).
TEST(HttpClientTest, CertificateAndTrustFailures)
{
    // Three peers: a normal one, one limited to TLS 1.2, and one whose certificate comes from a CA
    // the client does not trust. Under TLS 1.2 the server checks the client certificate before the
    // handshake ends, so the client sees the refusal at a fixed point.
    SefazStandIn sefaz;
    SefazStandIn sefaz12(SefazStandIn::Options{.tls12Only = true});
    SefazStandIn impostor(SefazStandIn::Options{.untrustedCertificate = true});
    const TestPki& pki = TestPki::instance();

    // A curlCode of 0 means that the code is not compared. The words are a fragment of the message
    // shown to the user.
    struct Case {
        const char* name;
        net::HttpRequest request;
        HttpError::Kind kind;
        int curlCode;
        const char* words;
    };
    net::HttpRequest wrongPassword = statusRequest(sefaz, pki.clientPfx);
    wrongPassword.clientCertificate.password = "errada";
    // The first 200 bytes of a good PFX: the structure starts correctly and then breaks off, so
    // the failure comes from the file and not from the password.
    net::HttpRequest damaged = statusRequest(sefaz, pki.clientPfx.left(200));
    net::HttpRequest untrusted = statusRequest(impostor, pki.clientPfx);
    // Nothing but the CA file is removed. The client then falls back on the system's store, which
    // does not know the test CA.
    net::HttpRequest systemStore = statusRequest(sefaz, pki.clientPfx);
    systemStore.caBundleFile.clear();
    // Refusals by the server, during a TLS 1.2 handshake.
    net::HttpRequest noCertificate = statusRequest(sefaz12, {});
    net::HttpRequest foreign = statusRequest(sefaz12, pki.foreignClientPfx);
    net::HttpRequest expired = statusRequest(sefaz12, pki.expiredClientPfx);

    const Case cases[] = {
        {"wrong password", wrongPassword, HttpError::Kind::ClientCertificateInvalid, 58, "senha incorreta"},
        {"damaged pfx", damaged, HttpError::Kind::ClientCertificateInvalid, 58, "certificado digital"},
        {"server of an untrusted CA", untrusted, HttpError::Kind::ServerNotTrusted, 60, "não é confiável"},
        {"test CA not in the system store", systemStore, HttpError::Kind::ServerNotTrusted, 60, "não é confiável"},
        {"no client certificate", noCertificate, HttpError::Kind::ClientCertificateRefused, 0, "exige o certificado"},
        {"client certificate of another CA", foreign, HttpError::Kind::ClientCertificateRefused, 0, "recusou o certificado"},
        {"expired client certificate", expired, HttpError::Kind::ClientCertificateRefused, 0, "recusou o certificado"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpError e = sendExpectingError(c.request);
        EXPECT_EQ(e.kind(), c.kind) << e.message().toStdString();
        // For refusals by the server the exact code is left open, but the message must still quote
        // whichever code was reported, as checked below.
        if (c.curlCode) {
            EXPECT_EQ(e.curlCode(), c.curlCode) << e.message().toStdString();
        }
        EXPECT_FALSE(e.outcomeUnknown());
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.words))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("código curl %1").arg(e.curlCode()))) << e.message().toStdString();
    }

    // Under TLS 1.3 the same refusals may arrive as an alert or as a reset connection; either
    // way they are errors and nothing reaches the service.
    for (const QByteArray& pfx : {QByteArray(), pki.foreignClientPfx, pki.expiredClientPfx})
        EXPECT_THROW(net::HttpClient().send(statusRequest(sefaz, pfx)), HttpError);
    // Counted after the loop above as well, so it covers both TLS versions: no refused request
    // reached the service.
    EXPECT_EQ(sefaz.count(SefazStandIn::Service::Status), 0);
    EXPECT_EQ(sefaz12.count(SefazStandIn::Service::Status), 0);
}

// No answer after the request went out: the outcome is unknown. No connection at all: the
// request was not sent.
TEST(HttpClientTest, TimeOutsAndConnectionFailures)
{
    // The peer holds its answer for 3000 ms while the client gives up after 700 ms, so the
    // client's limit always comes first.
    SefazStandIn sefaz(SefazStandIn::Options{.delayMs = 3000});
    sefaz.setMode(SefazStandIn::Service::Status, SefazStandIn::Mode::Timeout);
    net::HttpRequest slow = statusRequest(sefaz, TestPki::instance().clientPfx);
    slow.timeoutMs = 700;
    HttpError e = sendExpectingError(slow);
    EXPECT_EQ(e.kind(), HttpError::Kind::Timeout);
    EXPECT_EQ(e.curlCode(), 28);
    EXPECT_TRUE(e.outcomeUnknown());
    EXPECT_TRUE(e.message().contains(QStringLiteral("pode ter sido recebida"))) << e.message().toStdString();
    // The peer did receive the request although the client saw just a time-out. This is why the
    // outcome must be reported as unknown: sending again could process it twice.
    EXPECT_EQ(sefaz.count(SefazStandIn::Service::Status), 1);

    net::HttpRequest refused = statusRequest(sefaz, TestPki::instance().clientPfx);
    refused.url = QStringLiteral("https://127.0.0.1:%1/ws/NFeStatusServico4").arg(closedPort());
    e = sendExpectingError(refused);
    EXPECT_EQ(e.kind(), HttpError::Kind::ConnectFailed);
    EXPECT_FALSE(e.outcomeUnknown());
    EXPECT_TRUE(e.message().contains(QStringLiteral("não foi enviada")));

    // A peer that accepts the connection but never answers the TLS handshake.
    QTcpServer mute;
    // The system completes the TCP connection for a listening socket even though nothing here
    // accepts it. The client therefore connects and then waits for a handshake that does not come.
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost));
    net::HttpRequest hanging = statusRequest(sefaz, TestPki::instance().clientPfx);
    hanging.url = QStringLiteral("https://127.0.0.1:%1/ws").arg(mute.serverPort());
    // The connection limit covers the TLS handshake as well. At 500 ms it runs out well before the
    // 5000 ms for the whole request, so the error is ConnectTimeout and not Timeout.
    hanging.connectTimeoutMs = 500;
    e = sendExpectingError(hanging);
    EXPECT_EQ(e.kind(), HttpError::Kind::ConnectTimeout) << e.message().toStdString();
    EXPECT_FALSE(e.outcomeUnknown());

    net::HttpRequest noHost = statusRequest(sefaz, TestPki::instance().clientPfx);
    // The .invalid domain is reserved and does not resolve, so the test needs no real host name.
    noHost.url = QStringLiteral("https://host-que-nao-existe.invalid/ws");
    e = sendExpectingError(noHost);
    // HostNotFound; a machine whose resolver does not answer in time gets ConnectTimeout
    EXPECT_TRUE(e.kind() == HttpError::Kind::HostNotFound || e.kind() == HttpError::Kind::ConnectTimeout)
        << e.message().toStdString();
    EXPECT_FALSE(e.outcomeUnknown());
}

// The limit of 100 bytes is smaller than the status answer. By the time it is exceeded the server
// has already handled the request, so giving up on the answer leaves the outcome unknown.
TEST(HttpClientTest, OversizedAnswerIsAbandonedAsUnknown)
{
    SefazStandIn sefaz;
    net::HttpRequest r = statusRequest(sefaz, TestPki::instance().clientPfx);
    r.maxResponseBytes = 100;
    const HttpError e = sendExpectingError(r);
    EXPECT_EQ(e.kind(), HttpError::Kind::ResponseTooLarge);
    EXPECT_TRUE(e.outcomeUnknown());
}

TEST(InternetProbeTest, OpenAndClosedPorts)
{
    SefazStandIn sefaz;
    // The peer demands a client certificate for HTTP, yet the probe gets only a host and a port
    // and must still report it as reachable.
    EXPECT_TRUE(net::canConnect(QStringLiteral("127.0.0.1"), sefaz.port(), 1000));
    EXPECT_FALSE(net::canConnect(QStringLiteral("127.0.0.1"), closedPort(), 1000));
}
