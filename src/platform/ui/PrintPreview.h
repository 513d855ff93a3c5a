#pragma once
// The print preview dialog of a report (platform/report's PagedDocument): zoom, pages, and
// printing from there. Modal, on the screen's thread.
#include <QString>

class QWidget;

namespace zorv::report {
class PagedDocument;
} // namespace zorv::report

namespace zorv::ui {

// Shows the document's pages, titled with the document's title, on most of the screen with the
// page as wide as the view. With `pdfAction`
// the dialog's tool bar also offers saving the document as a PDF file under that text
// ("Documento PDF"): a save dialog in the user's folder, the file named after the document's title.
void showPrintPreview(const report::PagedDocument& document, QWidget* parent = nullptr, const QString& pdfAction = {});

} // namespace zorv::ui
