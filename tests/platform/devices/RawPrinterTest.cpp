// Raw output to a printer's port (a file, a TCP listener on loopback) and the CUPS queue list
// with no CUPS server answering.
#include "platform/devices/RawPrinter.h"
#include "TestSupport.h"
#include "platform/core/Exceptions.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace zorv;
using devices::RawPort;

namespace {

// Gives a loopback port that refuses connections: the system picks a free one for the server, and
// the server closes as it goes out of scope, after its number has been read.
int closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}

// Every CUPS call of this process goes to a port nobody listens on.
class NoCupsServer : public ::testing::Environment {
public:
    void SetUp() override { qputenv("CUPS_SERVER", QStringLiteral("127.0.0.1:%1").arg(closedPort()).toLatin1()); }
};
// Registered while the program's globals are set up, before the tests start, so SetUp() sets the
// variable ahead of the first CUPS call of a test. GoogleTest takes ownership of the object; it
// must not be deleted here.
const auto* const noCups = ::testing::AddGlobalTestEnvironment(new NoCupsServer);

} // namespace

TEST(RawPortTest, ReadsEveryWayOfWritingAPort)
{
    struct Case {
        const char* text;
        RawPort::Kind kind;
        const char* target;
        int tcpPort;
    };
    // A path or file: is a file, a host with a port number is TCP, and a bare name is a CUPS
    // queue. Prefixes are matched in either case and dropped from the target; the TCP port stays 0
    // for the other kinds.
    const Case cases[] = {
        {"/dev/usb/lp0", RawPort::Kind::File, "/dev/usb/lp0", 0},
        {"  /tmp/cupom.txt ", RawPort::Kind::File, "/tmp/cupom.txt", 0},
        {"file:///tmp/cupom.txt", RawPort::Kind::File, "/tmp/cupom.txt", 0},
        {"tcp://192.168.0.50:9100", RawPort::Kind::Tcp, "192.168.0.50", 9100},
        {"192.168.0.50:9100", RawPort::Kind::Tcp, "192.168.0.50", 9100},
        {"impressora-balcao:9100", RawPort::Kind::Tcp, "impressora-balcao", 9100},
        {"RAW:EPSON_TM20", RawPort::Kind::CupsQueue, "EPSON_TM20", 0},
        {"cups:Bematech", RawPort::Kind::CupsQueue, "Bematech", 0},
        {"EPSON_TM20", RawPort::Kind::CupsQueue, "EPSON_TM20", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const RawPort p = RawPort::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.target, QString::fromUtf8(c.target));
        EXPECT_EQ(p.tcpPort, c.tcpPort);
    }
    // Blank texts, a TCP host without a port, a port above 65535 and a queue prefix without a
    // name.
    for (const char* bad : {"", "   ", "tcp://impressora", "10.0.0.1:70000", "RAW:"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(RawPort::parse(QString::fromUtf8(bad)), ArgumentError);
    }
}

TEST(RawPrinterTest, FilePortReceivesTheBytesAppended)
{
    const QString path = test::makeTempDir() + QStringLiteral("/lp0");
    // The length is explicit, 8 characters plus the byte C7. That byte is not valid UTF-8 on its
    // own, so it would not survive a conversion to text and back.
    devices::sendRaw(path, QByteArray("CUPOM 1\n\xc7", 9));
    // The same file written in another form: the second job must land after the first, 9 + 8 = 17
    // bytes.
    devices::sendRaw(QStringLiteral("file:") + path, "CUPOM 2\n");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("CUPOM 1\n\xc7"
                                      "CUPOM 2\n",
                                      17));

    try {
        devices::sendRaw(QStringLiteral("/pasta/que/nao/existe/lp0"), "x");
        ADD_FAILURE() << "no error";
    } catch (const InOutError& e) {
        EXPECT_TRUE(
            e.message().startsWith(QStringLiteral("Não foi possível abrir a porta da impressora /pasta/que/nao/existe/lp0")))
            << e.message().toStdString();
    }
}

TEST(RawPrinterTest, TcpPortReceivesTheBytesWhole)
{
    QTcpServer printer;
    ASSERT_TRUE(printer.listen(QHostAddress::LocalHost));
    QByteArray text;
    for (int i = 0; i < 2000; ++i) text += "LINHA " + QByteArray::number(i) + '\n';
    // Sent before the server accepts, on this same thread: the system completes the connection in
    // the listen queue and holds the data. The text is about 21 kB; a much larger one could fill
    // the socket buffers and block here.
    devices::sendRaw(QStringLiteral("127.0.0.1:%1").arg(printer.serverPort()), text);

    ASSERT_TRUE(printer.waitForNewConnection(3000));
    QTcpSocket* s = printer.nextPendingConnection();
    QByteArray got;
    while (got.size() < text.size() && s->waitForReadyRead(3000)) got += s->readAll();
    // Takes whatever is left once the loop stops, so surplus bytes would also show in the
    // comparison.
    got += s->readAll();
    EXPECT_EQ(got, text);

    try {
        devices::sendRaw(QStringLiteral("tcp://127.0.0.1:%1").arg(closedPort()), "x", {}, 2000);
        ADD_FAILURE() << "no error";
    } catch (const InOutError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Não foi possível conectar à impressora 127.0.0.1:")))
            << e.message().toStdString();
    }
}

TEST(RawPrinterTest, WithoutACupsServerTheListIsEmptyAndAQueueFailsClearly)
{
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(devices::systemPrinters().isEmpty());
    EXPECT_TRUE(devices::defaultSystemPrinter().isEmpty());
    // Both queries together must give up quickly: an absent server may not hold up the caller.
    EXPECT_LT(t.elapsed(), 3000);

    try {
        devices::sendRaw(QStringLiteral("RAW:EPSON_TM20"), "x");
        ADD_FAILURE() << "no error";
    } catch (const InOutError& e) {
        // The message names the queue without the RAW: prefix.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Não foi possível imprimir na fila EPSON_TM20")))
            << e.message().toStdString();
    }
}
