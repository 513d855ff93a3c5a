// Status, authorisation and protocol query against the tax authority's stand-in: each kind of
// answer, the duplicate, time-outs and broken answers (the outcome stays unknown until the
// authority is asked), and what is saved before anything else happens.
#include "FiscalTestSupport.h"
#include "SefazSettings.h"
#include "platform/fiscal/DocumentSigner.h"
#include "platform/fiscal/FiscalError.h"
#include "platform/fiscal/FiscalPaths.h"
#include "platform/fiscal/Signer.h"
#include "platform/fiscal/XmlDoc.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace zorv;
using namespace zorv::fiscal::ws;
using zorv::test::SefazStandIn;
using Mode = SefazStandIn::Mode;
using Svc = SefazStandIn::Service;

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class WsAuthorisationTest : public ::testing::Test {
protected:
    SefazStandIn sefaz{SefazStandIn::Options{.delayMs = 3000}};
    QString dir = test::makeTempDir(QStringLiteral("ws"));

    Settings settings(int model = 65) { return test::standInSettings(sefaz, dir, model); }

    // The last answer the stand-in sent for a service.
    QByteArray lastResponse(Svc service) const
    {
        QByteArray out;
        for (const auto& r : sefaz.received())
            if (r.service == service) out = r.response;
        return out;
    }
};

} // namespace

TEST_F(WsAuthorisationTest, StatusInOperationAndPaused)
{
    SefazClient client(settings());
    QList<Activity> activity;
    Settings s = settings();
    s.onActivity = [&activity](Activity a) { activity << a; };
    SefazClient watched(s);

    const StatusResult r = watched.status();
    ASSERT_TRUE(r.answered()) << r.error.toStdString();
    EXPECT_TRUE(r.inOperation());
    EXPECT_EQ(r.cStat, 107);
    EXPECT_EQ(r.xMotivo, QStringLiteral("Serviço em Operação"));
    EXPECT_EQ(r.cUF, 35);
    EXPECT_EQ(r.tpAmb, 2);
    EXPECT_TRUE(r.schemaErrors.isEmpty()) << r.schemaErrors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(readFile(r.answerFile), lastResponse(Svc::Status));
    EXPECT_TRUE(readFile(r.requestFile).contains("<xServ>STATUS</xServ>"));
    EXPECT_EQ(activity, (QList<Activity>{Activity::ServiceStatus, Activity::Idle}));

    sefaz.setMode(Svc::Status, Mode::Unavailable);
    const StatusResult paused = client.status();
    EXPECT_TRUE(paused.answered());
    EXPECT_FALSE(paused.inOperation());
    EXPECT_EQ(paused.cStat, 108);
    EXPECT_NE(paused.answerFile, r.answerFile); // an earlier answer is never overwritten
    EXPECT_TRUE(sefaz.requestSchemaErrors().isEmpty());
}

// Each answer the authority gives to a document, for NFC-e and NF-e.
TEST_F(WsAuthorisationTest, AuthorisedDeniedAndSchemaRejection)
{
    struct Case {
        Mode mode;
        int model;
        int cStat;
        bool hasProtocol;
    };
    const Case cases[] = {
        {Mode::Normal, 65, 100, true},
        {Mode::Normal, 55, 100, true},
        {Mode::Denied, 55, 302, true},
        {Mode::SchemaRejection, 65, 225, false},
    };
    int number = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cStat);
        sefaz.pushMode(Svc::Authorisation, c.mode);
        const test::TestNote note = test::makeSignedNote(c.model, ++number);
        SefazClient client(settings(c.model));
        const AuthorisationResult r = client.authorise(note.signedXml);

        ASSERT_TRUE(r.answered()) << r.error.toStdString();
        EXPECT_EQ(r.key, note.key);
        EXPECT_EQ(r.cStat, c.cStat);
        EXPECT_EQ(r.batchStat, c.hasProtocol ? 104 : 225);
        EXPECT_FALSE(r.duplicate);
        EXPECT_TRUE(r.schemaErrors.isEmpty()) << r.schemaErrors.join(QLatin1Char('\n')).toStdString();
        // saved before sending: the signed document byte for byte, and the answer as received
        EXPECT_EQ(readFile(r.signedFile), note.signedXml);
        EXPECT_EQ(readFile(r.answerFile), lastResponse(Svc::Authorisation));
        EXPECT_TRUE(sefaz.received().last().body.contains(fiscal::withoutXmlDeclaration(note.signedXml).trimmed()));

        EXPECT_EQ(r.protocol.isNull(), !c.hasProtocol);
        EXPECT_EQ(r.authorised(), c.cStat == 100);
        EXPECT_EQ(r.denied(), c.cStat == 302);
        if (!c.hasProtocol) {
            EXPECT_TRUE(r.nfeProc.isEmpty());
            continue;
        }
        EXPECT_EQ(r.protocol.chNFe, note.key);
        EXPECT_EQ(r.protocol.nProt, sefaz.protocolOf(note.key));
        EXPECT_EQ(r.protocol.nProt.size(), 15);
        EXPECT_TRUE(r.digestMatches);
        // nfeProc: the signed bytes kept, valid against the official schema, the signature intact
        EXPECT_TRUE(r.nfeProc.contains(fiscal::withoutXmlDeclaration(note.signedXml).trimmed()));
        EXPECT_EQ(readFile(r.nfeProcFile), r.nfeProc);
        EXPECT_EQ(test::xmllintErrors(r.nfeProcFile, QStringLiteral("procNFe_v4.00.xsd")), QString());
        EXPECT_EQ(test::xmlsecVerifyErrors(r.nfeProcFile, QStringLiteral("infNFe")), QString());
        fiscal::test::keepDocument(note.key + QStringLiteral("-procNFe.xml"), fiscal::withoutXmlDeclaration(r.nfeProc));
    }
    EXPECT_TRUE(sefaz.requestSchemaErrors().isEmpty()) << sefaz.requestSchemaErrors().join(QLatin1Char('\n')).toStdString();
}

