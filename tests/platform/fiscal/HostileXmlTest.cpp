// Malformed and hostile XML is refused with a clear error, quickly, without touching the
// network: every entry point that takes a text goes through the same guarded parser.
#include "FiscalTestSupport.h"
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/core/Exceptions.h"
#include "platform/fiscal/DocumentSigner.h"
#include "platform/fiscal/FiscalError.h"
#include "platform/fiscal/NFeXml.h"
#include "platform/fiscal/SchemaValidator.h"
#include "platform/fiscal/Signer.h"
#include "platform/fiscal/XmlDoc.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTcpServer>

#include <functional>
#include <optional>

using namespace zorv::fiscal;
using namespace zorv::fiscal::test;

namespace {

// A loopback port that records whether anything connected to it.
class Listener {
public:
    // Port 0 lets the system pick a free port, so test runs side by side do not collide. url()
    // reads back the port that was given.
    Listener() { m_server.listen(QHostAddress::LocalHost, 0); }
    QString url(const char* path) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(QLatin1String(path));
    }
    // No event loop runs in these tests, so a connection waits in the system's queue until this
    // call takes it. The second test covers one that Qt had already accepted. When nothing
    // connected, the call costs the full 300 ms, so use it once at the end of a test.
    bool contacted() { return m_server.waitForNewConnection(300) || m_server.hasPendingConnections(); }

private:
    QTcpServer m_server;
};

// Runs `f` and returns the kind of the XmlError it throws. Any other exception passes through and
// fails the test by itself.
XmlError::Kind kindOfFailure(const std::function<void()>& f)
{
    try {
        f();
    } catch (const XmlError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "accepted";
    // Reached only when nothing was thrown. The callers expect Forbidden or TooLarge, so this kind
    // makes their comparison fail as well.
    return XmlError::Kind::UnexpectedRoot;
}

// Nine levels of entities, each naming the level below ten times: lol1 stands for 10 copies of
// lol0, and lol9 for 10^9 copies, about 3 GB of text from an input of about a kilobyte. A parser
// that expanded it would run out of time or memory, which the caller's time limit would show.
QByteArray billionLaughs()
{
    QByteArray dtd = "<!DOCTYPE NFe [<!ENTITY lol0 \"lol\">";
    for (int i = 1; i < 10; ++i)
        dtd += QStringLiteral("<!ENTITY lol%1 \"&lol%2;&lol%2;&lol%2;&lol%2;&lol%2;&lol%2;&lol%2;&lol%2;&lol%2;&lol%2;\">")
                   .arg(i)
                   .arg(i - 1)
                   .toUtf8();
    return dtd + "]><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe>&lol9;</infNFe></NFe>";
}

} // namespace

TEST(HostileXml, DtdsAndEntitiesAreRefusedWithoutNetworkAccess)
{
    Listener listener;
    // One case for each way a DOCTYPE can bring in content: an entity for a local file, an
    // external subset, a parameter entity, an external general entity and nested internal
    // entities. The three remote ones point at the listener, so a fetch would leave a trace.
    const QByteArray cases[] = {
        "<?xml version=\"1.0\"?><!DOCTYPE NFe [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]><NFe>&xxe;</NFe>",
        "<!DOCTYPE NFe SYSTEM \"" + listener.url("nfe.dtd").toUtf8() + "\"><NFe/>",
        "<!DOCTYPE NFe [<!ENTITY % remote SYSTEM \"" + listener.url("p.dtd").toUtf8() + "\"> %remote;]><NFe/>",
        "<!DOCTYPE NFe [<!ENTITY x SYSTEM \"" + listener.url("x").toUtf8() + "\">]><NFe>&x;</NFe>",
        billionLaughs(),
    };
    for (const QByteArray& xml : cases) {
        SCOPED_TRACE(xml.left(80).constData());
        QElapsedTimer timer;
        timer.start();
        try {
            XmlDoc::parse(xml);
            ADD_FAILURE() << "accepted";
        } catch (const XmlError& e) {
            // The kind must be Forbidden, not Malformed: the refusal is for the declaration
            // itself, whatever it would have loaded.
            EXPECT_EQ(e.kind(), XmlError::Kind::Forbidden);
            EXPECT_EQ(e.message(), QStringLiteral("O XML contém uma declaração DOCTYPE (DTD ou entidades), que não é "
                                                  "aceita em documentos fiscais."));
        }
        EXPECT_LT(timer.elapsed(), 1000);
    }
    // Asked once after the loop, since a connection made by any of the cases would still be
    // waiting in the queue.
    EXPECT_FALSE(listener.contacted());
}

