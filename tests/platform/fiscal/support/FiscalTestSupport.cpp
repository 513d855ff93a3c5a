/*
 * Builds the invoices and certificates that fiscal tests work on, and judges the XML they produce
 * with outside programs or value by value. The sample builders assemble a model in memory from the
 * small helpers at the top: items come first, totals are summed from them, and billing and payment
 * then copy the total. Certificates come from a chain of openssl commands that runs on first use
 * and is shared by the rest of the process. The checkers write the XML to a temporary file and
 * pass its path to a child process, while the comparison flattens two documents into sorted lines
 * and subtracts one list from the other.
 */
#include "FiscalTestSupport.h"

#include "TestSupport.h"
#include "platform/core/Version.h"
#include "platform/fiscal/FiscalPaths.h"
#include "platform/fiscal/XmlBinding.h"
#include "platform/fiscal/XmlDoc.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <QHash>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <stdexcept>

namespace zorv::fiscal::test {

namespace {

// Runs openssl inside dir, so the bare file names in the arguments are read and written there. A
// failed start, a time-out or a non-zero exit code becomes an exception that carries the whole
// command and what openssl printed, because later commands depend on the files of earlier ones.
void runOpenSsl(const QString& dir, const QStringList& arguments)
{
    const ToolResult r = [&] {
        QProcess p;
        p.setWorkingDirectory(dir);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("openssl"), arguments);
        ToolResult out;
        // The second wait is reached only if the process started, so a missing openssl fails here
        // at once instead of using up the 60 seconds.
        out.ran = p.waitForStarted(10000) && p.waitForFinished(60000);
        out.exitCode = p.exitCode();
        out.output = QString::fromLocal8Bit(p.readAll());
        return out;
    }();
    if (!r.ok()) throw std::runtime_error(("openssl " + arguments.join(QLatin1Char(' ')) + " failed: " + r.output).toStdString());
}

Decimal dec(const char* text)
{
    return Decimal::parse(QString::fromLatin1(text));
}

// The city, state, postal code, country and phone are fixed, so every address agrees with the
// cMunFG and the cUF 35 set in baseIde. The optional xCpl is left to the caller.
Endereco address(const QString& street, const QString& number, const QString& district)
{
    Endereco e;
    e.xLgr = street;
    e.nro = number;
    e.xBairro = district;
    e.cMun = QStringLiteral("3550308");
    e.xMun = QStringLiteral("SAO PAULO");
    e.UF = QStringLiteral("SP");
    e.CEP = QStringLiteral("01001000");
    e.cPais = QStringLiteral("1058");
    e.xPais = QStringLiteral("BRASIL");
    e.fone = QStringLiteral("1133334444");
    return e;
}

// Holds what both models share. The callers still have to set tpImp and indFinal, which differ
// between model 55 and model 65. The issue time is a constant, so it does not vary from run to
// run.
Ide baseIde(const QString& model, const QString& number)
{
    Ide ide;
    ide.cUF = QStringLiteral("35");
    ide.natOp = QStringLiteral("VENDA DE MERCADORIA");
    ide.mod = model;
    ide.serie = QStringLiteral("1");
    ide.nNF = number;
    ide.dhEmi = QStringLiteral("2026-12-05T10:15:00-03:00");
    ide.tpNF = QStringLiteral("1");
    ide.idDest = QStringLiteral("1");
    ide.cMunFG = QStringLiteral("3550308");
    ide.tpEmis = QStringLiteral("1");
    ide.tpAmb = QStringLiteral("2");
    ide.finNFe = QStringLiteral("1");
    ide.indPres = QStringLiteral("1");
    ide.procEmi = QStringLiteral("0");
    // Follows the program version, so the text of a sample changes with each release; an expected
    // value should be built from the same constant.
    ide.verProc = QStringLiteral("Zorv ") + QString::fromLatin1(zorv::VersaoPrograma);
    return ide;
}

Emit issuer()
{
    Emit e;
    // The same CNPJ goes into the subject and the alternative name of the test certificate, so
    // issuer and signer match.
    e.CNPJ = QString::fromLatin1(TestCnpj);
    e.xNome = QStringLiteral("EMPRESA TESTE LTDA");
    e.xFant = QStringLiteral("LOJA TESTE");
    e.enderEmit = address(QStringLiteral("RUA DAS FLORES"), QStringLiteral("100"), QStringLiteral("CENTRO"));
    e.enderEmit.xCpl = QStringLiteral("SALA 2");
    e.IE = QStringLiteral("123456789012");
    e.CRT = QStringLiteral("3");
    return e;
}

// One item: quantity x price, ICMS 18 %, PIS 1.65 %, COFINS 7.6 %, and optionally IBS/CBS.
Det item(int n, const Decimal& quantity, const Decimal& price, const Decimal& total, bool taxReform)
{
    // The line total is passed in, not computed from quantity and price, so the caller decides how
    // it is rounded. The tax amounts are derived from that total, and fillTotals later adds them
    // up.
    Det d;
    d.nItem = QString::number(n);
    Prod& p = d.prod;
    p.cProd = QStringLiteral("P%1").arg(n);
    p.cEAN = QStringLiteral("SEM GTIN");
    // The ampersand and the angle brackets are there on purpose: they must be escaped in XML and
    // come back unchanged when read.
    p.xProd = QStringLiteral("PRODUTO %1 - CAFE & ACUCAR <PACOTE>").arg(n);
    p.NCM = QStringLiteral("09012100");
    p.CFOP = QStringLiteral("5102");
    p.uCom = p.uTrib = QStringLiteral("UN");
    p.qCom = p.qTrib = quantity;
    p.vUnCom = p.vUnTrib = price;
    p.vProd = total;
    p.cEANTrib = QStringLiteral("SEM GTIN");
    p.indTot = QStringLiteral("1");
    p.vDesc = Decimal(Money(0)); // zero: not written (the type does not accept it)

    Imposto& t = d.imposto;
    t.vTotTrib = dec("1.23");
    // ICMS, PIS and COFINS are optional members that exist only after emplace(). fillTotals
    // dereferences all three without a test, so an item built here must keep them.
    Icms& icms = t.ICMS.emplace();
    icms.group = QStringLiteral("ICMS00");
    icms.orig = QStringLiteral("0");
    icms.CST = QStringLiteral("00");
    icms.modBC = QStringLiteral("3");
    icms.vBC = total;
    icms.pICMS = Decimal(Money(18));
    // The percentage is taken on the line total and then brought to 2 decimals. For 8.33 at 18 %
    // that is 1.4994, written as 1.50.
    icms.vICMS = Decimal(total.toMoney().percent(Money(18)), 2);
    Pis& pis = t.PIS.emplace();
    pis.group = QStringLiteral("PISAliq");
    pis.CST = QStringLiteral("01");
    pis.vBC = total;
    pis.pPIS = dec("1.65");
    // 1.65 % of 8.33 is 0.137445, so this item carries 0.14. The rate is parsed a second time as
    // Money because percent() works on that type, so it must be kept equal to pPIS above.
    pis.vPIS = Decimal(total.toMoney().percent(Money::parse(QStringLiteral("1.65"), true)), 2);
    Cofins& cofins = t.COFINS.emplace();
    cofins.group = QStringLiteral("COFINSAliq");
    cofins.CST = QStringLiteral("01");
    cofins.vBC = total;
    cofins.pCOFINS = dec("7.60");
    cofins.vCOFINS = Decimal(total.toMoney().percent(Money::parse(QStringLiteral("7.6"), true)), 2);
    // Without the flag the group stays absent, not present with zeros, and fillTotals relies on
    // that to leave the item out of the IBS and CBS sums.
    if (taxReform) {
        IbsCbs& r = t.IBSCBS.emplace();
        r.CST = QStringLiteral("000");
        r.cClassTrib = QStringLiteral("000001");
        GIbsCbs& g = r.gIBSCBS.emplace();
        g.vBC = total;
        g.gIBSUF.pIBSUF = dec("0.10");
        g.gIBSUF.vIBSUF = Decimal(total.toMoney().percent(Money::parse(QStringLiteral("0.1"), true)), 2);
        g.gIBSMun.pIBSMun = Decimal(Money(0));
        g.gIBSMun.vIBSMun = Decimal(Money(0));
        // The municipal share is zero, so the state share is the whole IBS. A non-zero municipal
        // rate would have to be added here and in fillTotals, which also sets that share to zero.
        g.vIBS = g.gIBSUF.vIBSUF;
        g.gCBS.pCBS = dec("0.90");
        g.gCBS.vCBS = Decimal(total.toMoney().percent(Money::parse(QStringLiteral("0.9"), true)), 2);
    }
    return d;
}

// Sums the already rounded item amounts instead of applying the rates to the grand total, so
// totals and items agree to the cent. Three items of 8.33 carry a PIS of 0.14 each, which gives
// 0.42, while 1.65 % of 24.99 would give 0.41. It must run after the last item is added and before
// anything reads vNF.
void fillTotals(NFe& n, bool taxReform)
{
    Money vProd, vICMS, vPIS, vCOFINS, vIBS, vCBS;
    for (const Det& d : n.infNFe.det) {
        vProd += d.prod.vProd.toMoney();
        vICMS += d.imposto.ICMS->vICMS.toMoney();
        vPIS += d.imposto.PIS->vPIS.toMoney();
        vCOFINS += d.imposto.COFINS->vCOFINS.toMoney();
        // Only the outer group is tested; item() creates gIBSCBS together with it, so the inner
        // access needs no test of its own.
        if (d.imposto.IBSCBS) {
            vIBS += d.imposto.IBSCBS->gIBSCBS->vIBS.toMoney();
            vCBS += d.imposto.IBSCBS->gIBSCBS->gCBS.vCBS.toMoney();
        }
    }
    IcmsTot& t = n.infNFe.total.ICMSTot;
    t.vBC = vProd;
    t.vICMS = vICMS;
    t.vProd = vProd;
    t.vPIS = vPIS;
    t.vCOFINS = vCOFINS;
    t.vNF = vProd;
    // Multiplies the fixed 1.23 of each item by the number of items, 3.69 for three. The figure
    // must change together with vTotTrib in item().
    t.vTotTrib = Decimal(Money::parse(QStringLiteral("1.23"), true) * qint64(n.infNFe.det.size()));
    if (taxReform) {
        IbsCbsTot& r = n.infNFe.total.IBSCBSTot.emplace();
        r.vBCIBSCBS = vProd;
        GIbsTot& ibs = r.gIBS.emplace();
        ibs.gIBSUF.vIBSUF = vIBS;
        ibs.gIBSMun.vIBSMun = Money(0);
        ibs.vIBS = vIBS;
        r.gCBS.emplace().vCBS = vCBS;
        // Equals the sum of the products: IBS and CBS are reported beside it and not added to it.
        n.infNFe.total.vNFTot = vProd;
    }
}

} // namespace