// A document built, signed and validated by the fiscal layer goes out as it is and comes back
// with its protocol.
TEST_F(WsAuthorisationTest, DocumentOfTheFiscalLayerIsAuthorised)
{
    fiscal::NFe nfe = fiscal::test::sampleNFe(3);
    const fiscal::SignedDocument doc = fiscal::DocumentSigner::sign(nfe, fiscal::Signer(fiscal::test::testCertificate()));
    QList<Activity> activity;
    Settings s = settings(55);
    s.onActivity = [&activity](Activity a) { activity << a; };
    SefazClient client(s);
    const AuthorisationResult r = client.authorise(doc.xml);
    ASSERT_TRUE(r.authorised()) << r.error.toStdString() << r.xMotivo.toStdString();
    // The send, then its answer being read.
    EXPECT_EQ(activity, (QList<Activity>{Activity::Sending, Activity::Receiving, Activity::Idle}));
    EXPECT_EQ(r.key, doc.accessKey);
    EXPECT_EQ(r.protocol.digVal, doc.digestValue);
    EXPECT_TRUE(r.nfeProc.contains(doc.xml));
    EXPECT_TRUE(fiscal::verifySignatures(r.nfeProc, fiscal::test::testCaBundle()).valid);
    EXPECT_TRUE(fiscal::test::xmllintSchema(r.nfeProc, QStringLiteral("procNFe_v4.00.xsd")).ok());
    EXPECT_TRUE(sefaz.requestSchemaErrors().isEmpty()) << sefaz.requestSchemaErrors().join(QLatin1Char('\n')).toStdString();
    fiscal::test::keepDocument(doc.accessKey + QStringLiteral("-procNFe.xml"), fiscal::withoutXmlDeclaration(r.nfeProc));
}

// A second send of an authorised key answers 204; the protocol comes from the query by key.
// A document with the same key but other contents is not the authorised one.
TEST_F(WsAuthorisationTest, DuplicateTakesTheOriginalProtocol)
{
    SefazClient client(settings());
    const test::TestNote note = test::makeSignedNote(65, 7);
    const AuthorisationResult first = client.authorise(note.signedXml);
    ASSERT_TRUE(first.authorised()) << first.error.toStdString();

    const AuthorisationResult again = client.authorise(note.signedXml);
    ASSERT_TRUE(again.answered());
    EXPECT_TRUE(again.duplicate);
    EXPECT_TRUE(again.lookup.answered());
    EXPECT_EQ(again.cStat, 100);
    EXPECT_EQ(again.protocol.nProt, first.protocol.nProt);
    EXPECT_TRUE(again.authorised());
    EXPECT_EQ(again.nfeProc, first.nfeProc);
    EXPECT_EQ(sefaz.count(Svc::ProtocolQuery), 1);
    EXPECT_TRUE(readFile(again.answerFile).contains("<cStat>204</cStat>"));

    const test::TestNote other = test::makeSignedNote(65, 7, 1, note.key.mid(35, 8), QStringLiteral("VENDA DE MERCADORIA"));
    ASSERT_EQ(other.key, note.key);
    const AuthorisationResult clash = client.authorise(other.signedXml);
    EXPECT_TRUE(clash.duplicate);
    EXPECT_EQ(clash.cStat, 100);
    EXPECT_FALSE(clash.digestMatches);
    EXPECT_FALSE(clash.authorised());
    EXPECT_TRUE(clash.nfeProc.isEmpty());
}

