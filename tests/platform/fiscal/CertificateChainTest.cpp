// The chain of a received document's signer: trusted only up to a trusted root, through the
// document's certificates, the intermediates' cache and the authorities fetched from the
// addresses a certificate names (a local repository stand-in serves them), each fetched one
// verified before it is cached.
#include "CaRepositoryStandIn.h"
#include "FiscalTestSupport.h"
#include "TestPki.h"
#include "TestSupport.h"
#include <gtest/gtest.h>

#include "platform/fiscal/CertificateChain.h"
#include "platform/fiscal/DocumentSigner.h"
#include "platform/fiscal/Signer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>

using namespace zorv::fiscal;
using namespace zorv::fiscal::test;
using zorv::test::CaRepositoryStandIn;
using zorv::test::IssuedChain;
using zorv::test::TestPki;

namespace {

using Chain = SignatureCheck::Chain;

struct Fixture {
    CaRepositoryStandIn repository;
    IssuedChain chain = TestPki::instance().issueChain(repository.url(QStringLiteral("ac-intermediaria.cer")),
                                                       repository.url(QStringLiteral("ac-propria.cer")),
                                                       repository.url(QStringLiteral("ac-forjada.cer")));

    // The roots of the test chain, a cache of this fixture's own.
    ChainSources sources(bool fetch = true) const
    {
        ChainSources s;
        s.roots = chain.rootFile;
        s.cacheDir = cacheDir;
        s.fetch = fetch;
        return s;
    }
    QString cacheDir = zorv::test::makeTempDir(QStringLiteral("intermediarias")) + QStringLiteral("/cache");
};

QByteArray signedBy(const QByteArray& pfx)
{
    NFe nfe = sampleNFe(2);
    return DocumentSigner::sign(nfe, Signer(Certificate::fromPfx(pfx, TestPki::instance().pfxPassword))).xml;
}

int cachedFiles(const QString& dir)
{
    return int(QDir(dir).entryList({QStringLiteral("*.cer")}, QDir::Files).size());
}

} // namespace

// The company's note, signed under an intermediate that is not shipped: not verified while the
// intermediate is not at hand; trusted once it is fetched from the address the certificate
// names, then from the cache without fetching; not verified again once the intermediate is
// revoked from the cache, though its publisher still serves it.
TEST(CertificateChain, AnIntermediateIsFetchedVerifiedCachedAndRevoked)
{
    Fixture f;
    const QString published = QStringLiteral("ac-intermediaria.cer");
    f.repository.publish(published, f.chain.intermediateDer);
    const QByteArray xml = signedBy(f.chain.leafPfx);

    const SignatureCheck offline = verifySignatures(xml, f.sources(false));
    EXPECT_TRUE(offline.intact);
    EXPECT_EQ(offline.chain, Chain::IssuerUnavailable);
    EXPECT_FALSE(offline.valid);
    ASSERT_EQ(offline.chainFindings.size(), 1);
    EXPECT_TRUE(offline.chainFindings[0].startsWith(
        QStringLiteral("Certificado da assinatura em NFe não confiável: cadeia de certificação não verificada (")))
        << offline.chainFindings[0].toStdString();
    EXPECT_EQ(f.repository.count(published), 0);
    EXPECT_EQ(cachedFiles(f.cacheDir), 0);

    const SignatureCheck fetched = verifySignatures(xml, f.sources());
    EXPECT_TRUE(fetched.valid) << fetched.findings.join(u'|').toStdString();
    EXPECT_EQ(fetched.chain, Chain::Trusted);
    EXPECT_EQ(fetched.fetched, QStringList{f.repository.url(published)});
    EXPECT_EQ(f.repository.count(published), 1);
    EXPECT_TRUE(IntermediateCache(f.cacheDir).contains(f.chain.intermediateDer));
    const QString file =
        f.cacheDir + QLatin1Char('/') + IntermediateCache::fingerprint(f.chain.intermediateDer) + QStringLiteral(".cer");
    EXPECT_EQ(QFile::permissions(file) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());

    const SignatureCheck cached = verifySignatures(xml, f.sources(false));
    EXPECT_EQ(cached.chain, Chain::Trusted) << cached.findings.join(u'|').toStdString();
    EXPECT_TRUE(cached.fetched.isEmpty());
    EXPECT_EQ(f.repository.count(published), 1);

    IntermediateCache(f.cacheDir).revoke(f.chain.intermediateDer);
    EXPECT_FALSE(IntermediateCache(f.cacheDir).contains(f.chain.intermediateDer));
    EXPECT_TRUE(IntermediateCache(f.cacheDir).isRevoked(f.chain.intermediateDer));
    const SignatureCheck revoked = verifySignatures(xml, f.sources());
    EXPECT_EQ(revoked.chain, Chain::IssuerUnavailable);
    EXPECT_FALSE(revoked.valid);
    EXPECT_EQ(f.repository.count(published), 2); // fetched, and refused
    EXPECT_EQ(cachedFiles(f.cacheDir), 0);

    // With the publisher gone the attempt fails at once.
    f.repository.stop();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(verifySignatures(xml, f.sources()).chain, Chain::IssuerUnavailable);
    EXPECT_LT(clock.elapsed(), 2000);
}

