/*
 * Lists the serial ports found in the kernel's tty class directory: entries are picked by name,
 * those without a device behind them are dropped, and the rest are sorted.
 */
#include "SerialPorts.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace zorv::devices {

QStringList serialPorts(const QString& sysClassTty)
{
    QStringList out;
    const QDir dir(sysClassTty);
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        if (!name.startsWith(QLatin1String("ttyS")) && !name.startsWith(QLatin1String("ttyUSB"))
            && !name.startsWith(QLatin1String("ttyACM")))
            continue;
        if (!QFileInfo::exists(dir.filePath(name + QStringLiteral("/device")))) continue;
        if (name.startsWith(QLatin1String("ttyS"))) {
            QFile type(dir.filePath(name + QStringLiteral("/type")));
            // If the type file cannot be opened, the port stays in the list.
            if (type.open(QIODevice::ReadOnly) && type.readAll().trimmed() == "0") continue;
        }
        out << QStringLiteral("/dev/") + name;
    }
    // Numeric mode puts ttyS2 before ttyS10, which a plain text sort would reverse.
    QCollator natural;
    natural.setNumericMode(true);
    std::sort(out.begin(), out.end(), [&](const QString& a, const QString& b) { return natural.compare(a, b) < 0; });
    return out;
}

} // namespace zorv::devices
