// The counter's barcodes and scale. The scale is played by this test on the other end of a
// pseudo-terminal, as a serial scale answers on its cable.
#include "platform/devices/Scale.h"
#include "platform/devices/ShopBarcode.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <poll.h>
#include <pty.h>
#include <thread>
#include <unistd.h>

using zorv::Money;
using namespace zorv::devices;

namespace {

Money m(const char* text)
{
    return Money::parse(QString::fromUtf8(text));
}

} // namespace

TEST(ShopBarcode, GtinCheckDigit)
{
    EXPECT_TRUE(gtinValido(QStringLiteral("7891000315507"))); // EAN-13
    EXPECT_TRUE(gtinValido(QStringLiteral("7891000.315507"))); // ".", "/" and "-" ignored
    EXPECT_TRUE(gtinValido(QStringLiteral("96385074"))); // EAN-8
    EXPECT_TRUE(gtinValido(QStringLiteral("17891000315504"))); // GTIN-14
    EXPECT_FALSE(gtinValido(QStringLiteral("7891000315508"))); // wrong digit
    EXPECT_FALSE(gtinValido(QStringLiteral("789100031550"))); // 12 digits, wrong digit
    EXPECT_FALSE(gtinValido(QStringLiteral("SEM GTIN")));
    EXPECT_FALSE(gtinValido(QString()));
}

// The barcode the scale prints: "2" + code + 0 + price or weight + check digit.
TEST(ShopBarcode, WeighedGoodsByMask)
{
    const QString preco = QStringLiteral("2CCCC0TTTTTTDV");
    // 2 0123 0 001599 + the check digit of "201230001599" (6)
    const QString lido = QStringLiteral("2012300015996");
    ASSERT_EQ(gtinDigito(QStringView(lido).left(12)), 6);
    const auto a = splitWeighedBarcode(lido, preco);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->codigo, QStringLiteral("0123"));
    EXPECT_EQ(a->total, m("15,99"));
    EXPECT_EQ(a->peso, Money());

    // The same digits read as a weight of 1,599 kg.
    const auto b = splitWeighedBarcode(lido, QStringLiteral("2CCCC0PPPPPPDV"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->peso, m("1,599"));
    EXPECT_EQ(b->total, Money());

    const char* recusados[] = {
        "2012300015995", // wrong check digit
        "7012300015996", // not the shop's prefix
        "20123000159", // too short
        "20123A0015996", // not digits
        "2012310015996", // the fixed 0 after the code
    };
    for (const char* r : recusados) EXPECT_FALSE(splitWeighedBarcode(QString::fromLatin1(r), preco)) << r;
    EXPECT_FALSE(splitWeighedBarcode(lido, QStringLiteral("20000000000DV"))) << "a mask without code";
}

namespace {

// A scale on the far end of a pseudo-terminal: answers each ENQ with the next frame given
// (the last one again when they run out); an empty frame is no answer at all.
class ScalePeer {
public:
    explicit ScalePeer(std::vector<QByteArray> frames) : m_frames(std::move(frames))
    {
        char name[128] = {};
        if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
        m_path = QString::fromLocal8Bit(name);
        m_thread = std::thread([this] { run(); });
    }
    ~ScalePeer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_master);
        ::close(m_slave);
    }
    const QString& path() const { return m_path; }
    int questions() const { return m_questions; }

private:
    void run()
    {
        size_t next = 0;
        while (!m_stop) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char c = 0;
            if (::read(m_master, &c, 1) != 1 || c != 0x05) continue;
            ++m_questions;
            const QByteArray& f = m_frames[std::min(next++, m_frames.size() - 1)];
            if (!f.isEmpty()) (void)!::write(m_master, f.constData(), size_t(f.size()));
        }
    }
    std::vector<QByteArray> m_frames;
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_questions{0};
    std::thread m_thread;
};

QByteArray frame(const char* body)
{
    return QByteArray("\x02") + body + "\x03";
}

Money ler(const QString& porta, int esperaMs, int timeoutMs = 300)
{
    Scale s({QStringLiteral("balToledo"), porta, 9600, timeoutMs});
    return s.readWeight(esperaMs);
}

} // namespace

TEST(Scale, ReadsTheWeightAndTellsWhyNot)
{
    {
        ScalePeer peer({frame("01234")});
        EXPECT_EQ(ler(peer.path(), 2000), m("1,234"));
    }
    {
        // unstable, then settled: asked again until the weight holds
        ScalePeer peer({frame("IIIII"), frame("IIIII"), frame("00850")});
        EXPECT_EQ(ler(peer.path(), 3000), m("0,85"));
        EXPECT_EQ(peer.questions(), 3);
    }
    {
        ScalePeer peer({frame("IIIII")});
        EXPECT_EQ(ler(peer.path(), 600), Money(Scale::Instavel));
    }
    {
        ScalePeer peer({frame("NNNNN")});
        EXPECT_EQ(ler(peer.path(), 2000), Money(Scale::Negativo));
    }
    {
        ScalePeer peer({frame("SSSSS")});
        EXPECT_EQ(ler(peer.path(), 2000), Money(Scale::Sobrecarga));
    }
    {
        ScalePeer peer({QByteArray()}); // a scale that never answers
        EXPECT_EQ(ler(peer.path(), 700, 200), Money(Scale::TimeOut));
        EXPECT_GE(peer.questions(), 2);
    }
    {
        ScalePeer peer({frame("1,2?")});
        EXPECT_EQ(ler(peer.path(), 2000), Money(Scale::NaoRecebido));
    }
    EXPECT_EQ(ler(QStringLiteral("/nonexistent/tty"), 500), Money(Scale::NaoRecebido));
}

TEST(Scale, WeightFromAFileAndPortNames)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("peso.txt"));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("02500\n");
    f.close();
    EXPECT_EQ(ler(arquivo, 100), m("2,5"));

    EXPECT_EQ(Scale::devicePath(QStringLiteral("COM1")), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(Scale::devicePath(QStringLiteral("com3")), QStringLiteral("/dev/ttyS2"));
    EXPECT_EQ(Scale::devicePath(QStringLiteral("/dev/ttyUSB0")), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_FALSE(Scale({}).configured());
    EXPECT_TRUE(Scale({QStringLiteral("balFilizola")}).configured());
}
