// Documents built from the model, signed and validated, checked by the Debian tools as
// separate processes: xmllint with the official schema and xmlsec1 --verify.
#include "FiscalTestSupport.h"
#include <gtest/gtest.h>

#include "platform/fiscal/AccessKey.h"
#include "platform/fiscal/DocumentSigner.h"
#include "platform/fiscal/FiscalError.h"
#include "platform/fiscal/NFeXml.h"
#include "platform/fiscal/Signer.h"

#include <QRegularExpression>

using namespace zorv::fiscal;
using namespace zorv::fiscal::test;

namespace {

// Both checks use EXPECT, so a document the schema refuses still has its signature checked and one
// run reports both results. Each tool is started only if requireTool answers true.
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

TEST(DocumentSigner, NFeIsSignedOnOneLineAndPassesTheIndependentCheckers)
{
    NFe nfe = sampleNFe(3);
    const Signer signer(testCertificate());
    // sign() takes the model by reference and completes it: the Id compared below is read from nfe
    // after the call, not from the XML.
    const SignedDocument signedDoc = DocumentSigner::sign(nfe, signer);
    keepDocument(QStringLiteral("camada-55-%1.xml").arg(signedDoc.accessKey), signedDoc.xml);

    EXPECT_TRUE(AccessKey::isValid(signedDoc.accessKey));
    EXPECT_EQ(nfe.infNFe.Id, QStringLiteral("NFe") + signedDoc.accessKey);
    EXPECT_TRUE(AccessKey::mismatches(nfe).isEmpty());
    // Canonicalization keeps white space between elements, so line breaks added or removed after
    // signing would change the digest.
    EXPECT_FALSE(signedDoc.xml.contains('\n'));
    EXPECT_TRUE(signedDoc.xml.startsWith("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"));
    // The reference must name the Id of infNFe, as it is what ties the signature to that element.
    EXPECT_TRUE(signedDoc.xml.contains("<Reference URI=\"#" + nfe.infNFe.Id.toUtf8() + "\">"));
    EXPECT_EQ(signedDoc.xml.count("<X509Certificate>"), 1);
    EXPECT_FALSE(signedDoc.digestValue.isEmpty());
    // The project's own verification comes first, against the test authorities, then the external
    // tools judge the same bytes.
    EXPECT_TRUE(verifySignatures(signedDoc.xml, testCaBundle()).valid);
    expectCheckersAccept(signedDoc.xml);
}

TEST(DocumentSigner, WriterAppliesTextAndNumberRules)
{
    NFe nfe = sampleNFe(1);
    const Signer signer(testCertificate());
    const QByteArray xml = DocumentSigner::sign(nfe, signer).xml;
    keepDocument(QStringLiteral("camada-regras-de-texto.xml"), xml);
    // Trimmed, the line break turned into a blank, accents kept, special characters escaped.
    EXPECT_TRUE(xml.contains("<infCpl>Pedido 55 Entregar pela manhã</infCpl>")) << xml.constData();
    EXPECT_TRUE(xml.contains("<xProd>PRODUTO 1 - CAFE &amp; ACUCAR &lt;PACOTE&gt;</xProd>"));
    // 2.5 x 3.333 = 8.3325, two decimals by NBR 5891; quantities keep four; zero vDesc of an
    // item is not written (its type does not accept zero); totals write their zeros.
    EXPECT_TRUE(xml.contains("<qCom>2.5000</qCom><vUnCom>3.3330</vUnCom><vProd>8.33</vProd>"));
    // The item is spelled out from its opening tag up to where vDesc would follow, because a
    // search for the tag alone would also find the one in the totals.
    EXPECT_FALSE(xml.contains("<prod><cProd>P1</cProd><cEAN>SEM GTIN</cEAN><xProd>PRODUTO 1 - CAFE &amp; ACUCAR "
                              "&lt;PACOTE&gt;</xProd><NCM>09012100</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.5000"
                              "</qCom><vUnCom>3.3330</vUnCom><vProd>8.33</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>UN"
                              "</uTrib><qTrib>2.5000</qTrib><vUnTrib>3.3330</vUnTrib><vDesc>"));
    EXPECT_TRUE(xml.contains("<vICMSDeson>0.00</vICMSDeson>"));
    // Rates are padded to four decimals, unlike the two of money values.
    EXPECT_TRUE(xml.contains("<pICMS>18.0000</pICMS>"));
    // No empty tags in the document (the signature has its empty algorithm elements).
    const QString document = QString::fromUtf8(xml.left(xml.indexOf("<Signature")));
    // The first alternative finds a tag closed at once by its own name, through the
    // back-reference, and the second a self-closed tag. The text is cut before the signature,
    // whose empty elements would match.
    EXPECT_FALSE(document.contains(QRegularExpression(QStringLiteral("<(\\w+)[^>]*></\\1>|<\\w+[^>]*/>"))));
}

TEST(DocumentSigner, AFullNFeOf990ItemsWithTheTaxReformGroupsIsValid)
{
    // 990 is the most items the layout allows in one note, and the second argument asks the sample
    // for the tax reform groups.
    NFe nfe = sampleNFe(990, true);
    const Signer signer(testCertificate());
    const SignedDocument signedDoc = DocumentSigner::sign(nfe, signer);
    keepDocument(QStringLiteral("camada-990-itens.xml"), signedDoc.xml);
    EXPECT_TRUE(signedDoc.xml.contains("<IBSCBSTot>"));
    // The attribute is part of the search so that detPag, which begins with the same letters, is
    // not counted.
    EXPECT_EQ(signedDoc.xml.count("<det nItem="), 990);
    expectCheckersAccept(signedDoc.xml);
}

TEST(DocumentSigner, ASchemaFailureStopsTheDocumentWithTheAlerts)
{
    NFe nfe = sampleNFe(1);
    nfe.infNFe.det[0].prod.NCM = QStringLiteral("1234"); // 2 or 8 digits
    const Signer signer(testCertificate());
    // A try block instead of EXPECT_THROW, as the alerts the exception carries are examined.
    // FAIL() leaves the test if sign() returns normally.
    try {
        DocumentSigner::sign(nfe, signer);
        FAIL() << "an invalid document was accepted";
    } catch (const SchemaValidationError& e) {
        // ASSERT, not EXPECT: the next check reads the first alert, which must exist.
        ASSERT_EQ(e.alerts().size(), 1) << e.message().toStdString();
        EXPECT_TRUE(e.alerts()[0].startsWith(QStringLiteral("[ NFe/infNFe/det/prod/NCM ] Código NCM")))
            << e.alerts()[0].toStdString();
    }
}

TEST(DocumentSigner, AnExpiredCertificateCannotSign)
{
    const Certificate expired = Certificate::fromPfxFile(testPfx().expired, testPfx().password);
    NFe nfe = sampleNFe(1);
    // Loading the certificate and building the Signer stay outside the try block: both must
    // succeed with an expired certificate, and the refusal is expected from sign() itself.
    const Signer signer(expired);
    try {
        DocumentSigner::sign(nfe, signer);
        FAIL() << "signed with an expired certificate";
    } catch (const CertificateError& e) {
        // The kind is what tells an expired certificate from other causes of a CertificateError,
        // without reading the message.
        EXPECT_EQ(e.kind(), CertificateError::Kind::Expired);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Certificado digital vencido em "))) << e.message().toStdString();
    }
}
