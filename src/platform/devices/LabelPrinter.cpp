/*
 * Turns labels laid out in millimetres into the command bytes of a label printer's language and
 * sends them to its port. Everything is checked first; then a writer for the language emits one
 * header, and for each row of side-by-side labels a start, the texts and barcodes, and an end
 * carrying the number of copies. The writers share the settings, the format, the resolution and
 * the character table, and they rely on the checks having passed. Languages with bitmap fonts get
 * the font and magnification nearest the wanted letter height, while the ZPL family scales its
 * font directly.
 */
#include "platform/devices/LabelPrinter.h"

#include "platform/core/Exceptions.h"
#include "platform/devices/RawPrinter.h"
#include "platform/devices/ShopBarcode.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <memory>

namespace zorv::devices {

namespace {

const QByteArray kEol = QByteArrayLiteral("\r\n");

// The position in the list becomes the enum value, so each list of names has to follow the order
// of its enum. Case and outer spaces are ignored: " BFON " is found at 1 among the back-feed
// names. An unknown or empty name gives nullopt.
template <class E>
std::optional<E> fromName(const QStringList& names, const QString& name)
{
    const QString n = name.trimmed();
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(n, Qt::CaseInsensitive) == 0) return E(i);
    return std::nullopt;
}

// ---- fonts ------------------------------------------------------------------------------

// A bitmap font of the printer: its name and its letter cell at 203 dpi, in dots.
struct BitmapFont {
    const char* name;
    int height;
    int width;
};

// The built-in fonts the languages reach sizes with (203 dpi cells; other resolutions scale).
const std::vector<BitmapFont> kEplFonts = {{"1", 12, 8}, {"2", 16, 10}, {"3", 20, 12}, {"4", 24, 14}, {"5", 48, 32}};
const std::vector<BitmapFont> kTsplFonts = {{"1", 12, 8}, {"2", 20, 12}, {"3", 24, 16}, {"4", 32, 24}, {"5", 48, 32}};
const std::vector<BitmapFont> kPplaFonts = {{"0", 7, 5},   {"1", 13, 7},  {"2", 18, 10}, {"3", 27, 14},
                                            {"4", 36, 18}, {"5", 52, 18}, {"6", 64, 32}};
// ZPL II's bitmap fonts by letter.
const std::vector<BitmapFont> kZplFonts = {{"A", 9, 5},   {"B", 11, 7},  {"C", 18, 10}, {"D", 18, 10},
                                           {"E", 28, 15}, {"F", 26, 13}, {"G", 60, 40}, {"H", 21, 13}};

// These limits apply to sizes given as numbers; a named ZPL font is not measured against them.
constexpr double kMinTextMm = 1;
constexpr double kMaxTextMm = 40;

bool usesZpl(LabelLanguage l)
{
    return l == LabelLanguage::ZplII || l == LabelLanguage::EscLabel;
}

// Dots per millimetre, the factor behind each conversion to dots: 10 mm come to 80 dots at 203
// dpi, 118 at 300 and 236 at 600.
double dpmm(LabelDpi dpi)
{
    switch (dpi) {
    case LabelDpi::Dpi203: return 8.0; // the printers' 203 dpi heads print 8 dots per millimetre
    case LabelDpi::Dpi300: return 300 / 25.4;
    case LabelDpi::Dpi600: return 600 / 25.4;
    }
    return 8.0;
}

// The scale of a 203-dpi font cell at this resolution.
double fontScale(LabelDpi dpi)
{
    // At 300 dpi this is 11.81 / 8 = 1.476, so a 24-dot cell counts as 35.4 dots and keeps its
    // size in millimetres.
    return dpmm(dpi) / 8.0;
}

// How a text is printed: a size in millimetres, or a named font of the printer.
struct FontChoice {
    double heightMm = 0; // the letter height
    QString printerFont; // a named font (ZPL letters); empty for a size
};

// Reads a size with either decimal sign: "2,5" and "2.5" both give 2.5, and the comma is not taken
// for a thousands separator. NaN has to be refused here because it would pass both range
// comparisons in chooseFont().
std::optional<double> sizeOf(const QString& font)
{
    QString t = font.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A number is tried first, so one out of range throws instead of being looked up as a font name. A
// letter counts in the ZPL family alone; its height comes from the cell, and the resolution
// cancels out: font D is 18 / 8 = 2.25 mm at any dpi. checkElement() also calls this just for the
// exception.
FontChoice chooseFont(const LabelPrinterSettings& s, const QString& font)
{
    const QString language = labelLanguageTitle(s.language);
    const QString zplHint = usesZpl(s.language) ? QStringLiteral(", ou uma fonte da impressora de A a H") : QString();
    const auto bad = [&] {
        return ArgumentError(QStringLiteral("Fonte \"%1\" inválida para a linguagem %2: informe a altura das letras em "
                                            "milímetros (%3 a %4)%5.")
                                 .arg(font.trimmed(), language)
                                 .arg(kMinTextMm)
                                 .arg(kMaxTextMm)
                                 .arg(zplHint));
    };
    if (const auto size = sizeOf(font)) {
        if (*size < kMinTextMm || *size > kMaxTextMm) throw bad();
        return {*size, {}};
    }
    if (usesZpl(s.language)) {
        const QString name = font.trimmed().toUpper();
        for (const BitmapFont& f : kZplFonts)
            if (name == QLatin1String(f.name)) return {f.height * fontScale(s.dpi) / dpmm(s.dpi), name};
    }
    throw bad();
}

// The font and the multipliers of a bitmap language whose cell comes nearest the height; a
// magnified small font prints blocky, so each step of magnification counts a dot against it.
struct BitmapChoice {
    const BitmapFont* font = nullptr;
    int hMul = 1; // across
    int vMul = 1; // up
    int heightDots = 0;
    int widthDots = 0;
};

// Tries each font with each upward multiplier. For EPL at 203 dpi, 5 mm are 40 dots: font 3
// doubled is exactly 40 and scores 0 + 1, while font 5 unmagnified is 48 and scores 8, so font 3
// wins. Neither the fonts nor the multipliers may be empty, and the result points into `fonts`,
// which has to outlive it.
BitmapChoice nearestBitmap(const std::vector<BitmapFont>& fonts, double scale, double targetDots, const std::vector<int>& vMuls,
                           const std::vector<int>& hMuls)
{
    BitmapChoice best;
    double bestError = 1e18;
    for (const BitmapFont& f : fonts) {
        const double h = f.height * scale;
        for (const int m : vMuls) {
            const double error = std::abs(h * m - targetDots) + (m - 1);
            // A tie keeps the earlier candidate, so the order of the font tables matters, and the
            // margin stops rounding noise from deciding. For PPLA at 24 dots, font 1 doubled (26
            // dots, 2 + 1) and font 3 (27 dots, 3 + 0) both score 3, and font 1 stays.
            if (error < bestError - 1e-9) {
                bestError = error;
                best.font = &f;
                best.vMul = m;
            }
        }
    }
    // Across as up, as near as the language allows.
    int h = hMuls.front();
    // EPL has no multiplier of 7 across: for 7 up, 6 and 8 are equally near and the earlier one,
    // 6, is kept; for 9 up, 8 is taken.
    for (const int m : hMuls)
        if (std::abs(m - best.vMul) < std::abs(h - best.vMul)) h = m;
    best.hMul = h;
    // The cell is rounded before it is multiplied, because the printer magnifies whole dots: a
    // 20-dot cell at 300 dpi is 29.5, so 30, and doubled it is 60 rather than 59.
    best.heightDots = int(std::lround(best.font->height * scale)) * best.vMul;
    best.widthDots = int(std::lround(best.font->width * scale)) * best.hMul;
    return best;
}

std::vector<int> range(int from, int to)
{
    std::vector<int> v;
    for (int i = from; i <= to; ++i) v.push_back(i);
    return v;
}

// ---- data -------------------------------------------------------------------------------

// Control characters never reach a printer inside a field.
QString printable(const QString& text)
{
    // A line break would end the command in the middle of its field. The characters are dropped
    // without a replacement, so "A", line feed, "B" prints as "AB".
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F) out += c;
    return out;
}

// Returns the data unchanged or throws: 1 to 48 characters from space to '~'. checkElement() calls
// it for the exception, the writers for the value.
QString code128Data(const QString& data)
{
    if (data.isEmpty() || data.size() > 48)
        throw ArgumentError(QStringLiteral("Código de barras Code 128 inválido: \"%1\".").arg(data));
    for (const QChar c : data)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            throw ArgumentError(QStringLiteral("Código de barras Code 128 inválido: \"%1\" (só letras, algarismos e "
                                               "sinais sem acento).")
                                    .arg(data));
    return data;
}

// The printers take an EAN-13 as its first 12 digits and add the check digit themselves.
QString ean13Twelve(const QString& data)
{
    // Checking the whole code before cutting it means that a wrong thirteenth digit throws instead
    // of being dropped unnoticed.
    return ean13WithCheckDigit(data).left(12);
}

// Runs the same font and data conversions as the writers and discards their results, so that a bad
// element throws before a byte is produced.
void checkElement(const LabelPrinterSettings& s, const LabelElement& e)
{
    if (e.xMm < 0 || e.yMm < 0 || !std::isfinite(e.xMm) || !std::isfinite(e.yMm))
        throw ArgumentError(QStringLiteral("Posições dos campos devem ser positivas."));
    if (e.kind == LabelElement::Kind::Text) {
        chooseFont(s, e.font);
        return;
    }
    if (e.barcode == LabelBarcodeType::Ean13)
        ean13Twelve(e.data);
    else
        code128Data(e.data);
    // The lower bound also protects the division by narrowDots in the ZPL writer, and the upper
    // one keeps a width to a single character in PPLA, where 10 is 'A'.
    for (const int w : {e.narrowDots, e.wideDots})
        if (w < 1 || w > 10) throw ArgumentError(QStringLiteral("Largura de barra inválida (%1 pontos): use de 1 a 10.").arg(w));
    // Written as !(x > 0) so that NaN is refused too. The limit of 99 mm is 990 tenths, which fits
    // PPLA's three digits.
    if (!(e.heightMm > 0) || e.heightMm > 99)
        throw ArgumentError(QStringLiteral("Altura do código de barras inválida (%1 mm).").arg(e.heightMm));
}

// ---- the languages ----------------------------------------------------------------------

QByteArray num(int v)
{
    return QByteArray::number(v);
}
QByteArray num(double v, int decimals)
{
    QByteArray t = QByteArray::number(v, 'f', decimals);
    // Zeros are trimmed after a decimal point and nowhere else: "40.50" becomes "40.5" and
    // "100.00" becomes "100", but a plain "100" is left alone.
    if (t.contains('.')) {
        while (t.endsWith('0')) t.chop(1);
        if (t.endsWith('.')) t.chop(1);
    }
    return t;
}
// Fills with zeros on the left but does not shorten: a number with more digits than `width` comes
// out longer and would shift the fixed columns of a PPLA record.
QByteArray pad(int v, int width)
{
    return QByteArray::number(v).rightJustified(width, '0');
}

// The steps of one print job, in the order labelCommands() calls them: header once, then for each
// row beginRow, its elements and endRow. The settings and the format are held by reference, so
// both have to outlive the writer. Resolution and character table are worked out once, in the
// constructor.
class Writer {
public:
    Writer(const LabelPrinterSettings& s, const LabelFormat& f) : m_s(s), m_f(f), m_k(dpmm(s.dpi)), m_table(labelTextTable(s)) {}
    virtual ~Writer() = default;
    virtual void header(QByteArray& out) { Q_UNUSED(out); }
    virtual void beginRow(QByteArray& out) = 0;
    virtual void text(QByteArray& out, const LabelElement& e, double xMm) = 0;
    virtual void barcode(QByteArray& out, const LabelElement& e, double xMm) = 0;
    virtual void endRow(QByteArray& out, int copies) = 0;

protected:
    // Positions stay in millimetres until this last step, column offsets included, so rounding
    // errors do not add up from one column to the next.
    int dots(double mm) const { return int(std::lround(mm * m_k)); }
    QByteArray bytes(const QString& text) const { return encodeText(text, m_table); }
    // The roll: `columns` labels side by side (the left margin moves the image within it).
    int rowWidthDots() const { return dots(m_f.columns * m_f.widthMm); }

