#pragma once
// The terminal's receipt printer: how it is reached and how it prints, and the jobs the
// point of sale sends it (a tagged text, finished bytes, the cash-drawer pulse).
//
//   auto s = ReceiptPrinterSettings::forModel(TUtilitarios::StrToModeloPosPrinter(MODELOESCPOS), PORTAESCPOS);
//   ReceiptPrinter::printTagged(s, "</zera><c>" + text + "</c></corte_total></zera>");
//   ReceiptPrinter::print(s, danfceBytes);       // bytes made by report::Danfce
//   ReceiptPrinter::openDrawer(s);
//
// The port forms are those of RawPrinter.h: a CUPS queue ("RAW:<queue>"), a TCP address
// ("192.168.0.50:9100"), or a device or file path. Every call here blocks until the printer
// took the bytes (up to timeoutMs): call them from a worker thread, or use the *Async forms,
// which run on Qt's thread pool; their result is the error text, empty when the job went out
// (watch the future with a QFutureWatcher to keep the screen's thread free).
#include "platform/devices/EscPos.h"
#include "platform/devices/ReceiptPrinterModel.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

namespace zorv::devices {

struct ReceiptPrinterSettings {
    ReceiptPrinterModel model = ReceiptPrinterModel::EscPosEpson;
    QString port;
    EscPosProfile profile = EscPosProfile::forModel(ReceiptPrinterModel::EscPosEpson);
    int columns = 48; // characters per line in the normal font (80 mm paper)
    int condensedColumns = 64; // in the condensed font
    int dotsPerMm = 8;
    int linesBeforeCut = 7; // fed after a job so its end passes the cutter
    bool cut = true;
    int qrModuleDots = 0; // 0: chosen so that the QR code is at least 22 mm wide
    int timeoutMs = 10000;
    QString jobTitle = QStringLiteral("Zorv");

    // The settings of a terminal's printer (CONFIG_TERMINAIS.MODELOESCPOS as a model, and
    // PORTAESCPOS), the rest as the point of sale uses it.
    static ReceiptPrinterSettings forModel(ReceiptPrinterModel model, const QString& port);
};

class ReceiptPrinter {
public:
    ReceiptPrinter() = delete;

    // A writer for this printer (its family's commands, table and resolution).
    static EscPosWriter writer(const ReceiptPrinterSettings& s);

    // The bytes of a tagged text (EscPosWriter::tagged), starting with a reset; the cut tags
    // feed linesBeforeCut first.
    static QByteArray taggedBytes(const ReceiptPrinterSettings& s, const QString& taggedText);

    // Sends finished bytes to the port. Throws ArgumentError (no port) or InOutError.
    static void print(const ReceiptPrinterSettings& s, const QByteArray& bytes);
    static void printTagged(const ReceiptPrinterSettings& s, const QString& taggedText);
    // Opens cash drawer 1.
    static void openDrawer(const ReceiptPrinterSettings& s);

    static QFuture<QString> printAsync(const ReceiptPrinterSettings& s, const QByteArray& bytes);
    static QFuture<QString> openDrawerAsync(const ReceiptPrinterSettings& s);
};

} // namespace zorv::devices
