// DF-e distribution against the tax authority's stand-in: documents after the last NSU and
// by key, each docZip unpacked (base64 + gzip), identified and saved.
#include "SefazSettings.h"
#include "platform/fiscal/ws/SavedDocuments.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <gtest/gtest.h>

using namespace zorv;
using namespace zorv::fiscal::ws;
using zorv::test::SefazStandIn;
using Svc = SefazStandIn::Service;

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file, so the comparisons
// below always set it against content that is not empty.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Digits 7 to 20 of a key are the issuer's CNPJ, and the fixtures below repeat them:
// 10422724000187 in this key, 91362590006270 in the next. Keys passed to distributionByKey need a
// correct check digit, or the call throws before anything is sent.
const QString kSupplierKey = QStringLiteral("41170410422724000187650010000005101000010235");
const QString kOtherKey = QStringLiteral("43170691362590006270550000000394461582538744");

// The key is the one part that varies; the CNPJ stays that of kSupplierKey whatever key is passed.
// The output is the same for the same key, so the tests call it again to get the expected bytes.
// The escaped ampersand in xNome shows whether a document is kept as received or written anew.
QByteArray resNFe(const QString& key)
{
    return "<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><chNFe>" + key.toUtf8()
           + "</chNFe><CNPJ>10422724000187</CNPJ><xNome>FORNECEDOR &amp; FILHOS LTDA</xNome><IE>9011111111</IE>"
             "<dhEmi>2017-04-10T10:00:00-03:00</dhEmi><tpNF>1</tpNF><vNF>1234.56</vNF>"
             "<digVal>aWpBMlDjIlWUn2ALNSdwzLi2ntE=</digVal><dhRecbto>2017-04-10T10:00:05-03:00</dhRecbto>"
             "<nProt>141170000000001</nProt><cSitNFe>1</cSitNFe></resNFe>";
}

// Event type 110111 and sequence 1 matter here: together with the key they make up the event id
// the first test expects.
QByteArray resEvento(const QString& key)
{
    return "<resEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><cOrgao>43</cOrgao><CNPJ>"
           "91362590006270</CNPJ><chNFe>"
           + key.toUtf8()
           + "</chNFe><dhEvento>2017-06-01T09:00:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
             "<xEvento>Cancelamento</xEvento><dhRecbto>2017-06-01T09:00:02-03:00</dhRecbto><nProt>143170000000002</nProt>"
             "</resEvento>";
}

class WsDistributionTest : public ::testing::Test {
protected:
    // Google Test builds a new fixture for each test, so the queue of documents starts empty and
    // NSUs count from 1 again.
    SefazStandIn sefaz;
    QString dir = test::makeTempDir(QStringLiteral("entrada"));
    QString cnpj = test::TestPki::instance().clientCnpj;
    Settings settings() { return test::standInSettings(sefaz, dir, 55); }
};

} // namespace

