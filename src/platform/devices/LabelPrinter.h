#pragma once
// Label printers: labels made of texts and barcodes placed in millimetres, turned into the
// command language of the printer and sent to its port.
//
//   LabelPrinterSettings s;                   // language, resolution, port...
//   s.language = LabelLanguage::ZplII;
//   s.port = QStringLiteral("192.168.0.60:9100");
//   LabelFormat f{50, 30, 2};                 // 50 x 30 mm, two labels across the roll
//   std::vector<LabelContent> labels = ...;   // one LabelContent per label
//   printLabels(s, f, labels);                // labelCommands(s, f, labels) gives the bytes
//
// The labels are laid out `columns` across: the printer prints one row of up to `columns`
// labels at a time (what the printer calls one label, as wide as the roll), the label in place
// k of a row shifted k x width to the right; a last row may hold fewer labels.
//
// Languages, from their makers' programming references:
//   ZPL II     Zebra's language, which many other makers' printers speak too
//   EPL2       Zebra's older page language
//   PPLA       Argox's language of the Datamax DPL family
//   PPLB       Argox's language of the EPL2 family
//   ESC/Label  Epson's label language, of the ZPL II family: only the commands it shares with
//              ZPL II are sent (no darkness, speed or back-feed commands)
//   TSPL       TSC's language, which many other makers' printers speak too
//
// Positions and sizes are in millimetres from the label's top-left corner and become printer
// dots by the resolution. A text's font is its letter height in millimetres ("3", "2,5"), which
// each language reaches with its own fonts and multipliers; ZPL II and ESC/Label also take the
// letter of one of the printer's bitmap fonts ("A" to "H"). Barcodes are EAN-13 (12 digits, or
// 13 with a right check digit; the printers add the check digit) and Code 128 (printable ASCII);
// their narrow bar is one module, in dots.
//
// The port forms are those of RawPrinter.h: a CUPS queue ("RAW:<queue>"), a TCP address
// ("192.168.0.60:9100"), or a device or file path.
#include "platform/devices/CodePage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zorv::devices {

enum class LabelLanguage { None, Ppla, Pplb, ZplII, Epl2, EscLabel, Tspl };
enum class LabelDpi { Dpi203, Dpi300, Dpi600 };
// Back feed: after a label the printer feeds it to the tear bar and pulls the next one back
// before printing it (On), does not (Off), or keeps its own setting (None).
enum class LabelBackFeed { None, On, Off };
// Where the layout's top-left corner lies as the label leaves the printer: at the label's
// leading edge (Top), at its trailing edge, the label printed turned (Bottom), or as the
// printer is set (None). PPLA measures from the trailing edge: Top and None convert.
enum class LabelOrigin { None, Top, Bottom };
enum class LabelCodePage { None, Pc437, Pc850, Pc852, Pc860, Win1250, Win1252 };
enum class LabelBarcodeType { Ean13, Code128 };

// The names the settings are stored by, in the order of the enumerations (a list's position
// is the value): "etqNenhum", "etqPpla", "etqPplb", "etqZPLII", "etqEpl2", "etqEscLabel",
// "etqTSPL"; "dpi203", "dpi300", "dpi600"; "bfNone", "bfOn", "bfOff"; "ogNone", "ogTop",
// "ogBottom"; "pceNone", "pce437", "pce850", "pce852", "pce860", "pce1250", "pce1252".
const QStringList& labelLanguageNames();
const QStringList& labelDpiNames();
const QStringList& labelBackFeedNames();
const QStringList& labelOriginNames();
const QStringList& labelCodePageNames();
// The value of a stored name (case and surrounding blanks ignored); nothing when unknown.
std::optional<LabelLanguage> labelLanguageFromName(const QString& name);
std::optional<LabelDpi> labelDpiFromName(const QString& name);
std::optional<LabelBackFeed> labelBackFeedFromName(const QString& name);
std::optional<LabelOrigin> labelOriginFromName(const QString& name);
std::optional<LabelCodePage> labelCodePageFromName(const QString& name);
// The language as people name it: "ZPL II", "EPL2", "PPLA", "PPLB", "ESC/Label", "TSPL",
// "nenhuma".
QString labelLanguageTitle(LabelLanguage language);