// The first caller pays for the key generation and the others wait for it. If a command throws,
// call_once leaves the flag unset, so the next call starts again from the first command.
const TestPfx& testPfx()
{
    static TestPfx pfx;
    static std::once_flag once;
    std::call_once(once, [] {
        const QString dir = zorv::test::makeTempDir(QStringLiteral("pfx"));
        const QString subject = QStringLiteral("/C=BR/O=ICP-Brasil/OU=Teste/CN=EMPRESA TESTE LTDA:%1").arg(TestCnpj);
        // With -nodes the key is stored without a passphrase, so the commands below can read
        // key.pem unattended. The CNPJ is written twice, after the colon in the CN and in an
        // otherName entry.
        runOpenSsl(dir, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "key.pem", "-out", "cert.pem", "-days",
                         "365", "-subj", subject, "-addext",
                         QStringLiteral("subjectAltName=otherName:2.16.76.1.3.3;PRINTABLESTRING:%1").arg(TestCnpj)});
        runOpenSsl(dir,
                   {"pkcs12", "-export", "-inkey", "key.pem", "-in", "cert.pem", "-out", "aes.pfx", "-passout", "pass:1234"});
        // OpenSSL 3 keeps RC2-40 in its legacy provider, so this export needs -legacy.
        runOpenSsl(dir, {"pkcs12", "-export", "-legacy", "-certpbe", "PBE-SHA1-RC2-40", "-keypbe", "PBE-SHA1-3DES", "-inkey",
                         "key.pem", "-in", "cert.pem", "-out", "rc2.pfx", "-passout", "pass:1234"});
        // The expired certificate goes through a signing request made with the same key and
        // subject, as x509 -req needs one. The subjectAltName is not passed again, so here the
        // CNPJ is given in the CN alone.
        runOpenSsl(dir, {"req", "-new", "-key", "key.pem", "-subj", subject, "-out", "req.csr"});
        // A negative number of days puts the end of validity one day before the present moment.
        runOpenSsl(dir, {"x509", "-req", "-in", "req.csr", "-signkey", "key.pem", "-days", "-1", "-out", "expired.pem"});
        runOpenSsl(dir, {"pkcs12", "-export", "-inkey", "key.pem", "-in", "expired.pem", "-out", "expired.pfx", "-passout",
                         "pass:1234"});
        // The fields are filled only after every command has succeeded, so a failure does not
        // leave paths to files that were never made.
        pfx.dir = dir;
        pfx.aes = dir + QStringLiteral("/aes.pfx");
        pfx.rc2 = dir + QStringLiteral("/rc2.pfx");
        pfx.expired = dir + QStringLiteral("/expired.pfx");
        pfx.certificate = dir + QStringLiteral("/cert.pem");
        pfx.password = "1234";
    });
    return pfx;
}

