// Validation against the shipped official schemas: loaded once (also when the first uses
// come from several threads at once), failures reported per element in the alert format,
// agreeing with xmllint.
#include "FiscalTestSupport.h"
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/fiscal/AccessKey.h"
#include "platform/fiscal/FiscalError.h"
#include "platform/fiscal/FiscalPaths.h"
#include "platform/fiscal/NFeXml.h"
#include "platform/fiscal/SchemaValidator.h"

#include <QDir>
#include <QFile>

#include <future>
#include <vector>

using namespace zorv::fiscal;
using namespace zorv::fiscal::test;

namespace {

// A signed-looking document: the schema wants a Signature, whose content it checks only
// for shape.
QByteArray withDummySignature(NFe nfe)
{
    AccessKey::apply(nfe);
    XmlNode sig;
    sig.name = QStringLiteral("Signature");
    sig.ns = QString::fromLatin1(DSigNamespace);
    const auto leaf = [](const char* name, const char* text) {
        XmlNode n;
        n.name = QLatin1String(name);
        n.text = QLatin1String(text);
        return n;
    };
    const auto withAlgorithm = [](const char* name, const char* algorithm) {
        XmlNode n;
        n.name = QLatin1String(name);
        n.attributes.emplace_back(QStringLiteral("Algorithm"), QLatin1String(algorithm));
        return n;
    };
    XmlNode signedInfo;
    signedInfo.name = QStringLiteral("SignedInfo");
    signedInfo.children.push_back(withAlgorithm("CanonicalizationMethod", "http://www.w3.org/TR/2001/REC-xml-c14n-20010315"));
    signedInfo.children.push_back(withAlgorithm("SignatureMethod", "http://www.w3.org/2000/09/xmldsig#rsa-sha1"));
    XmlNode reference;
    reference.name = QStringLiteral("Reference");
    reference.attributes.emplace_back(QStringLiteral("URI"), QLatin1Char('#') + nfe.infNFe.Id);
    XmlNode transforms;
    transforms.name = QStringLiteral("Transforms");
    transforms.children.push_back(withAlgorithm("Transform", "http://www.w3.org/2000/09/xmldsig#enveloped-signature"));
    transforms.children.push_back(withAlgorithm("Transform", "http://www.w3.org/TR/2001/REC-xml-c14n-20010315"));
    reference.children.push_back(transforms);
    reference.children.push_back(withAlgorithm("DigestMethod", "http://www.w3.org/2000/09/xmldsig#sha1"));
    reference.children.push_back(leaf("DigestValue", "AAAAAAAAAAAAAAAAAAAAAAAAAAA="));
    signedInfo.children.push_back(reference);
    sig.children.push_back(signedInfo);
    sig.children.push_back(leaf("SignatureValue", "AAAA"));
    XmlNode keyInfo;
    keyInfo.name = QStringLiteral("KeyInfo");
    XmlNode x509Data;
    x509Data.name = QStringLiteral("X509Data");
    x509Data.children.push_back(leaf("X509Certificate", "AAAA"));
    keyInfo.children.push_back(x509Data);
    sig.children.push_back(keyInfo);
    nfe.signature = sig;
    return NFeXml::write(nfe);
}

} // namespace

// First in this file: the schema is loaded by whichever thread comes first.
TEST(SchemaValidator, FirstUsesFromSeveralThreadsShareOneLoad)
{
    const QByteArray xml = withDummySignature(sampleNFe(5));
    std::vector<std::future<int>> results;
    for (int t = 0; t < 8; ++t)
        results.push_back(std::async(std::launch::async, [&xml] {
            int failures = 0;
            for (int i = 0; i < 20; ++i) failures += int(SchemaValidator::validate(xml).size());
            return failures;
        }));
    for (auto& r : results) {
        EXPECT_EQ(r.get(), 0);
    }
}

