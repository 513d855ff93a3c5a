// Certificates (PFX through OpenSSL 3, RC2-40 included) and XML signatures: signing any
// element by its Id, verifying over the bytes as they are, and the independent xmlsec1 check.
#include "FiscalTestSupport.h"
#include "TestPki.h"
#include <gtest/gtest.h>

#include "platform/fiscal/DocumentSigner.h"
#include "platform/fiscal/FiscalError.h"
#include "platform/fiscal/NFeXml.h"
#include "platform/fiscal/SchemaValidator.h"
#include "platform/fiscal/Signer.h"

#include <QDateTime>
#include <QFile>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <future>
#include <vector>

using namespace zorv::fiscal;
using namespace zorv::fiscal::test;

namespace {

QByteArray cancellationRequest()
{
    Evento ev;
    InfEvento& inf = ev.infEvento;
    inf.Id =
        QStringLiteral("ID110111%1%2").arg(QStringLiteral("35261211222333000181550010000012341000000010"), QStringLiteral("01"));
    inf.cOrgao = QStringLiteral("35");
    inf.tpAmb = QStringLiteral("2");
    inf.CNPJ = QString::fromLatin1(TestCnpj);
    inf.chNFe = QStringLiteral("35261211222333000181550010000012341000000010");
    inf.dhEvento = QStringLiteral("2026-12-05T11:00:00-03:00");
    inf.tpEvento = QStringLiteral("110111");
    inf.nSeqEvento = QStringLiteral("1");
    inf.verEvento = QStringLiteral("1.00");
    inf.detEvento.versao = QStringLiteral("1.00");
    inf.detEvento.descEvento = QStringLiteral("Cancelamento");
    inf.detEvento.nProt = QStringLiteral("135260000000001");
    inf.detEvento.xJust = QStringLiteral("ERRO NA DIGITACAO DO PEDIDO");
    QByteArray evento = NFeXml::write(ev);
    evento.replace(" xmlns=\"http://www.portalfiscal.inf.br/nfe\"", "");
    return "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1</idLote>" + evento + "</envEvento>";
}

// ID + cUF + year + CNPJ + model + series + first and last number.
const QString VoidingId =
    QStringLiteral("ID3526%1%2%3%4")
        .arg(QLatin1String(TestCnpj), QStringLiteral("55001"), QStringLiteral("000000010"), QStringLiteral("000000012"));
const QByteArray VoidingRequest =
    "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
    "<infInut Id=\""
    + VoidingId.toUtf8()
    + "\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ>"
      "<cUF>35</cUF><ano>26</ano><CNPJ>11222333000181</CNPJ><mod>55</mod><serie>1</serie><nNFIni>10</nNFIni>"
      "<nNFFin>12</nNFFin><xJust>QUEBRA DE SEQUENCIA DE NUMERACAO</xJust></infInut></inutNFe>";

// The document with its signature's KeyInfo replaced (KeyInfo is outside what is signed).
QByteArray withKeyInfo(const QByteArray& xml, const QByteArray& keyInfo)
{
    const qsizetype from = xml.indexOf("<KeyInfo>");
    const qsizetype to = xml.indexOf("</KeyInfo>") + 10;
    QByteArray out = xml;
    return out.replace(from, to - from, keyInfo);
}

QByteArray certificateElement(const Certificate& c)
{
    return "<X509Certificate>" + c.certificateDer().toBase64() + "</X509Certificate>";
}

// The certificate's RSA public key as a KeyValue, as a forger writes it to carry his key.
QByteArray keyValueElement(const Certificate& c)
{
    const auto base64Of = [&](const char* param) {
        BIGNUM* n = nullptr;
        EVP_PKEY_get_bn_param(X509_get0_pubkey(c.x509()), param, &n);
        QByteArray bytes(BN_num_bytes(n), '\0');
        BN_bn2bin(n, reinterpret_cast<unsigned char*>(bytes.data()));
        BN_free(n);
        return bytes.toBase64();
    };
    return "<KeyValue><RSAKeyValue><Modulus>" + base64Of(OSSL_PKEY_PARAM_RSA_N) + "</Modulus><Exponent>"
           + base64Of(OSSL_PKEY_PARAM_RSA_E) + "</Exponent></RSAKeyValue></KeyValue>";
}

} // namespace