// Each form a caIssuers publication takes: one certificate in DER or PEM, or a PKCS#7
// certs-only holding the intermediate and the root.
TEST(CertificateChain, EveryPublicationFormCompletesTheChain)
{
    const struct {
        const char* what;
        QByteArray IssuedChain::*bytes;
    } forms[] = {
        {"DER", &IssuedChain::intermediateDer},
        {"PEM", &IssuedChain::intermediatePem},
        {"PKCS#7", &IssuedChain::intermediatePkcs7},
    };
    Fixture f;
    const QByteArray xml = signedBy(f.chain.leafPfx);
    for (const auto& form : forms) {
        SCOPED_TRACE(form.what);
        f.cacheDir = zorv::test::makeTempDir(QStringLiteral("intermediarias"));
        f.repository.publish(QStringLiteral("ac-intermediaria.cer"), f.chain.*form.bytes);
        const SignatureCheck check = verifySignatures(xml, f.sources());
        EXPECT_EQ(check.chain, Chain::Trusted) << check.findings.join(u'|').toStdString();
        EXPECT_TRUE(check.valid);
        // Only the intermediate is kept: the root comes from the trusted list alone.
        EXPECT_EQ(cachedFiles(f.cacheDir), 1);
        EXPECT_TRUE(IntermediateCache(f.cacheDir).contains(f.chain.intermediateDer));
    }
}

// Authorities of unknown origin: the attacker's own authority, a forged intermediate with the
// real one's names, an authority planted in the cache. None makes the company's name trusted,
// and no fetched one is kept.
TEST(CertificateChain, AnAuthorityOfUnknownOriginIsNeitherTrustedNorCached)
{
    Fixture f;
    f.repository.publish(QStringLiteral("ac-propria.cer"), f.chain.rogueRootDer);
    f.repository.publish(QStringLiteral("ac-forjada.cer"), f.chain.forgedIntermediateDer);

    struct Case {
        const char* what;
        QByteArray pfx;
        const char* published;
    } cases[] = {
        {"a leaf of the attacker's own authority", f.chain.rogueLeafPfx, "ac-propria.cer"},
        {"a leaf of a forged intermediate", f.chain.forgedLeafPfx, "ac-forjada.cer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SignatureCheck check = verifySignatures(signedBy(c.pfx), f.sources());
        EXPECT_TRUE(check.intact); // the signature itself holds: only its chain tells
        EXPECT_NE(check.chain, Chain::Trusted);
        EXPECT_FALSE(check.valid);
        EXPECT_EQ(f.repository.count(QString::fromLatin1(c.published)), 1);
        EXPECT_EQ(cachedFiles(f.cacheDir), 0);
    }

    // Planted in the cache, the attacker's authority is a candidate like any other, and no
    // chain reaches a trusted root through it.
    IntermediateCache(f.cacheDir).add(f.chain.rogueRootDer);
    IntermediateCache(f.cacheDir).add(f.chain.forgedIntermediateDer);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SignatureCheck check = verifySignatures(signedBy(c.pfx), f.sources(false));
        EXPECT_NE(check.chain, Chain::Trusted);
        EXPECT_FALSE(check.valid);
    }
}

// The attack as a forger runs it: a genuine note whose total is changed and that is signed
// again with a certificate of the attacker's own authority in the supplier's name. Its
// signature holds; its chain does not, against the test root as against the shipped roots.
TEST(CertificateChain, ANoteReSignedUnderAnAttackersAuthorityIsNotTrusted)
{
    Fixture f;
    f.repository.publish(QStringLiteral("ac-propria.cer"), f.chain.rogueRootDer);
    const QString genuine = QString::fromUtf8(signedBy(f.chain.leafPfx));
    const QString id = QRegularExpression(QStringLiteral("Id=\"(NFe[0-9]{44})\"")).match(genuine).captured(1);
    ASSERT_FALSE(id.isEmpty());
    QString changed = genuine;
    changed.replace(QRegularExpression(QStringLiteral("<vNF>[^<]*</vNF>")), QStringLiteral("<vNF>1.00</vNF>"));
    ASSERT_NE(changed, genuine);
    const QByteArray forged =
        Signer(Certificate::fromPfx(f.chain.rogueLeafPfx, TestPki::instance().pfxPassword)).signElement(changed.toUtf8(), id);
    for (const QString& roots : {f.chain.rootFile, QString()}) {
        SCOPED_TRACE(roots.isEmpty() ? "shipped roots" : "test root");
        ChainSources s = f.sources();
        s.roots = roots;
        const SignatureCheck check = verifySignatures(forged, s);
        EXPECT_TRUE(check.intact);
        EXPECT_NE(check.chain, Chain::Trusted);
        EXPECT_FALSE(check.valid);
        EXPECT_EQ(cachedFiles(f.cacheDir), 0);
    }
}

// No address is contacted for a signature that does not hold, and a publisher that never
// answers costs the time allowed, not more.
TEST(CertificateChain, FetchingIsOnlyForSignaturesThatHoldAndInBoundedTime)
{
    Fixture f;
    f.repository.publish(QStringLiteral("ac-intermediaria.cer"), f.chain.intermediateDer);
    QByteArray tampered = signedBy(f.chain.leafPfx);
    tampered.replace("<xProd>", "<xProd>X");
    const SignatureCheck check = verifySignatures(tampered, f.sources());
    EXPECT_FALSE(check.intact);
    EXPECT_EQ(f.repository.count(QStringLiteral("ac-intermediaria.cer")), 0);

    // A listener that takes the connection and never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const IssuedChain mute =
        TestPki::instance().issueChain(QStringLiteral("http://127.0.0.1:%1/ac.cer").arg(silent.serverPort()));
    ChainSources s;
    s.roots = mute.rootFile;
    s.cacheDir = f.cacheDir;
    s.fetchTimeoutMs = 700;
    QElapsedTimer clock;
    clock.start();
    const SignatureCheck slow = verifySignatures(signedBy(mute.leafPfx), s);
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(slow.chain, Chain::IssuerUnavailable);
    EXPECT_TRUE(slow.chainFindings.value(0).contains(QStringLiteral("não foi possível obtê-la de")))
        << slow.chainFindings.value(0).toStdString();
}
