// A3 certificates on a PKCS#11 token (SoftHSM2 reached through p11-kit's proxy, as a shop's
// card or token is): the picker's list, the PIN asked once, documents signed by the token's
// key that xmlsec1 verifies, TLS client authentication to the tax authority's stand-in with
// that key, and the refusals that must come before any PIN try or number: no token, an
// expired certificate, another company's certificate, a wrong PIN (never retried by itself).
#include "platform/fiscal/TokenStore.h"
#include "FiscalTestSupport.h"
#include "SefazSettings.h"
#include "SoftHsmToken.h"
#include "platform/fiscal/DocumentSigner.h"
#include "platform/fiscal/FiscalError.h"
#include "platform/fiscal/Signer.h"

#include <QFile>

#include <gtest/gtest.h>

#include <optional>

using namespace zorv;
using namespace zorv::fiscal;
using zorv::test::SefazStandIn;

namespace {

class TokenStoreTest : public ::testing::Test {
protected:
    const zorv::test::TestPki& pki = zorv::test::TestPki::instance();
    std::optional<zorv::test::SoftHsmToken> token;
    QByteArray pinToGive = "1234"; // empty: the user cancels the box
    int asked = 0;
    PinRequest lastRequest;

    void SetUp() override
    {
        TokenStore::resetShared();
        token.emplace();
    }
    void TearDown() override
    {
        TokenStore::resetShared();
        token.reset();
    }

    PinPrompt prompt()
    {
        return [this](const PinRequest& r) -> std::optional<QByteArray> {
            ++asked;
            lastRequest = r;
            if (pinToGive.isEmpty()) return std::nullopt;
            return pinToGive;
        };
    }
    void tokenWith(const QByteArray& pfx)
    {
        token->initToken();
        token->importPfx(pfx, pki.pfxPassword);
    }
    QString serialOf(const QByteArray& pfx) const { return Certificate::fromPfx(pfx, pki.pfxPassword).serialNumber(); }
};

} // namespace

TEST_F(TokenStoreTest, ListsTheTokensCertificatesAndSignsWithTheKeyThatStaysThere)
{
    tokenWith(pki.clientPfx);
    TokenStore store;
    store.setPinPrompt(prompt());

    const QList<TokenCertificate> list = store.certificates();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].certificate.commonName(), pki.clientCommonName);
    EXPECT_EQ(list[0].certificate.cnpj(), pki.clientCnpj);
    EXPECT_EQ(list[0].certificate.issuerCommonName(), QStringLiteral("Zorv Test CA"));
    EXPECT_EQ(list[0].certificate.serialNumber(), serialOf(pki.clientPfx));
    EXPECT_EQ(list[0].tokenLabel, QStringLiteral("ZORV A3"));
    EXPECT_EQ(asked, 0) << "listing must not ask for the PIN";

    const QString serial = serialOf(pki.clientPfx);
    const Certificate c = store.open(serial, QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(lastRequest.tokenLabel, QStringLiteral("ZORV A3"));
    EXPECT_EQ(lastRequest.certificateName, pki.clientCommonName);
    EXPECT_TRUE(c.isOnToken());
    EXPECT_TRUE(c.privateKeyPem().isEmpty()) << "the key must never leave the token";
    EXPECT_TRUE(c.pfx().isEmpty());
    // Asked again in the same run (another document, lower case serial): no second PIN.
    store.open(serial.toLower());
    EXPECT_EQ(asked, 1);

    // An NFC-e and an event signed by the token, verified by xmlsec1 against the test CA.
    const Signer signer(c);
    NFe nfce = zorv::fiscal::test::sampleNFCe();
    NfceSettings qr;
    qr.cscId = QStringLiteral("000001");
    qr.csc = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    const SignedDocument doc = DocumentSigner::sign(nfce, signer, qr);
    const QByteArray evento =
        signer.signElement("<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><infEvento Id=\"ID110111"
                               + doc.accessKey.toUtf8() + "01\"><tpAmb>2</tpAmb></infEvento></evento>",
                           QStringLiteral("ID110111") + doc.accessKey + QStringLiteral("01"));
    const struct {
        const char* name;
        QByteArray xml;
        const char* idElement;
    } signedDocs[] = {{"nfce", doc.xml, "infNFe"}, {"evento", evento, "infEvento"}};
    for (const auto& s : signedDocs) {
        SCOPED_TRACE(s.name);
        const QString file = zorv::test::makeTempDir(QStringLiteral("a3")) + QStringLiteral("/doc.xml");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(s.xml);
        f.close();
        EXPECT_EQ(zorv::test::xmlsecVerifyErrors(file, QString::fromLatin1(s.idElement)), QString());
    }
    // The same signature the file certificate makes: the token holds the company's key.
    const Signer fileSigner(Certificate::fromPfx(pki.clientPfx, pki.pfxPassword));
    EXPECT_EQ(c.signSha1("QR code"), fileSigner.certificate().signSha1("QR code"));
}

