#include "platform/report/PagedDocument.h"

#include "platform/core/Exceptions.h"
#include "platform/report/Canvas.h"
#include "platform/ui/Modal.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QToolBar>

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
        if (i > 0 && !newPage()) {
            painter.end();
            throw InOutError(QStringLiteral("Não foi possível passar à página %1 de \"%2\".").arg(i + 1).arg(document.title()));
        }
        document.paintPage(canvas, i);
    }
    painter.end();
}

} // namespace

QByteArray toPdf(const PagedDocument& document)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(600);
        pdf.setTitle(document.title());
        pdf.setCreator(QStringLiteral("Zorv"));
        pdf.setPageLayout(QPageLayout(document.pageSize(), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        paintAll(document, pdf, [&] { return pdf.newPage(); });
    }
    return buffer.data();
}

void writePdf(const PagedDocument& document, const QString& path)
{
    const QByteArray bytes = toPdf(document);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw InOutError(QStringLiteral("Não foi possível gravar o PDF %1: %2").arg(path, f.errorString()));
}

void print(const PagedDocument& document, QPrinter& printer)
{
    printer.setFullPage(true);
    printer.setDocName(document.title());
    printer.setPageLayout(QPageLayout(document.pageSize(), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    paintAll(document, printer, [&] { return printer.newPage(); });
}

void showPreview(const PagedDocument& document, QWidget* parent, const QString& pdfAction)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(document.title());
    printer.setPageLayout(QPageLayout(document.pageSize(), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(document.title());
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&document](QPrinter* p) {
        try {
            print(document, *p);
        } catch (const std::exception&) {
            // The preview shows what was painted; printing reports its own failure.
        }
    });
    if (!pdfAction.isEmpty()) {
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
                if (ui::execModal(escolha) != QDialog::Accepted || escolha.selectedFiles().isEmpty()) return;
                try {
                    writePdf(document, escolha.selectedFiles().constFirst());
                } catch (const std::exception& e) {
                    ui::messageBox(QMessageBox::Critical, QStringLiteral("Erro"), messageOf(e), QMessageBox::Ok,
                                   QMessageBox::NoButton, &dialog);
                }
            });
        }
    }
    ui::execModal(dialog);
}

} // namespace zorv::report
