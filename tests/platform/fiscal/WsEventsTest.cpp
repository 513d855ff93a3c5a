// Events (cancellation 110111, correction letter 110110) and number voiding against the tax
// authority's stand-in: signed requests valid against the official schemas, the answers read,
// procEventoNFe / ProcInutNFe assembled, the correction letter's sequence counting up.
#include "FiscalTestSupport.h"
#include "SefazSettings.h"
#include "platform/fiscal/FiscalError.h"
#include "platform/fiscal/XmlDoc.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace zorv;
using namespace zorv::fiscal::ws;
using zorv::test::SefazStandIn;
using Svc = SefazStandIn::Service;

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class WsEventsTest : public ::testing::Test {
protected:
    SefazStandIn sefaz;
    QString dir = test::makeTempDir(QStringLiteral("eventos"));
    QString cnpj = test::TestPki::instance().clientCnpj;

    Settings settings() { return test::standInSettings(sefaz, dir, 55); }

    // Events refer to a document the authority already knows, so this signs and authorises one
    // first. Use a different number for each note within a test. EXPECT is used because ASSERT
    // cannot appear in a function that returns a value; a failed authorisation therefore still
    // returns, with the failure recorded.
    AuthorisationResult authorised(int number)
    {
        const test::TestNote note = test::makeSignedNote(55, number);
        AuthorisationResult r = SefazClient(settings()).authorise(note.signedXml);
        EXPECT_TRUE(r.authorised()) << r.error.toStdString();
        return r;
    }
};

} // namespace

TEST_F(WsEventsTest, CancellationIsRegisteredOnce)
{
    const AuthorisationResult note = authorised(1);
    QList<Activity> activity;
    Settings s = settings();
    // The callback holds a reference to the list, which is declared before the client and so
    // outlives it. It is set before the client is built from these settings.
    s.onActivity = [&activity](Activity a) { activity << a; };
    SefazClient client(s);

    // The reason has outer spaces and a line break on purpose: the ends are trimmed and the break
    // becomes one space in the request checked below. The protocol number comes from the
    // authorisation of this same note.
    const EventRequest cancel =
        EventRequest::cancellation(note.key, cnpj, note.protocol.nProt, QStringLiteral("  Cliente desistiu\r\nda compra  "));
    const EventResult r = client.sendEvent(cancel);
    ASSERT_TRUE(r.answered()) << r.error.toStdString();
    // Two statuses come back: 128 says the batch was processed, 135 says the event itself was
    // registered. The second one decides whether the note is cancelled.
    EXPECT_EQ(r.batchStat, 128);
    EXPECT_EQ(r.cStat, 135);
    EXPECT_TRUE(r.registered());
    EXPECT_EQ(r.nSeqEvento, 1);
    // Event type, key and two-digit sequence form the id; without the "ID" prefix the same digits
    // name the request file.
    EXPECT_EQ(r.id, QStringLiteral("ID110111") + note.key + QStringLiteral("01"));
    EXPECT_EQ(r.nProt.size(), 15);
    EXPECT_TRUE(r.schemaErrors.isEmpty()) << r.schemaErrors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(activity.first(), Activity::Cancelling);
    EXPECT_TRUE(sefaz.requestSchemaErrors().isEmpty()) << sefaz.requestSchemaErrors().join(QLatin1Char('\n')).toStdString();
    // the reason on one line, as the schema requires
    EXPECT_TRUE(readFile(r.requestFile).contains("<xJust>Cliente desistiu da compra</xJust>"));
    EXPECT_EQ(r.requestFile, dir + QStringLiteral("/110111") + note.key + QStringLiteral("01-ped-eve.xml"));

    // procEventoNFe: valid against the official schema, our signature intact inside it
    EXPECT_EQ(readFile(r.procFile), r.procEvento);
    // The assembled document wraps the signed event, so it is checked twice: its structure against
    // the schema and the signature over infEvento, which any change to the signed content would
    // break.
    EXPECT_EQ(test::xmllintErrors(r.procFile, QStringLiteral("procEventoCancNFe_v1.00.xsd")), QString());
    EXPECT_EQ(test::xmlsecVerifyErrors(r.procFile, QStringLiteral("infEvento")), QString());
    fiscal::test::keepDocument(r.id.mid(2) + QStringLiteral("-procEventoNFe.xml"), fiscal::withoutXmlDeclaration(r.procEvento));

    // the authority now reports the document cancelled, with the event
    const QueryResult q = client.query(note.key);
    ASSERT_TRUE(q.answered());
    // 101 is the status of a cancelled document. The query also returns the event, with the
    // protocol number that sendEvent reported.
    EXPECT_EQ(q.cStat, 101);
    EXPECT_TRUE(q.cancelled());
    // An ASSERT, because the next checks read the first event.
    ASSERT_EQ(q.events.size(), 1);
    EXPECT_EQ(q.events[0].tpEvento, QStringLiteral("110111"));
    EXPECT_EQ(q.events[0].nProt, r.nProt);
    EXPECT_TRUE(q.schemaErrors.isEmpty()) << q.schemaErrors.join(QLatin1Char('\n')).toStdString();

    // a second cancellation is refused by the authority: answered, not registered
    const EventResult again = client.sendEvent(cancel);
    EXPECT_TRUE(again.answered());
    // 573 is the authority's "duplicate event". For a cancellation the client reports it as it is
    // and assembles no procEvento, since nothing was registered.
    EXPECT_EQ(again.cStat, 573);
    EXPECT_FALSE(again.registered());
    EXPECT_TRUE(again.procEvento.isEmpty());
}

