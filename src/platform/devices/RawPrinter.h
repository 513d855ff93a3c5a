#pragma once
// The printers of this computer and raw output to a printer's port.
//
// A port is written as one of:
//   "/dev/usb/lp0", "/var/spool/cupom.txt", "file:/caminho"   a device file or a file (appended)
//   "tcp://192.168.0.50:9100", "192.168.0.50:9100"             a printer on the network (raw TCP)
//   "RAW:EPSON_TM20", "cups:EPSON_TM20", "EPSON_TM20"           a CUPS queue, sent as a raw job
// Raw means the bytes reach the printer as they are: no driver or filter touches them.
#include "platform/core/Exceptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zorv::devices {

// The printer's port could not be opened (the device or file refused, no connection to the
// printer, the print server refused the job): nothing reached the printer.
class PortOpenError : public InOutError {
public:
    using InOutError::InOutError;
};

struct RawPort {
    enum class Kind { File, Tcp, CupsQueue };
    Kind kind = Kind::File;
    QString target; // file path, host name or address, or queue name
    int tcpPort = 0;

    // Reads a port text as above. Throws ArgumentError for an empty text or a bad TCP port.
    static RawPort parse(const QString& port);
};

// The CUPS queues of this computer (instances left out), sorted. Empty when no CUPS server
// answers: that is not an error.
QStringList systemPrinters();
// The default CUPS queue, empty when none.
QString defaultSystemPrinter();

// Sends the bytes to the port, whole. Throws PortOpenError when the port cannot be opened and
// InOutError when it cannot be written, with a Portuguese text (the TCP connection is given
// timeoutMs to open and to drain).
void sendRaw(const QString& port, const QByteArray& data, const QString& jobTitle = QStringLiteral("Zorv"), int timeoutMs = 5000);

} // namespace zorv::devices
