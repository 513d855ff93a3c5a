/*
 * Builds signed sample invoices in memory, with known values for the printing tests to look for.
 * Each builder takes a sample from the fiscal tests, overwrites its product names, signs it and
 * passes the model, the signing result and the protocol number to finish, which assembles the XML
 * bytes. The names must be in place before signing, because the signature covers them. The
 * protocol number picks the XML's form: with one, the document is wrapped in nfeProc, and with an
 * empty one it stands alone.
 */
#include "ReportFixtures.h"

#include "FiscalTestSupport.h"
#include "platform/fiscal/DocumentSigner.h"
#include "platform/fiscal/Signer.h"
#include "platform/fiscal/XmlDoc.h"

#include <QDir>
#include <QFile>

#include <ctime>

namespace zorv::report::fixture {

using namespace zorv::fiscal;

namespace {

// The fixtures' dates are printed in this computer's local time: the tests fix the zone.
void saoPauloTime()
{
    // The static's initialiser runs once per process; tzset makes the C library read TZ again.
    static const bool set = [] {
        qputenv("TZ", "America/Sao_Paulo");
        tzset();
        return true;
    }();
    (void)set;
}

const Signer& signer()
{
    // All three builders sign through here, so the zone is set by the time one returns a document.
    saoPauloTime();
    static const Signer s(fiscal::test::testCertificate());
    return s;
}

QByteArray nfeProc(const SignedDocument& d, const QString& nProt)
{
    // Key and digest come from the signing result, so the protocol agrees with the document it is
    // joined to.
    const QByteArray prot =
        QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic>"
                       "<chNFe>%1</chNFe><dhRecbto>2026-12-05T10:15:03-03:00</dhRecbto><nProt>%2</nProt>"
                       "<digVal>%3</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>")
            .arg(d.accessKey, nProt, d.digestValue)
            .toUtf8();
    // The signed XML goes in unaltered, since a change to its signed part would no longer match
    // the digest.
    return withXmlDeclaration("<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + d.xml + prot
                              + "</nfeProc>");
}

void describe(NFe& n, PrintedDocument& out)
{
    for (size_t i = 0; i < n.infNFe.det.size(); ++i) {
        n.infNFe.det[i].prod.xProd = description(int(i) + 1);
        out.descriptions << n.infNFe.det[i].prod.xProd;
    }
}

PrintedDocument finish(NFe n, const SignedDocument& signedDoc, const QString& nProt, PrintedDocument out)
{
    out.nfe = std::move(n);
    out.key = signedDoc.accessKey;
    out.qrCode = signedDoc.qrCode;
    out.urlChave = signedDoc.urlChave;
    out.nProt = nProt;
    out.xml = nProt.isEmpty() ? withXmlDeclaration(signedDoc.xml) : nfeProc(signedDoc, nProt);
    return out;
}

NfceSettings nfceSettings()
{
    NfceSettings s;
    s.qrVersion = QrCodeVersion::V2;
    s.cscId = QStringLiteral("000001");
    s.csc = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    return s;
}

} // namespace

QString description(int n)
{
    static const char* names[] = {"PÃO FRANCÊS",  "AÇÚCAR CRISTAL",  "CAFÉ TORRADO E MOÍDO", "MAÇÃ GALA",
                                  "ÓLEO DE SOJA", "FEIJÃO CARIOCA",  "LEITE UHT INTEGRAL",   "SABÃO EM PÓ",
                                  "ÁGUA MINERAL", "PÊSSEGO EM CALDA"};
    // n counts from 1, as 0 would index before the table. The names repeat after ten, but the
    // number keeps each text distinct: 1 gives "PÃO FRANCÊS 1 UN0" and 11 gives "PÃO FRANCÊS 11
    // UN1".
    return QStringLiteral("%1 %2 UN%3").arg(QString::fromUtf8(names[(n - 1) % 10])).arg(n).arg((n - 1) / 10);
}

PrintedDocument authorisedNfce(int items)
{
    PrintedDocument out;
    NFe n = fiscal::test::sampleNFCe(items);
    describe(n, out);
    const SignedDocument d = DocumentSigner::sign(n, signer(), nfceSettings());
    return finish(std::move(n), d, QStringLiteral("135260000012345"), std::move(out));
}

PrintedDocument contingencyNfce(int items, bool identifiedConsumer)
{
    PrintedDocument out;
    NFe n = fiscal::test::sampleNFCe(items);
    describe(n, out);
    // The consumer is dropped before the copy is made and signed, so the model and the signed XML
    // agree.
    if (!identifiedConsumer) n.infNFe.dest.reset();
    NFe offline =
        DocumentSigner::contingencyCopy(n, QDateTime::fromString(QStringLiteral("2026-12-05T10:16:00-03:00"), Qt::ISODate),
                                        QStringLiteral("SEM CONEXAO COM A SEFAZ AUTORIZADORA"));
    const SignedDocument d = DocumentSigner::sign(offline, signer(), nfceSettings());
    return finish(std::move(offline), d, QString(), std::move(out));
}

PrintedDocument authorisedNfe(int items)
{
    PrintedDocument out;
    NFe n = fiscal::test::sampleNFe(items, false);
    describe(n, out);
    const SignedDocument d = DocumentSigner::sign(n, signer());
    return finish(std::move(n), d, QStringLiteral("135260000067890"), std::move(out));
}

void keep(const QString& baseName, const PrintedDocument& doc, const QByteArray& output, const char* suffix)
{
    const QString dir = fiscal::test::outputDir();
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    QFile x(dir + QLatin1Char('/') + baseName + QStringLiteral(".xml"));
    // A file that cannot be opened is skipped silently, so keeping output does not itself fail a
    // test.
    if (x.open(QIODevice::WriteOnly)) x.write(doc.xml);
    QFile p(dir + QLatin1Char('/') + baseName + QString::fromLatin1(suffix));
    if (p.open(QIODevice::WriteOnly)) p.write(output);
}

} // namespace zorv::report::fixture