    const LabelPrinterSettings& m_s;
    const LabelFormat& m_f;
    double m_k;
    CodePage m_table;
};

// ZPL II (and Epson's ESC/Label, which shares its commands). One format (^XA ... ^XZ) per row.
class ZplWriter : public Writer {
public:
    using Writer::Writer;

    void header(QByteArray& out) override
    {
        if (escLabel()) return;
        // In each language a negative darkness or speed means that no command is sent and the
        // printer keeps its own setting. Other values are limited to the range used for the
        // language, here 0 to 30 in two digits, so 7 is sent as "07".
        if (m_s.darkness >= 0) out += "~SD" + pad(std::clamp(m_s.darkness, 0, 30), 2) + kEol;
        if (m_s.backFeed == LabelBackFeed::On) out += "~JSN" + kEol;
        if (m_s.backFeed == LabelBackFeed::Off) out += "~JSO" + kEol;
    }

    void beginRow(QByteArray& out) override
    {
        out += "^XA" + kEol;
        // Has to name the same table that labelTextTable() chose for encoding the texts. The pages
        // without a case are either None, which sends nothing, or ones checkLabels() has refused.
        switch (m_s.codePage) {
        case LabelCodePage::Pc850: out += "^CI13" + kEol; break;
        case LabelCodePage::Win1252: out += "^CI27" + kEol; break;
        case LabelCodePage::Win1250: out += "^CI31" + kEol; break;
        default: break;
        }
        out += "^PW" + num(rowWidthDots()) + kEol;
        out += "^LL" + num(dots(m_f.heightMm)) + kEol;
        // ^LH moves the origin of the fields that follow, so it comes before them and their ^FO
        // positions leave the margin out.
        out += "^LH" + num(dots(m_s.leftMarginMm)) + ",0" + kEol;
        if (m_s.origin == LabelOrigin::Top) out += "^PON" + kEol;
        if (m_s.origin == LabelOrigin::Bottom) out += "^POI" + kEol;
        if (m_s.speed >= 0 && !escLabel()) out += "^PR" + num(std::clamp(m_s.speed, 2, 12)) + kEol;
    }

