#pragma once
// A report: pages of one size, each painted on a Canvas in millimetres. Its layout is worked
// out before painting (so "page n of m" is known), and the same painting serves every
// output:
//   toPdf / writePdf  a PDF through QPdfWriter (vector text and codes, fonts embedded);
//   print             a QPrinter (a CUPS printer, or a PDF file when the printer says so);
//   printOnDefaultPrinter  the system's default printer, when there is one;
//   the print preview dialog of platform/ui (showPrintPreview), which paints through print.
// No widget here: toPdf and print may run on a worker thread. Qt Print Support is this library's
// own (QPrinter is only declared here), so what uses a report does not receive Qt Widgets with it.
#include <QByteArray>
#include <QPageSize>
#include <QString>

class QPrinter;

namespace zorv::report {

class Canvas;

class PagedDocument {
public:
    virtual ~PagedDocument() = default;
    virtual QPageSize pageSize() const = 0;
    virtual int pageCount() const = 0;
    // Paints page `index` (0-based). The canvas has its origin at the paper's corner.
    virtual void paintPage(Canvas& canvas, int index) const = 0;
    // The document's title (PDF metadata and print job name).
    virtual QString title() const { return QStringLiteral("Zorv"); }
};

// The PDF bytes. Throws InOutError when the PDF cannot be made.
QByteArray toPdf(const PagedDocument& document);
// The PDF written to `path` (folders created). Throws InOutError.
void writePdf(const PagedDocument& document, const QString& path);
// Prints every page on the printer (its page size set to the document's, margins none).
// Throws InOutError when the printer cannot start.
void print(const PagedDocument& document, QPrinter& printer);
// Prints on the system's default printer; false, printing nothing, when the system has none.
// Throws InOutError when the printer cannot start.
bool printOnDefaultPrinter(const PagedDocument& document);

} // namespace zorv::report
