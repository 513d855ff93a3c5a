// Suppliers' files: each NF-e or nfeProc of a folder is read into the model, written back
// and compared value by value with the original (a loss fails), and judged by our own
// checks: key (check digit and every part against the document), signature (over the bytes
// as they are) and schema. Broken keys or signatures are reported, not failures.
//
// ZORV_FISCAL_SAMPLES_DIR names the folder of real files; the report goes to
// $ZORV_FISCAL_OUT/samples-report.txt, one line per file:
//   <file name> key=OK|FAIL sig=OK|FAIL xsd=OK|FAIL
// Signatures are verified against the ICP-Brasil roots the program ships or, when
// ZORV_FISCAL_SAMPLES_CA names a PEM file, against the authorities in it (the roots need the
// intermediate authorities of the signers' certificates beside them: a signature carries its
// signer's certificate alone).
#include "FiscalTestSupport.h"
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/core/Exceptions.h"
#include "platform/fiscal/AccessKey.h"
#include "platform/fiscal/DocumentSigner.h"
#include "platform/fiscal/NFeXml.h"
#include "platform/fiscal/SchemaValidator.h"
#include "platform/fiscal/Signer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <iostream>

using namespace zorv::fiscal;
using namespace zorv::fiscal::test;

namespace {

struct Verdict {
    bool key = false;
    bool sig = false;
    bool xsd = false;
    QStringList lost; // values of the file the rewritten model does not have
    QString error; // the file could not be read as an NF-e at all
};

Verdict judge(const QByteArray& bytes, const QString& caBundle)
{
    Verdict v;
    try {
        const XmlDoc doc = XmlDoc::parse(bytes);
        const DocumentKind kind = NFeXml::kindOf(doc.root());
        if (kind != DocumentKind::NFe && kind != DocumentKind::NFeProc) {
            v.error = QStringLiteral("não é uma NF-e nem um nfeProc");
            return v;
        }
        const NFeProc proc = NFeXml::readNFeProc(doc.root());
        try {
            v.key = AccessKey::mismatches(proc.nfe).isEmpty();
        } catch (const zorv::Exception&) {
            v.key = false;
        }
        v.sig = verifySignatures(bytes, caBundle).valid;
        v.xsd = SchemaValidator::validate(doc.get()).isEmpty();
        const QByteArray rewritten = kind == DocumentKind::NFeProc ? NFeXml::write(proc) : NFeXml::write(proc.nfe);
        v.lost = compareValues(bytes, rewritten).missing;
    } catch (const zorv::Exception& e) {
        v.error = e.message();
    }
    return v;
}

QString verdictLine(const QString& name, const Verdict& v)
{
    const auto ok = [](bool b) { return b ? QStringLiteral("OK") : QStringLiteral("FAIL"); };
    return QStringLiteral("%1 key=%2 sig=%3 xsd=%4").arg(name, ok(v.key), ok(v.sig), ok(v.xsd));
}

// Judges every *.xml of `dir` (by name), signatures against `caBundle` (empty: the shipped
// roots), writes the report, fails on losses and unreadable files. Returns the report lines.
QStringList checkFolder(const QString& dir, const QString& reportPath, const QString& caBundle)
{
    QStringList lines;
    const QStringList files = QDir(dir).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const Verdict v = judge(readFile(dir + QLatin1Char('/') + name), caBundle);
        EXPECT_TRUE(v.error.isEmpty()) << v.error.toStdString();
        EXPECT_TRUE(v.lost.isEmpty()) << "lost values:\n" << v.lost.join(QLatin1Char('\n')).toStdString();
        lines << verdictLine(name, v);
    }
    QDir().mkpath(QFileInfo(reportPath).absolutePath());
    QFile report(reportPath);
    if (report.open(QIODevice::WriteOnly | QIODevice::Text))
        report.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return lines;
}

QString reportPath(const QString& fallbackDir)
{
    const QString out = outputDir();
    return (out.isEmpty() ? fallbackDir : out) + QStringLiteral("/samples-report.txt");
}