TEST_F(TokenStoreTest, RefusalsComeBeforeThePinAndAWrongPinIsNeverRetried)
{
    struct Case {
        const char* what;
        QByteArray pfx; // on the token; empty: no token at all
        QString cnpj;
        QByteArray pin;
        CertificateError::Kind kind;
        int pinAsked;
        const char* message; // a piece of the message the user reads
    } cases[] = {
        {"token removed", {}, pki.clientCnpj, "1234", CertificateError::Kind::TokenNotFound, 0, "token ou cartão"},
        {"expired", pki.expiredClientPfx, pki.clientCnpj, "1234", CertificateError::Kind::Expired, 0, "vencido"},
        {"another company", pki.otherCompanyPfx, pki.clientCnpj, "1234", CertificateError::Kind::OtherCompany, 0,
         "pertence a outro CNPJ"},
        {"wrong PIN", pki.clientPfx, pki.clientCnpj, "9999", CertificateError::Kind::WrongPin, 1, "PIN incorreto"},
        {"PIN box cancelled", pki.clientPfx, pki.clientCnpj, {}, CertificateError::Kind::PinCancelled, 1, "não foi informado"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TokenStore::resetShared();
        token.emplace(); // a new, empty token folder
        if (!c.pfx.isEmpty()) tokenWith(c.pfx);
        const QString serial = serialOf(c.pfx.isEmpty() ? pki.clientPfx : c.pfx);
        asked = 0;
        pinToGive = c.pin;
        TokenStore store;
        store.setPinPrompt(prompt());
        try {
            store.open(serial, c.cnpj);
            ADD_FAILURE() << "opened";
        } catch (const CertificateError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
        EXPECT_EQ(asked, c.pinAsked);
        if (c.kind == CertificateError::Kind::WrongPin || c.kind == CertificateError::Kind::PinCancelled) {
            // The next try is the user's: with the right PIN the token opens (it was not
            // locked by tries made behind the user's back).
            pinToGive = "1234";
            EXPECT_TRUE(store.open(serial, c.cnpj).isOnToken());
            EXPECT_EQ(asked, c.pinAsked + 1);
        }
    }
}

TEST_F(TokenStoreTest, TheCompanySettingsReachTheTokenThroughTheSerialAlone)
{
    tokenWith(pki.clientPfx);
    TokenStore::shared().setPinPrompt(prompt());
    // No PFX file, the serial set: the A3 certificate of the token.
    const Certificate c = Certificate::fromSettings(QString(), {}, serialOf(pki.clientPfx));
    EXPECT_TRUE(c.isOnToken());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Certificate::fromSettings(QString(), {}, serialOf(pki.clientPfx)).serialNumber(), c.serialNumber());
    EXPECT_EQ(asked, 1);
    TokenStore::shared().setPinPrompt({});
}

TEST_F(TokenStoreTest, TheTaxAuthorityIsReachedWithTheTokensKey)
{
    tokenWith(pki.clientPfx);
    TokenStore::shared().setPinPrompt(prompt());
    SefazStandIn sefaz;
    const QString dir = zorv::test::makeTempDir(QStringLiteral("a3ws"));
    {
        ws::Settings s = zorv::test::standInSettings(sefaz, dir, 55);
        s.certificate = {};
        s.certificate.tokenSerial = serialOf(pki.clientPfx);
        s.certificate.ownerCnpj = pki.clientCnpj;
        ws::SefazClient client(s);

        const ws::StatusResult status = client.status();
        ASSERT_TRUE(status.answered()) << status.error.toStdString();
        EXPECT_TRUE(status.inOperation());
        ASSERT_FALSE(sefaz.received().isEmpty());
        EXPECT_TRUE(sefaz.received().last().clientSubject.contains(pki.clientCommonName))
            << sefaz.received().last().clientSubject.toStdString();

        // A voiding request: signed by the token, sent over the token's TLS.
        ws::VoidingRequest v;
        v.cnpj = pki.clientCnpj;
        v.year = QDate::currentDate().year() % 100;
        v.series = 1;
        v.first = 50;
        v.last = 52;
        v.justification = QStringLiteral("Numeracao pulada por falha do sistema");
        const ws::VoidingResult r = client.voidNumbers(v);
        ASSERT_TRUE(r.answered()) << r.error.toStdString();
        EXPECT_EQ(r.cStat, 102) << r.xMotivo.toStdString();
        EXPECT_EQ(zorv::test::xmlsecVerifyErrors(r.requestFile, QStringLiteral("infInut")), QString());
    }
    EXPECT_EQ(asked, 1) << "one PIN for the whole run";
    TokenStore::shared().setPinPrompt({});
}