// The function-local static is initialised once, even with several threads. The first call may
// also trigger the openssl run through testPfx(), so it can be slow or throw.
Certificate testCertificate()
{
    static const Certificate certificate = Certificate::fromPfxFile(testPfx().aes, testPfx().password);
    return certificate;
}

QString testCaBundle()
{
    return testPfx().certificate;
}

// Sections are filled in dependency order: the items, then fillTotals, then the billing and
// payment that copy the total. With zero items the item list and its sums are empty, but the other
// sections are still written.
NFe sampleNFe(int items, bool taxReform)
{
    NFe n;
    InfNFe& inf = n.infNFe;
    inf.ide = baseIde(QStringLiteral("55"), QStringLiteral("1234"));
    inf.ide.dhSaiEnt = inf.ide.dhEmi;
    inf.ide.tpImp = QStringLiteral("1");
    inf.ide.indFinal = QStringLiteral("0");
    inf.emitente = issuer();

    Dest& d = inf.dest.emplace();
    d.CNPJ = QStringLiteral("99888777000166");
    d.xNome = QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
    d.enderDest = address(QStringLiteral("AVENIDA PAULISTA"), QStringLiteral("1500"), QStringLiteral("BELA VISTA"));
    d.indIEDest = QStringLiteral("1");
    d.IE = QStringLiteral("987654321098");
    d.email = QStringLiteral("compras@cliente.com.br");
    inf.autXML.push_back({QStringLiteral("55444333000122"), {}, {}});

    for (int i = 1; i <= items; ++i) {
        // 2.5 x 3.333 = 8.3325 -> 8.33 (NBR 5891: the 5 after an even digit drops).
        Det det = item(i, dec("2.5000"), dec("3.3330"), Decimal(Money::parse(QStringLiteral("8.3325"), true), 2), taxReform);
        // Only the first item has a batch, so one document covers items with and without that
        // group.
        if (i == 1) {
            Rastro r;
            r.nLote = QStringLiteral("L2026-11");
            r.qLote = dec("2.5");
            r.dFab = QStringLiteral("2026-11-01");
            r.dVal = QStringLiteral("2027-11-01");
            det.prod.rastro.push_back(r);
        }
        inf.det.push_back(std::move(det));
    }
    fillTotals(n, taxReform);

    Transp& tr = inf.transp;
    tr.modFrete = QStringLiteral("0");
    Transporta& carrier = tr.transporta.emplace();
    carrier.CNPJ = QStringLiteral("12345678000195");
    carrier.xNome = QStringLiteral("TRANSPORTES TESTE LTDA");
    carrier.IE = QStringLiteral("111222333444");
    carrier.xEnder = QStringLiteral("RODOVIA TESTE KM 10");
    carrier.xMun = QStringLiteral("CAMPINAS");
    carrier.UF = QStringLiteral("SP");
    Vol vol;
    vol.qVol = QStringLiteral("2");
    vol.esp = QStringLiteral("CAIXA");
    vol.marca = QStringLiteral("TESTE");
    vol.nVol = QStringLiteral("1");
    vol.pesoL = dec("10.5");
    vol.pesoB = dec("11.25");
    tr.vol.push_back(vol);

    // One copy of the total feeds the bill, its single instalment and the payment, so the three
    // cannot disagree. With the default three items it is 24.99.
    const Decimal total = inf.total.ICMSTot.vNF;
    Cobr& cobr = inf.cobr.emplace();
    Fat& fat = cobr.fat.emplace();
    fat.nFat = inf.ide.nNF;
    fat.vOrig = total;
    fat.vDesc = Decimal(Money(0));
    fat.vLiq = total;
    cobr.dup.push_back({QStringLiteral("001"), QStringLiteral("2027-01-05"), total, {}});

    DetPag pag;
    pag.indPag = QStringLiteral("1");
    pag.tPag = QStringLiteral("15");
    pag.vPag = total;
    inf.pag.detPag.push_back(pag);

    InfAdic& adic = inf.infAdic.emplace();
    // The outer blanks, the CR LF and the accented letter exercise text normalisation and UTF-8;
    // tidying this string would lose that coverage.
    adic.infCpl = QStringLiteral("  Pedido 55\r\nEntregar pela manhã  ");
    adic.obsCont.push_back({QStringLiteral("VENDEDOR"), QStringLiteral("JOSÉ"), {}});

    InfRespTec& resp = inf.infRespTec.emplace();
    resp.CNPJ = QString::fromLatin1(TestCnpj);
    resp.xContato = QStringLiteral("SUPORTE ZORV");
    resp.email = QStringLiteral("suporte@zorv.com.br");
    resp.fone = QStringLiteral("1133334444");
    return n;
}

