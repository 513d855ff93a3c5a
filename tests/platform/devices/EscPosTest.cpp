// The receipt printer's bytes, read back with the printer manuals' command definitions and
// the C library's iconv: character tables, the receipt preview's tags, QR codes (the
// printer's own command and the raster image for printers without it, decoded by zbarimg),
// 1D barcodes, the cut and the drawer, and the jobs sent to a port.
#include "platform/devices/EscPos.h"
#include "PrintChecks.h"
#include "TestSupport.h"
#include "platform/core/Exceptions.h"
#include "platform/devices/CodePage.h"
#include "platform/devices/ReceiptPrinter.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace zorv;
using namespace zorv::devices;

namespace {
const QString kPortuguese = QStringLiteral("AÇÃO ação Pão Você Órgão CORAÇÕES À vista É já Ú Í Ê ô");
const QString kUrl = QStringLiteral(
    "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=35261211222333000181650010000043211000000019|2|2|1|0E5C2D3F2B1A0C9D8E7F6A5B4C3D2E1F0A9B8C7D");
} // namespace

TEST(CodePageTest, PortugueseSurvivesEveryTableButLosesOnlyAccentsOnPc437)
{
    if (!test::requirePrintTool(QStringLiteral("iconv"))) return;
    struct Case {
        CodePage page;
        const char* iconvName;
        bool keepsAll;
    };
    const Case cases[] = {{CodePage::Pc850, "CP850", true},
                          {CodePage::Pc858, "CP858", true},
                          {CodePage::Pc860, "CP860", true},
                          {CodePage::Wpc1252, "CP1252", true},
                          {CodePage::Pc437, "CP437", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iconvName);
        const QByteArray bytes = encodeText(kPortuguese, c.page);
        EXPECT_FALSE(bytes.contains('?'));
        const QString back = test::iconvDecode(bytes, QString::fromLatin1(c.iconvName));
        if (c.keepsAll) {
            EXPECT_EQ(back, kPortuguese);
        } else {
            // PC437 has ç, é, â... but no ã, õ, Á, Ó, Ú: those lose the accent, not the letter.
            EXPECT_EQ(back, QStringLiteral("AÇAO açao Pao Você Orgao CORAÇOES A vista É já U I E ô"));
        }
        EXPECT_EQ(decodeText(bytes, c.page), back);
    }
    // The dash of the homologation notice, on tables with and without it; a sign with no
    // base letter becomes "?".
    EXPECT_EQ(encodeText(QStringLiteral("A – B"), CodePage::Wpc1252), QByteArray("A \x96 B"));
    EXPECT_EQ(encodeText(QStringLiteral("A – B"), CodePage::Pc850), QByteArray("A - B"));
    EXPECT_EQ(encodeText(QStringLiteral("€ ☺"), CodePage::Pc850), QByteArray("? ?"));
    EXPECT_EQ(encodeText(QStringLiteral("€"), CodePage::Pc858), QByteArray("\xd5"));

    CodePage p{};
    EXPECT_TRUE(codePageFromName(QStringLiteral("cp850"), &p));
    EXPECT_EQ(p, CodePage::Pc850);
    EXPECT_TRUE(codePageFromName(QStringLiteral(" WPC1252 "), &p));
    EXPECT_EQ(p, CodePage::Wpc1252);
    EXPECT_FALSE(codePageFromName(QStringLiteral("UTF8"), &p));
}

TEST(EscPosTest, ThePreviewsTaggedTextBecomesResetCondensedTextAndAFullCut)
{
    const auto epson = ReceiptPrinterSettings::forModel(ReceiptPrinterModel::EscPosEpson, QStringLiteral("/dev/null"));
    const QString receipt = QStringLiteral("COMPROVANTE DE VENDA: 000042\nPÃO FRANCÊS  x3\n");
    const QByteArray bytes =
        ReceiptPrinter::taggedBytes(epson, QStringLiteral("</zera><c>") + receipt + QStringLiteral("</c></corte_total></zera>"));
    const test::EscPosStream s = test::parseEscPos(bytes, QStringLiteral("CP1252"));
    ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
    EXPECT_EQ(s.text, receipt);
    EXPECT_EQ(s.resets, 3); // the job's own, </zera> twice
    EXPECT_EQ(s.codeTables, QList<int>({16, 16, 16})); // Epson's WPC1252 after every reset
    EXPECT_EQ(s.fullCuts, 1);
    EXPECT_EQ(s.feeds, 7); // lines fed before the cut
    EXPECT_TRUE(bytes.contains(QByteArray("\x1b"
                                          "M\x01",
                                          3)));
    EXPECT_GT(bytes.indexOf(QByteArray("\x1b"
                                       "M\x00",
                                       3)),
              bytes.indexOf("FRANC"));

    // A Bematech gets PC850 (table 2 of its own list); a plain text printer gets no command.
    const auto bema = ReceiptPrinterSettings::forModel(ReceiptPrinterModel::EscBematech, {});
    const test::EscPosStream b =
        test::parseEscPos(ReceiptPrinter::taggedBytes(bema, QStringLiteral("<n>Ação</n>")), QStringLiteral("CP850"));
    EXPECT_EQ(b.codeTables, QList<int>({2}));
    EXPECT_EQ(b.text, QStringLiteral("Ação"));
    const auto text = ReceiptPrinterSettings::forModel(ReceiptPrinterModel::Text, {});
    EXPECT_EQ(ReceiptPrinter::taggedBytes(text, QStringLiteral("</zera><c>Ação</c></corte_total><x>")),
              QByteArray("A\x87\xc6o") + QByteArray(7, '\n') + "<x>");
}

