#pragma once
// Fixtures of the fiscal tests: certificates made by the openssl command line for this test
// run (no private key is committed), realistic NF-e / NFC-e models, the Debian checkers
// xmllint and xmlsec1 run as separate processes, and the ZORV_FISCAL_OUT hook.
#include "platform/fiscal/Certificate.h"
#include "platform/fiscal/NFeDocument.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zorv::fiscal::test {

inline constexpr const char* TestCnpj = "11222333000181";

// PFX files of one RSA-2048 key with a self-signed certificate (CN "EMPRESA TESTE
// LTDA:11222333000181", the ICP-Brasil CNPJ field, one year), password "1234":
struct TestPfx {
    QString dir;
    QString aes; // default export: PBES2/AES-256, SHA-256 MAC
    QString rc2; // legacy export: certificate under RC2-40, key under 3DES
    QString expired; // the same key, a certificate that expired yesterday
    QString certificate; // the certificate in PEM (trusted by xmlsec1 --verify)
    QByteArray password;
};
// Made once per test process with the openssl command line (throws when it fails).
const TestPfx& testPfx();
// The AES PFX, loaded once.
Certificate testCertificate();
// The authorities a signature by the test certificate verifies against, for
// verifySignatures(): its own PEM, as it is self-signed (the shipped ICP-Brasil roots do not
// trust it).
QString testCaBundle();

// A valid NF-e (model 55, homologation, São Paulo) with `items` items, ICMS 00, PIS and
// COFINS, batches, carrier, billing, payment, additional data and, with `taxReform`, the
// IBS/CBS groups and totals. No key yet (DocumentSigner assigns it).
NFe sampleNFe(int items = 3, bool taxReform = true);
// A valid NFC-e (model 65) for a final consumer identified by CPF, paid in cash.
NFe sampleNFCe(int items = 2);

// A file under tests/platform/fiscal/samples.
QString samplePath(const QString& name);
QByteArray readFile(const QString& path);

struct ToolResult {
    bool ran = false; // the program exists and ran
    int exitCode = -1;
    QString output; // stdout and stderr
    bool ok() const { return ran && exitCode == 0; }
};
// Runs a program to its end (time-out 60 s).
ToolResult runTool(const QString& program, const QStringList& arguments);
// xmllint --noout --schema <shipped schema> on the bytes.
ToolResult xmllintSchema(const QByteArray& xml, const QString& schemaFile = QStringLiteral("nfe_v4.00.xsd"));
// xmlsec1 --verify --id-attr:Id <idElement> trusting the test certificate.
ToolResult xmlsecVerify(const QByteArray& xml, const QString& idElement = QStringLiteral("infNFe"));
// Skips the current test when a Debian checker is missing (fails instead in CI).
bool requireTool(const QString& program);

// Every value of a document as "path=value" lines (elements with their index among siblings
// of the same name, attributes as "@name"), text normalised as the writer does (trimmed,
// line breaks as blanks).
QStringList documentValues(const QByteArray& xml);
// The values of `original` that `rewritten` does not have (a loss) and the reverse.
struct ValueDiff {
    QStringList missing;
    QStringList added;
};
ValueDiff compareValues(const QByteArray& original, const QByteArray& rewritten);

// When ZORV_FISCAL_OUT names a folder, writes the document there (with XML declaration).
void keepDocument(const QString& fileName, const QByteArray& xml);
// The folder of ZORV_FISCAL_OUT ("" when unset).
QString outputDir();

} // namespace zorv::fiscal::test
