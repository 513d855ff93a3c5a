/*
 * Turns bytes into a grid of QR modules with libqrencode and paints that grid as a black-and-white
 * image. encode fills a new matrix, and toImage then reads it through dark() without changing it.
 */
#include "platform/devices/QrMatrix.h"

#include "platform/core/Exceptions.h"

#include <qrencode.h>

namespace zorv::devices {

QrMatrix QrMatrix::encode(const QByteArray& data, QrLevel level)
{
    if (data.isEmpty()) throw ArgumentError(QStringLiteral("O QR Code não tem conteúdo."));
    QRecLevel l = QR_ECLEVEL_M;
    switch (level) {
    case QrLevel::L: l = QR_ECLEVEL_L; break;
    case QrLevel::M: l = QR_ECLEVEL_M; break;
    case QrLevel::Q: l = QR_ECLEVEL_Q; break;
    case QrLevel::H: l = QR_ECLEVEL_H; break;
    }
    // Version 0 lets the library pick the smallest version that holds the data at this level.
    QRcode* code = QRcode_encodeData(int(data.size()), reinterpret_cast<const unsigned char*>(data.constData()), 0, l);
    if (!code) throw ArgumentError(QStringLiteral("Não foi possível gerar o QR Code (%1 bytes).").arg(data.size()));
    QrMatrix m;
    m.m_size = code->width;
    m.m_version = code->version;
    m.m_modules.resize(size_t(code->width) * size_t(code->width));
    // Only bit 0 of a libqrencode module byte tells dark from light; the other bits describe its
    // role in the symbol.
    for (size_t i = 0; i < m.m_modules.size(); ++i) m.m_modules[i] = code->data[i] & 1;
    QRcode_free(code);
    return m;
}

QImage QrMatrix::toImage(int moduleDots, int quietModules) const
{
    // The quiet zone counts on both sides: 21 modules with 4 quiet ones at 3 dots give (21 + 8) x
    // 3 = 87 pixels.
    const int side = (m_size + 2 * quietModules) * moduleDots;
    QImage img(side, side, QImage::Format_Mono);
    img.setColor(0, qRgb(255, 255, 255));
    img.setColor(1, qRgb(0, 0, 0));
    img.fill(0);
    for (int y = 0; y < m_size; ++y)
        for (int x = 0; x < m_size; ++x)
            if (dark(x, y))
                for (int dy = 0; dy < moduleDots; ++dy)
                    for (int dx = 0; dx < moduleDots; ++dx)
                        img.setPixel((x + quietModules) * moduleDots + dx, (y + quietModules) * moduleDots + dy, 1);
    return img;
}

} // namespace zorv::devices