    void text(QByteArray& out, const LabelElement& e, double xMm) override
    {
        const FontChoice f = chooseFont(m_s, e.font);
        const int x = dots(xMm), y = dots(e.yMm);
        int h = dots(f.heightMm), w = h;
        QByteArray font = "^A0N";
        if (!f.printerFont.isEmpty()) {
            for (const BitmapFont& b : kZplFonts)
                if (f.printerFont == QLatin1String(b.name)) {
                    h = int(std::lround(b.height * fontScale(m_s.dpi)));
                    w = int(std::lround(b.width * fontScale(m_s.dpi)));
                }
            font = "^A" + f.printerFont.toLatin1() + "N";
        }
        const QString data = printable(e.data);
        if (e.reverse) {
            // The black box first; the field then prints white where it meets black.
            const int pad = std::max(2, h / 6);
            // The width is an estimate of 0.62 of the font width for each character. With h = w =
            // 24, the padding is 4 and ten characters give 149 + 8 = 157 dots, by a height of 24 +
            // 8 = 32. A border as thick as the box is high fills it completely.
            const int boxW = int(std::lround(data.size() * w * 0.62)) + 2 * pad;
            const int boxH = h + 2 * pad;
            out += "^FO" + num(std::max(0, x - pad)) + "," + num(std::max(0, y - pad)) + "^GB" + num(boxW) + "," + num(boxH) + ","
                   + num(boxH) + "^FS" + kEol;
        }
        out += "^FO" + num(x) + "," + num(y) + font + "," + num(h) + "," + num(w) + (e.reverse ? "^FR" : "") + field(data) + "^FS"
               + kEol;
    }

