#pragma once
// ESC/POS bytes for a receipt printer: text in the printer's character table, bold,
// condensed font, alignment, QR codes (the printer's own QR command, or a raster image for
// printers without one), 1D barcodes, feeds, paper cut and the cash-drawer pulse.
//
// The commands are the Epson ESC/POS ones most receipt printers accept:
//   ESC @ reset · ESC t n table · ESC E n bold · ESC M n font (1 = condensed font B)
//   ESC a n alignment · ESC d n feed · GS V m cut (0 full, 1 partial) · ESC p m t1 t2 drawer
//   GS ( k  QR: model 2, module size, error level, store, print · GS v 0 raster image
//   GS h / GS w / GS H / GS k  1D barcodes (EAN-13, Code 128)
// A plain text printer (model "ppTexto") gets the text alone: no command at all.
#include "platform/devices/CodePage.h"
#include "platform/devices/QrMatrix.h"
#include "platform/devices/ReceiptPrinterModel.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace zorv::devices {

// What tells printer families apart.
struct EscPosProfile {
    bool commands = true; // false: plain text, no ESC/POS at all
    CodePage codePage = CodePage::Pc850;
    int codePageNumber = 2; // n of ESC t n for that table on this family
    bool nativeQr = true; // the printer has GS ( k; otherwise a raster image
    static EscPosProfile forModel(ReceiptPrinterModel model);
};

class EscPosWriter {
public:
    enum class Align { Left, Center, Right };
    enum class BarcodeType { Ean13, Code128 };

    explicit EscPosWriter(const EscPosProfile& profile = {}, int dotsPerMm = 8);

    const EscPosProfile& profile() const { return m_profile; }

    // ESC @ and the character table: every setting back to its default.
    EscPosWriter& reset();
    // Text in the printer's table, as it is (no line feed added).
    EscPosWriter& text(const QString& text);
    // Text and a line feed.
    EscPosWriter& line(const QString& text = {});
    EscPosWriter& bold(bool on);
    EscPosWriter& condensed(bool on);
    EscPosWriter& align(Align a);
    EscPosWriter& feed(int lines);
    // Feeds `linesBefore` lines and cuts (GS V 0, or GS V 1 when partial).
    EscPosWriter& cut(int linesBefore = 0, bool partial = false);
    // The cash-drawer pulse (ESC p): drawer 1 is pin 2, drawer 2 pin 5; 50 ms on, 500 ms off.
    EscPosWriter& drawerPulse(int drawer = 1);
    // A QR code of `data` (UTF-8) at level `level`, centred. moduleDots 0 chooses the module
    // so that the code (without its quiet zone) is at least 22 mm wide. Printers without the
    // QR command get the same code as a raster image.
    EscPosWriter& qrCode(const QString& data, QrLevel level = QrLevel::M, int moduleDots = 0);
    // A 1D barcode without the human-readable text. EAN-13 takes 12 or 13 digits, Code 128
    // any printable ASCII (set C for an even run of digits). Throws ArgumentError on bad data.
    EscPosWriter& barcode(BarcodeType type, const QString& data, int heightDots = 80, int moduleDots = 2);
    // A black-and-white image (dark pixels print) as GS v 0, at most 65535 bytes per row.
    EscPosWriter& rasterImage(const QImage& image);
    // Raw bytes as they are.
    EscPosWriter& raw(const QByteArray& bytes);

    // The receipt-preview tags: "</zera>" reset, "<c>"/"</c>" condensed font, "<n>"/"</n>"
    // bold, "<ce>"/"</ce>" centred, "</corte_total>" and "</corte_parcial>" cut,
    // "</abre_gaveta>" drawer 1. Any other text (and an unknown tag) is printed as it is.
    EscPosWriter& tagged(const QString& text, int linesBeforeCut = 0);

    const QByteArray& bytes() const { return m_out; }

    // The module size that makes a code of `modules` modules at least 22 mm wide
    // (3 to 16 dots).
    int autoModuleDots(int modules) const;

private:
    EscPosProfile m_profile;
    int m_dotsPerMm;
    QByteArray m_out;
};

} // namespace zorv::devices