TEST(EscPosTest, QrCodeIsNativeOnEpsonAndARasterElsewhereBothDecodingToTheData)
{
    // Native: model 2, level M, the data stored whole, printed once; the module gives 22 mm.
    EscPosWriter epson(EscPosProfile::forModel(ReceiptPrinterModel::EscPosEpson));
    epson.qrCode(kUrl);
    const test::EscPosStream n = test::parseEscPos(epson.bytes(), QStringLiteral("CP1252"));
    ASSERT_TRUE(n.error.isEmpty()) << n.error.toStdString();
    ASSERT_EQ(n.qrStored.size(), 1);
    EXPECT_EQ(n.qrStored.first(), kUrl.toUtf8());
    EXPECT_EQ(n.qrPrinted, 1);
    EXPECT_EQ(n.qrLevels, QList<int>({'1'}));
    const QrMatrix m = QrMatrix::encode(kUrl.toUtf8(), QrLevel::M);
    ASSERT_EQ(n.qrModules.size(), 1);
    EXPECT_GE(n.qrModules.first() * m.size(), 22 * 8);
    EXPECT_LT((n.qrModules.first() - 1) * m.size(), 22 * 8);

    // Raster: the same code as an image, which zbarimg reads back.
    EscPosWriter bema(EscPosProfile::forModel(ReceiptPrinterModel::EscBematech));
    bema.qrCode(kUrl);
    const test::EscPosStream r = test::parseEscPos(bema.bytes(), QStringLiteral("CP850"));
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_TRUE(r.qrStored.isEmpty());
    ASSERT_EQ(r.rasters.size(), 1);
    EXPECT_GE(r.rasters.first().width(), 22 * 8);
    if (!test::requirePrintTool(QStringLiteral("zbarimg"))) return;
    EXPECT_EQ(test::imageSymbols(r.rasters.first()), QStringList{QStringLiteral("QR-Code:") + kUrl});

    EXPECT_THROW(EscPosWriter().qrCode(QString()), ArgumentError);
}

TEST(EscPosTest, BarcodesUseTheNativeCommandWithoutText)
{
    EscPosWriter w(EscPosProfile::forModel(ReceiptPrinterModel::EscPosEpson));
    w.barcode(EscPosWriter::BarcodeType::Ean13, QStringLiteral("7891234567895"));
    w.barcode(EscPosWriter::BarcodeType::Code128, QStringLiteral("35261211222333000181"));
    w.barcode(EscPosWriter::BarcodeType::Code128, QStringLiteral("AB{12"));
    const test::EscPosStream s = test::parseEscPos(w.bytes(), QStringLiteral("CP1252"));
    ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
    ASSERT_EQ(s.barcodes.size(), 3);
    EXPECT_EQ(s.barcodes[0], QByteArray("C789123456789")); // EAN-13 (m 67): the printer adds the check digit
    EXPECT_EQ(s.barcodes[1], QByteArray("I{C") + QByteArray("\x23\x1a\x0c\x0b\x16\x17\x21\x00\x01\x51", 10));
    EXPECT_EQ(s.barcodes[2], QByteArray("I{BAB{{12"));
    EXPECT_TRUE(w.bytes().contains(QByteArray("\x1dH\x00", 3))); // no human-readable text

    for (const char* bad : {"789123456789X", "12345", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(EscPosWriter().barcode(EscPosWriter::BarcodeType::Ean13, QString::fromLatin1(bad)), ArgumentError);
    }
    EXPECT_THROW(EscPosWriter().barcode(EscPosWriter::BarcodeType::Code128, QStringLiteral("Ação")), ArgumentError);
}

TEST(ReceiptPrinterTest, JobsReachTheTerminalsPortAndFailuresSayWhy)
{
    const QString path = test::makeTempDir() + QStringLiteral("/lp0");
    auto s = ReceiptPrinterSettings::forModel(ReceiptPrinterModel::EscPosEpson, path);
    ReceiptPrinter::printTagged(s, QStringLiteral("Olá</corte_parcial>"));
    EXPECT_EQ(ReceiptPrinter::openDrawerAsync(s).result(), QString());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const test::EscPosStream got = test::parseEscPos(f.readAll(), QStringLiteral("CP1252"));
    ASSERT_TRUE(got.error.isEmpty()) << got.error.toStdString();
    EXPECT_EQ(got.text, QStringLiteral("Olá"));
    EXPECT_EQ(got.partialCuts, 1);
    // Drawer 1 (pin 2): 50 ms on, 500 ms off.
    EXPECT_EQ(got.drawerPulses, QList<QByteArray>({QByteArray("\x00\x19\xfa", 3)}));

    // A printer on the network receives the job whole.
    QTcpServer printer;
    ASSERT_TRUE(printer.listen(QHostAddress::LocalHost));
    s.port = QStringLiteral("127.0.0.1:%1").arg(printer.serverPort());
    const QByteArray job = ReceiptPrinter::taggedBytes(s, QStringLiteral("Cupom\n</corte_total>"));
    auto done = ReceiptPrinter::printAsync(s, job);
    ASSERT_TRUE(printer.waitForNewConnection(5000));
    QTcpSocket* peer = printer.nextPendingConnection();
    QByteArray received;
    while (peer->waitForReadyRead(2000)) received += peer->readAll();
    EXPECT_EQ(done.result(), QString());
    EXPECT_EQ(received, job);

    s.port.clear();
    EXPECT_THROW(ReceiptPrinter::print(s, "x"), ArgumentError);
    s.port = QStringLiteral("/pasta/que/nao/existe/lp0");
    EXPECT_TRUE(ReceiptPrinter::printAsync(s, "x").result().startsWith(
        QStringLiteral("Não foi possível abrir a porta da impressora /pasta/que/nao/existe/lp0")));
}
