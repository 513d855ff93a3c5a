/*
 * Runs a paged document through Qt's print preview as a modal dialog. The preview asks for its
 * pages by signal, and report::print draws them on whatever printer the signal hands over. Saving
 * as PDF takes a separate path, from a tool bar action to report::writePdf. The handlers hold the
 * document and the dialog by reference, which works because execModal keeps this call on the stack
 * until the dialog ends.
 */
#include "platform/ui/PrintPreview.h"

#include "platform/core/Exceptions.h"
#include "platform/report/PagedDocument.h"
#include "platform/ui/Modal.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QToolBar>

#include <algorithm>

namespace zorv::ui {

void showPrintPreview(const report::PagedDocument& document, QWidget* parent, const QString& pdfAction)
{
    QPrinter printer(QPrinter::HighResolution);
    // Full page with zero margins puts the painter's origin at the paper's corner, so the
    // document's own page size is the whole drawing area.
    printer.setFullPage(true);
    printer.setDocName(document.title());
    printer.setPageLayout(QPageLayout(document.pageSize(), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(document.title());
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&document](QPrinter* p) {
        // An exception must not leave a slot into Qt's event loop, so it ends here.
        try {
            report::print(document, *p);
        } catch (const std::exception&) {
            // The preview shows what was painted; printing reports its own failure.
        }
    });
    if (!pdfAction.isEmpty()) {
        // Without a tool bar to be found the action is left out and the preview still opens.
        if (auto* barra = dialog.findChild<QToolBar*>()) {
            barra->addSeparator();
            QAction* salvar = barra->addAction(pdfAction);
            salvar->setObjectName(QStringLiteral("acDocumentoPdf"));
            QObject::connect(salvar, &QAction::triggered, &dialog, [&document, &dialog] {
                QFileDialog escolha(&dialog, QStringLiteral("Salvar PDF"),
                                    QDir::home().filePath(document.title() + QStringLiteral(".pdf")),
                                    QStringLiteral("Documento PDF (*.pdf)"));
                escolha.setAcceptMode(QFileDialog::AcceptSave);
                escolha.setDefaultSuffix(QStringLiteral("pdf"));
                escolha.setOption(QFileDialog::DontUseNativeDialog);
                if (execModal(escolha) != QDialog::Accepted || escolha.selectedFiles().isEmpty()) return;
                try {
                    report::writePdf(document, escolha.selectedFiles().constFirst());
                } catch (const std::exception& e) {
                    messageBox(QMessageBox::Critical, QStringLiteral("Erro"), messageOf(e), QMessageBox::Ok,
                               QMessageBox::NoButton, &dialog);
                }
            });
        }
    }
    // Opened readable: most of the screen, the page as wide as the view (Qt opens the dialog
    // at its smallest, the page a few percent of its size).
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // On an area 1920 by 1040 this gives min(1728, 1100) = 1100 by 936; on one 1024 wide, 921.
        dialog.resize(std::min(area.width() * 9 / 10, 1100), area.height() * 9 / 10);
        dialog.move(area.center() - dialog.rect().center());
    }
    if (auto* view = dialog.findChild<QPrintPreviewWidget*>()) view->fitToWidth();
    execModal(dialog);
}

} // namespace zorv::ui
