#pragma once
// Labels on pages: the labels of devices/LabelPrinter.h drawn with QPainter, for ordinary
// printers, PDF and the previews. A page is one printed row of the label printer (`columns`
// labels side by side, as high as one label, moved right by the left margin), so the same
// labels come out of a label printer and of the page path alike: texts at their letter
// height, barcodes through zint with the printer's module width (narrow bar dots at its
// resolution), the human-readable line under the bars, reversed texts white on black.
//
//   report::LabelSheet folha(settings, format, labels, copias);
//   report::writePdf(folha, "/tmp/etiquetas.pdf");   // or print(); ui::showPrintPreview() previews it
//   QImage amostra = folha.rowImage(0, 8);            // a row at 8 pixels per millimetre
#include "platform/devices/LabelPrinter.h"
#include "platform/report/PagedDocument.h"

#include <QImage>

namespace zorv::report {

class LabelSheet : public PagedDocument {
public:
    // Checks the labels as the label printer would (devices::checkLabels, the language's fonts
    // included; a printer without a language is drawn as ZPL II would size it). Throws
    // ArgumentError.
    LabelSheet(const devices::LabelPrinterSettings& settings, const devices::LabelFormat& format,
               std::vector<devices::LabelContent> labels, int copies = 1, QString title = QStringLiteral("Etiquetas"));

    QPageSize pageSize() const override;
    // Rows of labels times copies.
    int pageCount() const override;
    void paintPage(Canvas& canvas, int index) const override;
    QString title() const override { return m_title; }

    int rows() const;
    // Row `row` (0-based, copies left out) on a white image of `pixelsPerMm` pixels a millimetre.
    QImage rowImage(int row, double pixelsPerMm) const;

    // Draws one label with its top-left corner at (xMm, yMm) of the canvas.
    static void paintLabel(Canvas& canvas, const devices::LabelPrinterSettings& settings, const devices::LabelContent& label,
                           double xMm, double yMm);

private:
    void paintRow(Canvas& canvas, int row) const;

    devices::LabelPrinterSettings m_settings;
    devices::LabelFormat m_format;
    std::vector<devices::LabelContent> m_labels;
    int m_copies;
    QString m_title;
};

} // namespace zorv::report
