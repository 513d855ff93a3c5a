/*
 * Builds receipt jobs as ESC/POS bytes and sends them to the terminal's printer. Tagged texts and
 * the drawer pulse are turned into bytes by an EscPosWriter and pass through print, which calls
 * sendRaw. The async forms run the same blocking calls on the thread pool and turn exceptions into
 * text.
 */
#include "platform/devices/ReceiptPrinter.h"

#include "platform/core/Exceptions.h"
#include "platform/devices/RawPrinter.h"

#include <QtConcurrent/QtConcurrentRun>

#include <functional>

namespace zorv::devices {

ReceiptPrinterSettings ReceiptPrinterSettings::forModel(ReceiptPrinterModel model, const QString& port)
{
    ReceiptPrinterSettings s;
    s.model = model;
    s.port = port.trimmed();
    // writer reads the profile and not the model, so changing model alone later leaves the
    // commands as they were.
    s.profile = EscPosProfile::forModel(model);
    return s;
}

EscPosWriter ReceiptPrinter::writer(const ReceiptPrinterSettings& s)
{
    return EscPosWriter(s.profile, s.dotsPerMm);
}

QByteArray ReceiptPrinter::taggedBytes(const ReceiptPrinterSettings& s, const QString& taggedText)
{
    EscPosWriter w = writer(s);
    // The reset comes first so that modes left by an earlier job do not carry into this one.
    w.reset();
    w.tagged(taggedText, s.linesBeforeCut);
    return w.bytes();
}

void ReceiptPrinter::print(const ReceiptPrinterSettings& s, const QByteArray& bytes)
{
    if (s.port.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("A porta da impressora de cupom não está configurada neste terminal."));
    sendRaw(s.port, bytes, s.jobTitle, s.timeoutMs);
}

void ReceiptPrinter::printTagged(const ReceiptPrinterSettings& s, const QString& taggedText)
{
    print(s, taggedBytes(s, taggedText));
}

void ReceiptPrinter::openDrawer(const ReceiptPrinterSettings& s)
{
    print(s, writer(s).drawerPulse(1).bytes());
}

namespace {
QString errorOf(const std::function<void()>& job)
{
    try {
        job();
        return {};
    } catch (const std::exception& e) {
        return messageOf(e);
    }
}
} // namespace

QFuture<QString> ReceiptPrinter::printAsync(const ReceiptPrinterSettings& s, const QByteArray& bytes)
{
    // Settings and bytes are captured by value because the caller's objects may be gone when the
    // job runs.
    return QtConcurrent::run([s, bytes] { return errorOf([&] { print(s, bytes); }); });
}

QFuture<QString> ReceiptPrinter::openDrawerAsync(const ReceiptPrinterSettings& s)
{
    return QtConcurrent::run([s] { return errorOf([&] { openDrawer(s); }); });
}

} // namespace zorv::devices
