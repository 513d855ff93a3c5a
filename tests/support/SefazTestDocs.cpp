/*
 * Composes small signed fiscal documents for the web-service tests and checks documents with
 * outside tools. makeSignedNote() builds the access key first, writes the XML around it and passes
 * it to signWithTestCertificate(), which has xmlsec1 sign it through files in a temporary folder.
 * authorityProtocol() signs inside the process instead, with the program's own Signer. The two
 * checkers at the end run xmllint and xmlsec1 and judge by the exit code. Certificates and the
 * CNPJ come from the one TestPki instance, so documents and checks agree on them.
 */
#include "SefazTestDocs.h"

#include "SefazStandIn.h"
#include "TestPki.h"
#include "TestSupport.h"
#include "platform/core/Version.h"
#include "platform/fiscal/Certificate.h"
#include "platform/fiscal/Signer.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <stdexcept>

namespace zorv::test {

namespace {

// Modulo 11 over the digits from right to left. Expects digits alone: digitValue() gives -1 for
// another character, which would enter the sum unnoticed.
int checkDigit(const QString& first43)
{
    int sum = 0, weight = 2;
    for (int i = first43.size() - 1; i >= 0; --i) {
        sum += first43[i].digitValue() * weight;
        // The weights run from 2 to 9 and start again: the eighth digit from the right weighs 9,
        // the ninth 2.
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int rest = sum % 11;
    // A rest of 0 or 1 would give 11 or 10, two digits where the key has room for one, so both
    // become 0. A sum of 25 leaves 3 and gives 8.
    return rest < 2 ? 0 : 11 - rest;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

// A short write counts as a failure too. The file closes when f goes out of scope, before an
// outside tool opens it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace

// The result -1 covers a program that cannot start, one still running after 60 seconds and one
// that crashed. In the first two cases *output is left untouched.
int runTool(const QString& program, const QStringList& arguments, QByteArray* output)
{
    QProcess p;
    // readAll() reads standard output, while the tools report their errors on standard error;
    // without merging, those messages would be lost.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(60000)) return -1;
    if (output) *output = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Adds an empty signature template to the document and lets xmlsec1 fill it in. The id goes into
// the search pattern as it is, so it should hold plain letters and digits.
QByteArray signWithTestCertificate(const QByteArray& xml, const QString& id)
{
    // The element that carries the Id, and the root that receives the signature.
    const QRegularExpression idElement(QStringLiteral("<([A-Za-z]+)[^>]*\\sId=\"%1\"").arg(id));
    // The captured element name is needed again below: without a DTD, xmlsec1 must be told which
    // element's Id attribute is an identifier, or the reference to it cannot be resolved.
    const auto m = idElement.match(QString::fromUtf8(xml));
    if (!m.hasMatch()) throw std::runtime_error("no element with Id " + id.toStdString());
    // DigestValue, SignatureValue and X509Certificate are left empty for xmlsec1 to fill.
    const QByteArray templ =
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><CanonicalizationMethod "
        "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/><SignatureMethod "
        "Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/><Reference URI=\"#"
        + id.toUtf8()
        + "\"><Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/><Transform "
          "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms><DigestMethod "
          "Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue/></Reference></SignedInfo><SignatureValue/>"
          "<KeyInfo><X509Data><X509Certificate/></X509Data></KeyInfo></Signature>";
    QByteArray doc = xml;
    // The last closing tag is the root's, so the signature becomes the root's last child: in a
    // note it lands between the end of infNFe and the end of NFe. The root therefore needs a
    // closing tag of its own.
    const qsizetype close = doc.lastIndexOf("</");
    doc.insert(close, templ);

    const QString dir = makeTempDir(QStringLiteral("sign"));
    writeFile(dir + QStringLiteral("/in.xml"), doc);
    const TestPki& pki = TestPki::instance();
    QByteArray out;
    const int rc = runTool(QStringLiteral("xmlsec1"),
                           {QStringLiteral("--sign"), QStringLiteral("--pkcs12"), pki.clientLeafPfxFile, QStringLiteral("--pwd"),
                            QString::fromUtf8(pki.pfxPassword), QStringLiteral("--id-attr:Id"), m.captured(1),
                            QStringLiteral("--output"), dir + QStringLiteral("/out.xml"), dir + QStringLiteral("/in.xml")},
                           &out);
    if (rc != 0) throw std::runtime_error("xmlsec1 --sign failed: " + out.toStdString());
    return readFile(dir + QStringLiteral("/out.xml"));
}

QByteArray authorityProtocol(const QString& tpAmb, const QString& key, const QString& dhRecbto, const QString& nProt,
                             const QString& digVal, int cStat, const QString& xMotivo, const QString& verAplic)
{
    // Escapes the value, so an ampersand or angle bracket in xMotivo keeps the XML well formed.
    // The name is written as given.
    const auto tag = [](const char* name, const QString& value) {
        return QByteArray("<") + name + ">" + value.toHtmlEscaped().toUtf8() + "</" + name + ">";
    };
    // The fields follow the sequence the schema demands, with nProt and digVal between dhRecbto
    // and cStat; a new field has to go in at its schema position.
    QByteArray inf = tag("tpAmb", tpAmb) + tag("verAplic", verAplic) + tag("chNFe", key) + tag("dhRecbto", dhRecbto);
    if (!nProt.isEmpty()) inf += tag("nProt", nProt);
    if (!digVal.isEmpty()) inf += tag("digVal", digVal);
    inf += tag("cStat", QString::number(cStat)) + tag("xMotivo", xMotivo);
    if (nProt.isEmpty())
        return "<protNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infProt>" + inf + "</infProt></protNFe>";
    const QString id = QStringLiteral("ID") + nProt;
    const QByteArray prot = "<protNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infProt Id=\"" + id.toUtf8()
                            + "\">" + inf + "</infProt></protNFe>";
    // One signer for the whole process: the authority answers from several threads.
    static const fiscal::Signer authority(
        fiscal::Certificate::fromPfx(TestPki::instance().authorityPfx, TestPki::instance().pfxPassword));
    // Callers share this signer with no lock here, so signElement() has to stay usable from
    // several threads at once.
    return authority.signElement(prot, id);
}

TestNote makeSignedNote(int model, int number, int tpEmis, const QString& givenCode, const QString& natOp)
{
    // The time is moved to UTC-3 because dhEmi ends in a fixed -03:00. Key and dhEmi both use this
    // value, so they agree on the month: 01:00 UTC on 1 May is 22:00 on 30 April, and the key gets
    // 04.
    const QDateTime now = QDateTime::currentDateTime().toOffsetFromUtc(-3 * 3600);
    const QString cnpj = TestPki::instance().clientCnpj;
    QString code = givenCode;
    // The code may not equal the note's number, so a given code that does is replaced by a random
    // one: "00000005" for note 5 is not kept. Random codes start at 10000000 and so have eight
    // digits without padding; a given code needs eight as well.
    while (code.isEmpty() || code.toInt() == number) {
        code = QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(10000000, 99999999));
    }
    // The parts must add up to 43 digits: 2 state, 4 year and month, 14 CNPJ, 2 model, 3 series, 9
    // number, 1 tpEmis and 8 code. Note 7 is written 000000007.
    const QString first43 = QStringLiteral("35") + now.toString(QStringLiteral("yyMM")) + cnpj + QString::number(model)
                            + QStringLiteral("001") + QStringLiteral("%1").arg(number, 9, 10, QLatin1Char('0'))
                            + QString::number(tpEmis) + code;
    const int dv = checkDigit(first43);
    const QString key = first43 + QString::number(dv);
    const QString dhEmi = now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss-03:00"));
    // These fields repeat the key's parts and must change with them, though series and number
    // stand here without padding. natOp is inserted unescaped, so it must not contain an ampersand
    // or angle bracket.
    QByteArray ide = "<ide><cUF>35</cUF><cNF>" + code.toUtf8() + "</cNF><natOp>" + natOp.toUtf8() + "</natOp><mod>"
                     + QByteArray::number(model) + "</mod><serie>1</serie><nNF>" + QByteArray::number(number) + "</nNF><dhEmi>"
                     + dhEmi.toUtf8() + "</dhEmi><tpNF>1</tpNF><idDest>1</idDest><cMunFG>3550308</cMunFG><tpImp>"
                     + (model == 65 ? "4" : "1") + "</tpImp><tpEmis>" + QByteArray::number(tpEmis) + "</tpEmis><cDV>"
                     + QByteArray::number(dv)
                     + "</cDV><tpAmb>2</tpAmb><finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres>"
                       "<procEmi>0</procEmi><verProc>Zorv " ZORV_VERSAO_PROGRAMA "</verProc>";
    // An emission type other than 1 is contingency, which also states when it began and why. Both
    // fields belong at the end of ide.
    if (tpEmis != 1) ide += "<dhCont>" + dhEmi.toUtf8() + "</dhCont><xJust>ERRO ACESSO WEBSERVICE DO AUTORIZADOR</xJust>";
    ide += "</ide>";
    // The amounts depend on each other: 1 unit at 10.00 gives the item's vProd, the total's vProd,
    // vNF and the payment's vPag. Change one and the others must follow.
    const QByteArray xml =
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe" + key.toUtf8() + "\">" + ide
        + "<emit><CNPJ>" + cnpj.toUtf8()
        + "</CNPJ><xNome>EMPRESA TESTE LTDA</xNome><enderEmit><xLgr>RUA DAS FLORES</xLgr><nro>100</nro><xBairro>CENTRO"
          "</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01001000</CEP><cPais>1058</cPais><xPais>BRASIL"
          "</xPais></enderEmit><IE>111111111111</IE><CRT>1</CRT></emit>"
          "<det nItem=\"1\"><prod><cProd>1</cProd><cEAN>SEM GTIN</cEAN><xProd>NOTA FISCAL EMITIDA EM AMBIENTE DE "
          "HOMOLOGACAO - SEM VALOR FISCAL</xProd><NCM>22030000</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.0000</qCom>"
          "<vUnCom>10.00</vUnCom><vProd>10.00</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib><qTrib>1.0000</qTrib>"
          "<vUnTrib>10.00</vUnTrib><indTot>1</indTot></prod><imposto><ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN>"
          "</ICMSSN102></ICMS><PIS><PISNT><CST>07</CST></PISNT></PIS><COFINS><COFINSNT><CST>07</CST></COFINSNT></COFINS>"
          "</imposto></det><total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP>"
          "<vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>10.00</vProd>"
          "<vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI><vIPIDevol>0.00"
          "</vIPIDevol><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro><vNF>10.00</vNF></ICMSTot></total>"
          "<transp><modFrete>9</modFrete></transp><pag><detPag><tPag>01</tPag><vPag>10.00</vPag></detPag></pag>"
          "</infNFe></NFe>";
    return TestNote{key, signWithTestCertificate(xml, QStringLiteral("NFe") + key)};
}

// The exit code decides, because xmllint also prints a line when the file validates. schemaFile is
// a name inside schemaDir(), while file is a path of its own; --nonet keeps schema lookups off the
// network.
QString xmllintErrors(const QString& file, const QString& schemaFile)
{
    QByteArray out;
    const int rc = runTool(QStringLiteral("xmllint"),
                           {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"),
                            SefazStandIn::schemaDir() + QLatin1Char('/') + schemaFile, file},
                           &out);
    return rc == 0 ? QString() : QString::fromUtf8(out);
}

// idElement is the name of the signed element, such as infNFe or infProt, not the value of its Id.
// The certificate inside the signature has to chain to the test CA.
QString xmlsecVerifyErrors(const QString& file, const QString& idElement)
{
    QByteArray out;
    const int rc = runTool(QStringLiteral("xmlsec1"),
                           {QStringLiteral("--verify"), QStringLiteral("--id-attr:Id"), idElement,
                            QStringLiteral("--trusted-pem"), TestPki::instance().caFile, file},
                           &out);
    return rc == 0 ? QString() : QString::fromUtf8(out);
}

} // namespace zorv::test
