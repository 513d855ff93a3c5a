// NFC-e: QR code texts of versions 2 and 3, urlChave, infNFeSupl between the signed infNFe
// and the Signature, and the contingency rebuild.
#include "FiscalTestSupport.h"
#include <gtest/gtest.h>

#include "platform/fiscal/AccessKey.h"
#include "platform/fiscal/DocumentSigner.h"
#include "platform/fiscal/FiscalError.h"
#include "platform/fiscal/FiscalTables.h"
#include "platform/fiscal/NFeXml.h"
#include "platform/fiscal/NfceQrCode.h"
#include "platform/fiscal/Signer.h"

#include <openssl/evp.h>

using namespace zorv::fiscal;
using namespace zorv::fiscal::test;

namespace {

// The tests of version 3 use this key too, so parameter() has to accept a key with a wrong check
// digit.
const QString ManualKey = QStringLiteral("28170800156225000131650110000151341562040824");
const QString ManualCsc = QStringLiteral("SEU-CODIGO-CSC-CONTRIBUINTE-36-CARACTERES");

// The id is given with its leading zeros, but the QR text carries it as a plain number: `000001`
// becomes `1`.
NfceSettings settings(QrCodeVersion version)
{
    NfceSettings s;
    s.qrVersion = version;
    s.cscId = QStringLiteral("000001");
    s.csc = ManualCsc;
    return s;
}

// Checks an RSA-SHA1 signature with OpenSSL directly, so the result does not depend on the code
// that signed. The private key also holds the public numbers, which is all that verifying needs.
bool verifiesWithTestKey(const QByteArray& data, const QByteArray& signature)
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool ok =
        EVP_DigestVerifyInit(ctx, nullptr, EVP_sha1(), nullptr, testCertificate().privateKey()) == 1
        && EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.constData()), size_t(signature.size()),
                            reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()))
               == 1;
    EVP_MD_CTX_free(ctx);
    return ok;
}

// Hands the document to two outside tools: xmllint for the schema and xmlsec1 for the signature.
// Each runs only if requireTool() reports it, and the absence of one does not stop the other.
void expectCheckersAccept(const QByteArray& xml)
{
    if (requireTool(QStringLiteral("xmllint"))) {
        const ToolResult lint = xmllintSchema(xml);
        EXPECT_TRUE(lint.ok()) << lint.output.toStdString();
    }
    if (requireTool(QStringLiteral("xmlsec1"))) {
        const ToolResult sig = xmlsecVerify(xml);
        EXPECT_TRUE(sig.ok()) << sig.output.toStdString();
    }
}

} // namespace

TEST(NfceQrCode, OfficialManualHashVector)
{
    // The hashed text has the id as `1`, not `000001`. Hashing the id as configured would give
    // another result, and the code would not match.
    EXPECT_EQ(NfceQrCode::hashV2(ManualKey + QStringLiteral("|2|1|1"), ManualCsc),
              QStringLiteral("DC6AE2C2B9A992BE59679AC365E29922DE6B7511"));

    NfceQrData data;
    data.accessKey = ManualKey; // its own check digit is wrong: only the hash matters here
    data.version = QrCodeVersion::V2;
    data.tpAmb = 1;
    data.cscId = QStringLiteral("000001");
    data.csc = ManualCsc;
    EXPECT_EQ(NfceQrCode::text(QStringLiteral("http://www.sefaz.se.gov.br/nfce/consulta"), data),
              QStringLiteral("http://www.sefaz.se.gov.br/nfce/consulta?p=") + ManualKey
                  + QStringLiteral("|2|1|1|DC6AE2C2B9A992BE59679AC365E29922DE6B7511"));
}

TEST(NfceQrCode, VersionTwoOfflineCarriesDayTotalAndDigest)
{
    // The version is left at its default, which the `|2|` after the key in the expected text shows
    // to be 2.
    NfceQrData data;
    data.accessKey = QStringLiteral("29181033657677000156650010001654399001654399");
    data.tpAmb = 2;
    data.offline = true;
    data.dhEmi = QStringLiteral("2018-10-01T07:28:14-04:00");
    data.vNF = Decimal::parse(u"150");
    data.digestValue = QStringLiteral("m9ZrQTKMxv7A1Blnf/nmNGVX+N8=");
    data.cscId = QStringLiteral("1");
    data.csc = ManualCsc;
    // Each field can be traced: `01` is the day of dhEmi, 150 becomes `150.00`, and the digest is
    // the hex of its Base64 characters, not of the bytes they encode: `m9Zr` gives `6d395a72`. The
    // final `1` is the id.
    const QString expectedStart =
        data.accessKey + QStringLiteral("|2|2|01|150.00|6d395a7251544b4d7876374131426c6e662f6e6d4e4756582b4e383d|1");
    // The hash covers everything before the last bar, so a change to any field changes it too.
    EXPECT_EQ(NfceQrCode::parameter(data), expectedStart + QLatin1Char('|') + NfceQrCode::hashV2(expectedStart, ManualCsc));
}

