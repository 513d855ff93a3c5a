/*
 * Lays labels out in rows and draws each row as one page or one image. The constructor normalises
 * the settings and checks the labels; after that nothing changes, and pages and images both go
 * through paintRow and then paintLabel. Positions are in millimetres, while bar widths and minimum
 * padding derive from the printer's dot size, so the settings' resolution shapes the drawing even
 * on paper.
 */
#include "platform/report/LabelSheet.h"

#include "platform/report/Barcodes.h"
#include "platform/report/Canvas.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zorv::report {

using devices::LabelBarcodeType;
using devices::LabelElement;

namespace {

// One point is 1/72 inch, about 0.353 mm.
constexpr double kPointMm = 25.4 / 72;

// The page path draws what the label printer prints: its fonts' sizes, but no table of
// characters (the page has them all) and, without a language, ZPL II's fonts.
devices::LabelPrinterSettings forPages(devices::LabelPrinterSettings s)
{
    if (s.language == devices::LabelLanguage::None) s.language = devices::LabelLanguage::ZplII;
    s.codePage = devices::LabelCodePage::None;
    return s;
}

QFont letterFont(double heightMm)
{
    // A 3 mm letter gives about 8.5 points; the floor of 1 keeps the font size valid for tiny or
    // zero heights.
    return fonts::sans(std::max(1.0, heightMm / kPointMm));
}

} // namespace

LabelSheet::LabelSheet(const devices::LabelPrinterSettings& settings, const devices::LabelFormat& format,
                       std::vector<devices::LabelContent> labels, int copies, QString title)
    : m_settings(forPages(settings)), m_format(format), m_labels(std::move(labels)), m_copies(copies), m_title(std::move(title))
{
    // Checks the members, not the parameters: `labels` has been moved from by now, and the
    // language must already be filled in.
    devices::checkLabels(m_settings, m_format, m_labels, m_copies);
}

QPageSize LabelSheet::pageSize() const
{
    const QSizeF size(m_format.columns * m_format.widthMm, m_format.heightMm);
    // ExactMatch stops Qt from snapping a label size to a standard paper of nearly the same size.
    return QPageSize(size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

int LabelSheet::rows() const
{
    // Division rounded up: 7 labels in 3 columns give (7 + 2) / 3 = 3 rows, the last holding one
    // label. Needs at least one column.
    return int((m_labels.size() + size_t(m_format.columns) - 1) / size_t(m_format.columns));
}

int LabelSheet::pageCount() const
{
    return rows() * m_copies;
}

void LabelSheet::paintPage(Canvas& canvas, int index) const
{
    // Copies come out as whole sets: 3 rows in 2 copies print rows 0, 1, 2, 0, 1, 2. Without
    // labels there are no pages, so no valid index divides by zero.
    paintRow(canvas, index % rows());
}

void LabelSheet::paintRow(Canvas& canvas, int row) const
{
    const size_t first = size_t(row) * size_t(m_format.columns);
    // The second condition ends a last row that is only partly filled.
    for (size_t k = 0; k < size_t(m_format.columns) && first + k < m_labels.size(); ++k)
        paintLabel(canvas, m_settings, m_labels[first + k], m_settings.leftMarginMm + double(k) * m_format.widthMm, 0);
}

QImage LabelSheet::rowImage(int row, double pixelsPerMm) const
{
    const QSizeF mm = pageSize().size(QPageSize::Millimeter);
    QImage image(int(std::ceil(mm.width() * pixelsPerMm)), int(std::ceil(mm.height() * pixelsPerMm)), QImage::Format_RGB32);
    // Qt wants dots per metre, so 8 pixels a millimetre become 8000. Set before the painter
    // starts, so that it sees the image's real resolution.
    const int dpm = int(std::lround(pixelsPerMm * 1000));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    QPainter painter(&image);
    Canvas canvas(&painter);
    // A row out of range shows the nearest one. With no labels the upper bound stays 0 and the
    // image is left white.
    paintRow(canvas, std::clamp(row, 0, std::max(0, rows() - 1)));
    painter.end();
    return image;
}

void LabelSheet::paintLabel(Canvas& canvas, const devices::LabelPrinterSettings& settings, const devices::LabelContent& label,
                            double xMm, double yMm)
{
    // Callers may pass raw settings to this static method; applying forPages again to a sheet's
    // own settings changes nothing.
    const devices::LabelPrinterSettings s = forPages(settings);
    const double dotMm = 1 / s.dotsPerMm();
    for (const LabelElement& e : label) {
        const double x = xMm + e.xMm, y = yMm + e.yMm;
        if (e.kind == LabelElement::Kind::Text) {
            const double h = devices::labelTextHeightMm(s, e.font);
            const QFont font = letterFont(h);
            const double w = Canvas::textWidth(e.data, font);
            const double lh = Canvas::lineHeight(font);
            QColor colour = Qt::black;
            if (e.reverse) {
                // At least two dots, else a sixth of the letter height: 3 mm at 8 dots a
                // millimetre gives max(0.25, 0.5) = 0.5 mm. The box goes down before the text,
                // which would otherwise be covered.
                const double pad = std::max(2 * dotMm, h / 6);
                canvas.fill(QRectF(x - pad, y - pad, w + 2 * pad, lh + 2 * pad), Qt::black);
                colour = Qt::white;
            }
            // One letter height of extra width leaves slack over the measured text; left alignment
            // keeps its start at x.
            canvas.text(QRectF(x, y, w + h, lh), e.data, font, Qt::AlignLeft | Qt::AlignTop, colour);
            continue;
        }
        const bool ean = e.barcode == LabelBarcodeType::Ean13;
        // The same string feeds the bars and the readable line, so both carry the check digit.
        const QString data = ean ? devices::ean13WithCheckDigit(e.data) : e.data;
        const BarcodeBars bars = BarcodeBars::encode(ean ? BarcodeBars::Type::Ean13 : BarcodeBars::Type::Code128, data);
        // At 8 dots a millimetre, 2 narrow dots make a 0.25 mm module, and a code of 100 modules
        // is 25 mm wide.
        const double module = e.narrowDots * dotMm;
        const double width = bars.widthModules * module;
        canvas.barcode(QRectF(x, y, width, e.heightMm), bars);
        if (e.showCode) {
            // Letters are nine modules high but never under 1.8 mm: a 0.25 mm module gives 2.25
            // mm, a 0.125 mm one is raised to 1.8.
            const QFont font = letterFont(std::max(1.8, module * 9));
            canvas.text(QRectF(x, y + e.heightMm, width, Canvas::lineHeight(font)), data, font, Qt::AlignHCenter | Qt::AlignTop);
        }
    }
}

} // namespace zorv::report
