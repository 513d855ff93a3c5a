// The access key: check digit, composition from the document's fields, the random cNF.
#include "FiscalTestSupport.h"
#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "platform/fiscal/AccessKey.h"

#include <set>

using namespace zorv::fiscal;
using namespace zorv::fiscal::test;

// The check digit is the 44th character: the 43 before it are weighted 2 to 9 from the right, over
// and over, summed and taken modulo 11.
TEST(AccessKey, CheckDigitVectors)
{
    for (const char* key : {"53180526893330000147550010000220571972178839", "41170410422724000187650010000005101000010235",
                            "43170691362590006270550000000394461582538744", "31200108684547000165550020000011231000111233"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(AccessKey::isValid(QString::fromLatin1(key)));
    }
    EXPECT_FALSE(AccessKey::isValid(u"35180312395580000192550030000000000000099999"));
    // Here the weighted sum is 548, which leaves 9 modulo 11, and 11 - 9 = 2. The key above
    // repeats these 43 digits with a 9 at the end, so it is refused.
    EXPECT_EQ(AccessKey::checkDigit(u"3518031239558000019255003000000000000009999"), 2);
    // Remainders 0 and 1 give 0.
    EXPECT_EQ(AccessKey::checkDigit(u"0000000000000000000000000000000000000000000"), 0);
    // The good key of the first list, spoilt in form: nothing at all, 43 characters, a letter as
    // check digit, a trailing space that must not be trimmed away.
    for (const char* bad : {"", "5318052689333000014755001000022057197217883", "5318052689333000014755001000022057197217883X",
                            "53180526893330000147550010000220571972178839 "}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(AccessKey::isValid(QString::fromLatin1(bad)));
    }
    EXPECT_THROW(AccessKey::checkDigit(u"123"), zorv::ArgumentError);
}

TEST(AccessKey, ComposeAndParseAreInverse)
{
    // Numbers are padded to their fixed widths: month 5 becomes 05, series 1 becomes 001, number
    // 22057 becomes 000022057. The year keeps two digits and the issuer loses its punctuation.
    AccessKeyParts p;
    p.cUF = 53;
    p.year = 2018;
    p.month = 5;
    p.issuer = QStringLiteral("26.893.330/0001-47");
    p.model = 55;
    p.series = 1;
    p.number = 22057;
    p.emissionType = 1;
    p.code = QStringLiteral("97217883");
    EXPECT_EQ(AccessKey::compose(p), QStringLiteral("53180526893330000147550010000220571972178839"));

    // The way back restores the century (18 gives 2018) but not the issuer's punctuation.
    const AccessKeyParts back = AccessKey::parse(u"53180526893330000147550010000220571972178839");
    EXPECT_EQ(back.cUF, 53);
    EXPECT_EQ(back.year, 2018);
    EXPECT_EQ(back.month, 5);
    EXPECT_EQ(back.issuer, QStringLiteral("26893330000147"));
    EXPECT_EQ(back.series, 1);
    EXPECT_EQ(back.number, 22057);
    EXPECT_EQ(back.code, QStringLiteral("97217883"));

    // An issuer by CPF is written with three zeros in front.
    p.issuer = QStringLiteral("123.456.789-09");
    EXPECT_EQ(AccessKey::compose(p).mid(6, 14), QStringLiteral("00012345678909"));

    struct Bad {
        const char* what;
        void (*change)(AccessKeyParts&);
    } bad[] = {{"uf", [](AccessKeyParts& x) { x.cUF = 0; }},
               {"month", [](AccessKeyParts& x) { x.month = 13; }},
               {"issuer", [](AccessKeyParts& x) { x.issuer = QStringLiteral("123"); }},
               {"series", [](AccessKeyParts& x) { x.series = 1000; }},
               {"number", [](AccessKeyParts& x) { x.number = 0; }},
               {"code", [](AccessKeyParts& x) { x.code = QStringLiteral("1234567"); }}};
    // The unchanged p has just composed without throwing, so each failure here comes from the one
    // field changed in the copy. 13 and 1000 are the first values past the limits of month and
    // series.
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        AccessKeyParts x = p;
        b.change(x);
        EXPECT_THROW(AccessKey::compose(x), zorv::ArgumentError);
    }
}