// Correction letters: the next sequence after the ones saved; when the folder does not know
// them, the authority's "duplicate event" moves to the next one.
TEST_F(WsEventsTest, CorrectionLettersCountUp)
{
    const AuthorisationResult note = authorised(2);
    SefazClient client(settings());
    const QString text = QStringLiteral("Corrige o endereço de entrega para Rua B, 200");
    // No sequence is passed, so the client works it out: the first pass finds no letter saved and
    // uses 1, the second finds that one in the folder and uses 2.
    for (int expected : {1, 2}) {
        const EventResult r = client.sendEvent(EventRequest::correctionLetter(note.key, cnpj, text));
        // Stops at the first refusal, because the next sequence number depends on this letter
        // having been registered.
        ASSERT_TRUE(r.registered()) << r.xMotivo.toStdString() << r.error.toStdString();
        EXPECT_EQ(r.nSeqEvento, expected);
        EXPECT_EQ(test::xmllintErrors(r.procFile, QStringLiteral("procCCeNFe_v1.00.xsd")), QString());
        fiscal::test::keepDocument(r.id.mid(2) + QStringLiteral("-procEventoNFe.xml"),
                                   fiscal::withoutXmlDeclaration(r.procEvento));
    }

    Settings elsewhere = settings();
    // A new folder holds no trace of letters 1 and 2, as on another computer, so the client has to
    // learn the sequence from the authority.
    elsewhere.saveDir = test::makeTempDir(QStringLiteral("outra-pasta"));
    // Taken before the call, so that the difference counts the attempts of this one letter.
    const int before = sefaz.count(Svc::Event);
    const EventResult third = SefazClient(elsewhere).sendEvent(EventRequest::correctionLetter(note.key, cnpj, text));
    ASSERT_TRUE(third.registered()) << third.xMotivo.toStdString();
    EXPECT_EQ(third.nSeqEvento, 3);
    // Sequence 1 is refused, then 2, and 3 is registered: three requests for one call.
    EXPECT_EQ(sefaz.count(Svc::Event) - before, 3); // 1 and 2 answered 573
    EXPECT_EQ(sefaz.eventCount(note.key), 3);

    // an explicit sequence is sent as given, even when the authority refuses it
    const EventResult fixed = client.sendEvent(EventRequest::correctionLetter(note.key, cnpj, text, 1));
    // With a sequence given by the caller there is no moving on: the refusal of 1 is the final
    // result.
    EXPECT_EQ(fixed.nSeqEvento, 1);
    EXPECT_EQ(fixed.cStat, 573);
    EXPECT_TRUE(sefaz.requestSchemaErrors().isEmpty()) << sefaz.requestSchemaErrors().join(QLatin1Char('\n')).toStdString();
}

TEST_F(WsEventsTest, BadEventsAreRefusedBeforeSending)
{
    // The note is signed but not authorised; a valid key is enough, as no request should reach the
    // authority.
    const QString key = test::makeSignedNote(55, 3).key;
    SefazClient client(settings());
    const QString nProt = QStringLiteral("135260000000001");
    const QString reason = QStringLiteral("Cliente desistiu da compra");
    EXPECT_THROW(client.sendEvent(EventRequest::cancellation(key, cnpj, nProt, QStringLiteral("curta demais  "))),
                 ArgumentError); // 13 characters once trimmed
    // A protocol number has 15 digits, and the next case cuts the key to 43 of its 44 characters.
    // Each case spoils one argument and leaves the others good, so the exception can be tied to
    // it.
    EXPECT_THROW(client.sendEvent(EventRequest::cancellation(key, cnpj, QStringLiteral("123"), reason)), ArgumentError);
    EXPECT_THROW(client.sendEvent(EventRequest::cancellation(key.left(43), cnpj, nProt, reason)), ArgumentError);
    // 1001 characters, one more than a correction text may have.
    EXPECT_THROW(client.sendEvent(EventRequest::correctionLetter(key, cnpj, QString(1001, QLatin1Char('x')))), ArgumentError);
    // a character the schema does not allow (beyond Latin-1) fails the request's own schema
    EXPECT_THROW(client.sendEvent(EventRequest::correctionLetter(key, cnpj, QStringLiteral("Troca do valor € na observação"))),
                 fiscal::SchemaValidationError);
    Settings wrongPassword = settings();
    // With all the arguments valid, the call fails when the certificate is opened for signing,
    // which also comes before sending.
    wrongPassword.certificate.password = "errada";
    EXPECT_THROW(SefazClient(wrongPassword).sendEvent(EventRequest::cancellation(key, cnpj, nProt, reason)),
                 fiscal::CertificateError);
    // One count at the end covers all the cases above: none of them got as far as an event
    // request.
    EXPECT_EQ(sefaz.count(Svc::Event), 0);
}

