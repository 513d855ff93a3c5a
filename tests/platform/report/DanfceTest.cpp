// The DANFCe read back by independent tools: pdftotext for the texts and their order,
// pdftoppm + zbarimg for the QR code, pdffonts for the fonts, pdfimages for the logo, and
// the ESC/POS stream taken apart with iconv for the receipt printer.
#include "platform/report/Danfce.h"
#include "PrintChecks.h"
#include "ReportFixtures.h"
#include "TestSupport.h"
#include "platform/core/Exceptions.h"
#include "platform/fiscal/FiscalError.h"
#include "platform/report/PrintFormat.h"

#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace zorv;
using namespace zorv::report;
using devices::ReceiptPrinterModel;
using devices::ReceiptPrinterSettings;

namespace {

// pdftotext keeps a wrapped description on two lines; the tests compare without breaks.
QString flat(const QString& text)
{
    // simplified() also trims the ends and folds each run of blanks, line breaks and form feeds
    // into one space, so the wide gaps between columns in layout mode vanish and an expected text
    // needs single spaces only.
    return text.simplified();
}

} // namespace

TEST(DanfceTest, PdfPagesCarryTheManualsPartsInOrderAndTheQrCodeDecodes)
{
    if (!test::requirePrintTool(QStringLiteral("pdftotext")) || !test::requirePrintTool(QStringLiteral("zbarimg"))) return;
    const fixture::PrintedDocument doc = fixture::authorisedNfce(10);
    // Both paper forms are made from the same XML and held to the same list of parts, so a part
    // dropped from just one of them shows up under its trace name.
    for (const bool a4 : {true, false}) {
        SCOPED_TRACE(a4 ? "A4" : "roll");
        DanfceSettings s;
        s.a4 = a4;
        const Danfce danfce(doc.xml, s);
        const QByteArray pdf = toPdf(danfce);
        fixture::keep(a4 ? QStringLiteral("danfce-a4") : QStringLiteral("danfce-bobina"), doc, pdf);
        EXPECT_EQ(test::pdfPages(pdf), 1);
        // Layout mode keeps a label and the amount at the other end of its line together; after
        // flat() they read as one text, such as "Troco R$ 5,00".
        const QString text = flat(test::pdfText(pdf, true));
        QStringList parts = {QStringLiteral("EMPRESA TESTE LTDA"), QStringLiteral("CNPJ: 11.222.333/0001-81"),
                             QStringLiteral("Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica")};
        parts << doc.descriptions;
        // The amounts follow from the fixture: ten items at 10,50 make 105,00, and 110,00 in cash
        // leaves 5,00 of change.
        parts << QStringLiteral("Qtde. total de itens 10") << QStringLiteral("Valor total R$ 105,00")
              << QStringLiteral("Dinheiro 110,00") << QStringLiteral("Troco R$ 5,00")
              << QStringLiteral("Consulte pela Chave de Acesso em") << doc.urlChave << fmt::accessKeyGroups(doc.key)
              << QStringLiteral("CONSUMIDOR CPF: 123.456.789-09")
              << QStringLiteral("NFC-e nº 000004321 Série 001 05/12/2026 10:15:00")
              << QStringLiteral("Protocolo de autorização: 135260000012345")
              << QStringLiteral("Data de autorização: 05/12/2026 10:15:03")
              << QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO – SEM VALOR FISCAL")
              << QStringLiteral("Tributos Totais Incidentes (Lei Federal 12.741/2012): R$12,30");
        zorv::test::expectInOrder(text, parts);
        EXPECT_FALSE(text.contains(QStringLiteral("CONTINGÊNCIA")));
        EXPECT_FALSE(text.contains(QStringLiteral("Valor a Pagar"))); // no discount, no addition
        EXPECT_EQ(doc.key.size(), 44);

        // The whole list is compared, so the page must hold exactly one symbol, and its content
        // must equal the document's QR text to the last character. zbarimg puts the symbol type
        // before the colon.
        EXPECT_EQ(test::pdfSymbols(pdf, 1, 200), QStringList{QStringLiteral("QR-Code:") + doc.qrCode});
        // A font of another family here would mean that the text was set with a substitute, whose
        // widths can move line breaks and columns.
        for (const QString& font : test::pdfFonts(pdf))
            EXPECT_TRUE(font.contains(QStringLiteral("Liberation"))) << font.toStdString();
    }
}