// No answer after the request left: unknown, never "refused". The client asks the authority
// by key at once; while that also fails the outcome stays unknown.
TEST_F(WsAuthorisationTest, TimeOutIsUnknownUntilTheAuthorityIsAsked)
{
    Settings s = settings();
    s.timeoutMs = 600;
    SefazClient client(s);

    const test::TestNote lost = test::makeSignedNote(65, 21);
    sefaz.pushMode(Svc::Authorisation, Mode::Timeout);
    sefaz.pushMode(Svc::ProtocolQuery, Mode::Timeout);
    const AuthorisationResult r = client.authorise(lost.signedXml);
    EXPECT_EQ(r.outcome, Outcome::Unknown);
    EXPECT_TRUE(r.outcomeUnknown());
    EXPECT_EQ(r.curlCode, 28);
    EXPECT_TRUE(r.error.contains(QStringLiteral("pode ter sido recebida"))) << r.error.toStdString();
    EXPECT_EQ(r.lookup.outcome, Outcome::Unknown);
    EXPECT_TRUE(r.nfeProc.isEmpty());
    EXPECT_FALSE(r.authorised());
    EXPECT_EQ(readFile(r.signedFile), lost.signedXml);
    EXPECT_TRUE(sefaz.isAuthorised(lost.key)); // the authority did authorise it

    const QueryResult q = client.query(lost.key);
    ASSERT_TRUE(q.answered());
    EXPECT_EQ(q.cStat, 100);
    EXPECT_EQ(q.protocol.nProt, sefaz.protocolOf(lost.key));
    EXPECT_TRUE(q.schemaErrors.isEmpty()) << q.schemaErrors.join(QLatin1Char('\n')).toStdString();

    // The look-up that follows a lost answer finds the document authorised.
    const test::TestNote found = test::makeSignedNote(65, 22);
    sefaz.pushMode(Svc::Authorisation, Mode::Timeout);
    const AuthorisationResult resolved = client.authorise(found.signedXml);
    ASSERT_TRUE(resolved.answered()) << resolved.error.toStdString();
    EXPECT_TRUE(resolved.authorised());
    EXPECT_EQ(resolved.protocol.nProt, sefaz.protocolOf(found.key));
    EXPECT_FALSE(resolved.nfeProc.isEmpty());
}

// Broken and hostile answers are saved as they came, then refused; the outcome is unknown.
TEST_F(WsAuthorisationTest, BrokenAnswersAreSavedBeforeBeingRead)
{
    SefazClient client(settings());
    const test::TestNote note = test::makeSignedNote(65, 31);
    sefaz.pushMode(Svc::Authorisation, Mode::Malformed);
    sefaz.pushMode(Svc::ProtocolQuery, Mode::Malformed);
    const AuthorisationResult r = client.authorise(note.signedXml);
    EXPECT_EQ(r.outcome, Outcome::Unknown);
    EXPECT_TRUE(r.error.contains(QStringLiteral("Resposta inválida"))) << r.error.toStdString();
    ASSERT_FALSE(r.answerFile.isEmpty());
    EXPECT_EQ(readFile(r.answerFile), lastResponse(Svc::Authorisation));
    EXPECT_FALSE(readFile(r.answerFile).isEmpty());
    EXPECT_EQ(readFile(r.lookup.answerFile), lastResponse(Svc::ProtocolQuery));

    sefaz.pushMode(Svc::Status, Mode::Hostile);
    const StatusResult hostile = client.status();
    EXPECT_EQ(hostile.outcome, Outcome::Unknown);
    EXPECT_TRUE(hostile.error.contains(QStringLiteral("DOCTYPE")) || hostile.error.contains(QStringLiteral("DTD")))
        << hostile.error.toStdString();
    EXPECT_EQ(readFile(hostile.answerFile), lastResponse(Svc::Status));
}

