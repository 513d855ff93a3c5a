/*
 * Runs any paged document through a Qt paint device, one page after another. The PDF and printer
 * routes differ only in how they set up the device and ask for a new page; both then share one
 * painting loop. Page size and margins are set before painting begins, since the first page opens
 * with the painter.
 */
#include "platform/report/PagedDocument.h"

#include "platform/core/Exceptions.h"
#include "platform/report/Canvas.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>

namespace zorv::report {

namespace {

void paintAll(const PagedDocument& document, QPagedPaintDevice& device, const std::function<bool()>& newPage)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw InOutError(QStringLiteral("Não foi possível iniciar a impressão de \"%1\".").arg(document.title()));
    painter.setRenderHint(QPainter::Antialiasing, false);
    Canvas canvas(&painter);
    const int n = document.pageCount();
    for (int i = 0; i < n; ++i) {
        // Starting the painter has already opened the first page, so a new one is asked for only
        // from the second on; otherwise a blank sheet would come first.
        if (i > 0 && !newPage()) {
            painter.end();
            throw InOutError(QStringLiteral("Não foi possível passar à página %1 de \"%2\".").arg(i + 1).arg(document.title()));
        }
        document.paintPage(canvas, i);
    }
    painter.end();
}

} // namespace

namespace {

// The document's pages as a PDF written into `device`.
void pdfInto(const PagedDocument& document, QIODevice& device)
{
    QPdfWriter pdf(&device);
    pdf.setResolution(600);
    pdf.setTitle(document.title());
    pdf.setCreator(QStringLiteral("Zorv"));
    // Zero margins put the canvas origin at the paper's corner, which paintPage expects.
    pdf.setPageLayout(QPageLayout(document.pageSize(), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    paintAll(document, pdf, [&] { return pdf.newPage(); });
}

} // namespace

QByteArray toPdf(const PagedDocument& document)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    pdfInto(document, buffer);
    // The writer was destroyed when pdfInto returned, so the buffer holds the finished PDF.
    return buffer.data();
}

void writePdf(const PagedDocument& document, const QString& path)
{
    // Written straight into the file (a report of thousands of pages never sits in memory whole);
    // the file appears only once complete.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw InOutError(QStringLiteral("Não foi possível gravar o PDF %1: %2").arg(path, f.errorString()));
    // If painting throws, the uncommitted QSaveFile is discarded and a PDF already at this path
    // stays as it was.
    pdfInto(document, f);
    // Write errors met while painting, such as a full disk, also surface here, because QSaveFile
    // then refuses to commit.
    if (!f.commit()) throw InOutError(QStringLiteral("Não foi possível gravar o PDF %1: %2").arg(path, f.errorString()));
}

void print(const PagedDocument& document, QPrinter& printer)
{
    // Full-page mode measures from the paper's edge instead of the printable area, so positions
    // match those in the PDF.
    printer.setFullPage(true);
    printer.setDocName(document.title());
    printer.setPageLayout(QPageLayout(document.pageSize(), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    paintAll(document, printer, [&] { return printer.newPage(); });
}

bool printOnDefaultPrinter(const PagedDocument& document)
{
    const QPrinterInfo standard = QPrinterInfo::defaultPrinter();
    // Returns before a QPrinter is built, so false means no print job was started.
    if (standard.isNull()) return false;
    QPrinter printer(standard);
    print(document, printer);
    return true;
}

} // namespace zorv::report