// Differs from the NF-e in more than the model number: the recipient has a CPF and no name or
// address, and there is no billing, batch or tax reform group.
NFe sampleNFCe(int items)
{
    NFe n;
    InfNFe& inf = n.infNFe;
    inf.ide = baseIde(QStringLiteral("65"), QStringLiteral("4321"));
    inf.ide.natOp = QStringLiteral("VENDA CONSUMIDOR");
    inf.ide.tpImp = QStringLiteral("4");
    inf.ide.indFinal = QStringLiteral("1");
    inf.emitente = issuer();
    Dest& d = inf.dest.emplace();
    d.CPF = QStringLiteral("12345678909");
    d.indIEDest = QStringLiteral("9");
    for (int i = 1; i <= items; ++i) inf.det.push_back(item(i, dec("1.0000"), dec("10.50"), dec("10.50"), false));
    fillTotals(n, false);
    inf.transp.modFrete = QStringLiteral("9");
    DetPag pag;
    pag.indPag = QStringLiteral("0");
    pag.tPag = QStringLiteral("01");
    // The customer hands over 5.00 too much and gets it back as vTroco. Two items of 10.50 make
    // 21.00, so vPag is 26.00 and paid minus change is again the total. Both fives must change
    // together.
    pag.vPag = Decimal(inf.total.ICMSTot.vNF.toMoney() + Money(5));
    inf.pag.detPag.push_back(pag);
    inf.pag.vTroco = Decimal(Money(5));
    return n;
}

