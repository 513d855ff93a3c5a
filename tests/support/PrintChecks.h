#pragma once
// Independent checks of printed output: the Debian tools read what our layers wrote.
//   pdftotext / pdffonts / pdfimages / pdftoppm (poppler-utils), zbarimg (zbar-tools),
//   iconv (the C library's command) for the receipt printer's character tables.
// ESC/POS streams are taken apart here, command by command, from the printer manuals'
// definitions, not with the writer's own code.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace zorv::test {

// False when a tool is missing, which fails the test in CI and is only noted elsewhere. Use as
// `if (!requirePrintTool("zbarimg")) return;`.
bool requirePrintTool(const QString& program);

// Text of a PDF (pdftotext, reading order; -layout keeps columns on one line).
QString pdfText(const QByteArray& pdf, bool layout = false);
// Number of pages (pdfinfo).
int pdfPages(const QByteArray& pdf);
// Names of the fonts the PDF uses (pdffonts).
QStringList pdfFonts(const QByteArray& pdf);
// Number of images on the pages (pdfimages -list).
int pdfImages(const QByteArray& pdf);
// Symbols zbarimg finds on a page rendered at `dpi` (pdftoppm): "QR-Code:<data>",
// "CODE-128:<data>", "EAN-13:<data>".
QStringList pdfSymbols(const QByteArray& pdf, int page = 1, int dpi = 300);
// Symbols zbarimg finds in an image.
QStringList imageSymbols(const QImage& image);

// Each part appears in the text, in this order (a failure names the first one missing).
void expectInOrder(const QString& text, const QStringList& parts);

// Bytes of a character table as text, through `iconv -f <table> -t UTF-8`.
QString iconvDecode(const QByteArray& bytes, const QString& table);

// An ESC/POS stream taken apart.
struct EscPosStream {
    QByteArray textBytes; // the bytes printed as text, commands removed
    QString text; // textBytes through iconv with the table given
    QList<int> codeTables; // ESC t n
    int resets = 0; // ESC @
    QList<QByteArray> qrStored; // GS ( k ... 1 P 0 <data>
    int qrPrinted = 0; // GS ( k ... 1 Q 0
    QList<int> qrModules; // GS ( k ... 1 C n
    QList<int> qrLevels; // GS ( k ... 1 E n
    QList<QImage> rasters; // GS v 0
    QList<QByteArray> barcodes; // GS k m n data (m and the data)
    int fullCuts = 0, partialCuts = 0;
    QList<QByteArray> drawerPulses; // ESC p m t1 t2 (the three bytes)
    int feeds = 0; // lines fed by ESC d n
    QString error; // an unknown or cut command; empty when the stream is sound
};
EscPosStream parseEscPos(const QByteArray& bytes, const QString& table);

} // namespace zorv::test