struct LabelPrinterSettings {
    LabelLanguage language = LabelLanguage::ZplII;
    LabelDpi dpi = LabelDpi::Dpi203;
    LabelBackFeed backFeed = LabelBackFeed::None;
    LabelOrigin origin = LabelOrigin::None;
    LabelCodePage codePage = LabelCodePage::None;
    QString port;
    // Print darkness (heat) in the language's own scale (ZPL II 0-30, EPL2/PPLB/TSPL 0-15,
    // PPLA 0-20; values beyond are brought to the nearest end); -1 keeps the printer's.
    int darkness = -1;
    // Print speed in the language's own scale; -1 keeps the printer's.
    int speed = -1;
    // Where the first label starts across the roll.
    double leftMarginMm = 0;
    int timeoutMs = 10000;
    QString jobTitle = QStringLiteral("Zorv");

    double dotsPerMm() const;
};

struct LabelElement {
    enum class Kind { Text, Barcode };
    Kind kind = Kind::Text;
    double xMm = 0; // the element's top-left corner, from the label's top-left
    double yMm = 0;
    QString data; // the text printed, or the barcode's data
    // Text
    QString font = QStringLiteral("3");
    bool reverse = false; // white letters on a black box
    // Barcode
    LabelBarcodeType barcode = LabelBarcodeType::Ean13;
    double heightMm = 8; // the bars' height
    int narrowDots = 2; // narrow bar (one module), in printer dots
    int wideDots = 4; // wide bar, for codes of two widths (EAN-13 and Code 128 have none)
    bool showCode = true; // the human-readable line under the bars

    static LabelElement text(double xMm, double yMm, const QString& data, const QString& font, bool reverse = false);
    static LabelElement barcodeOf(LabelBarcodeType type, double xMm, double yMm, const QString& data, double heightMm,
                                  int narrowDots, int wideDots, bool showCode = true);
};

// One label: its elements in the order they are printed.
using LabelContent = std::vector<LabelElement>;

// The labels' paper: one label's size and how many stand across the roll (1 to 3).
struct LabelFormat {
    double widthMm = 50;
    double heightMm = 30;
    int columns = 1;
};

// The letter height in millimetres a font text gives on this printer. Throws ArgumentError
// with a Portuguese message for a font the language does not have.
double labelTextHeightMm(const LabelPrinterSettings& settings, const QString& font);
// The digits of an EAN-13 with its check digit (13), from 12 digits or 13 with a right check
// digit. Throws ArgumentError otherwise.
QString ean13WithCheckDigit(const QString& data);

// Checks the format (sizes above zero, 1 to 3 columns), the language and the code page, and
// every element (fonts, barcode data, bar widths 1 to 10 dots, copies). Throws ArgumentError
// with a Portuguese message naming what is wrong.
void checkLabels(const LabelPrinterSettings& settings, const LabelFormat& format, const std::vector<LabelContent>& labels,
                 int copies = 1);

// The job's bytes: the printer's set-up, then each row of labels, printed `copies` times.
// Checks as checkLabels first.
QByteArray labelCommands(const LabelPrinterSettings& settings, const LabelFormat& format, const std::vector<LabelContent>& labels,
                         int copies = 1);

// Sends the job to the settings' port. Blocks until the printer took it (up to timeoutMs): run
// it off the screen's thread. Throws ArgumentError (a bad label or no port) or InOutError.
void printLabels(const LabelPrinterSettings& settings, const LabelFormat& format, const std::vector<LabelContent>& labels,
                 int copies = 1);

// The table the texts of this printer are written in.
CodePage labelTextTable(const LabelPrinterSettings& settings);

} // namespace zorv::devices
