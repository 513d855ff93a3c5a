/*
 * Builds a receipt as one growing buffer of ESC/POS commands and encoded text, which the caller
 * reads when it is complete. A profile chosen by printer model sets the character table, whether
 * QR codes are native or drawn as images, and whether commands are written at all; without them,
 * text and line feeds still come through. The methods return the writer so that calls chain, and
 * tagged() turns markup into calls to the others. The reset has to come before text, since it
 * selects the table the text is encoded in.
 */
#include "platform/devices/EscPos.h"

#include "platform/core/Exceptions.h"

#include <QRegularExpression>

#include <algorithm>

namespace zorv::devices {

namespace {
constexpr char ESC = 0x1B;
constexpr char GS = 0x1D;

// Appends one char per value rather than using a string literal, because parameters are often zero
// and would end a literal early.
QByteArray cmd(std::initializer_list<int> values)
{
    QByteArray b;
    b.reserve(int(values.size()));
    for (const int v : values) b += char(v);
    return b;
}
} // namespace

EscPosProfile EscPosProfile::forModel(ReceiptPrinterModel model)
{
    EscPosProfile p;
    switch (model) {
    case ReceiptPrinterModel::Text:
        // A plain text printer: no command; PC850 is the usual table of generic printers.
        p.commands = false;
        p.codePage = CodePage::Pc850;
        p.nativeQr = false;
        break;
    case ReceiptPrinterModel::EscPosEpson:
    case ReceiptPrinterModel::EscEpsonP2:
        // Epson's table 16 is Windows 1252, the table the fiscal receipts were set up with.
        p.codePage = CodePage::Wpc1252;
        p.codePageNumber = 16;
        p.nativeQr = true;
        break;
    default:
        // Other families number their tables differently; PC850 is table 2 on Epson's and on
        // Bematech's list alike. Their QR commands differ from Epson's: a raster image is safe.
        p.codePage = CodePage::Pc850;
        p.codePageNumber = 2;
        p.nativeQr = false;
        break;
    }
    return p;
}

EscPosWriter::EscPosWriter(const EscPosProfile& profile, int dotsPerMm)
    : m_profile(profile), m_dotsPerMm(dotsPerMm > 0 ? dotsPerMm : 8)
{}

EscPosWriter& EscPosWriter::reset()
{
    if (!m_profile.commands) return *this;
    m_out += cmd({ESC, '@'});
    // ESC @ also puts the character table back to the printer's default, so the table has to be
    // selected after it.
    m_out += cmd({ESC, 't', m_profile.codePageNumber});
    return *this;
}

EscPosWriter& EscPosWriter::text(const QString& t)
{
    m_out += encodeText(t, m_profile.codePage);
    return *this;
}

EscPosWriter& EscPosWriter::line(const QString& t)
{
    text(t);
    m_out += '\n';
    return *this;
}

EscPosWriter& EscPosWriter::bold(bool on)
{
    if (m_profile.commands) m_out += cmd({ESC, 'E', on ? 1 : 0});
    return *this;
}

EscPosWriter& EscPosWriter::condensed(bool on)
{
    if (m_profile.commands) m_out += cmd({ESC, 'M', on ? 1 : 0});
    return *this;
}

EscPosWriter& EscPosWriter::align(Align a)
{
    if (m_profile.commands) m_out += cmd({ESC, 'a', a == Align::Left ? 0 : a == Align::Center ? 1 : 2});
    return *this;
}

EscPosWriter& EscPosWriter::feed(int lines)
{
    if (lines <= 0) return *this;
    if (!m_profile.commands) {
        m_out += QByteArray(lines, '\n');
        return *this;
    }
    // ESC d takes its count in one byte, so a long feed is split: 300 lines become 255 and then
    // 45.
    while (lines > 0) {
        const int n = std::min(lines, 255);
        m_out += cmd({ESC, 'd', n});
        lines -= n;
    }
    return *this;
}

EscPosWriter& EscPosWriter::cut(int linesBefore, bool partial)
{
    feed(linesBefore);
    if (m_profile.commands) m_out += cmd({GS, 'V', partial ? 1 : 0});
    return *this;
}

EscPosWriter& EscPosWriter::drawerPulse(int drawer)
{
    // 25 x 2 ms on, 250 x 2 ms off: a duty cycle below 20 %, which every drawer accepts.
    if (m_profile.commands) m_out += cmd({ESC, 'p', drawer == 2 ? 1 : 0, 25, 250});
    return *this;
}

// Divides 22 mm by the modules, rounding up. At 8 dots per millimetre that is 176 dots: 33 modules
// give (176 + 32) / 33 = 6 dots, 198 in all, where 5 would give 165. The limits apply last: 177
// modules work out at 1 dot and get 3.
int EscPosWriter::autoModuleDots(int modules) const
{
    const int minDots = 22 * m_dotsPerMm;
    const int dots = (minDots + modules - 1) / std::max(modules, 1);
    return std::clamp(dots, 3, 16);
}

EscPosWriter& EscPosWriter::qrCode(const QString& data, QrLevel level, int moduleDots)
{
    const QByteArray utf8 = data.toUtf8();
    // The matrix is built even when the printer draws the code itself, because its side length
    // decides the automatic module size.
    const QrMatrix matrix = QrMatrix::encode(utf8, level);
    const int module = moduleDots > 0 ? std::clamp(moduleDots, 1, 16) : autoModuleDots(matrix.size());
    if (!m_profile.commands) return *this;
    align(Align::Center);
    if (m_profile.nativeQr && utf8.size() + 3 <= 7092) {
        m_out += cmd({GS, '(', 'k', 4, 0, '1', 'A', '2', 0}); // model 2
        m_out += cmd({GS, '(', 'k', 3, 0, '1', 'C', module}); // module size
        m_out += cmd({GS, '(', 'k', 3, 0, '1', 'E', '0' + int(level)}); // level: '0' L ... '3' H
        // The length counts the three bytes '1', 'P', '0' as well as the data, low byte first: 300
        // bytes of data give 303, sent as 47 and 1.
        const int len = int(utf8.size()) + 3;
        m_out += cmd({GS, '(', 'k', len & 0xFF, (len >> 8) & 0xFF, '1', 'P', '0'});
        m_out += utf8;
        m_out += cmd({GS, '(', 'k', 3, 0, '1', 'Q', '0'}); // print
        m_out += '\n';
    } else {
        rasterImage(matrix.toImage(module, 4));
    }
    // Leaves the printer left-aligned whatever was set before, so a caller centring a block has to
    // call align() again. barcode() does the same.
    align(Align::Left);
    return *this;
}

EscPosWriter& EscPosWriter::rasterImage(const QImage& image)
{
    if (!m_profile.commands || image.isNull()) return *this;
    const QImage mono = image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    const int w = mono.width();
    const int h = mono.height();
    // Rows are padded to whole bytes: 203 dots take 26 bytes, and the 5 spare bits stay 0, which
    // prints nothing.
    const int rowBytes = (w + 7) / 8;
    if (rowBytes > 0xFFFF || h > 0xFFFF) throw ArgumentError(QStringLiteral("Imagem grande demais para a impressora."));
    // In QImage::Format_Mono the index of a dark pixel depends on the colour table.
    const bool index1Dark = qGray(mono.color(1)) < qGray(mono.color(0));
    m_out += cmd({GS, 'v', '0', 0, rowBytes & 0xFF, rowBytes >> 8, h & 0xFF, h >> 8});
    for (int y = 0; y < h; ++y) {
        const uchar* line = mono.constScanLine(y);
        for (int bx = 0; bx < rowBytes; ++bx) {
            unsigned char b = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = bx * 8 + bit;
                if (x >= w) break;
                // Image and printer both keep the leftmost dot in the highest bit: x = 10 is read
                // from bit 5 of byte 1 and written to the same place.
                const bool one = (line[x >> 3] >> (7 - (x & 7))) & 1;
                if (one == index1Dark) b |= static_cast<unsigned char>(0x80 >> bit);
            }
            m_out += char(b);
        }
    }
    m_out += '\n';
    return *this;
}