TEST(DanfceTest, ContingencyUnidentifiedConsumerStoreCopyAndCancelledMarks)
{
    if (!test::requirePrintTool(QStringLiteral("pdftotext"))) return;
    const fixture::PrintedDocument doc = fixture::contingencyNfce(3, false);
    DanfceSettings s;
    // The three switches are set together because their marks share one page: the store's copy,
    // the cancelled mark and the taxes by level of government.
    s.consumerCopy = false;
    s.cancelled = true;
    // Federal, state and municipal shares, in this order. The total is not given: the page must
    // add up 1,10 + 2,20 + 0,30 and print 3,60 before the three shares.
    s.approximateTaxes = DanfceSettings::ApproximateTaxes{fiscal::Decimal::parse(u"1.10"), fiscal::Decimal::parse(u"2.20"),
                                                          fiscal::Decimal::parse(u"0.30")};
    const Danfce danfce(doc.xml, s);
    // Two separate states: contingency is how the document was issued, pending means that it has
    // no protocol yet. The second half of this test ends the pending state and keeps the
    // contingency.
    EXPECT_TRUE(danfce.contingency());
    EXPECT_TRUE(danfce.pendingAuthorisation());
    const QByteArray pdf = toPdf(danfce);
    fixture::keep(QStringLiteral("danfce-contingencia"), doc, pdf);
    const QString text = flat(test::pdfText(pdf));
    // The notice below the issuer and again below the identification.
    zorv::test::expectInOrder(text, {QStringLiteral("Documento Auxiliar"), QStringLiteral("EMITIDA EM CONTINGÊNCIA"),
                                     QStringLiteral("Pendente de autorização"), QStringLiteral("NFC-e CANCELADA"),
                                     QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO"), QStringLiteral("Via do Estabelecimento"),
                                     QStringLiteral("EMITIDA EM CONTINGÊNCIA"), QStringLiteral("Pendente de autorização"),
                                     QStringLiteral("Tributos Totais Incidentes (Lei Federal 12.741/2012): R$3,60"),
                                     QStringLiteral("Federal R$1,10 - Estadual R$2,20 - Municipal R$0,30")});
    // Without a protocol its line must be absent altogether, label included, and an unidentified
    // consumer must leave no CPF label behind.
    EXPECT_FALSE(text.contains(QStringLiteral("Protocolo de autorização")));
    EXPECT_FALSE(text.contains(QStringLiteral("CONSUMIDOR CPF")));
    EXPECT_TRUE(text.contains(QStringLiteral("CANCELADA"))); // the watermark

    // A stored protocol given by the caller ends the pending notice.
    s.protocol = QStringLiteral("135260000099999");
    // The same settings object goes on with the other copy and without the cancelled mark. The XML
    // is unchanged, so every difference in the second page comes from the settings.
    s.consumerCopy = true;
    s.cancelled = false;
    const QString later = flat(test::pdfText(toPdf(Danfce(doc.xml, s))));
    EXPECT_TRUE(later.contains(QStringLiteral("Protocolo de autorização: 135260000099999")));
    // Authorisation that arrives later does not undo the contingency issue, so this notice stays
    // while the pending one goes.
    EXPECT_TRUE(later.contains(QStringLiteral("EMITIDA EM CONTINGÊNCIA")));
    EXPECT_FALSE(later.contains(QStringLiteral("Pendente de autorização")));
    EXPECT_TRUE(later.contains(QStringLiteral("Via consumidor")));
}

