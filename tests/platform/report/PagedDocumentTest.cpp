// The outputs every report shares: the printer (a PDF file through QPrinter, as CUPS would
// get it), the preview dialog, and barcodes drawn as vectors that zbarimg reads back; and the
// PDF hook that e-mails and the fiscal folders use.
#include "platform/report/PagedDocument.h"
#include "PrintChecks.h"
#include "ReportFixtures.h"
#include "TestSupport.h"
#include "platform/core/Exceptions.h"
#include "platform/report/Barcodes.h"
#include "platform/report/Canvas.h"
#include "platform/report/FiscalPdf.h"
#include "platform/report/PrintFormat.h"
#include "platform/ui/Modal.h"
#include "platform/ui/PrintPreview.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>

#include <algorithm>

#include <gtest/gtest.h>

using namespace zorv;
using namespace zorv::report;

namespace {

// Two pages: text with every Portuguese accent, an EAN-13 and a Code 128.
class Sheet : public PagedDocument {
public:
    QPageSize pageSize() const override { return QPageSize(QPageSize::A5); }
    int pageCount() const override { return 2; }
    QString title() const override { return QStringLiteral("Relatório de teste"); }
    // The index counts from 0 and the printed number from 1: index 1 prints "Página 2". Each page
    // carries its own number, so a page printed twice in place of another is noticed.
    void paintPage(Canvas& c, int index) const override
    {
        c.text(QRectF(10, 10, 120, 8), QStringLiteral("Página %1 — ÁÉÍÓÚ ÂÊÔ ÃÕ Ç àéíóú âêô ãõ ç").arg(index + 1),
               fonts::sans(10));
        // The last digit is the EAN-13 check digit: 36 from the odd places plus 3 × 33 from the
        // even ones is 135, and 5 more reach 140. The test's last line gives 0 there and must be
        // refused.
        c.barcode(QRectF(10, 30, 50, 15), BarcodeBars::encode(BarcodeBars::Type::Ean13, QStringLiteral("7891234567895")));
        c.barcode(QRectF(10, 60, 80, 15), BarcodeBars::encode(BarcodeBars::Type::Code128, QStringLiteral("ABC-123")));
    }
};

} // namespace