TEST(HostileXml, EveryEntryPointUsesTheGuardedParser)
{
    const QByteArray xxe = "<!DOCTYPE NFe [<!ENTITY xxe SYSTEM \"file:///etc/hostname\">]><NFe>&xxe;</NFe>";
    // Each lambda hands the same text to another reader, validator or signature function. A new
    // function that takes XML text belongs in this list, or nothing here shows that it refuses a
    // DOCTYPE.
    const std::function<void()> entryPoints[] = {
        [&] { NFeXml::readNFe(xxe); },
        [&] { NFeXml::readNFeProc(xxe); },
        [&] { NFeXml::readProcEventoNFe(xxe); },
        [&] { NFeXml::readResNFe(xxe); },
        [&] { SchemaValidator::validate(xxe); },
        [&] { verifySignatures(xxe); },
        [&] { Signer(testCertificate()).signElement(xxe, QStringLiteral("x")); },
    };
    for (const auto& call : entryPoints) EXPECT_EQ(kindOfFailure(call), XmlError::Kind::Forbidden);
}

// The digest and signature values cannot match: `AAAA` decodes to three bytes, while a SHA-1
// digest has twenty. So `valid` would be false in any case, and the listener is what tells whether
// the address in the Reference was fetched.
TEST(HostileXml, AReferenceToAnExternalAddressIsNotFollowedWhenVerifying)
{
    Listener listener;
    const QByteArray xml =
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe1\"/>"
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
        "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
        "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
        "<Reference URI=\""
        + listener.url("doc").toUtf8()
        + "\">"
          "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue>AAAA</DigestValue></Reference>"
          "</SignedInfo><SignatureValue>AAAA</SignatureValue><KeyInfo><X509Data><X509Certificate>"
        + testCertificate().certificateDer().toBase64() + "</X509Certificate></X509Data></KeyInfo></Signature></NFe>";
    const SignatureCheck check = verifySignatures(xml, testCaBundle());
    EXPECT_FALSE(check.valid);
    EXPECT_FALSE(listener.contacted());
}

TEST(HostileXml, OversizedInputIsRefusedBeforeReadingIt)
{
    // A sparse file of 300 MB: refused by its size, without reading it.
    const QString path = zorv::test::makeTempDir(QStringLiteral("grande")) + QStringLiteral("/enorme.xml");
    {
        // The block closes the file, and so flushes it, before parseFile() opens the same path.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<NFe>");
        ASSERT_TRUE(f.resize(300LL * 1024 * 1024));
    }
    QElapsedTimer timer;
    timer.start();
    try {
        XmlDoc::parseFile(path);
        FAIL() << "accepted";
    } catch (const XmlError& e) {
        // The message is checked with its figures, 300,0 and 10,0 MB, written with a decimal comma
        // as the user reads them.
        EXPECT_EQ(e.kind(), XmlError::Kind::TooLarge);
        EXPECT_EQ(e.message(),
                  QStringLiteral("O arquivo XML tem 300,0 MB, acima do limite de 10,0 MB aceito para documentos fiscais."));
    }
    EXPECT_LT(timer.elapsed(), 500);
    QFile::remove(path);

    // One byte over the limit, and all blanks. Blank text within the limit is reported as
    // Malformed, so TooLarge here shows that the size is checked before the content.
    QByteArray big(int(DefaultXmlSizeLimit) + 1, ' ');
    EXPECT_EQ(kindOfFailure([&] { NFeXml::readNFe(big); }), XmlError::Kind::TooLarge);
}

namespace {

// The growth of the process's peak resident memory while `f` runs, in bytes.
qint64 peakGrowth(const std::function<void()>& f)
{
    // Reads the VmHWM line of the process status, which the kernel gives in kB: `VmHWM: 5120 kB`
    // loses its label, is cut at the blank after the number and becomes 5,242,880 bytes. The
    // result is -1 when the file or the line is not there.
    const auto peak = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly)) return qint64(-1);
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
        return qint64(-1);
    };
    // Resets the peak to the current size.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // A negative result means that the peak could not be reset. The caller must test for it first,
    // because -1 would pass any upper bound.
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) return -1;
    // close() flushes the buffered write, so the reset has happened by the time `before` is read.
    clear.close();
    const qint64 before = peak();
    f();
    // The peak also counts memory that `f` allocated and freed again, which a comparison of
    // current sizes would miss.
    return peak() - before;
}

} // namespace