TEST(NfceQrCode, VersionThreeNeedsNoCscAndSignsTheOfflineText)
{
    NfceQrData data;
    data.accessKey = ManualKey;
    data.version = QrCodeVersion::V3;
    data.tpAmb = 1;
    // Online, version 3 is just the key, the version and the environment, with neither hash nor
    // signature.
    EXPECT_EQ(NfceQrCode::parameter(data), ManualKey + QStringLiteral("|3|1"));

    data.offline = true;
    data.dhEmi = QStringLiteral("2026-12-05T10:15:00-03:00");
    data.vNF = Decimal::parse(u"42.3");
    data.recipientType = QStringLiteral("2");
    data.recipientId = QStringLiteral("12345678909");
    EXPECT_THROW(NfceQrCode::parameter(data), FiscalError); // no certificate to sign with
    const Certificate certificate = testCertificate();
    // The data holds a pointer, so the certificate must outlive the calls that use it. That is why
    // it is a named variable and not a temporary.
    data.certificate = &certificate;
    const QString p = NfceQrCode::parameter(data);
    const QString signedText = ManualKey + QStringLiteral("|3|1|05|42.30|2|12345678909");
    // ASSERT, because the next line cuts the signature out by the length of this text.
    ASSERT_TRUE(p.startsWith(signedText + QLatin1Char('|'))) << p.toStdString();
    // What follows the bar is the signature in Base64. The bar itself is not part of the signed
    // text, hence the + 1.
    const QByteArray signature = QByteArray::fromBase64(p.mid(signedText.size() + 1).toLatin1());
    EXPECT_TRUE(verifiesWithTestKey(signedText.toUtf8(), signature));
}

TEST(NfceQrCode, SettingChoosesTheVersionAndCscIsRequiredForVersionTwo)
{
    EXPECT_EQ(qrCodeVersionFromSetting(3), QrCodeVersion::V3);
    EXPECT_EQ(qrCodeVersionFromSetting(2), QrCodeVersion::V2);
    // A setting of 0 falls back to version 2 instead of failing.
    EXPECT_EQ(qrCodeVersionFromSetting(0), QrCodeVersion::V2);
    NfceQrData data;
    data.accessKey = ManualKey;
    // Neither the code nor its id is set yet. The second attempt has the code, but `A1` cannot
    // become the number that the text needs.
    EXPECT_THROW(NfceQrCode::parameter(data), FiscalError);
    data.csc = ManualCsc;
    data.cscId = QStringLiteral("A1");
    EXPECT_THROW(NfceQrCode::parameter(data), FiscalError);
}