TEST_F(WsDistributionTest, ByLastNsuThenNothingLeft)
{
    // A full note (the authority's own nfeProc of an authorised document) among summaries.
    SefazClient client(settings());
    const test::TestNote note = test::makeSignedNote(55, 5);
    // The nfeProc has to come from a real authorisation, because it is both queued as the second
    // document and compared byte for byte later. If authorisation fails, the rest of the test has
    // nothing to compare, hence the ASSERT.
    const AuthorisationResult full = client.authorise(note.signedXml);
    ASSERT_TRUE(full.authorised());
    // Documents added without an NSU are numbered in the order they are added: this one gets 1,
    // the nfeProc 2 and the event summary 3.
    sefaz.addDistributionDocument(QStringLiteral("resNFe_v1.01.xsd"), resNFe(kSupplierKey));
    sefaz.addDistributionDocument(QStringLiteral("procNFe_v4.00.xsd"), full.nfeProc);
    sefaz.addDistributionDocument(QStringLiteral("resEvento_1.01.xsd"), resEvento(kOtherKey));

    // A short NSU is accepted and padded with zeros to 15 digits: "000" goes out as
    // 000000000000000, as the saved request shows below.
    const DistributionResult r = client.distributionByNsu(cnpj, QStringLiteral("000"));
    ASSERT_TRUE(r.answered()) << r.error.toStdString();
    // 138 means documents were found; 137, further down, means there were none.
    EXPECT_EQ(r.cStat, 138);
    // ultNSU is the last number in this answer and maxNSU the highest the authority holds. Equal
    // values mean that there is nothing left to fetch.
    EXPECT_EQ(r.ultNSU, QStringLiteral("000000000000003"));
    EXPECT_EQ(r.maxNSU, QStringLiteral("000000000000003"));
    EXPECT_TRUE(r.schemaErrors.isEmpty()) << r.schemaErrors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(readFile(r.requestFile).contains("<ultNSU>000000000000000</ultNSU>"));
    EXPECT_TRUE(r.requestFile.endsWith(QStringLiteral("-con-dist-dfe.xml")));
    EXPECT_TRUE(r.answerFile.endsWith(QStringLiteral("-dist-dfe.xml")));

    struct Expected {
        const char* nsu;
        // The kind does not follow the schema name: the entry sent with procNFe_v4.00.xsd is
        // expected as nfeProc.
        const char* kind;
        QString key;
        QByteArray xml;
    };
    const Expected expected[] = {
        {"000000000000001", "resNFe", kSupplierKey, resNFe(kSupplierKey)},
        {"000000000000002", "nfeProc", note.key, full.nfeProc},
        {"000000000000003", "resEvento", kOtherKey, resEvento(kOtherKey)},
    };
    // An ASSERT, since the loop indexes the list and would read past its end if documents were
    // lacking.
    ASSERT_EQ(r.documents.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const DistributedDocument& d = r.documents[i];
        EXPECT_EQ(d.nsu, QLatin1String(expected[i].nsu));
        EXPECT_EQ(d.kind, QLatin1String(expected[i].kind));
        EXPECT_EQ(d.key, expected[i].key);
        EXPECT_EQ(d.xml, expected[i].xml); // unpacked byte for byte
        EXPECT_TRUE(d.error.isEmpty());
        // The saved file is named from NSU and kind, so the first one is
        // 000000000000001-resNFe.xml inside the save folder.
        EXPECT_EQ(d.file, dir + QLatin1Char('/') + QLatin1String(expected[i].nsu) + QLatin1Char('-')
                              + QLatin1String(expected[i].kind) + QStringLiteral(".xml"));
        EXPECT_EQ(readFile(d.file), d.xml);
    }
    EXPECT_EQ(r.documents[0].schema, QStringLiteral("resNFe_v1.01.xsd"));
    // The event id is "ID", the event type, the key and the sequence in two digits: 110111,
    // kOtherKey and sequence 1 written as 01.
    EXPECT_EQ(r.documents[2].eventId, QStringLiteral("ID110111") + kOtherKey + QStringLiteral("01"));

    // Passing back the ultNSU of the previous answer is how a caller goes on. Here that is 3, the
    // last document, so the answer is empty, yet still counts as answered.
    const DistributionResult rest = client.distributionByNsu(cnpj, r.ultNSU);
    ASSERT_TRUE(rest.answered());
    EXPECT_EQ(rest.cStat, 137);
    EXPECT_TRUE(rest.nothingFound());
    EXPECT_TRUE(rest.documents.isEmpty());
    EXPECT_TRUE(sefaz.requestSchemaErrors().isEmpty()) << sefaz.requestSchemaErrors().join(QLatin1Char('\n')).toStdString();
}