TEST(HostileXml, MemoryStaysWithinASmallMultipleOfTheInput)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer's own bookkeeping makes the memory figures meaningless";
#endif
    // Just under the size limit, all tiny elements: refused by the node limit.
    QByteArray tiny = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe1\" versao=\"4.00\">";
    const QByteArray tail = "</infNFe></NFe>";
    // Reserving the limit at once keeps the loop below from reallocating while it appends about
    // 2.6 million four-byte elements. The loop leaves room for the closing tags, so the finished
    // text stays within the size limit and its size cannot be the cause of the refusal.
    tiny.reserve(int(DefaultXmlSizeLimit));
    while (tiny.size() + 4 + tail.size() <= DefaultXmlSizeLimit) tiny += "<a/>";
    tiny += tail;
    const qint64 tinyGrowth =
        peakGrowth([&] { EXPECT_EQ(kindOfFailure([&] { NFeXml::readNFe(tiny); }), XmlError::Kind::TooLarge); });
    ASSERT_GE(tinyGrowth, 0) << "/proc/self/clear_refs not available";
    // For an input of about 10 MB this allows about 50 MB more at peak. A full tree of millions of
    // nodes would take far more, so the parser has to stop early.
    EXPECT_LT(tinyGrowth, 5 * tiny.size()) << tinyGrowth / (1024 * 1024) << " MB for " << tiny.size() / (1024 * 1024) << " MB";

    // An NF-e of 990 items is read whole.
    const QByteArray big = NFeXml::write(sampleNFe(990));
    EXPECT_GT(big.size(), 900 * 1024);
    // `big` is built before the measurement, so only the reading counts: the parsed tree and the
    // model made from it. That is why the factor is 40 here, against 5 for a text that is refused.
    const qint64 bigGrowth = peakGrowth([&] { EXPECT_EQ(NFeXml::readNFe(big).infNFe.det.size(), 990u); });
    EXPECT_LT(bigGrowth, 40 * big.size()) << bigGrowth / (1024 * 1024) << " MB for " << big.size() / 1024 << " KB";
    // Counting `</` and `/>` gives the number of elements, as each one ends in exactly one of
    // them.
    std::printf("tiny elements: %lld MB read with %lld MB more at peak; 990 items: %lld KB (%lld elements) read with "
                "%lld MB more\n",
                qint64(tiny.size()) >> 20, tinyGrowth >> 20, qint64(big.size()) >> 10, qint64(big.count("</") + big.count("/>")),
                bigGrowth >> 20);
}

