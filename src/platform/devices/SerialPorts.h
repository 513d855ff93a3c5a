#pragma once
// The serial ports present on this computer, as device paths ("/dev/ttyS0", "/dev/ttyUSB0",
// "/dev/ttyACM0"), by name. A legacy port the kernel reserves without hardware behind it
// (a ttyS whose UART type is unknown) is not listed.
#include <QStringList>

namespace zorv::devices {

QStringList serialPorts(const QString& sysClassTty = QStringLiteral("/sys/class/tty"));

} // namespace zorv::devices