QString samplePath(const QString& name)
{
    return zorv::test::sourceDir() + QStringLiteral("/tests/platform/fiscal/samples/") + name;
}

// Throws when the file cannot be opened, so a missing sample is not mistaken for an empty
// document.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(("cannot read " + path).toStdString());
    return f.readAll();
}

// Does not throw, unlike runOpenSsl: the caller gets the result and decides. A process still
// running after the time-out is killed when the QProcess is destroyed.
ToolResult runTool(const QString& program, const QStringList& arguments)
{
    ToolResult out;
    // A program that is not installed gives the default result, with ran false and exit code -1.
    if (QStandardPaths::findExecutable(program).isEmpty()) return out;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    out.ran = p.waitForStarted(10000) && p.waitForFinished(60000);
    // After a crash exitCode() is not meaningful, so -1 stands in for it. After a time-out ran is
    // false whatever the code says, which is why ok() looks at both.
    out.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    out.output = QString::fromLocal8Bit(p.readAll());
    return out;
}

namespace {
// The counter gives each document of the process its own name. The file is flushed and closed when
// f goes out of scope at the return, before the checker opens it from another process.
QString writeTemp(const QByteArray& xml)
{
    static int counter = 0;
    const QString path = zorv::test::makeTempDir(QStringLiteral("xml")) + QStringLiteral("/doc%1.xml").arg(++counter);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(withXmlDeclaration(xml));
    return path;
}
} // namespace