TEST(AccessKey, AlphanumericIssuerCountsEachLetterAsItsCodeMinus48)
{
    // A counts 17, B 18, up to E 21. The weighted sum is 816, which leaves 2 modulo 11 and gives
    // 9. With the letters as zeros it would be 513, which leaves 7 and gives 4.
    AccessKeyParts p;
    p.cUF = 35;
    p.year = 2026;
    p.month = 12;
    p.issuer = QStringLiteral("12.ABC.345/01DE-35");
    p.model = 55;
    p.series = 1;
    p.number = 1;
    p.emissionType = 1;
    p.code = QStringLiteral("12345678");
    const QString key = AccessKey::compose(p);
    // With the letters read as zeros the digit would be 4.
    EXPECT_EQ(key, QStringLiteral("35261212ABC34501DE35550010000000011123456789"));
    EXPECT_TRUE(AccessKey::isValid(key));
    EXPECT_EQ(AccessKey::parse(key).issuer, QStringLiteral("12ABC34501DE35"));

    // Letters only in the issuer's first twelve places.
    for (const char* bad : {"35261212ABC34501DE3A550010000000011123456789", "3A261212ABC34501DE35550010000000011123456789",
                            "35261212abc34501de35550010000000011123456789"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(AccessKey::isValid(QString::fromLatin1(bad)));
        EXPECT_THROW(AccessKey::parse(QString::fromLatin1(bad)), zorv::ArgumentError);
    }
}

TEST(AccessKey, ParseRefusesAWrongCheckDigit)
{
    EXPECT_THROW(AccessKey::parse(u"53180526893330000147550010000220571972178838"), zorv::ArgumentError);
    // 4 is the digit that results when the letters count as zero, so this fails if parse ever
    // falls back to that reading.
    EXPECT_THROW(AccessKey::parse(u"35261212ABC34501DE35550010000000011123456784"), zorv::ArgumentError);
}

TEST(AccessKey, RandomCodeAvoidsTheNumberAndForbiddenSequences)
{
    // Repeated digits, runs up or down (90123456 wraps from 9 to 0), the document's own number
    // padded to eight, a short code and a non-digit.
    for (const char* code : {"00000000", "11111111", "99999999", "12345678", "23456789", "90123456", "01234567", "87654321",
                             "00001234", "1234567", "1234567a"}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(AccessKey::isForbiddenCode(QString::fromLatin1(code), 1234));
    }
    EXPECT_FALSE(AccessKey::isForbiddenCode(u"97217883", 1234));
    EXPECT_FALSE(AccessKey::isForbiddenCode(u"00001234", 1235));

    // Among a hundred million codes 2000 draws hardly ever repeat; the limit still tolerates nine
    // repeats.
    std::set<QString> seen;
    for (int i = 0; i < 2000; ++i) {
        const QString code = AccessKey::randomCode(1234);
        ASSERT_EQ(code.size(), 8);
        ASSERT_FALSE(AccessKey::isForbiddenCode(code, 1234)) << code.toStdString();
        seen.insert(code);
    }
    EXPECT_GT(seen.size(), 1990u); // random, not a counter or a fixed value
}

TEST(AccessKey, ApplyFillsTheDocumentAndMismatchesFindsEveryWrongPart)
{
    NFe nfe = sampleNFe(1);
    const QString key = AccessKey::apply(nfe);
    EXPECT_TRUE(AccessKey::isValid(key));
    EXPECT_EQ(key.left(20), QStringLiteral("352612") + QLatin1String(TestCnpj));
    EXPECT_EQ(key.mid(20, 14), QStringLiteral("55001000001234"));
    EXPECT_EQ(key.mid(34, 1), QStringLiteral("1"));
    EXPECT_EQ(key.mid(35, 8), nfe.infNFe.ide.cNF);
    EXPECT_EQ(nfe.infNFe.ide.cDV, key.right(1));
    EXPECT_TRUE(AccessKey::mismatches(nfe).isEmpty());

    // Applying again keeps the code: the same document keeps its key.
    EXPECT_EQ(AccessKey::apply(nfe), key);
    // With true a new code is drawn and nfe now carries the new key, which the copies below start
    // from.
    EXPECT_NE(AccessKey::apply(nfe, true), key);

    // Id still holds the old key, so the two edited fields are reported, one problem each.
    NFe changed = nfe;
    changed.infNFe.ide.nNF = QStringLiteral("1235");
    changed.infNFe.ide.serie = QStringLiteral("2");
    EXPECT_EQ(AccessKey::mismatches(changed).size(), 2);

    NFe wrongDigit = nfe;
    QString id = nfe.infNFe.Id;
    // Id is "NFe" plus 44 characters, so index 46 is the check digit. Adding 1 modulo 10 gives a
    // different digit whatever the random code was.
    id[46] = QChar('0' + (id[46].digitValue() + 1) % 10);
    wrongDigit.infNFe.Id = id;
    const QStringList problems = AccessKey::mismatches(wrongDigit);
    EXPECT_TRUE(problems.contains(QStringLiteral("dígito verificador incorreto"))) << problems.join(u'|').toStdString();

    NFe missing = sampleNFe(1);
    // The key's year and month come from the emission date, so no key can be made without it.
    missing.infNFe.ide.dhEmi.clear();
    EXPECT_THROW(AccessKey::apply(missing), zorv::ArgumentError);
}