TEST(PagedDocumentTest, PrinterPreviewAndBarcodesShowEveryPageAndLetter)
{
    if (!test::requirePrintTool(QStringLiteral("pdftotext")) || !test::requirePrintTool(QStringLiteral("zbarimg"))) return;
    const Sheet sheet;
    const QString accents = QStringLiteral("ÁÉÍÓÚ ÂÊÔ ÃÕ Ç àéíóú âêô ãõ ç");

    const QByteArray pdf = toPdf(sheet);
    EXPECT_EQ(zorv::test::pdfPages(pdf), 2);
    EXPECT_TRUE(zorv::test::pdfText(pdf).contains(QStringLiteral("Página 2 — ") + accents));
    QStringList symbols = zorv::test::pdfSymbols(pdf, 1, 300);
    // Sorted because the order in which the symbols are found on the page is not part of what is
    // tested.
    symbols.sort();
    EXPECT_EQ(symbols, QStringList({QStringLiteral("CODE-128:ABC-123"), QStringLiteral("EAN-13:7891234567895")}));

    // A printer: here one that writes a PDF file, the way a CUPS queue receives the pages.
    const QString file = zorv::test::makeTempDir() + QStringLiteral("/impresso.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    // The same sheet as above, now through QPrinter instead of toPdf(). The PDF file is complete
    // only when painting on the printer has ended, so reading it right afterwards depends on
    // print() having finished its painter.
    print(sheet, printer);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray printed = f.readAll();
    EXPECT_EQ(zorv::test::pdfPages(printed), 2);
    EXPECT_TRUE(zorv::test::pdfText(printed).contains(QStringLiteral("Página 1 — ") + accents));

    // The preview dialog shows both pages, readable: on most of the screen, the page as wide
    // as the view.
    ui::ModalScript script;
    // Stays at -1 if the dialog never opens or has no preview widget, so the comparison with 2
    // after the call fails instead of passing unseen.
    int shownPages = -1;
    // The answer has to be queued before the preview is shown, because that call returns only when
    // the dialog closes. The script inspects the open dialog and then rejects it.
    script.then(ui::answer::inspect(
        [&](QDialog& d) {
            auto* w = d.findChild<QPrintPreviewWidget*>();
            ASSERT_NE(w, nullptr);
            // Has the widget generate its pages now, so that the count and the zoom read below
            // belong to this sheet.
            w->updatePreview();
            shownPages = w->pageCount();
            const QRect screen = d.screen()->availableGeometry();
            EXPECT_GE(d.height(), screen.height() * 8 / 10) << d.width() << "x" << d.height();
            // Four fifths of the screen, but at most 900 are demanded: a screen 1920 wide asks for
            // 900, one 1024 wide for 819.
            EXPECT_GE(d.width(), std::min(screen.width() * 8 / 10, 900)) << d.width() << "x" << d.height();
            EXPECT_TRUE(screen.contains(d.geometry()));
            EXPECT_EQ(w->zoomMode(), QPrintPreviewWidget::FitToWidth);
            EXPECT_GT(w->zoomFactor(), 0.5);
        },
        ui::answer::reject()));
    ui::showPrintPreview(sheet);
    EXPECT_EQ(shownPages, 2);
    EXPECT_EQ(script.last().title, QStringLiteral("Relatório de teste"));

    EXPECT_THROW(BarcodeBars::encode(BarcodeBars::Type::Ean13, QStringLiteral("7891234567890")), ArgumentError);
}

TEST(FiscalPdfTest, TheHookWritesTheRightDocumentForEachModelWhereItIsAsked)
{
    if (!test::requirePrintTool(QStringLiteral("pdftotext"))) return;
    const QString dir = zorv::test::makeTempDir();
    const fixture::PrintedDocument nfe = fixture::authorisedNfe(2);
    const fixture::PrintedDocument nfce = fixture::authorisedNfce(2);
    // Writes a file into the test's folder and returns its full path, which is what the hook
    // takes. The file is closed when f goes out of scope, before the hook reads it.
    auto save = [&](const QString& name, const QByteArray& xml) {
        QFile f(dir + QLatin1Char('/') + name);
        f.open(QIODevice::WriteOnly);
        f.write(xml);
        return f.fileName();
    };
    const QString nfeXml = save(nfe.key + QStringLiteral("-nfe.xml"), nfe.xml);
    // The NFC-e gets the same "-nfe.xml" ending as the NF-e, so the name does not tell them apart
    // and the hook has to go by the content.
    const QString nfceXml = save(nfce.key + QStringLiteral("-nfe.xml"), nfce.xml);

    FiscalPdfSettings s;
    // This folder is not created here; the hook has to make it, with its parent, before it can
    // write.
    s.nfeFolder = dir + QStringLiteral("/NFE/PDF");
    const QString nfePdf = writeFiscalPdf(nfeXml, s);
    const QString nfcePdf = writeFiscalPdf(nfceXml, s); // no NFC-e folder: beside its XML
    EXPECT_EQ(nfePdf, s.nfeFolder + QLatin1Char('/') + nfe.key + QStringLiteral("-nfe.pdf"));
    EXPECT_EQ(nfcePdf, dir + QLatin1Char('/') + nfce.key + QStringLiteral("-nfe.pdf"));
    auto textOf = [](const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return zorv::test::pdfText(f.readAll()).simplified();
    };
    // The heading tells the two forms apart: the NF-e must come out as a DANFE and the NFC-e,
    // below, as a DANFCe.
    EXPECT_TRUE(textOf(nfePdf).contains(QStringLiteral("DOCUMENTO AUXILIAR DA NOTA FISCAL ELETRÔNICA")));
    EXPECT_TRUE(textOf(nfePdf).contains(fmt::accessKeyGroups(nfe.key)));
    EXPECT_TRUE(textOf(nfcePdf).contains(QStringLiteral("Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica")));

    // A file that cannot be read and a file that is not XML both reach the caller as exceptions.
    EXPECT_THROW(writeFiscalPdf(dir + QStringLiteral("/nao-existe.xml"), s), InOutError);
    const QString notXml = save(QStringLiteral("lixo.xml"), "isto não é XML");
    EXPECT_ANY_THROW(writeFiscalPdf(notXml, s));
    // After the failure no PDF may be left beside the source, where it could be taken for a
    // finished document.
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/lixo.pdf")));
}