EscPosWriter& EscPosWriter::barcode(BarcodeType type, const QString& data, int heightDots, int moduleDots)
{
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    QByteArray payload;
    int m = 0;
    if (type == BarcodeType::Ean13) {
        if (!digits.match(data).hasMatch() || (data.size() != 12 && data.size() != 13))
            throw ArgumentError(QStringLiteral("Código EAN-13 inválido: %1").arg(data));
        m = 67;
        // Twelve digits are sent even when the data has thirteen; the printer works out the check
        // digit.
        payload = data.left(12).toLatin1();
    } else {
        if (data.isEmpty() || data.size() > 253) throw ArgumentError(QStringLiteral("Código de barras inválido: %1").arg(data));
        for (const QChar c : data)
            if (c.unicode() < 0x20 || c.unicode() > 0x7E)
                throw ArgumentError(QStringLiteral("Código de barras com caractere inválido: %1").arg(data));
        m = 73;
        // Set C packs two digits into one symbol, so "123456" becomes the bytes 12, 34 and 56
        // after the set prefix. An odd number of digits cannot be paired and goes to set B.
        if (data.size() % 2 == 0 && digits.match(data).hasMatch()) {
            payload = "{C";
            for (int i = 0; i < data.size(); i += 2) payload += char(data.mid(i, 2).toInt());
        } else {
            payload = "{B";
            for (const QChar c : data) {
                payload += char(c.unicode());
                if (c == QLatin1Char('{')) payload += '{'; // a '{' of the data is written twice
            }
        }
    }
    // Tested after the data, so bad data throws on a plain text printer too.
    if (!m_profile.commands) return *this;
    align(Align::Center);
    m_out += cmd({GS, 'h', std::clamp(heightDots, 1, 255)});
    m_out += cmd({GS, 'w', std::clamp(moduleDots, 2, 6)});
    m_out += cmd({GS, 'H', 0});
    // This form of GS k carries its length, so the zero byte made from a pair "00" does not end
    // the data.
    m_out += cmd({GS, 'k', m, int(payload.size())});
    m_out += payload;
    m_out += '\n';
    align(Align::Left);
    return *this;
}