    void barcode(QByteArray& out, const LabelElement& e, double xMm) override
    {
        const int h = dots(e.heightMm);
        // ^BY wants the wide bar as a ratio of 2.0 to 3.0 rather than in dots: 2 and 5 dots give
        // 2.5, while 3 and 3 give 1.0, raised to 2.0. The cast avoids an integer division.
        const double ratio = std::clamp(double(e.wideDots) / e.narrowDots, 2.0, 3.0);
        out += "^BY" + num(e.narrowDots) + "," + QByteArray::number(ratio, 'f', 1) + "," + num(h) + kEol;
        const QByteArray hri = e.showCode ? "Y" : "N";
        const QByteArray at = "^FO" + num(dots(xMm)) + "," + num(dots(e.yMm));
        if (e.barcode == LabelBarcodeType::Ean13) {
            out += at + "^BEN," + num(h) + "," + hri + ",N" + field(ean13Twelve(e.data)) + "^FS" + kEol;
        } else {
            // '>' starts an invocation code of Code 128 fields: "><" is the character itself.
            QString d = code128Data(e.data);
            d.replace(QLatin1String(">"), QLatin1String("><"));
            out += at + "^BCN," + num(h) + "," + hri + ",N,N" + field(d) + "^FS" + kEol;
        }
    }

    void endRow(QByteArray& out, int copies) override
    {
        // The quantity belongs to the format, so it has to come before ^XZ closes it.
        out += "^PQ" + num(copies) + kEol;
        out += "^XZ" + kEol;
    }

private:
    bool escLabel() const { return m_s.language == LabelLanguage::EscLabel; }

    // ^FD and its data; with ^FH (hexadecimal escapes after '_') when the data holds one of
    // the two command characters.
    QByteArray field(const QString& data) const
    {
        if (!data.contains(u'^') && !data.contains(u'~')) return "^FD" + bytes(data);
        QByteArray raw = bytes(data), escaped;
        for (const char c : raw) {
            // The underscore is escaped as well, because under ^FH it starts an escape itself:
            // "A^B_C" becomes "A_5EB_5FC". Data without '^' or '~' goes out without ^FH, and there
            // an underscore is plain text.
            if (c == '^' || c == '~' || c == '_')
                escaped += '_' + QByteArray::number(uchar(c), 16).toUpper();
            else
                escaped += c;
        }
        return "^FH^FD" + escaped;
    }
};

// EPL2 and PPLB: one image (N ... P) per row.
class EplWriter : public Writer {
public:
    using Writer::Writer;

    void header(QByteArray& out) override
    {
        // Indexed by the code page's enum value, so the entries have to stay in the order of
        // labelCodePageNames(). The null entry for None sends no command; the texts are then
        // encoded in PC437, as labelTextTable() decides.
        static const char* const tables[] = {nullptr, "0", "1", "2", "3", "B", "A"};
        if (const char* t = tables[int(m_s.codePage)]) out += QByteArray("I8,") + t + ",001" + kEol;
        out += "q" + num(rowWidthDots()) + kEol;
        if (m_s.origin == LabelOrigin::Top) out += "ZT" + kEol;
        if (m_s.origin == LabelOrigin::Bottom) out += "ZB" + kEol;
        if (m_s.backFeed == LabelBackFeed::On) out += "JF" + kEol;
        if (m_s.backFeed == LabelBackFeed::Off) out += "JB" + kEol;
        if (m_s.darkness >= 0) out += "D" + num(std::clamp(m_s.darkness, 0, 15)) + kEol;
        if (m_s.speed >= 0) out += "S" + num(std::clamp(m_s.speed, 1, 6)) + kEol;
        out += "R" + num(dots(m_s.leftMarginMm)) + ",0" + kEol;
    }

    // N clears the image buffer; without it the previous row's elements would print again under
    // this one's.
    void beginRow(QByteArray& out) override { out += "N" + kEol; }

