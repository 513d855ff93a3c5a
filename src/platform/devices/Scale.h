#pragma once
// A counter scale on a serial port, or a file a scale's own program keeps the weight in.
//
// Serial ("COM1" is /dev/ttyS0, or any device path): 8 data bits, no parity, one stop bit at
// the configured speed; the program sends ENQ (05h) and the scale answers STX, the weight in
// grams as digits, ETX ("01234" = 1,234 kg), or a run of I (unstable), N (negative) or S
// (overload), the protocol of the common Brazilian counter scales (Toledo, Filizola, Urano
// and others). A regular file holds the same answer, with or without STX/ETX.
//
// readWeight blocks up to the wait given: call it off the screen's thread.
#include "platform/core/Money.h"

#include <QString>

namespace zorv::devices {

struct ScaleSettings {
    QString model = QStringLiteral("balNenhum"); // "balNenhum": no scale
    QString port = QStringLiteral("COM1");
    int baudRate = 4800;
    int timeoutMs = 2000; // for one answer of the scale
};

class Scale {
public:
    // The readings that are no weight, as the sale window tells them apart.
    static constexpr int TimeOut = 0; // nothing came from the scale
    static constexpr int Instavel = -1;
    static constexpr int Negativo = -2;
    static constexpr int NaoRecebido = -9; // the port could not be used or the answer was not understood
    static constexpr int Sobrecarga = -10;

    explicit Scale(ScaleSettings settings) : m_settings(std::move(settings)) {}
    const ScaleSettings& settings() const { return m_settings; }
    // False for "balNenhum" and an empty model.
    bool configured() const;
    // The device path of the port ("COM3" -> "/dev/ttyS2").
    static QString devicePath(const QString& port);

    // The weight in kg (above 0), or one of the codes above as a whole number. Asks again
    // while the scale answers nothing, zero or "unstable", until aWaitMs has passed.
    Money readWeight(int aWaitMs);

private:
    ScaleSettings m_settings;
};

} // namespace zorv::devices
