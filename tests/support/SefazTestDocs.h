#pragma once
// Documents for the web-service tests: a small signed NF-e (55) or NFC-e (65) of the test
// company (TestPki's certificate, CNPJ 11222333000181, SP, homologation) that passes
// nfe_v4.00.xsd, and a signer for any element with an Id.
#include <QByteArray>
#include <QString>

namespace zorv::test {

struct TestNote {
    QString key;
    QByteArray signedXml;
};

// A signed note with one item of R$ 10,00. The key is composed from the note's own fields
// (state 35, this month, the test CNPJ, model, series 1, number, tpEmis, the code: random
// when empty). natOp lets two notes share a key with different contents.
TestNote makeSignedNote(int model, int number, int tpEmis = 1, const QString& code = {},
                        const QString& natOp = QStringLiteral("VENDA CONSUMIDOR"));

// Signs the element whose Id is id (enveloped XML-DSig, RSA-SHA1, inclusive C14N, as the NF-e
// schemas require) with the test company's certificate. Returns the signed bytes.
QByteArray signWithTestCertificate(const QByteArray& xml, const QString& id);

// An authorisation protocol as the authority gives it: protNFe (with the NF-e namespace) whose
// infProt carries Id "ID" + nProt, signed with the authority's certificate (TestPki's
// authorityPfx). Without nProt the protocol is not signed (an answer without a protocol of its
// own: a duplicate, a refusal).
QByteArray authorityProtocol(const QString& tpAmb, const QString& key, const QString& dhRecbto, const QString& nProt,
                             const QString& digVal, int cStat, const QString& xMotivo,
                             const QString& verAplic = QStringLiteral("SP_NFE_PL009_V4"));

// Runs a program and returns its exit code; its output goes to *output when given.
int runTool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr);

// xmllint --schema <schema of the shipped folder> on a file: empty when valid, else the output.
QString xmllintErrors(const QString& file, const QString& schemaFile);
// xmlsec1 --verify of the signature over the element named idElement (trusting the test CA):
// empty when it verifies, else the output.
QString xmlsecVerifyErrors(const QString& file, const QString& idElement);

} // namespace zorv::test
