#include "platform/ui/PrintPreview.h"

#include "platform/report/PagedDocument.h"
#include "platform/ui/Modal.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace zorv::ui {

void showPrintPreview(const report::PagedDocument& document, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(document.title());
    printer.setPageLayout(QPageLayout(document.pageSize(), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(document.title());
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&document](QPrinter* p) {
        try {
            report::print(document, *p);
        } catch (const std::exception&) {
            // The preview shows what was painted; printing reports its own failure.
        }
    });
    execModal(dialog);
}

} // namespace zorv::ui