ToolResult xmllintSchema(const QByteArray& xml, const QString& schemaFile)
{
    // With --nonet xmllint fetches nothing from the network, so whatever the schema includes has
    // to be found locally.
    return runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"),
                                               FiscalPaths::schemasDir() + QLatin1Char('/') + schemaFile, writeTemp(xml)});
}

ToolResult xmlsecVerify(const QByteArray& xml, const QString& idElement)
{
    // Without a DTD the parser does not know that Id is an identifier. Naming the element that
    // carries it lets the signature's "#..." reference be resolved.
    return runTool(QStringLiteral("xmlsec1"), {QStringLiteral("--verify"), QStringLiteral("--id-attr:Id"), idElement,
                                               QStringLiteral("--trusted-pem"), testPfx().certificate, writeTemp(xml)});
}

// Returns false in CI as well, after recording a failure that does not stop the test, so the
// caller must leave the test itself when it gets false.
bool requireTool(const QString& program)
{
    if (!QStandardPaths::findExecutable(program).isEmpty()) return true;
    if (zorv::test::inCI()) ADD_FAILURE() << program.toStdString() << " is required (Debian package libxml2-utils / xmlsec1)";
    return false;
}

namespace {
// Walks the tree depth first and adds one line for each attribute and each element without child
// elements, such as "NFe/infNFe[1]/det[2]/prod[1]/cProd[1]=P2". The root has no index. Names are
// local, so a changed namespace or prefix does not show up, and text that stands beside child
// elements is not recorded.
void flatten(xmlNode* node, const QString& path, QStringList& out)
{
    for (xmlAttr* a = node->properties; a; a = a->next) {
        // libxml2 returns a copy that the caller must free, or a null pointer for an empty value;
        // QString::fromUtf8 turns null into an empty string.
        xmlChar* v = xmlNodeListGetString(node->doc, a->children, 1);
        out << path + QStringLiteral("/@") + QString::fromUtf8(reinterpret_cast<const char*>(a->name)) + QLatin1Char('=')
                   + binding::cleanText(QString::fromUtf8(reinterpret_cast<const char*>(v)));
        xmlFree(v);
    }
    // An empty element counts as a leaf too and gives "path=", so dropping it in a rewrite is
    // noticed.
    if (!hasElementChildren(node)) {
        out << path + QLatin1Char('=') + binding::cleanText(elementText(node));
        return;
    }
    // Counts per name, not per position: det, det, total become det[1], det[2], total[1]. Moving
    // total before det would give the same lines.
    QHash<QString, int> seen;
    for (xmlNode* c = node->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        const QString name = localName(c);
        const int index = ++seen[name];
        flatten(c, path + QLatin1Char('/') + name + QStringLiteral("[%1]").arg(index), out);
    }
}
} // namespace

QStringList documentValues(const QByteArray& xml)
{
    const XmlDoc doc = XmlDoc::parse(xml);
    QStringList out;
    flatten(doc.root(), localName(doc.root()), out);
    return out;
}

// A changed value shows up on both sides, with the old line in missing and the new one in added.
// Two empty lists mean that the same values stand at the same paths.
ValueDiff compareValues(const QByteArray& original, const QByteArray& rewritten)
{
    QStringList a = documentValues(original);
    QStringList b = documentValues(rewritten);
    // std::set_difference needs both ranges sorted in the same order; on unsorted lists its result
    // would be meaningless.
    a.sort();
    b.sort();
    ValueDiff diff;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(diff.missing));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(diff.added));
    return diff;
}

QString outputDir()
{
    return QFile::decodeName(qgetenv("ZORV_FISCAL_OUT"));
}

// Does nothing when the variable is unset, and a file that cannot be opened is passed over in
// silence, so keeping a copy does not fail a test. An existing file of the same name is replaced.
void keepDocument(const QString& fileName, const QByteArray& xml)
{
    const QString dir = outputDir();
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    QFile f(dir + QLatin1Char('/') + fileName);
    if (f.open(QIODevice::WriteOnly)) f.write(withXmlDeclaration(xml));
}

} // namespace zorv::fiscal::test