TEST_F(WsEventsTest, VoidingAcceptedThenAlreadyVoided)
{
    QList<Activity> activity;
    Settings s = settings();
    s.onActivity = [&activity](Activity a) { activity << a; };
    SefazClient client(s);
    // The range voided is 10 to 12, both ends included, in series 1.
    VoidingRequest v;
    v.cnpj = cnpj;
    v.year = 2026;
    v.series = 1;
    v.first = 10;
    v.last = 12;
    v.justification = QStringLiteral("QUEBRA DE SEQUÊNCIA DE NUMERAÇÃO");

    const VoidingResult r = client.voidNumbers(v);
    ASSERT_TRUE(r.answered()) << r.error.toStdString();
    EXPECT_EQ(r.cStat, 102);
    EXPECT_TRUE(r.accepted());
    // The id reads as state 35, year 26, CNPJ, model 55, series 001, first number 000000010 and
    // last number 000000012. The year is cut to two digits and the numbers are padded to fixed
    // widths.
    EXPECT_EQ(r.id, QStringLiteral("ID3526") + cnpj + QStringLiteral("55001000000010000000012"));
    EXPECT_EQ(r.nProt.size(), 15);
    EXPECT_TRUE(r.schemaErrors.isEmpty()) << r.schemaErrors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(activity.first(), Activity::Voiding);
    // The id without its "ID" prefix is the common stem of the request and answer files.
    const QString stem = r.id.mid(2);
    EXPECT_EQ(r.requestFile, dir + QLatin1Char('/') + stem + QStringLiteral("-ped-inu.xml"));
    EXPECT_EQ(r.answerFile, dir + QLatin1Char('/') + stem + QStringLiteral("-inu.xml"));
    EXPECT_EQ(test::xmlsecVerifyErrors(r.requestFile, QStringLiteral("infInut")), QString());
    EXPECT_EQ(test::xmllintErrors(r.procFile, QStringLiteral("procInutNFe_v4.00.xsd")), QString());
    // The signature is checked in the request and again here, since placing the signed part inside
    // another document must not alter it.
    EXPECT_EQ(test::xmlsecVerifyErrors(r.procFile, QStringLiteral("infInut")), QString());
    fiscal::test::keepDocument(stem + QStringLiteral("-procInutNFe.xml"), fiscal::withoutXmlDeclaration(r.procInut));

    const VoidingResult again = client.voidNumbers(v);
    EXPECT_TRUE(again.answered());
    // The same range a second time is refused with 563: an answer, but not an acceptance, so no
    // procInut is assembled.
    EXPECT_EQ(again.cStat, 563);
    EXPECT_FALSE(again.accepted());
    EXPECT_TRUE(again.procInut.isEmpty());
    // Both calls have the same id and would share a file name; the second answer has to get a
    // different one, or it would overwrite the record of the accepted voiding.
    EXPECT_NE(again.answerFile, r.answerFile);

    VoidingRequest backwards = v;
    backwards.first = 12;
    backwards.last = 10;
    EXPECT_THROW(client.voidNumbers(backwards), ArgumentError);
    // The two calls with a valid range reached the authority; the one with first above last was
    // refused before sending.
    EXPECT_EQ(sefaz.count(Svc::Voiding), 2);
    EXPECT_TRUE(sefaz.requestSchemaErrors().isEmpty()) << sefaz.requestSchemaErrors().join(QLatin1Char('\n')).toStdString();
}

TEST_F(WsEventsTest, NothingIsSentForAKeyWithAWrongCheckDigit)
{
    SefazClient client(settings());
    // Numeric and alphanumeric keys whose last digit is off by one.
    for (const QString& key : {QStringLiteral("53180526893330000147550010000220571972178838"),
                               QStringLiteral("35261212ABC34501DE35550010000000011123456784")}) {
        // The check digit is modulo 11 with weights 2 to 9 from the right. For the numeric key the
        // weighted sum is 772, which leaves 2, so the digit should be 11 - 2 = 9, while the key
        // ends in 8.
        SCOPED_TRACE(key.toStdString());
        EXPECT_THROW(client.query(key), ArgumentError);
        EXPECT_THROW(client.sendEvent(EventRequest::cancellation(key, cnpj, QStringLiteral("135260000000001"),
                                                                 QStringLiteral("Cliente desistiu da compra"))),
                     ArgumentError);
        // The same rule holds for each way in that takes a key: query, event and distribution.
        EXPECT_THROW(client.distributionByKey(cnpj, key, 35), ArgumentError);
    }
    // received() is not tied to one service, so a request of whatever kind would show up here.
    EXPECT_TRUE(sefaz.received().isEmpty());
}
