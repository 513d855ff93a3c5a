#pragma once
// A QR code as its grid of modules, encoded by libqrencode (8-bit mode, the data as UTF-8
// bytes). Both the receipt printer (raster fallback) and the page reports draw from it.
#include <QByteArray>
#include <QImage>

#include <vector>

namespace zorv::devices {

// QR error-correction levels (the fiscal QR code uses M).
enum class QrLevel { L, M, Q, H };

class QrMatrix {
public:
    // Throws ArgumentError when the data is empty or too long for a QR code.
    static QrMatrix encode(const QByteArray& data, QrLevel level);

    int size() const { return m_size; } // modules per side, without quiet zone
    int version() const { return m_version; }
    bool dark(int x, int y) const { return m_modules[size_t(y) * size_t(m_size) + size_t(x)] != 0; }

    // A 1-bit image, `moduleDots` pixels per module, with `quietModules` light modules round.
    QImage toImage(int moduleDots, int quietModules = 4) const;

private:
    int m_size = 0;
    int m_version = 0;
    std::vector<unsigned char> m_modules;
};

} // namespace zorv::devices