TEST(DanfceTest, ReceiptPrinterBytesHoldTheSameTextsTheQrCommandTheCutAndTheDrawer)
{
    if (!test::requirePrintTool(QStringLiteral("iconv"))) return;
    const fixture::PrintedDocument doc = fixture::authorisedNfce(10);
    // The table is the name iconv decodes the bytes with. It has to be the code page that the
    // model's settings encode to, otherwise the accented texts below would not match.
    struct Case {
        ReceiptPrinterModel model;
        const char* table;
        bool drawer;
    };
    // The two models cover both ways to print the QR code, by the printer's own command and as a
    // raster image. The drawer is asked for in one case only, so the other proves that no pulse is
    // sent unasked.
    for (const Case& c :
         {Case{ReceiptPrinterModel::EscPosEpson, "CP1252", true}, Case{ReceiptPrinterModel::EscBematech, "CP850", false}}) {
        SCOPED_TRACE(c.table);
        DanfceSettings s;
        s.openDrawer = c.drawer;
        const auto printer = ReceiptPrinterSettings::forModel(c.model, QStringLiteral("/dev/null"));
        const QByteArray bytes = Danfce(doc.xml, s).toEscPos(printer);
        // The table name is part of the kept file's name, so the second case does not overwrite
        // the first.
        fixture::keep(QStringLiteral("danfce-escpos-") + QString::fromLatin1(c.table), doc, bytes, ".bin");
        const test::EscPosStream e = test::parseEscPos(bytes, QString::fromLatin1(c.table));
        // The checks below all read the parsed stream, so a parse error ends the test here instead
        // of causing a row of misleading failures.
        ASSERT_TRUE(e.error.isEmpty()) << e.error.toStdString();
        const QString text = flat(e.text);
        QStringList parts = {QStringLiteral("EMPRESA TESTE LTDA"), QStringLiteral("CNPJ: 11.222.333/0001-81"),
                             QStringLiteral("Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica")};
        // On the roll each item is its code, its description and then quantity, unit, unit price
        // and total. The codes run from P1 to P10 while the descriptions are indexed from 0.
        for (int i = 0; i < 10; ++i)
            parts << QStringLiteral("P%1 ").arg(i + 1) + doc.descriptions[i] << QStringLiteral("1,00 UN x 10,50 10,50");
        parts << QStringLiteral("Valor total R$ 105,00") << QStringLiteral("Troco R$ 5,00")
              << QStringLiteral("Consulte pela Chave de Acesso em") << fmt::accessKeyGroups(doc.key)
              << QStringLiteral("CONSUMIDOR CPF: 123.456.789-09") << QStringLiteral("Protocolo de autorização: 135260000012345");
        zorv::test::expectInOrder(text, parts);
        // A consultation address longer than a line goes on over the next ones.
        EXPECT_TRUE(QString(e.text).remove(QRegularExpression(QStringLiteral("\\s"))).contains(doc.urlChave));
        // The homologation notice: the dash exists in 1252 and becomes '-' in 850.
        EXPECT_TRUE(text.contains(c.model == ReceiptPrinterModel::EscPosEpson
                                      ? QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO – SEM VALOR FISCAL")
                                      : QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL")));
        // 48 columns; the key and a long address are condensed (64).
        for (const QString& line : e.text.split(QLatin1Char('\n'))) {
            // A line that is a piece of the address counts as condensed, since a long address is
            // broken over several lines and no single one holds it all. An empty line matches too,
            // and passes either limit.
            const bool condensed = line.contains(fmt::accessKeyGroups(doc.key)) || doc.urlChave.contains(line.trimmed());
            EXPECT_LE(line.size(), condensed ? 64 : 48) << line.toStdString();
        }

        if (c.model == ReceiptPrinterModel::EscPosEpson) {
            // The printer draws this code itself: one command stores the text and another prints
            // it. Both are checked, because a stored code that is never printed leaves the receipt
            // without it.
            EXPECT_EQ(e.qrStored, QList<QByteArray>{doc.qrCode.toUtf8()});
            EXPECT_EQ(e.qrPrinted, 1);
        } else if (test::requirePrintTool(QStringLiteral("zbarimg"))) {
            // Exactly one image is required before first() is called, which must not be used on an
            // empty list. The image is then decoded like a scanned receipt.
            ASSERT_EQ(e.rasters.size(), 1);
            EXPECT_EQ(test::imageSymbols(e.rasters.first()), QStringList{QStringLiteral("QR-Code:") + doc.qrCode});
        }
        EXPECT_EQ(e.fullCuts, 1);
        EXPECT_EQ(e.drawerPulses.size(), c.drawer ? 1 : 0);
        if (c.drawer) {
            // In ESC/POS, ESC p is the drawer pulse and GS V the cut. Comparing the last offset of
            // each shows that the pulse follows the cut in the stream.
            EXPECT_GT(bytes.lastIndexOf("\x1b"
                                        "p"),
                      bytes.lastIndexOf("\x1dV")); // after the cut
        }
    }
}

TEST(DanfceTest, RefusesWhatIsNoNfceAndPrintsTheLogoOnlyWhenItExists)
{
    const fixture::PrintedDocument nfe = fixture::authorisedNfe(2);
    // A valid NF-e is well-formed XML but the wrong model, hence ArgumentError; the broken text on
    // the next line fails earlier, in the parser, with its own error type.
    EXPECT_THROW(Danfce(nfe.xml), ArgumentError);
    EXPECT_THROW(Danfce("<NFe><infNFe"), fiscal::XmlError);
    fixture::PrintedDocument noQr = fixture::authorisedNfce(1);
    // In the XML each "&" of the QR text is written as "&amp;". The search text is escaped the
    // same way, otherwise nothing would be found and the document would keep its QR code.
    noQr.xml.replace(noQr.qrCode.toUtf8().replace("&", "&amp;"), QByteArray());
    EXPECT_THROW(Danfce(noQr.xml), ArgumentError);

    // The refusals above need no outside tool, so they are tested even where pdfimages is not
    // installed.
    if (!test::requirePrintTool(QStringLiteral("pdfimages"))) return;
    const fixture::PrintedDocument doc = fixture::authorisedNfce(1);
    QImage logo(120, 60, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    const QString path = zorv::test::makeTempDir() + QStringLiteral("/logo.png");
    ASSERT_TRUE(logo.save(path));
    DanfceSettings s;
    s.logoPath = path;
    EXPECT_EQ(test::pdfImages(toPdf(Danfce(doc.xml, s))), 1);
    s.logoPath = path + QStringLiteral(".nao-existe");
    // A missing logo file is no error: the page is still made. The count of 0 also shows that the
    // QR code in the PDF is not an embedded image, so the 1 above is the logo alone.
    EXPECT_EQ(test::pdfImages(toPdf(Danfce(doc.xml, s))), 0);
}