    void text(QByteArray& out, const LabelElement& e, double xMm) override
    {
        const BitmapChoice b = bitmap(e);
        out += "A" + num(dots(xMm)) + "," + num(dots(e.yMm)) + ",0," + b.font->name + "," + num(b.hMul) + "," + num(b.vMul) + ","
               + (e.reverse ? "R" : "N") + "," + quoted(printable(e.data)) + kEol;
    }

    void barcode(QByteArray& out, const LabelElement& e, double xMm) override
    {
        const bool ean = e.barcode == LabelBarcodeType::Ean13;
        // The wide bar is at least 2 dots here, even where the element asks for 1.
        out += "B" + num(dots(xMm)) + "," + num(dots(e.yMm)) + ",0," + (ean ? "E30" : "1") + "," + num(e.narrowDots) + ","
               + num(std::max(e.wideDots, 2)) + "," + num(dots(e.heightMm)) + "," + (e.showCode ? "B" : "N") + ","
               + quoted(ean ? ean13Twelve(e.data) : code128Data(e.data)) + kEol;
    }

    void endRow(QByteArray& out, int copies) override { out += "P" + num(copies) + kEol; }

    BitmapChoice bitmap(const LabelElement& e) const
    {
        const FontChoice f = chooseFont(m_s, e.font);
        // The multipliers across are 1 to 6 and 8; upwards they run from 1 to 9.
        std::vector<int> across = range(1, 6);
        across.push_back(8);
        return nearestBitmap(kEplFonts, fontScale(m_s.dpi), f.heightMm * m_k, range(1, 9), across);
    }

private:
    // Data in double quotes: a quote and a backslash are escaped by a backslash.
    QByteArray quoted(const QString& data) const
    {
        QByteArray b = bytes(data);
        // Backslashes have to be doubled before the quotes are escaped, or the backslash added for
        // a quote would itself be doubled.
        b.replace('\\', "\\\\");
        b.replace('"', "\\\"");
        return '"' + b + '"';
    }
};

// TSPL: the set-up once, then one image (CLS ... PRINT) per row.
class TsplWriter : public Writer {
public:
    using Writer::Writer;

    void header(QByteArray& out) override
    {
        // The size is that of the whole row in millimetres: three columns of 33 mm, 21.5 mm high,
        // give "SIZE 99 mm,21.5 mm".
        out += "SIZE " + num(m_f.columns * m_f.widthMm, 2) + " mm," + num(m_f.heightMm, 2) + " mm" + kEol;
        if (m_s.origin == LabelOrigin::Top) out += "DIRECTION 0" + kEol;
        if (m_s.origin == LabelOrigin::Bottom) out += "DIRECTION 1" + kEol;
        out += "REFERENCE " + num(dots(m_s.leftMarginMm)) + ",0" + kEol;
        if (m_s.darkness >= 0) out += "DENSITY " + num(std::clamp(m_s.darkness, 0, 15)) + kEol;
        if (m_s.speed >= 0) out += "SPEED " + num(std::clamp(m_s.speed, 1, 12)) + kEol;
        static const char* const tables[] = {nullptr, "437", "850", "852", "860", "1250", "1252"};
        if (const char* t = tables[int(m_s.codePage)]) out += QByteArray("CODEPAGE ") + t + kEol;
        if (m_s.backFeed == LabelBackFeed::On) out += "SET TEAR ON" + kEol;
        if (m_s.backFeed == LabelBackFeed::Off) out += "SET TEAR OFF" + kEol;
    }

    void beginRow(QByteArray& out) override { out += "CLS" + kEol; }

    void text(QByteArray& out, const LabelElement& e, double xMm) override
    {
        const FontChoice f = chooseFont(m_s, e.font);
        const BitmapChoice b = nearestBitmap(kTsplFonts, fontScale(m_s.dpi), f.heightMm * m_k, range(1, 10), range(1, 10));
        const QString data = printable(e.data);
        const int x = dots(xMm), y = dots(e.yMm);
        out += "TEXT " + num(x) + "," + num(y) + ",\"" + b.font->name + "\",0," + num(b.hMul) + "," + num(b.vMul) + ","
               + quoted(data) + kEol;
        // REVERSE inverts an area already drawn, so it follows the text, whereas ZPL draws its box
        // first. The cells have a fixed width, so the area is counted exactly: 3 mm at 203 dpi is
        // font 3 with a 24 by 16 cell, and ten characters need 160 + 8 by 24 + 8 dots.
        if (e.reverse) {
            const int pad = std::max(2, b.heightDots / 6);
            out += "REVERSE " + num(std::max(0, x - pad)) + "," + num(std::max(0, y - pad)) + ","
                   + num(int(data.size()) * b.widthDots + 2 * pad) + "," + num(b.heightDots + 2 * pad) + kEol;
        }
    }

    void barcode(QByteArray& out, const LabelElement& e, double xMm) override
    {
        const bool ean = e.barcode == LabelBarcodeType::Ean13;
        out += "BARCODE " + num(dots(xMm)) + "," + num(dots(e.yMm)) + "," + (ean ? "\"EAN13\"" : "\"128\"") + ","
               + num(dots(e.heightMm)) + "," + (e.showCode ? "1" : "0") + ",0," + num(e.narrowDots) + "," + num(e.wideDots) + ","
               + quoted(ean ? ean13Twelve(e.data) : code128Data(e.data)) + kEol;
    }

