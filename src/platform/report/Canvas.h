#pragma once
// Drawing a page in millimetres, from the paper's top-left corner, on any paged device
// (QPdfWriter, QPrinter): text in boxes, lines, frames, images, QR codes and barcodes.
// A canvas without painter only measures, so a layout can be worked out before the pages
// exist (text widths come from the same fonts at a fixed high resolution).
//
// Fonts are the Liberation families the install scripts bring (fonts-liberation2): Sans,
// Serif (metrics of Times New Roman) and Mono (of Courier New); they hold every letter of
// Portuguese.
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>

class QImage;
class QPainter;

namespace zorv::devices {
class QrMatrix;
} // namespace zorv::devices

namespace zorv::report {

struct BarcodeBars;

namespace fonts {
enum class Family { Sans, Serif, Mono };
QFont font(Family family, double points, bool bold = false);
inline QFont sans(double points, bool bold = false)
{
    return font(Family::Sans, points, bold);
}
inline QFont serif(double points, bool bold = false)
{
    return font(Family::Serif, points, bold);
}
inline QFont mono(double points, bool bold = false)
{
    return font(Family::Mono, points, bold);
}
} // namespace fonts

class Canvas {
public:
    // Draws with `painter`, already begun on its device; null: measures only.
    explicit Canvas(QPainter* painter = nullptr);

    bool measuring() const { return m_painter == nullptr; }
    QPainter* painter() const { return m_painter; }

    // Measures, in millimetres.
    static double textWidth(const QString& text, const QFont& font);
    static double lineHeight(const QFont& font);
    // The text broken into lines no wider than `width` (at blanks; a word longer than the
    // width is cut). Line breaks in the text are kept. maxLines 0: no limit.
    static QStringList wrap(const QString& text, const QFont& font, double width, int maxLines = 0);
    // The text cut with "..." to fit the width.
    static QString elide(const QString& text, const QFont& font, double width);

    // Drawing (nothing while measuring). Rectangles and positions in millimetres.
    void text(const QRectF& box, const QString& text, const QFont& font, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter,
              const QColor& colour = Qt::black);
    // Lines of text from the top of the box, one lineHeight apart.
    void lines(const QRectF& box, const QStringList& lines, const QFont& font, Qt::Alignment horizontal = Qt::AlignLeft);
    // A solid line, or dotted (Qt::DotLine) for a cut line.
    void line(double x1, double y1, double x2, double y2, double widthMm = 0.2, Qt::PenStyle style = Qt::SolidLine);
    void frame(const QRectF& box, double widthMm = 0.2);
    void fill(const QRectF& box, const QColor& colour);
    // The image scaled into the box, keeping its proportions, centred.
    void image(const QRectF& box, const QImage& image);
    void qrCode(const QRectF& box, const devices::QrMatrix& matrix);
    void barcode(const QRectF& box, const BarcodeBars& bars);
    // Large light text across the box, at an angle (cancelled and test marks).
    void watermark(const QRectF& box, const QString& text, double degrees = -35);

private:
    double px(double mm) const { return mm * m_k; }
    QRectF px(const QRectF& mm) const;
    QPainter* m_painter;
    double m_k = 1;
};

} // namespace zorv::report