EscPosWriter& EscPosWriter::raw(const QByteArray& b)
{
    m_out += b;
    return *this;
}

EscPosWriter& EscPosWriter::tagged(const QString& t, int linesBeforeCut)
{
    static const QRegularExpression tag(QStringLiteral("</?[a-z_]+>"));
    int pos = 0;
    // Text runs from the end of one match to the start of the next: "Total <n>10</n>" writes
    // "Total ", bold on, "10", bold off. On a plain text printer the known style tags simply
    // vanish.
    auto it = tag.globalMatch(t);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.capturedStart() > pos) text(t.mid(pos, m.capturedStart() - pos));
        const QString name = m.captured();
        if (name == QLatin1String("</zera>"))
            reset();
        else if (name == QLatin1String("<c>"))
            condensed(true);
        else if (name == QLatin1String("</c>"))
            condensed(false);
        else if (name == QLatin1String("<n>"))
            bold(true);
        else if (name == QLatin1String("</n>"))
            bold(false);
        else if (name == QLatin1String("<ce>"))
            align(Align::Center);
        else if (name == QLatin1String("</ce>"))
            align(Align::Left);
        else if (name == QLatin1String("</corte_total>"))
            cut(linesBeforeCut, false);
        else if (name == QLatin1String("</corte_parcial>"))
            cut(linesBeforeCut, true);
        else if (name == QLatin1String("</abre_gaveta>"))
            drawerPulse(1);
        else
            text(name);
        pos = int(m.capturedEnd());
    }
    if (pos < t.size()) text(t.mid(pos));
    return *this;
}

} // namespace zorv::devices