TEST(Certificate, AesAndRc240PfxFilesLoadWithSubjectAndExpiry)
{
    for (const QString& path : {testPfx().aes, testPfx().rc2}) {
        SCOPED_TRACE(path.toStdString());
        const Certificate c = Certificate::fromPfxFile(path, testPfx().password);
        EXPECT_TRUE(c.subject().contains(QStringLiteral("CN=EMPRESA TESTE LTDA:11222333000181"))) << c.subject().toStdString();
        EXPECT_EQ(c.commonName(), QStringLiteral("EMPRESA TESTE LTDA:11222333000181"));
        EXPECT_EQ(c.cnpj(), QLatin1String(TestCnpj));
        EXPECT_FALSE(c.serialNumber().isEmpty());
        EXPECT_FALSE(c.isExpired());
        EXPECT_GE(c.daysToExpiry(), 363);
        EXPECT_LE(c.daysToExpiry(), 366);
        EXPECT_NO_THROW(c.ensureValidAt());
        EXPECT_TRUE(c.certificatePem().startsWith("-----BEGIN CERTIFICATE-----"));
        EXPECT_TRUE(c.privateKeyPem().startsWith("-----BEGIN PRIVATE KEY-----"));
    }
}

TEST(Certificate, BadFilesAndPasswordsGiveClearErrors)
{
    const QString notPfx = testPfx().certificate; // a PEM certificate, not a PFX
    struct Case {
        const char* what;
        std::function<void()> load;
        CertificateError::Kind kind;
        QString message;
    } cases[] = {
        {"wrong password", [] { Certificate::fromPfxFile(testPfx().rc2, "4321"); }, CertificateError::Kind::WrongPassword,
         QStringLiteral("Senha do certificado digital incorreta.")},
        {"missing file", [] { Certificate::fromPfxFile(QStringLiteral("/nao/existe.pfx"), "1234"); },
         CertificateError::Kind::FileNotFound, QStringLiteral("Certificado digital não encontrado: /nao/existe.pfx")},
        {"not a pfx", [notPfx] { Certificate::fromPfxFile(notPfx, "1234"); }, CertificateError::Kind::Unreadable,
         QStringLiteral("O arquivo do certificado digital não é um PFX válido ou está danificado.")},
        {"store serial only",
         [] { Certificate::fromSettings(QString(), "1234", QStringLiteral("3A4B5C")); },
         CertificateError::Kind::TokenNotFound,
         {}},
        {"nothing configured",
         [] { Certificate::fromSettings(QString(), {}, QString()); },
         CertificateError::Kind::FileNotFound,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.load();
            ADD_FAILURE() << "loaded";
        } catch (const CertificateError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            if (!c.message.isEmpty()) {
                EXPECT_EQ(e.message(), c.message);
            }
        }
    }
}

TEST(Certificate, AnExpiredCertificateLoadsButIsRefusedForUse)
{
    const Certificate c = Certificate::fromPfxFile(testPfx().expired, testPfx().password);
    EXPECT_TRUE(c.isExpired());
    EXPECT_LT(c.daysToExpiry(), 0);
    try {
        c.ensureValidAt();
        FAIL() << "expired certificate accepted";
    } catch (const CertificateError& e) {
        EXPECT_EQ(e.kind(), CertificateError::Kind::Expired);
        EXPECT_TRUE(e.message().contains(c.notAfter().toLocalTime().toString(QStringLiteral("dd/MM/yyyy"))));
    }
}

