/*
 * Draws and measures in millimetres. Measuring goes through a fixed 1200 dpi device, so line
 * breaks and widths come out the same with or without a painter, and whatever the output's
 * resolution. Drawing multiplies millimetres by m_k, taken from the painter's device, and returns
 * at once when there is no painter. Layout code can therefore call wrap, textWidth and lineHeight
 * first and later draw the result with the same fonts and widths.
 */
#include "platform/report/Canvas.h"

#include "platform/devices/QrMatrix.h"
#include "platform/report/Barcodes.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace zorv::report {

namespace {

constexpr int MeasureDpi = 1200;

// The device text is measured on: a tiny image that claims a high resolution.
const QImage& measureDevice()
{
    // Built once per thread, so threads measuring at the same time do not share the image.
    thread_local const QImage img = [] {
        QImage i(4, 4, QImage::Format_Mono);
        // Qt takes the resolution in dots per metre: 1200 / 0.0254 is 47244.09, rounded to 47244.
        const int dpm = int(MeasureDpi / 0.0254 + 0.5);
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return img;
}

double toMm(double devicePx)
{
    return devicePx * 25.4 / MeasureDpi;
}

} // namespace

namespace fonts {
QFont font(Family family, double points, bool bold)
{
    // Indexed by the value of Family, so the order here must follow the enum.
    static const QString names[] = {QStringLiteral("Liberation Sans"), QStringLiteral("Liberation Serif"),
                                    QStringLiteral("Liberation Mono")};
    QFont f(names[int(family)]);
    f.setPointSizeF(points);
    f.setBold(bold);
    // Hinting would round glyph widths to a device's pixel grid; without it, widths measured at
    // 1200 dpi hold at other resolutions.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    f.setStyleHint(family == Family::Mono    ? QFont::TypeWriter
                   : family == Family::Serif ? QFont::Serif
                                             : QFont::SansSerif,
                   QFont::PreferOutline);
    return f;
}
} // namespace fonts

Canvas::Canvas(QPainter* painter) : m_painter(painter)
{
    // The horizontal resolution serves both axes. At 600 dpi a millimetre is 600 / 25.4 = 23.62
    // device units.
    if (m_painter && m_painter->device()) m_k = m_painter->device()->logicalDpiX() / 25.4;
}

QRectF Canvas::px(const QRectF& mm) const
{
    return {mm.x() * m_k, mm.y() * m_k, mm.width() * m_k, mm.height() * m_k};
}

double Canvas::textWidth(const QString& text, const QFont& font)
{
    return toMm(QFontMetricsF(font, &measureDevice()).horizontalAdvance(text));
}

double Canvas::lineHeight(const QFont& font)
{
    return toMm(QFontMetricsF(font, &measureDevice()).lineSpacing());
}

QStringList Canvas::wrap(const QString& text, const QFont& font, double width, int maxLines)
{
    const QFontMetricsF fm(font, &measureDevice());
    // The limit goes into pixels of the measuring device once, instead of converting each measured
    // width to millimetres.
    const double limit = width * MeasureDpi / 25.4;
    QStringList out;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString& para : paragraphs) {
        // Runs of blanks shrink to one and leading blanks are lost. An empty paragraph has no
        // words and comes out as an empty line.
        const QStringList words = para.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QString current;
        for (QString word : words) {
            const QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
            if (fm.horizontalAdvance(candidate) <= limit) {
                current = candidate;
                continue;
            }
            // The word did not fit after the current text: that line is closed and the word starts
            // the next one.
            if (!current.isEmpty()) out << current;
            // A word wider than the line is cut where it stops fitting.
            while (fm.horizontalAdvance(word) > limit && word.size() > 1) {
                // At least one character is taken per turn, so the loop ends even when the width
                // is too small for a single letter.
                int n = word.size() - 1;
                while (n > 1 && fm.horizontalAdvance(word.left(n)) > limit) --n;
                out << word.left(n);
                word = word.mid(n);
            }
            // What is left of a cut word stays open, so the next words can join it on the same
            // line.
            current = word;
        }
        out << current;
    }
    while (out.size() > 1 && out.last().isEmpty()) out.removeLast();
    // The last line kept gets " ..." to show that text is missing, then is elided so that the
    // addition cannot pass the width.
    if (maxLines > 0 && out.size() > maxLines) {
        out = out.mid(0, maxLines);
        out.last() = elide(out.last() + QStringLiteral(" ..."), font, width);
    }
    return out;
}

QString Canvas::elide(const QString& text, const QFont& font, double width)
{
    const QFontMetricsF fm(font, &measureDevice());
    return fm.elidedText(text, Qt::ElideRight, width * MeasureDpi / 25.4);
}

void Canvas::text(const QRectF& box, const QString& text, const QFont& font, Qt::Alignment align, const QColor& colour)
{
    if (!m_painter || text.isEmpty()) return;
    m_painter->setFont(font);
    m_painter->setPen(colour);
    // TextDontClip lets text larger than its box run over the edge rather than lose part of its
    // letters.
    m_painter->drawText(px(box), int(align) | Qt::TextDontClip, text);
}