TEST_F(WsAuthorisationTest, BatchLeftForProcessingIsFollowedUp)
{
    sefaz.setMode(Svc::Authorisation, Mode::Async);
    SefazClient client(settings(55));
    const test::TestNote note = test::makeSignedNote(55, 41);
    const AuthorisationResult r = client.authorise(note.signedXml);
    ASSERT_TRUE(r.answered()) << r.error.toStdString();
    EXPECT_FALSE(r.nRec.isEmpty());
    EXPECT_EQ(r.batchStat, 104);
    EXPECT_TRUE(r.authorised());
    EXPECT_EQ(sefaz.count(Svc::ReceiptQuery), 2); // 105 first, then the result
    EXPECT_TRUE(r.schemaErrors.isEmpty()) << r.schemaErrors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QFile::exists(dir + QLatin1Char('/') + r.nRec + QStringLiteral("-pro-rec.xml")));
}

TEST_F(WsAuthorisationTest, QueryOfAnUnknownKey)
{
    SefazClient client(settings());
    const test::TestNote note = test::makeSignedNote(65, 51);
    const QueryResult r = client.query(note.key);
    ASSERT_TRUE(r.answered());
    EXPECT_EQ(r.cStat, 217);
    EXPECT_TRUE(r.protocol.isNull());
    EXPECT_FALSE(r.cancelled());
    EXPECT_TRUE(r.schemaErrors.isEmpty()) << r.schemaErrors.join(QLatin1Char('\n')).toStdString();
}

// The request never reached the service: not sent, safe to take another way.
TEST_F(WsAuthorisationTest, TransportRefusalsAreNotSent)
{
    SefazStandIn impostor(SefazStandIn::Options{.untrustedCertificate = true});
    Settings wrongPassword = settings();
    wrongPassword.certificate.password = "errada";
    Settings untrusted = test::standInSettings(impostor, dir);
    // No list of authorities configured: the shipped ICP-Brasil roots, which do not trust the
    // stand-in's test authority (nor does the system's store).
    Settings shippedRoots = settings();
    shippedRoots.caBundleFile.clear();
    EXPECT_EQ(SefazClient(shippedRoots).settings().caBundleFile, fiscal::FiscalPaths::icpBrasilRoots());

    const struct {
        const char* what;
        Settings settings;
    } cases[] = {{"wrong password", wrongPassword}, {"impostor", untrusted}, {"shipped roots", shippedRoots}};
    for (const auto& [what, s] : cases) {
        SCOPED_TRACE(what);
        const test::TestNote note = test::makeSignedNote(65, 61);
        const AuthorisationResult r = SefazClient(s).authorise(note.signedXml);
        EXPECT_EQ(r.outcome, Outcome::NotSent) << r.error.toStdString();
        if (s.certificate.password == settings().certificate.password) {
            EXPECT_TRUE(r.error.contains(QStringLiteral("não é confiável"))) << r.error.toStdString();
        }
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_NE(r.curlCode, 0);
        EXPECT_EQ(readFile(r.signedFile), note.signedXml); // saved all the same
        EXPECT_TRUE(r.lookup.url.isEmpty()); // nothing to ask: it never arrived
    }
    EXPECT_EQ(sefaz.count(Svc::Authorisation), 0);
    EXPECT_EQ(impostor.count(Svc::Authorisation), 0);
}

// Faults of our own side raise before anything is sent.
TEST_F(WsAuthorisationTest, LocalRefusalsSendNothing)
{
    const test::TestNote note = test::makeSignedNote(65, 71);
    Settings production = settings();
    production.environment = Environment::Production;
    EXPECT_THROW(SefazClient(production).authorise(note.signedXml), ArgumentError);

    SefazClient client(settings());
    QByteArray unsignedNote = note.signedXml;
    unsignedNote.truncate(unsignedNote.indexOf("<Signature"));
    unsignedNote += "</NFe>";
    EXPECT_THROW(client.authorise(unsignedNote), ArgumentError);

    QByteArray offSchema = note.signedXml;
    offSchema.replace("<natOp>VENDA CONSUMIDOR</natOp>", "");
    EXPECT_THROW(client.authorise(offSchema), fiscal::SchemaValidationError);

    const QByteArray hostile = "<?xml version=\"1.0\"?><!DOCTYPE NFe [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                               "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">&x;</NFe>";
    EXPECT_THROW(client.authorise(hostile), ArgumentError);

    Settings nowhere = settings();
    nowhere.saveDir.clear();
    EXPECT_THROW(SefazClient(nowhere).authorise(note.signedXml), InvalidOperation);

    EXPECT_EQ(sefaz.count(Svc::Authorisation), 0);
}