void write(const QString& path, const QByteArray& bytes)
{
    keepDocument(QStringLiteral("amostra-") + QFileInfo(path).fileName(), bytes);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(withXmlDeclaration(bytes));
}

} // namespace

TEST(SuppliersSamples, EveryFileOfTheSamplesFolder)
{
    const QString dir = QFile::decodeName(qgetenv("ZORV_FISCAL_SAMPLES_DIR"));
    if (dir.isEmpty()) GTEST_SKIP() << "ZORV_FISCAL_SAMPLES_DIR is not set";
    ASSERT_TRUE(QDir(dir).exists()) << dir.toStdString();
    const QString ca = QFile::decodeName(qgetenv("ZORV_FISCAL_SAMPLES_CA"));
    if (!ca.isEmpty()) {
        ASSERT_TRUE(QFileInfo(ca).isFile()) << "ZORV_FISCAL_SAMPLES_CA: " << ca.toStdString();
    }
    const QString path = reportPath(zorv::test::makeTempDir(QStringLiteral("amostras")));
    const QStringList lines = checkFolder(dir, path, ca);
    std::cout << "Relatório: " << path.toStdString() << '\n' << lines.join(QLatin1Char('\n')).toStdString() << '\n';
}

// The same procedure on a folder whose verdicts are known: the bundled samples (re-indented
// after signing by their issuers; the NFC-e's key also ends in 9 where its check digit is 8),
// a good document and one of each kind of fault.
TEST(SuppliersSamples, VerdictsOfKnownFiles)
{
    const QString dir = zorv::test::makeTempDir(QStringLiteral("conhecidas"));
    for (const QString& name : {QStringLiteral("nfce_com_qrcode.xml"), QStringLiteral("nfe_layout4_com_prot.xml")})
        QFile::copy(samplePath(name), dir + QLatin1Char('/') + name);

    const Signer signer(testCertificate());
    NFe good = sampleNFe(2);
    const QByteArray goodXml = DocumentSigner::sign(good, signer).xml;
    write(dir + QStringLiteral("/boa.xml"), goodXml);

    QByteArray indented = goodXml;
    indented.replace("><", ">\n  <");
    write(dir + QStringLiteral("/reindentada.xml"), indented);

    // A wrong check digit, signed as it is.
    NFe wrongKey = sampleNFe(1);
    AccessKey::apply(wrongKey);
    QString id = wrongKey.infNFe.Id;
    id[46] = QChar('0' + (id[46].digitValue() + 1) % 10);
    wrongKey.infNFe.Id = id;
    XmlDoc wrongDoc = NFeXml::toXmlDoc(wrongKey);
    signer.sign(firstChildElement(wrongDoc.root(), "infNFe"));
    write(dir + QStringLiteral("/chave-errada.xml"), serializeNode(wrongDoc.root()));

    // Off the schema (a state that does not exist), signed without validation.
    NFe offSchema = sampleNFe(1);
    offSchema.infNFe.emitente.enderEmit.UF = QStringLiteral("XX");
    write(dir + QStringLiteral("/fora-do-schema.xml"), DocumentSigner::sign(offSchema, signer, {}, false).xml);

    const QStringList lines = checkFolder(dir, dir + QStringLiteral("/samples-report.txt"), testCaBundle());
    EXPECT_EQ(lines.join(QLatin1Char('\n')).toStdString(), "boa.xml key=OK sig=OK xsd=OK\n"
                                                           "chave-errada.xml key=FAIL sig=OK xsd=OK\n"
                                                           "fora-do-schema.xml key=OK sig=OK xsd=FAIL\n"
                                                           "nfce_com_qrcode.xml key=FAIL sig=FAIL xsd=OK\n"
                                                           "nfe_layout4_com_prot.xml key=OK sig=FAIL xsd=OK\n"
                                                           "reindentada.xml key=OK sig=FAIL xsd=OK");
    EXPECT_EQ(readFile(dir + QStringLiteral("/samples-report.txt")), (lines.join(QLatin1Char('\n')) + '\n').toUtf8());
}