    void endRow(QByteArray& out, int copies) override { out += "PRINT 1," + num(copies) + kEol; }

private:
    // Data in double quotes; a quote inside is written \["].
    QByteArray quoted(const QString& data) const
    {
        QByteArray b = bytes(data);
        b.replace('"', "\\[\"]");
        return '"' + b + '"';
    }
};

// PPLA: one label format (<STX>L ... E) per row, in metric units (tenths of a millimetre),
// rows measured from the label's trailing edge.
class PplaWriter : public Writer {
public:
    using Writer::Writer;

    // The symbol set the texts are written in (<STX>yS and its two letters): PC-8 (437),
    // PC-850, PC-852, Windows Latin 2 (1250) and Windows Latin 1 (1252).
    void header(QByteArray& out) override
    {
        // The same indexing by enum value as in the other writers. PC860 has no entry, and
        // checkLabels() refuses it for this language.
        static const char* const tables[] = {nullptr, "PC", "PM", "PE", nullptr, "WE", "W1"};
        if (const char* t = tables[int(m_s.codePage)]) out += QByteArray("\x02yS") + t + kEol;
    }

    void beginRow(QByteArray& out) override
    {
        // A hexadecimal escape takes in all hex digits that follow, so "\x02" can be joined
        // directly to L or y, but a command letter from A to F would need a separate literal.
        out += "\x02L" + kEol;
        // Switches to metric units, so it comes before the margin and the elements, whose
        // positions are in tenths of a millimetre.
        out += "m" + kEol;
        out += "D11" + kEol;
        if (m_s.darkness >= 0) out += "H" + pad(std::clamp(m_s.darkness, 0, 20), 2) + kEol;
        out += "C" + pad(tenths(m_s.leftMarginMm), 4) + kEol;
    }

    void text(QByteArray& out, const LabelElement& e, double xMm) override
    {
        const FontChoice f = chooseFont(m_s, e.font);
        const BitmapChoice b = nearestBitmap(kPplaFonts, fontScale(m_s.dpi), f.heightMm * m_k, range(1, 9), range(1, 9));
        // Fixed columns: orientation, font, two multipliers, "000", row and column, then the text.
        // At 203 dpi, 3 mm letters at x 5, y 10 on a 30 mm label use font 1 doubled, 3.25 mm high,
        // so the row is 30 - 10 - 3.25 = 16.75 mm and the record starts "1122000" "0168" "0050".
        out += "1" + QByteArray(b.font->name) + num(b.hMul) + num(b.vMul) + "000" + row(e.yMm, b.heightDots / m_k)
               + pad(tenths(xMm), 4) + bytes(printable(e.data)) + kEol;
    }

    void barcode(QByteArray& out, const LabelElement& e, double xMm) override
    {
        const bool ean = e.barcode == LabelBarcodeType::Ean13;
        // Upper case: with the human-readable line; lower case: without.
        char id = ean ? 'F' : 'E';
        if (!e.showCode) id = char(id - 'A' + 'a');
        // The wide bar comes before the narrow one. A height that rounds to zero tenths is raised
        // to 1.
        out += "1" + QByteArray(1, id) + multiplier(e.wideDots) + multiplier(e.narrowDots)
               + pad(std::clamp(tenths(e.heightMm), 1, 999), 3) + row(e.yMm, e.heightMm) + pad(tenths(xMm), 4)
               + bytes(ean ? ean13Twelve(e.data) : code128Data(e.data)) + kEol;
    }

    void endRow(QByteArray& out, int copies) override
    {
        out += "Q" + pad(copies, 4) + kEol;
        out += "E" + kEol;
    }

private:
    static int tenths(double mm) { return int(std::lround(mm * 10)); }
    // One character for each width: 1 to 9 as digits, 10 as 'A'.
    static QByteArray multiplier(int v) { return QByteArray(1, v <= 9 ? char('0' + v) : char('A' + v - 10)); }
    // The row of an element whose top is `topMm` from the layout's origin and which is
    // `heightMm` tall: from the trailing edge, unless the origin is set there.
    QByteArray row(double topMm, double heightMm) const
    {
        // PPLA places an element by its lower edge, hence the subtraction of its own height: 10 mm
        // tall at 5 mm from the top of a 30 mm label gives row 0150. An element reaching past the
        // trailing edge would turn negative and is put at 0, since a minus sign would spoil the
        // four digits.
        const double fromBottom = m_s.origin == LabelOrigin::Bottom ? topMm : m_f.heightMm - topMm - heightMm;
        return pad(std::clamp(tenths(fromBottom), 0, 9999), 4);
    }
};

std::unique_ptr<Writer> writerFor(const LabelPrinterSettings& s, const LabelFormat& f)
{
    switch (s.language) {
    case LabelLanguage::ZplII:
    case LabelLanguage::EscLabel: return std::make_unique<ZplWriter>(s, f);
    case LabelLanguage::Epl2:
    case LabelLanguage::Pplb: return std::make_unique<EplWriter>(s, f);
    case LabelLanguage::Tspl: return std::make_unique<TsplWriter>(s, f);
    case LabelLanguage::Ppla: return std::make_unique<PplaWriter>(s, f);
    // Gives a null pointer, which labelCommands() does not test for: checkLabels() has to refuse
    // None beforehand.
    case LabelLanguage::None: break;
    }
    return nullptr;
}

} // namespace