TEST(NfceQrCode, AddressesComeFromTheShippedTable)
{
    EXPECT_EQ(FiscalTables::ufCode(QStringLiteral("sp")), 35);
    EXPECT_EQ(FiscalTables::ufAbbreviation(29), QStringLiteral("BA"));
    // An unknown abbreviation gives 0 and no exception, unlike nfceQrCodeUrl() below, which throws
    // for an unknown code. Callers of ufCode() have to test the result.
    EXPECT_EQ(FiscalTables::ufCode(QStringLiteral("XX")), 0);
    EXPECT_EQ(FiscalTables::nfceUrlChave(35, 2),
              QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica"));
    EXPECT_EQ(FiscalTables::nfceQrCodeUrl(35, 1), QStringLiteral("https://www.nfce.fazenda.sp.gov.br/qrcode"));
    EXPECT_THROW(FiscalTables::nfceQrCodeUrl(99, 1), FiscalError);
}

TEST(Nfce, SupplementIsAddedAfterSigningBeforeTheSignature)
{
    const Signer signer(testCertificate());
    // A fresh note for each version, because sign() writes its results into the note it is given.
    for (const QrCodeVersion version : {QrCodeVersion::V2, QrCodeVersion::V3}) {
        SCOPED_TRACE(int(version));
        NFe nfce = sampleNFCe(2);
        const SignedDocument doc = DocumentSigner::sign(nfce, signer, settings(version));
        keepDocument(QStringLiteral("nfce-v%1-%2-nfe.xml").arg(int(version)).arg(doc.accessKey), doc.xml);

        const qsizetype infEnd = doc.xml.indexOf("</infNFe>");
        const qsizetype supl = doc.xml.indexOf("<infNFeSupl>");
        const qsizetype sig = doc.xml.indexOf("<Signature");
        // A supplement that is absent has position -1 and fails the comparison too. The schema
        // needs this order, and the signature covers only infNFe, so adding the supplement after
        // signing leaves it valid, which expectCheckersAccept() confirms below.
        EXPECT_TRUE(infEnd < supl && supl < sig);
        const QString base = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=") + doc.accessKey;
        // Version 3 ends after the environment. Version 2 adds the id and the hash of the text so
        // far, worked out here from the key that signing produced.
        EXPECT_EQ(doc.qrCode, version == QrCodeVersion::V3
                                  ? base + QStringLiteral("|3|2")
                                  : base + QStringLiteral("|2|2|1|")
                                        + NfceQrCode::hashV2(doc.accessKey + QStringLiteral("|2|2|1"), ManualCsc));
        EXPECT_TRUE(doc.xml.contains("<urlChave>https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica</urlChave>"));
        ASSERT_TRUE(nfce.infNFeSupl.has_value());
        // The note in memory must carry the same text as the signed document, or writing it again
        // would give a different one.
        EXPECT_EQ(nfce.infNFeSupl->qrCode, doc.qrCode);
        expectCheckersAccept(doc.xml);
    }
}

TEST(Nfce, ContingencyRebuildsKeyDataAndSignature)
{
    const Signer signer(testCertificate());
    NFe nfce = sampleNFCe(1);
    const SignedDocument online = DocumentSigner::sign(nfce, signer, settings(QrCodeVersion::V2));
    keepDocument(QStringLiteral("nfce-normal-%1-nfe.xml").arg(online.accessKey), online.xml);

    // A fixed offset of -10,800 seconds, so the expected `-03:00` does not depend on the time zone
    // of the machine.
    const QDateTime when(QDate(2026, 12, 5), QTime(10, 20, 0), Qt::OffsetFromUTC, -3 * 3600);
    NFe offline = DocumentSigner::contingencyCopy(nfce, when, QStringLiteral("ERRO ACESSO WEBSERVICE"));
    EXPECT_EQ(offline.infNFe.ide.tpEmis, QStringLiteral("9"));
    EXPECT_EQ(offline.infNFe.ide.dhCont, QStringLiteral("2026-12-05T10:20:00-03:00"));
    EXPECT_EQ(offline.infNFe.ide.cNF, nfce.infNFe.ide.cNF); // same code: only tpEmis changes the key
    // The old signature was made over the old key and data and could not match the changed note,
    // so the copy starts without one.
    EXPECT_FALSE(offline.signature.has_value());

    const SignedDocument doc = DocumentSigner::sign(offline, signer, settings(QrCodeVersion::V2));
    keepDocument(QStringLiteral("nfce-contingencia-%1-nfe.xml").arg(doc.accessKey), doc.xml);
    EXPECT_NE(doc.accessKey, online.accessKey);
    // The emission type follows 34 digits: state 2, year and month 4, CNPJ 14, model 2, series 3
    // and number 9.
    EXPECT_EQ(doc.accessKey.mid(34, 1), QStringLiteral("9"));
    // Changing one digit also changes the check digit, so it must have been worked out again.
    EXPECT_TRUE(AccessKey::isValid(doc.accessKey));
    EXPECT_NE(doc.digestValue, online.digestValue);
    EXPECT_TRUE(doc.xml.contains("<dhCont>2026-12-05T10:20:00-03:00</dhCont><xJust>ERRO ACESSO WEBSERVICE</xJust>"));
    // Offline QR: day, total and the digest of this very signature.
    const QString digestHex = QString::fromLatin1(doc.digestValue.toLatin1().toHex());
    // In order: version 2, environment 2, day 05, total 10.50, the digest in hex and the id. The
    // hash after the last bar is left out.
    EXPECT_TRUE(doc.qrCode.contains(QStringLiteral("|2|2|05|10.50|") + digestHex + QStringLiteral("|1|")))
        << doc.qrCode.toStdString();
    expectCheckersAccept(doc.xml);

    // Version 3 offline, validated by the same checkers.
    NFe v3 = DocumentSigner::contingencyCopy(nfce, when, QStringLiteral("ERRO ACESSO WEBSERVICE"));
    // Made from the online note again and not from the copy signed above, so nothing of the
    // version 2 supplement carries over.
    const SignedDocument doc3 = DocumentSigner::sign(v3, signer, settings(QrCodeVersion::V3));
    keepDocument(QStringLiteral("nfce-contingencia-v3-%1-nfe.xml").arg(doc3.accessKey), doc3.xml);
    // In version 3 the type and number of the recipient stand where version 2 has the digest, and
    // the signature follows the last bar.
    EXPECT_TRUE(doc3.qrCode.contains(QStringLiteral("|3|2|05|10.50|2|12345678909|")));
    expectCheckersAccept(doc3.xml);
}