TEST(Signer, EventAndVoidingRequestsAreSignedByTheirId)
{
    const Signer signer(Certificate::fromPfxFile(testPfx().rc2, testPfx().password));
    struct Case {
        const char* what;
        QByteArray xml;
        QString id;
        QString idElement;
        QString schema;
    } cases[] = {
        {"cancellation", cancellationRequest(),
         QStringLiteral("ID11011135261211222333000181550010000012341000000010"
                        "01"),
         QStringLiteral("infEvento"), QStringLiteral("envEventoCancNFe_v1.00.xsd")},
        {"voiding", VoidingRequest, VoidingId, QStringLiteral("infInut"), QStringLiteral("inutNFe_v4.00.xsd")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray signedXml = signer.signElement(c.xml, c.id);
        keepDocument(QStringLiteral("pedido-%1.xml").arg(QLatin1String(c.what)), signedXml);
        EXPECT_FALSE(signedXml.contains('\n'));
        EXPECT_TRUE(signedXml.contains("<Reference URI=\"#" + c.id.toUtf8() + "\">"));
        // The signature is the last child of the signed element's parent.
        EXPECT_TRUE(signedXml.contains("</" + c.idElement.toUtf8() + "><Signature "));
        EXPECT_TRUE(verifySignatures(signedXml, testCaBundle()).valid);
        EXPECT_TRUE(SchemaValidator::validate(signedXml, c.schema).isEmpty());
        // Signing again replaces the signature.
        const QByteArray again = signer.signElement(signedXml, c.id);
        EXPECT_EQ(again.count("<Signature "), 1);
        EXPECT_TRUE(verifySignatures(again, testCaBundle()).valid);
        if (requireTool(QStringLiteral("xmllint"))) {
            const ToolResult lint = xmllintSchema(signedXml, c.schema);
            EXPECT_TRUE(lint.ok()) << lint.output.toStdString();
        }
        if (requireTool(QStringLiteral("xmlsec1"))) {
            const ToolResult sig = xmlsecVerify(signedXml, c.idElement);
            EXPECT_TRUE(sig.ok()) << sig.output.toStdString();
        }
    }
    EXPECT_THROW(signer.signElement(VoidingRequest, QStringLiteral("ID0")), SignatureError);
}

TEST(Signer, VerificationIsOverTheBytesAsTheyAre)
{
    NFe nfe = sampleNFe(2);
    const Signer signer(testCertificate());
    const QByteArray xml = DocumentSigner::sign(nfe, signer).xml;
    keepDocument(QStringLiteral("camada-verificacao.xml"), xml);
    const SignatureCheck ok = verifySignatures(xml, testCaBundle());
    EXPECT_TRUE(ok.valid);
    EXPECT_EQ(ok.signatures, 1);
    ASSERT_EQ(ok.subjects.size(), 1);
    EXPECT_TRUE(ok.subjects[0].contains(QStringLiteral("EMPRESA TESTE LTDA")));

    QByteArray tampered = xml;
    tampered.replace("<vNF>16.66</vNF>", "<vNF>1.66</vNF>");
    ASSERT_NE(tampered, xml);
    const SignatureCheck bad = verifySignatures(tampered, testCaBundle());
    EXPECT_FALSE(bad.valid);
    EXPECT_TRUE(bad.message.startsWith(QStringLiteral("Assinatura digital inválida em NFe"))) << bad.message.toStdString();
    if (requireTool(QStringLiteral("xmlsec1"))) {
        EXPECT_FALSE(xmlsecVerify(tampered).ok());
    }

    // Indenting a signed file after signing breaks it, as suppliers' re-indented files show.
    QByteArray indented = xml;
    indented.replace("<emit>", "\n  <emit>");
    EXPECT_FALSE(verifySignatures(indented, testCaBundle()).valid);

    EXPECT_FALSE(verifySignatures(NFeXml::write(sampleNFe(1)), testCaBundle()).valid); // no signature at all
}

TEST(Signer, VerificationChecksWhatIsSignedAndWhoSignedIt)
{
    const zorv::test::TestPki& pki = zorv::test::TestPki::instance();
    NFe nfe = sampleNFe(2);
    const QByteArray genuine = DocumentSigner::sign(nfe, Signer(Certificate::fromPfx(pki.clientPfx, pki.pfxPassword))).xml;
    ASSERT_TRUE(verifySignatures(genuine, pki.caFile).valid) << verifySignatures(genuine, pki.caFile).message.toStdString();

    const auto findingsOf = [](const SignatureCheck& c) { return c.findings.join(QLatin1Char('\n')).toStdString(); };

    // Signed by another company's certificate, from a trusted authority.
    NFe other = sampleNFe(2);
    const QByteArray byOther =
        DocumentSigner::sign(other, Signer(Certificate::fromPfx(pki.otherCompanyPfx, pki.pfxPassword))).xml;
    const SignatureCheck otherCheck = verifySignatures(byOther, pki.caFile);
    EXPECT_FALSE(otherCheck.valid);
    ASSERT_EQ(otherCheck.findings.size(), 1) << findingsOf(otherCheck);
    EXPECT_EQ(otherCheck.findings[0], QStringLiteral("O certificado que assinou o infNFe (CNPJ 99888777000166) não é do "
                                                     "emitente (CNPJ 11222333000181)."));

    // The genuine infNFe moved into a wrapper, a forged copy (same Id, another total) in its place.
    const qsizetype from = genuine.indexOf("<infNFe");
    const qsizetype to = genuine.indexOf("</infNFe>") + 9;
    const QByteArray signedPart = genuine.mid(from, to - from);
    QByteArray forgedPart = signedPart;
    forgedPart.replace("<vNF>16.66</vNF>", "<vNF>1.66</vNF>");
    ASSERT_NE(forgedPart, signedPart);
    QByteArray wrapped = genuine;
    wrapped.replace(from, to - from, "<Extra>" + signedPart + "</Extra>" + forgedPart);
    EXPECT_EQ(NFeXml::readNFe(wrapped).infNFe.total.ICMSTot.vNF.text(), QStringLiteral("1.66")); // what the reader would take
    const SignatureCheck wrappedCheck = verifySignatures(wrapped, pki.caFile);
    EXPECT_FALSE(wrappedCheck.valid);
    EXPECT_TRUE(wrappedCheck.findings.contains(QStringLiteral("O documento contém 2 elementos infNFe; uma NF-e tem um só.")))
        << findingsOf(wrappedCheck);

    // The same certificate and key from an authority not in the bundle.
    NFe foreign = sampleNFe(2);
    const QByteArray byForeign =
        DocumentSigner::sign(foreign, Signer(Certificate::fromPfx(pki.foreignClientPfx, pki.pfxPassword))).xml;
    const SignatureCheck foreignCheck = verifySignatures(byForeign, pki.caFile);
    EXPECT_FALSE(foreignCheck.valid);
    ASSERT_EQ(foreignCheck.findings.size(), 1) << findingsOf(foreignCheck);
    EXPECT_TRUE(foreignCheck.findings[0].startsWith(
        QStringLiteral("Certificado da assinatura em NFe não confiável: cadeia de certificação não verificada")))
        << findingsOf(foreignCheck);
    EXPECT_EQ(foreignCheck.chain, SignatureCheck::Chain::IssuerUnavailable);
}

// A forger signs the company's document with his own key and arranges KeyInfo so that the
// company's certificate is the one judged. Each is refused against the test authority and
// against the shipped ICP-Brasil roots.
TEST(Signer, ForgedKeyInfoIsRefusedWithAndWithoutABundle)
{
    const zorv::test::TestPki& pki = zorv::test::TestPki::instance();
    const Certificate company = Certificate::fromPfx(pki.clientPfx, pki.pfxPassword);
    const Certificate selfMade = Certificate::fromPfx(pki.selfMadeClientPfx, pki.pfxPassword);
    const Certificate underCompany = Certificate::fromPfx(pki.underClientPfx, pki.pfxPassword);
    NFe first = sampleNFe(2);
    NFe second = sampleNFe(2);
    const QByteArray bySelfMade = DocumentSigner::sign(first, Signer(selfMade)).xml;
    const QByteArray byUnderCompany = DocumentSigner::sign(second, Signer(underCompany)).xml;

    NFe genuineNFe = sampleNFe(2);
    const QByteArray genuine = DocumentSigner::sign(genuineNFe, Signer(company)).xml;
    ASSERT_TRUE(verifySignatures(genuine, pki.caFile).valid) << verifySignatures(genuine, pki.caFile).message.toStdString();

    const QByteArray genuineCertificate = certificateElement(company);
    const QString keyInfoRule = QStringLiteral("A assinatura em NFe deve trazer em KeyInfo só o certificado de quem assinou "
                                               "(X509Data/X509Certificate); traz: ");
    const QString untrusted = QStringLiteral("O certificado que assinou NFe não tem uma cadeia confiável: ");
    struct Case {
        const char* what;
        QByteArray xml;
        QString finding; // the start of the finding that refuses it, with and without a bundle
    } cases[] = {
        {"the forger's KeyValue before the company's certificate",
         withKeyInfo(bySelfMade,
                     "<KeyInfo>" + keyValueElement(selfMade) + "<X509Data>" + genuineCertificate + "</X509Data></KeyInfo>"),
         keyInfoRule + QStringLiteral("KeyValue, X509Data/X509Certificate.")},
        {"the company's certificate in an unknown element, the forger's in X509Data",
         withKeyInfo(bySelfMade, "<KeyInfo><Guardado>" + genuineCertificate + "</Guardado><X509Data>"
                                     + certificateElement(selfMade) + "</X509Data></KeyInfo>"),
         keyInfoRule + QStringLiteral("Guardado, X509Data/X509Certificate.")},
        {"the company's certificate beside the forger's, issued in the company's name",
         withKeyInfo(byUnderCompany,
                     "<KeyInfo><X509Data>" + genuineCertificate + certificateElement(underCompany) + "</X509Data></KeyInfo>"),
         keyInfoRule + QStringLiteral("X509Data/X509Certificate, X509Data/X509Certificate.")},
        {"the company's certificate in a second X509Data",
         withKeyInfo(bySelfMade, "<KeyInfo><X509Data>" + certificateElement(selfMade) + "</X509Data><X509Data>"
                                     + genuineCertificate + "</X509Data></KeyInfo>"),
         keyInfoRule + QStringLiteral("X509Data/X509Certificate, X509Data/X509Certificate.")},
        {"no KeyInfo at all", withKeyInfo(bySelfMade, ""), keyInfoRule + QStringLiteral("nada.")},
        {"a self-made certificate naming the company", bySelfMade, untrusted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& bundle : {pki.caFile, QString()}) {
            SCOPED_TRACE(bundle.isEmpty() ? "shipped ICP-Brasil roots" : "test authority");
            const SignatureCheck check = verifySignatures(c.xml, bundle);
            EXPECT_FALSE(check.valid);
            EXPECT_TRUE(check.message.startsWith(c.finding)) << check.findings.join(QLatin1Char('\n')).toStdString();
        }
    }

    // The company's own document, signed under the test authority: not trusted by the
    // shipped roots.
    const SignatureCheck shipped = verifySignatures(genuine);
    EXPECT_FALSE(shipped.valid);
    EXPECT_EQ(shipped.findings,
              QStringList{QStringLiteral("Certificado da assinatura em NFe não confiável: cadeia de certificação não "
                                         "verificada (a autoridade que o emitiu não está entre as autoridades certificadoras "
                                         "confiáveis e o certificado não informa onde obtê-la).")});
}

TEST(Signer, OneSignerServesSeveralThreadsAtOnce)
{
    const Signer signer(testCertificate());
    std::vector<std::future<bool>> results;
    for (int t = 0; t < 4; ++t) {
        results.push_back(std::async(std::launch::async, [&signer] {
            bool all = true;
            for (int i = 0; i < 10; ++i) {
                NFe nfe = sampleNFe(3);
                const SignedDocument doc = DocumentSigner::sign(nfe, signer);
                keepDocument(QStringLiteral("camada-paralela-%1.xml").arg(doc.accessKey), doc.xml);
                all = all && verifySignatures(doc.xml, testCaBundle()).valid;
            }
            return all;
        }));
    }
    for (auto& r : results) {
        EXPECT_TRUE(r.get());
    }
}

// The verdict in two parts, for a document received from a third party: integrity (the
// signature verifies with the certificate in KeyInfo and is the issuer's) apart from trust
// (the chain). A real supplier's note signed under an intermediate authority that is not at
// hand is intact with its chain not verified (so not valid); the shipped sample only once its
// pretty-printing is undone (it was indented after signing).
TEST(Signer, IntegrityIsToldApartFromTheChain)
{
    using Chain = SignatureCheck::Chain;
    const zorv::test::TestPki& pki = zorv::test::TestPki::instance();
    NFe genuineNFe = sampleNFe(2);
    const QByteArray genuine = DocumentSigner::sign(genuineNFe, Signer(Certificate::fromPfx(pki.clientPfx, pki.pfxPassword))).xml;
    NFe selfMadeNFe = sampleNFe(2);
    const QByteArray bySelfMade =
        DocumentSigner::sign(selfMadeNFe, Signer(Certificate::fromPfx(pki.selfMadeClientPfx, pki.pfxPassword))).xml;
    QByteArray changed = genuine;
    changed.replace("<xProd>", "<xProd>X");

    const QByteArray stored = readFile(samplePath(QStringLiteral("nfe_layout4_com_prot.xml")));
    xmlDocPtr parsed =
        xmlReadMemory(stored.constData(), int(stored.size()), nullptr, nullptr, XML_PARSE_NOBLANKS | XML_PARSE_NONET);
    ASSERT_NE(parsed, nullptr);
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpMemory(parsed, &text, &size);
    const QByteArray compact(reinterpret_cast<const char*>(text), size);
    xmlFree(text);
    xmlFreeDoc(parsed);
    const QDateTime sampleSigned = QDateTime::fromString(QStringLiteral("2018-09-25T00:00:00-03:00"), Qt::ISODate);

    struct Case {
        const char* what;
        QByteArray xml;
        QString bundle; // "" for the shipped ICP-Brasil roots
        QDateTime at;
        bool intact;
        Chain chain;
    } cases[] = {
        {"genuine, its authority given", genuine, pki.caFile, {}, true, Chain::Trusted},
        {"genuine, its authority not at hand", genuine, {}, {}, true, Chain::IssuerUnavailable},
        {"content changed after signing", changed, pki.caFile, {}, false, Chain::Trusted},
        {"self-signed certificate naming the issuer", bySelfMade, {}, {}, true, Chain::Untrusted},
        {"judged before its certificate was valid", genuine, pki.caFile, QDateTime::currentDateTime().addYears(-2), true,
         Chain::Untrusted},
        {"the real sample as stored (indented after signing)", stored, {}, sampleSigned, false, Chain::IssuerUnavailable},
        {"the real sample without the indentation", compact, {}, sampleSigned, true, Chain::IssuerUnavailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Nothing is fetched: the real sample names its publisher on the internet.
        ChainSources sources;
        sources.roots = c.bundle;
        sources.fetch = false;
        const SignatureCheck check = verifySignatures(c.xml, sources, c.at);
        EXPECT_EQ(check.intact, c.intact) << check.integrityFindings.join(u'|').toStdString();
        EXPECT_EQ(check.chain, c.chain) << check.chainFindings.join(u'|').toStdString();
        EXPECT_EQ(check.integrityFindings.isEmpty(), c.intact);
        EXPECT_EQ(check.chainFindings.isEmpty(), c.chain == Chain::Trusted);
        EXPECT_EQ(check.findings, check.integrityFindings + check.chainFindings);
        EXPECT_EQ(check.valid, c.intact && c.chain == Chain::Trusted);
    }
}