const QStringList& labelLanguageNames()
{
    static const QStringList n = {QStringLiteral("etqNenhum"), QStringLiteral("etqPpla"), QStringLiteral("etqPplb"),
                                  QStringLiteral("etqZPLII"),  QStringLiteral("etqEpl2"), QStringLiteral("etqEscLabel"),
                                  QStringLiteral("etqTSPL")};
    return n;
}
const QStringList& labelDpiNames()
{
    static const QStringList n = {QStringLiteral("dpi203"), QStringLiteral("dpi300"), QStringLiteral("dpi600")};
    return n;
}
const QStringList& labelBackFeedNames()
{
    static const QStringList n = {QStringLiteral("bfNone"), QStringLiteral("bfOn"), QStringLiteral("bfOff")};
    return n;
}
const QStringList& labelOriginNames()
{
    static const QStringList n = {QStringLiteral("ogNone"), QStringLiteral("ogTop"), QStringLiteral("ogBottom")};
    return n;
}
// Besides fromName(), the writers' table arrays depend on this order, and checkLabels() reads a
// name back by enum value. A new page needs its entry at the same position in all of them.
const QStringList& labelCodePageNames()
{
    static const QStringList n = {QStringLiteral("pceNone"), QStringLiteral("pce437"), QStringLiteral("pce850"),
                                  QStringLiteral("pce852"),  QStringLiteral("pce860"), QStringLiteral("pce1250"),
                                  QStringLiteral("pce1252")};
    return n;
}

std::optional<LabelLanguage> labelLanguageFromName(const QString& n)
{
    return fromName<LabelLanguage>(labelLanguageNames(), n);
}
std::optional<LabelDpi> labelDpiFromName(const QString& n)
{
    return fromName<LabelDpi>(labelDpiNames(), n);
}
std::optional<LabelBackFeed> labelBackFeedFromName(const QString& n)
{
    return fromName<LabelBackFeed>(labelBackFeedNames(), n);
}
std::optional<LabelOrigin> labelOriginFromName(const QString& n)
{
    return fromName<LabelOrigin>(labelOriginNames(), n);
}
std::optional<LabelCodePage> labelCodePageFromName(const QString& n)
{
    return fromName<LabelCodePage>(labelCodePageNames(), n);
}

QString labelLanguageTitle(LabelLanguage language)
{
    switch (language) {
    case LabelLanguage::None: return QStringLiteral("nenhuma");
    case LabelLanguage::Ppla: return QStringLiteral("PPLA");
    case LabelLanguage::Pplb: return QStringLiteral("PPLB");
    case LabelLanguage::ZplII: return QStringLiteral("ZPL II");
    case LabelLanguage::Epl2: return QStringLiteral("EPL2");
    case LabelLanguage::EscLabel: return QStringLiteral("ESC/Label");
    case LabelLanguage::Tspl: return QStringLiteral("TSPL");
    }
    return {};
}

double LabelPrinterSettings::dotsPerMm() const
{
    return dpmm(dpi);
}

// Nothing is checked when an element is built; errors appear when checkLabels() sees it. The
// barcode fields keep their defaults.
LabelElement LabelElement::text(double xMm, double yMm, const QString& data, const QString& font, bool reverse)
{
    LabelElement e;
    e.kind = Kind::Text;
    e.xMm = xMm;
    e.yMm = yMm;
    e.data = data;
    e.font = font;
    e.reverse = reverse;
    return e;
}

LabelElement LabelElement::barcodeOf(LabelBarcodeType type, double xMm, double yMm, const QString& data, double heightMm,
                                     int narrowDots, int wideDots, bool showCode)
{
    LabelElement e;
    e.kind = Kind::Barcode;
    e.barcode = type;
    e.xMm = xMm;
    e.yMm = yMm;
    e.data = data;
    e.heightMm = heightMm;
    e.narrowDots = narrowDots;
    e.wideDots = wideDots;
    e.showCode = showCode;
    return e;
}

// The height asked for, not always the one printed: 3 mm in PPLA at 203 dpi comes out as 3.25 mm.
// Throws ArgumentError on a font the language does not accept.
double labelTextHeightMm(const LabelPrinterSettings& settings, const QString& font)
{
    return chooseFont(settings, font).heightMm;
}