// libxml2 compares each attribute of an element with all the ones before it, so one element
// with many attributes costs their square: counted before they are read, they are refused in
// a moment instead of minutes.
TEST(HostileXml, ManyAttributesAreRefusedBeforeTheParserReadsThem)
{
    // Builds one empty element with the attributes a0, a1 and so on. The names all differ, so a
    // refusal cannot come from a duplicate attribute. A six-digit attribute takes 11 bytes, so the
    // 12 reserved for each are enough.
    const auto element = [](int attributes, const QByteArray& name = "a") {
        QByteArray xml = "<" + name;
        xml.reserve(attributes * 12 + 16);
        for (int i = 0; i < attributes; ++i) xml += " a" + QByteArray::number(i) + "=\"\"";
        return xml + "/>";
    };
    const auto document = [](const QByteArray& content) {
        return "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe1\" versao=\"4.00\">" + content
               + "</infNFe></NFe>";
    };
    // 865,000 attributes come to about 9.4 million bytes, near the most that fit under the size
    // limit of 10 MB.
    QByteArray wide = element(865000);
    wide.replace(" a0=", " a0 = '>' a01 ="); // quoted '>' and blanks around '=' hide nothing
    QByteArray manyWide;
    // Each element is at the attribute limit and so allowed by itself. Some 13,600 of them fill 9
    // MB, and it is their total that must be refused.
    for (int i = 0; manyWide.size() < 9 * 1024 * 1024; ++i)
        manyWide += element(XmlAttributeLimit, "e" + QByteArray::number(i % 10));
    // As many nodes as a 990-item NF-e, all in elements of the most attributes allowed.
    QByteArray wideAsABigNFe;
    // The divisor counts one node for the element and two for each attribute. With the limit of
    // 100 that is 201 nodes an element, so 100000 / 201 gives 497 elements.
    for (int i = 0; i < 100000 / (2 * XmlAttributeLimit + 1); ++i)
        wideAsABigNFe += element(XmlAttributeLimit, "e" + QByteArray::number(i % 10));
    // Turns ` a0=""` into ` """`, a quote where a name should stand. Malformed is expected instead
    // of TooLarge: the 49,999 attributes after it are not counted, and the text is refused for its
    // syntax.
    const QByteArray quoteOutsideValue = element(50000).replace(" a0=", " \"");
    // The value of b is never closed before `<c`. Pairing the quotes straight through would put a1
    // and every name after it inside quotes and count almost nothing, so the count has to start
    // afresh at the `<`.
    const QByteArray lessThanInValue = "<a b=\"x" + element(80000, "c");
    const QString wideText = QString::fromUtf8(document(element(80000)));
    // The first two bytes are the little-endian byte order mark. utf16() gives the units in the
    // machine's own order, so the two agree on a little-endian machine.
    const QByteArray utf16 =
        QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(wideText.utf16()), wideText.size() * 2);
    using Kind = XmlError::Kind;
    struct Case {
        const char* what;
        QByteArray xml;
        std::optional<Kind> refusal; // none: read
    } cases[] = {
        {"one element, 865,000 attributes", document(wide), Kind::TooLarge},
        {"one element, 80,000 attributes", document(element(80000)), Kind::TooLarge},
        {"80,000 namespace declarations", document(element(80000).replace(" a", " xmlns:a").replace("=\"\"", "=\"urn:x\"")),
         Kind::TooLarge},
        {"a '<' inside a value opens the next element", document(lessThanInValue), Kind::TooLarge},
        {"one above the limit on one element", document(element(XmlAttributeLimit + 1)), Kind::TooLarge},
        {"the limit on every element, past the node limit", document(manyWide), Kind::TooLarge},
        {"the limit on every element, 100,000 nodes", document(wideAsABigNFe), std::nullopt},
        {"a quote outside a value: the rest is no attribute", document(quoteOutsideValue), Kind::Malformed},
        {"UTF-16, whose markup is not counted byte by byte", utf16, Kind::Malformed},
        {"an encoding that could hide quotes", "<?xml version=\"1.0\" encoding=\"UTF-7\"?>" + document(element(10)),
         Kind::Malformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With every case inside the size limit, a TooLarge below must come from the attribute or
        // node limit.
        ASSERT_LE(c.xml.size(), DefaultXmlSizeLimit);
        QElapsedTimer timer;
        timer.start();
        try {
            XmlDoc::parse(c.xml);
            EXPECT_FALSE(c.refusal) << "accepted";
        } catch (const XmlError& e) {
            // An empty `refusal` equals no kind, so a case that should be read fails here when it
            // is refused.
            EXPECT_EQ(std::optional<Kind>(e.kind()), c.refusal) << e.message().toStdString();
        }
        EXPECT_LT(timer.elapsed(), 1000) << c.xml.size() / 1024 << " KB";
    }
    // Checked apart from the table because the message names the element and the limit, which lets
    // the user find the place.
    try {
        XmlDoc::parse(document(element(XmlAttributeLimit + 1, "det")));
        ADD_FAILURE() << "accepted";
    } catch (const XmlError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("O elemento det do XML tem mais de 100 atributos, acima do limite aceito "
                                              "para documentos fiscais."));
    }
}

