#pragma once
// The print preview dialog of a report (platform/report's PagedDocument): zoom, pages, and
// printing from there. Modal, on the screen's thread.
class QWidget;

namespace zorv::report {
class PagedDocument;
}

namespace zorv::ui {

// Shows the document's pages at their size, titled with the document's title.
void showPrintPreview(const report::PagedDocument& document, QWidget* parent = nullptr);

} // namespace zorv::ui