void Canvas::lines(const QRectF& box, const QStringList& lines, const QFont& font, Qt::Alignment horizontal)
{
    if (!m_painter) return;
    const double h = lineHeight(font);
    double y = box.top();
    for (const QString& l : lines) {
        text(QRectF(box.left(), y, box.width(), h), l, font, horizontal | Qt::AlignVCenter);
        y += h;
    }
}

void Canvas::line(double x1, double y1, double x2, double y2, double widthMm, Qt::PenStyle style)
{
    if (!m_painter) return;
    QPen pen(Qt::black);
    pen.setWidthF(px(widthMm));
    pen.setStyle(style);
    // Flat caps end the line exactly at the given points; square ones would lengthen it by half
    // the pen width at both ends.
    pen.setCapStyle(Qt::FlatCap);
    m_painter->setPen(pen);
    m_painter->drawLine(QPointF(px(x1), px(y1)), QPointF(px(x2), px(y2)));
}

void Canvas::frame(const QRectF& box, double widthMm)
{
    if (!m_painter) return;
    QPen pen(Qt::black);
    pen.setWidthF(px(widthMm));
    pen.setJoinStyle(Qt::MiterJoin);
    m_painter->setPen(pen);
    m_painter->setBrush(Qt::NoBrush);
    m_painter->drawRect(px(box));
}

void Canvas::fill(const QRectF& box, const QColor& colour)
{
    if (!m_painter) return;
    m_painter->fillRect(px(box), colour);
}

void Canvas::image(const QRectF& box, const QImage& image)
{
    if (!m_painter || image.isNull()) return;
    QSizeF s = image.size();
    // A 200 x 100 image in a 72 x 13 mm box becomes 26 x 13 mm, with 23 mm free on either side.
    s.scale(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.left() + (box.width() - s.width()) / 2, box.top() + (box.height() - s.height()) / 2, s.width(),
                        s.height());
    m_painter->drawImage(px(target), image);
}

void Canvas::qrCode(const QRectF& box, const devices::QrMatrix& m)
{
    if (!m_painter || m.size() == 0) return;
    const double side = std::min(box.width(), box.height());
    const double module = side / m.size();
    const double x0 = box.left() + (box.width() - side) / 2;
    const double y0 = box.top() + (box.height() - side) / 2;
    // One path of horizontal runs: a few hundred rectangles, no seams between modules.
    QPainterPath path;
    for (int y = 0; y < m.size(); ++y) {
        int x = 0;
        while (x < m.size()) {
            if (!m.dark(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < m.size() && m.dark(x, y)) ++x;
            path.addRect(px(QRectF(x0 + start * module, y0 + y * module, (x - start) * module, module)));
        }
    }
    // Rounding can make neighbouring rectangles overlap slightly; winding fill keeps the overlap
    // dark, where the default odd-even rule would leave it blank.
    path.setFillRule(Qt::WindingFill);
    m_painter->fillPath(path, Qt::black);
}

void Canvas::barcode(const QRectF& box, const BarcodeBars& bars)
{
    if (!m_painter || bars.widthModules <= 0) return;
    // Bars stretch to the box's width, quiet zones included: 95 modules in 38 mm make each module
    // 0.4 mm.
    const double module = box.width() / bars.widthModules;
    QPainterPath path;
    for (const BarcodeBars::Bar& b : bars.bars)
        path.addRect(px(QRectF(box.left() + b.x * module, box.top(), b.width * module, box.height())));
    path.setFillRule(Qt::WindingFill);
    m_painter->fillPath(path, Qt::black);
}

void Canvas::watermark(const QRectF& box, const QString& text, double degrees)
{
    if (!m_painter) return;
    // The translation and rotation below would otherwise apply to whatever is drawn next.
    m_painter->save();
    const QPointF centre = px(box).center();
    m_painter->translate(centre);
    m_painter->rotate(degrees);
    QFont f = fonts::sans(10, true);
    // The text's size so that it spans about 80 % of the box's diagonal.
    const double diagonal = std::hypot(box.width(), box.height()) * 0.8;
    const double w = textWidth(text, f);
    // Width grows in proportion to the point size, so one measure at 10 points is enough: 25 mm
    // wide against a target of 291 mm (an A4 page) gives about 116 points. Empty text has no width
    // and skips the division.
    if (w > 0) f.setPointSizeF(std::clamp(10 * diagonal / w, 10.0, 120.0));
    m_painter->setFont(f);
    m_painter->setPen(QColor(222, 222, 222));
    // The origin is now the centre of the box, so the rectangle lies evenly around zero.
    const QRectF r(-px(diagonal) / 2, -px(lineHeight(f)), px(diagonal), px(2 * lineHeight(f)));
    m_painter->drawText(r, Qt::AlignCenter | Qt::TextDontClip, text);
    m_painter->restore();
}

} // namespace zorv::report