TEST(SchemaValidator, EachFailureNamesItsElementAndTheSchemasDescription)
{
    struct Case {
        const char* what;
        std::function<void(NFe&)> change;
        QString alertStart; // path and description
        QString messagePart;
    } cases[] = {
        {"missing natOp", [](NFe& n) { n.infNFe.ide.natOp.clear(); },
         QStringLiteral("[ NFe/infNFe/ide/mod ] Código do modelo do Documento Fiscal."),
         QStringLiteral("This element is not expected. Expected is ( natOp ).")},
        {"NCM of 4 digits", [](NFe& n) { n.infNFe.det[1].prod.NCM = QStringLiteral("1234"); },
         QStringLiteral("[ NFe/infNFe/det[2]/prod/NCM ] Código NCM (8 posições)"), QStringLiteral("[facet 'pattern']")},
        {"total with three decimals", [](NFe& n) { n.infNFe.det[0].prod.vProd = Decimal::verbatim(QStringLiteral("8.333")); },
         QStringLiteral("[ NFe/infNFe/det[1]/prod/vProd ] Valor bruto do produto ou serviço. - "),
         QStringLiteral("The value '8.333' is not accepted")},
        {"unknown state", [](NFe& n) { n.infNFe.emitente.enderEmit.UF = QStringLiteral("XX"); },
         QStringLiteral("[ NFe/infNFe/emit/enderEmit/UF ] Sigla da UF"), QStringLiteral("[facet 'enumeration']")},
        {"a character outside the layout's range", [](NFe& n) { n.infNFe.emitente.xNome = QStringLiteral("EMPRESA\u20ACTESTE"); },
         QStringLiteral("[ NFe/infNFe/emit/xNome ] Razão Social ou Nome do emitente"), QStringLiteral("[facet 'pattern']")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NFe nfe = sampleNFe(2);
        c.change(nfe);
        const QByteArray xml = withDummySignature(nfe);
        const QList<SchemaAlert> alerts = SchemaValidator::validate(xml);
        ASSERT_EQ(alerts.size(), 1);
        const QString text = alerts[0].format();
        EXPECT_TRUE(text.startsWith(c.alertStart)) << text.toStdString();
        EXPECT_TRUE(alerts[0].message.contains(c.messagePart)) << alerts[0].message.toStdString();
        EXPECT_FALSE(alerts[0].message.contains(QStringLiteral("{http"))) << alerts[0].message.toStdString();
        EXPECT_GT(alerts[0].line, 0);
        if (requireTool(QStringLiteral("xmllint"))) {
            EXPECT_FALSE(xmllintSchema(xml).ok()); // the independent checker agrees
        }
    }
    // The same document unchanged is valid, for both.
    const QByteArray valid = withDummySignature(sampleNFe(2));
    EXPECT_TRUE(SchemaValidator::validate(valid).isEmpty());
    if (requireTool(QStringLiteral("xmllint"))) {
        EXPECT_TRUE(xmllintSchema(valid).ok());
    }
}

TEST(SchemaValidator, AlertFormatsAndTheThrowingForm)
{
    NFe nfe = sampleNFe(1);
    nfe.infNFe.ide.tpAmb = QStringLiteral("3");
    const QByteArray xml = withDummySignature(nfe);
    const QList<SchemaAlert> alerts = SchemaValidator::validate(xml);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].format(QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.")),
              QStringLiteral("TAG:NFe/infNFe/ide/ ID:/tpAmb(Identificação do Ambiente:) - ") + alerts[0].message
                  + QLatin1Char('.'));
    try {
        SchemaValidator::ensureValid(xml);
        FAIL() << "no exception";
    } catch (const SchemaValidationError& e) {
        ASSERT_EQ(e.alerts().size(), 1);
        EXPECT_EQ(e.alerts()[0], alerts[0].format());
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Falha na validação do XML pelo schema nfe_v4.00.xsd:\n[ ")));
    }
}

TEST(SchemaValidator, SamplesAndSchemaChoiceByRoot)
{
    EXPECT_TRUE(SchemaValidator::validate(readFile(samplePath(QStringLiteral("nfce_com_qrcode.xml")))).isEmpty());
    EXPECT_TRUE(SchemaValidator::validate(readFile(samplePath(QStringLiteral("nfe_layout4_com_prot.xml")))).isEmpty());
    EXPECT_EQ(SchemaValidator::schemaFileFor(QStringLiteral("nfeProc")), QStringLiteral("procNFe_v4.00.xsd"));
    EXPECT_EQ(SchemaValidator::schemaFileFor(QStringLiteral("consStatServ"), QStringLiteral("4.00")),
              QStringLiteral("consStatServ_v4.00.xsd"));
    EXPECT_EQ(SchemaValidator::schemaFileFor(QStringLiteral("desconhecido"), QStringLiteral("4.00")), QString());
    EXPECT_THROW(SchemaValidator::validate(QByteArray("<desconhecido/>")), FiscalError);
    EXPECT_THROW(SchemaValidator::validate(QByteArray("<NFe/>"), QStringLiteral("naoexiste_v1.00.xsd")), FiscalError);
}

TEST(SchemaValidator, SchemasAreFoundInTheDataRootBeforeTheShippedCopy)
{
    const QString shipped = FiscalPaths::schemasDir();
    EXPECT_TRUE(shipped.endsWith(QStringLiteral("share/schemas/nfe"))) << shipped.toStdString();

    // A shop's own copy under <data root>/Schemas/NFe wins.
    const QString own = zorv::test::dataRoot() + QStringLiteral("/Schemas/NFe");
    QDir().mkpath(own);
    for (const QString& f : QDir(shipped).entryList(QDir::Files))
        QFile::copy(shipped + QLatin1Char('/') + f, own + QLatin1Char('/') + f);
    EXPECT_EQ(FiscalPaths::schemasDir(), own);

    // An explicit folder wins over both; one without the schemas is passed over.
    FiscalPaths::setSchemasDir(shipped);
    EXPECT_EQ(FiscalPaths::schemasDir(), shipped);
    FiscalPaths::setSchemasDir(zorv::test::makeTempDir(QStringLiteral("vazio")));
    EXPECT_EQ(FiscalPaths::schemasDir(), own);
    FiscalPaths::setSchemasDir({});
    QDir(own).removeRecursively();
    EXPECT_EQ(FiscalPaths::schemasDir(), shipped);
}