TEST_F(WsDistributionTest, ByKeyAndDamagedEntries)
{
    sefaz.addDistributionDocument(QStringLiteral("resNFe_v1.01.xsd"), resNFe(kSupplierKey));
    // The damaged entry takes NSU 2, between two good ones, so the test sees both that reading
    // goes on past it and that the error names the right entry.
    sefaz.addCorruptDistributionDocument(QStringLiteral("procNFe_v4.00.xsd"));
    sefaz.addDistributionDocument(QStringLiteral("resNFe_v1.01.xsd"), resNFe(kOtherKey));
    SefazClient client(settings());

    // The lookup by key picks one of the three queued documents and is not disturbed by the
    // damaged one.
    const DistributionResult byKey = client.distributionByKey(cnpj, kOtherKey);
    ASSERT_TRUE(byKey.answered()) << byKey.error.toStdString();
    EXPECT_EQ(byKey.cStat, 138);
    ASSERT_EQ(byKey.documents.size(), 1);
    EXPECT_EQ(byKey.documents[0].key, kOtherKey);
    EXPECT_TRUE(readFile(byKey.requestFile).contains("<consChNFe><chNFe>" + kOtherKey.toUtf8() + "</chNFe></consChNFe>"));
    // A request by key is saved under that key, with the same suffix as a request by NSU.
    EXPECT_EQ(byKey.requestFile, dir + QLatin1Char('/') + kOtherKey + QStringLiteral("-con-dist-dfe.xml"));

    // A well-formed key that was not queued is an ordinary "nothing found" answer, not an
    // exception.
    const DistributionResult unknown =
        client.distributionByKey(cnpj, QStringLiteral("31200108684547000165550020000011231000111233"));
    EXPECT_TRUE(unknown.nothingFound());

    // A damaged entry is reported on its own; the others are read.
    const DistributionResult all = client.distributionByNsu(cnpj, QString());
    // An empty NSU asks from the start, so all three entries come back, the damaged one included.
    ASSERT_EQ(all.documents.size(), 3);
    EXPECT_TRUE(all.documents[0].error.isEmpty());
    EXPECT_FALSE(all.documents[1].error.isEmpty());
    // The error text carries the NSU, which tells the user which entry could not be read; its xml
    // stays empty instead of holding partial data.
    EXPECT_TRUE(all.documents[1].error.contains(QStringLiteral("000000000000002"))) << all.documents[1].error.toStdString();
    EXPECT_TRUE(all.documents[1].xml.isEmpty());
    EXPECT_EQ(all.documents[2].key, kOtherKey);

    // Arguments are checked apart from the answer: an NSU with a letter and a CNPJ of three digits
    // throw ArgumentError.
    EXPECT_THROW(client.distributionByNsu(cnpj, QStringLiteral("12a")), ArgumentError);
    EXPECT_THROW(client.distributionByKey(QStringLiteral("123"), kOtherKey), ArgumentError);
}

// The answer names the files: an NSU that is not digits never becomes a path out of the folder.
TEST_F(WsDistributionTest, NamesFromTheAnswerStayInTheFolder)
{
    // Two levels above the save folder is where a file would land if "../../" from the NSU went
    // into the path as it stands.
    const QString fora = QFileInfo(dir + QStringLiteral("/../..")).absoluteFilePath();
    // Names of this run only, so that what an earlier run left behind is not taken for an escape.
    const QString nome = QStringLiteral("fora-") + QUuid::createUuid().toString(QUuid::Id128);
    // The three NSUs try a relative climb, an absolute path and a bare parent reference.
    for (const QString& nsu : {QStringLiteral("../../") + nome, QStringLiteral("/tmp/") + nome, QStringLiteral("..")})
        sefaz.addDistributionDocument(QStringLiteral("resNFe_v1.01.xsd"), resNFe(kSupplierKey), nsu);
    SefazClient client(settings());
    const DistributionResult r = client.distributionByNsu(cnpj, QString());
    ASSERT_TRUE(r.answered()) << r.error.toStdString();
    ASSERT_EQ(r.documents.size(), 3);
    for (const DistributedDocument& d : r.documents) {
        SCOPED_TRACE(d.nsu.toStdString());
        // The documents must still be saved, not dropped, so an empty file name is a failure too.
        ASSERT_FALSE(d.file.isEmpty()) << d.error.toStdString();
        // absolutePath() gives the folder that holds the file, with the name removed; it has to
        // equal the save folder exactly, so a subfolder would fail as well.
        EXPECT_EQ(QFileInfo(d.file).absolutePath(), QFileInfo(dir).absoluteFilePath());
        EXPECT_EQ(readFile(d.file), resNFe(kSupplierKey));
    }
    // These are the names the first two NSUs would produce if used unchanged: NSU, a hyphen and
    // the kind.
    EXPECT_FALSE(QFileInfo::exists(fora + QLatin1Char('/') + nome + QStringLiteral("-resNFe.xml")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/") + nome + QStringLiteral("-resNFe.xml")));

    // The guard of every saved document: one plain name inside its folder.
    EXPECT_THROW(saveDocument(dir, QStringLiteral("../../fora.xml"), "x"), InOutError);
    // A name with a separator is refused even though a/b.xml would still lie below the folder.
    EXPECT_THROW(saveDocument(dir, QStringLiteral("a/b.xml"), "x"), InOutError);
    EXPECT_THROW(saveDocument(dir, QStringLiteral(".."), "x"), InOutError);
    EXPECT_EQ(QFileInfo(saveDocument(dir, QStringLiteral("ok.xml"), "x")).absolutePath(), QFileInfo(dir).absoluteFilePath());
}