// Twelve digits get their check digit, so "123456789012" becomes "1234567890128"; thirteen are
// accepted when the last one is right. The comparison with '0' to '9' keeps out digits of other
// scripts, which QChar::isDigit would let through.
QString ean13WithCheckDigit(const QString& data)
{
    const QString d = data.trimmed();
    const bool digits = !d.isEmpty() && std::all_of(d.begin(), d.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (digits && d.size() == 12) return d + QString::number(gtinDigito(d));
    if (digits && d.size() == 13 && gtinValido(d)) return d;
    throw ArgumentError(QStringLiteral("Código de barras EAN-13 inválido: \"%1\".").arg(data));
}

CodePage labelTextTable(const LabelPrinterSettings& s)
{
    switch (s.codePage) {
    case LabelCodePage::Pc437: return CodePage::Pc437;
    case LabelCodePage::Pc850: return CodePage::Pc850;
    case LabelCodePage::Pc852: return CodePage::Pc852;
    case LabelCodePage::Pc860: return CodePage::Pc860;
    case LabelCodePage::Win1250: return CodePage::Wpc1250;
    case LabelCodePage::Win1252: return CodePage::Wpc1252;
    case LabelCodePage::None: break;
    }
    // Without a table chosen, the language's own: ZPL II's is built on PC850, EPL2's and
    // TSPL's is PC437.
    switch (s.language) {
    case LabelLanguage::Epl2:
    case LabelLanguage::Pplb:
    case LabelLanguage::Tspl: return CodePage::Pc437;
    default: return CodePage::Pc850;
    }
}

// Throws ArgumentError at the first problem found. The writers count on these limits: at least one
// column, at most 9999 copies for PPLA's four digits, and a language other than None. A label
// without elements is allowed and stays blank.
void checkLabels(const LabelPrinterSettings& s, const LabelFormat& f, const std::vector<LabelContent>& labels, int copies)
{
    if (s.language == LabelLanguage::None)
        throw ArgumentError(QStringLiteral("Escolha a linguagem (modelo) da impressora de etiquetas."));
    if (!(f.widthMm > 0) || !(f.heightMm > 0) || !std::isfinite(f.widthMm) || !std::isfinite(f.heightMm))
        throw ArgumentError(QStringLiteral("Dimensões da etiqueta devem ser maiores que zero."));
    if (f.columns < 1 || f.columns > 3)
        throw ArgumentError(QStringLiteral("Número de colunas inválido (%1): use 1, 2 ou 3.").arg(f.columns));
    if (s.leftMarginMm < 0 || !std::isfinite(s.leftMarginMm))
        throw ArgumentError(QStringLiteral("A margem esquerda não pode ser negativa."));
    if (copies < 1 || copies > 9999) throw ArgumentError(QStringLiteral("Número de cópias inválido."));
    // The tables each language can be told to use.
    bool table = true;
    // Languages without a case here accept each of the code pages.
    switch (s.language) {
    case LabelLanguage::ZplII:
        table = s.codePage == LabelCodePage::None || s.codePage == LabelCodePage::Pc850 || s.codePage == LabelCodePage::Win1250
                || s.codePage == LabelCodePage::Win1252;
        break;
    case LabelLanguage::EscLabel:
        table = s.codePage == LabelCodePage::None || s.codePage == LabelCodePage::Pc850 || s.codePage == LabelCodePage::Win1252;
        break;
    case LabelLanguage::Ppla: table = s.codePage != LabelCodePage::Pc860; break;
    default: break;
    }
    if (!table)
        throw ArgumentError(QStringLiteral("A página de código %1 não existe na linguagem %2.")
                                .arg(labelCodePageNames().at(int(s.codePage)), labelLanguageTitle(s.language)));
    if (labels.empty()) throw ArgumentError(QStringLiteral("Não há etiquetas para imprimir."));
    for (const LabelContent& l : labels)
        for (const LabelElement& e : l) checkElement(s, e);
}

QByteArray labelCommands(const LabelPrinterSettings& s, const LabelFormat& f, const std::vector<LabelContent>& labels, int copies)
{
    checkLabels(s, f, labels, copies);
    const std::unique_ptr<Writer> w = writerFor(s, f);
    QByteArray out;
    w->header(out);
    // Seven labels in three columns make rows of 3, 3 and 1, the last leaving two places blank.
    // The second and third columns start one and two label widths to the right. Copies repeat a
    // whole row before the next one starts. A column count of zero would keep this loop from
    // advancing, which is why it is checked first.
    for (size_t first = 0; first < labels.size(); first += size_t(f.columns)) {
        w->beginRow(out);
        for (size_t k = 0; k < size_t(f.columns) && first + k < labels.size(); ++k) {
            const double offset = double(k) * f.widthMm;
            for (const LabelElement& e : labels[first + k]) {
                if (e.kind == LabelElement::Kind::Text)
                    w->text(out, e, e.xMm + offset);
                else
                    w->barcode(out, e, e.xMm + offset);
            }
        }
        w->endRow(out, copies);
    }
    return out;
}

void printLabels(const LabelPrinterSettings& s, const LabelFormat& f, const std::vector<LabelContent>& labels, int copies)
{
    // The complete job is built before the port is used, so a label that fails the checks sends
    // nothing at all.
    const QByteArray bytes = labelCommands(s, f, labels, copies);
    sendRaw(s.port, bytes, s.jobTitle, s.timeoutMs);
}

} // namespace zorv::devices