// Nested elements each declaring a hundred namespaces are within the size, node and attribute
// limits, yet every prefix lookup and the canonicalisation of a signature check walk all the
// declarations in scope (xmlsec1 spent over a minute on such a note and was stopped): the
// declarations in scope are counted before the text is read, and such a note is refused by
// every entry point in a moment. The namespaces real documents declare still pass.
TEST(HostileXml, ANamespaceFloodIsRefusedInAMoment)
{
    // Builds `depth` elements inside one another, each declaring its own prefixes: nested(2, 1)
    // gives x0 with p0_0 around x1 with p1_0. No prefix repeats, so the innermost element has
    // depth * declarations of them in scope. Closing tags are prepended so that they come out in
    // reverse order.
    const auto nested = [](int depth, int declarations) {
        QByteArray open, close;
        for (int k = 0; k < depth; ++k) {
            open += "<x" + QByteArray::number(k);
            for (int j = 0; j < declarations; ++j)
                open += " xmlns:p" + QByteArray::number(k) + "_" + QByteArray::number(j) + "=\"urn:z:" + QByteArray::number(k)
                        + ":" + QByteArray::number(j) + "\"";
            open += ">";
            close.prepend("</x" + QByteArray::number(k) + ">");
        }
        return open + close;
    };
    // A signed note with the flood in its additional information, as the attack built it.
    NFe nfe = sampleNFe(3);
    const QByteArray signedNote = DocumentSigner::sign(nfe, Signer(testCertificate())).xml;
    // Inserts the text just before infCpl in a copy of the signed note. That breaks the signature,
    // which does not matter: the refusal must come before any signature is checked.
    const auto flooded = [&](const QByteArray& flood) {
        QByteArray xml = signedNote;
        const qsizetype at = xml.indexOf("<infCpl>");
        return xml.insert(at, flood);
    };
    // 250 levels of 100 declarations put 25,000 in scope, while no element exceeds the attribute
    // limit of 100.
    const QByteArray flood = flooded(nested(250, 100));
    ASSERT_GT(flood.size(), 600 * 1024);
    // Just above the limit: 32 / 4 + 1 is 9 levels of 4, so 36 in scope. No element has more than
    // four, so only a count carried down the nesting finds it.
    const QByteArray scopeAbove = flooded(nested(XmlNamespaceScopeLimit / 4 + 1, 4));
    // Siblings close their scope: many declarations, few at a time.
    QByteArray siblings;
    // 500 times 29 declarations is 14,500 in the text, but each element ends before the next
    // begins. The 3 taken off leave room for the declarations of the elements around them.
    for (int i = 0; i < 500; ++i) siblings += nested(1, XmlNamespaceScopeLimit - 3);
    // Four declarations from the envelope and the result element come on top of the note's own.
    const QByteArray soap =
        "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:xsi=\"http://www.w3.org/2001/"
        "XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body><nfeResultMsg "
        "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4\">"
        + signedNote + "</nfeResultMsg></soap:Body></soap:Envelope>";

    const std::function<void(const QByteArray&)> entryPoints[] = {
        [](const QByteArray& x) { XmlDoc::parse(x); },
        [](const QByteArray& x) { verifySignatures(x, testCaBundle()); },
        [](const QByteArray& x) { SchemaValidator::validate(x); },
        [](const QByteArray& x) { NFeXml::readNFeProc(x); },
    };
    qint64 slowest = 0;
    for (const QByteArray* refused : {&flood, &scopeAbove}) {
        for (const auto& call : entryPoints) {
            QElapsedTimer timer;
            timer.start();
            // The guard runs at the end of each turn, so the time is recorded whether the call
            // throws or returns.
            const auto took = qScopeGuard([&] { slowest = std::max(slowest, timer.elapsed()); });
            try {
                call(*refused);
                ADD_FAILURE() << "accepted";
            } catch (const XmlError& e) {
                EXPECT_EQ(e.kind(), XmlError::Kind::TooLarge);
                EXPECT_EQ(e.message(), QStringLiteral("O XML declara mais de 32 namespaces num elemento e nos que o contêm, "
                                                      "acima do limite aceito para documentos fiscais."));
            }
            EXPECT_LT(timer.elapsed(), 1000);
        }
    }
    std::printf("namespace flood of %lld KB refused by each entry point in %lld ms at most\n", qint64(flood.size()) >> 10,
                slowest);
    EXPECT_NO_THROW(XmlDoc::parse(flooded(siblings)));
    EXPECT_NO_THROW(XmlDoc::parse(flooded(nested(1, XmlNamespaceScopeLimit - 3))));
    EXPECT_NO_THROW(XmlDoc::parse(soap));
}

TEST(HostileXml, MalformedInputGivesTheLineAndNoCrash)
{
    // The binary case gives its length explicitly, because its first byte is zero and would
    // otherwise end the text at once.
    struct Case {
        QByteArray xml;
        QString messageStart;
    } cases[] = {
        {"<NFe>\n<infNFe>\n</NFe>", QStringLiteral("XML mal formado (linha 3")},
        {"", QStringLiteral("O conteúdo XML está vazio.")},
        {"   \n ", QStringLiteral("O conteúdo XML está vazio.")},
        {QByteArray("\x00\x01\x02\xff\xfe garbage", 14), QStringLiteral("XML mal formado (")},
        {"<NFe><a>1</a></NFe><extra/>", QStringLiteral("XML mal formado (linha 1")},
        {"texto simples", QStringLiteral("XML mal formado (")},
    };
    for (const Case& c : cases) {
        // In hex, because some inputs hold control bytes or are blank and would not show in the
        // trace.
        SCOPED_TRACE(c.xml.left(40).toHex().constData());
        try {
            NFeXml::readNFe(c.xml);
            ADD_FAILURE() << "accepted";
        } catch (const XmlError& e) {
            EXPECT_EQ(e.kind(), XmlError::Kind::Malformed);
            EXPECT_TRUE(e.message().startsWith(c.messageStart)) << e.message().toStdString();
        }
    }
    // A file that cannot be opened is an input error and not an XML one, so callers have to handle
    // both types.
    EXPECT_THROW(XmlDoc::parseFile(QStringLiteral("/nao/existe.xml")), zorv::InOutError);
}
