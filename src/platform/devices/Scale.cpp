/*
 * Gets one weight from a counter scale, or from a file holding the same kind of answer. readWeight
 * turns the port setting into a path. A regular file is read whole and handed to interpretar;
 * anything else is opened as a device, set up if it is a terminal, and asked through perguntar
 * until a usable answer comes or the wait runs out. interpretar turns the bytes into a weight or
 * one of the codes of Scale. The device is opened and closed within one call, so no connection
 * carries over between readings.
 */
#include "platform/devices/Scale.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace zorv::devices {

namespace {

constexpr char ENQ = 0x05;
constexpr char STX = 0x02;
constexpr char ETX = 0x03;

// A speed outside this list gives 4800, as does 4800 itself.
speed_t velocidade(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B4800;
    }
}

// The reading of one answer (the bytes between STX and ETX, or the whole text).
Money interpretar(QByteArray resposta)
{
    const qsizetype ini = resposta.indexOf(STX);
    if (ini >= 0) resposta = resposta.mid(ini + 1);
    // ETX is searched for after the part up to STX is gone, so a stray ETX ahead of the STX does
    // not cut the answer short.
    const qsizetype fim = resposta.indexOf(ETX);
    if (fim >= 0) resposta = resposta.left(fim);
    resposta = resposta.trimmed();
    if (resposta.isEmpty()) return Money(Scale::NaoRecebido);
    // The empty answer has to be ruled out before these counts, since 0 == 0 would make it
    // "unstable".
    if (resposta.count('I') == resposta.size()) return Money(Scale::Instavel);
    if (resposta.count('N') == resposta.size()) return Money(Scale::Negativo);
    if (resposta.count('S') == resposta.size()) return Money(Scale::Sobrecarga);
    for (char c : resposta)
        if (c < '0' || c > '9') return Money(Scale::NaoRecebido);
    // Three decimals turn grams into kg: "01234" becomes 1234, then 1.234. A zero goes out as
    // TimeOut, which makes the serial loop ask again.
    const Money peso = Money::fromScaledInteger(resposta.toLongLong(), 3);
    return peso.isZero() ? Money(Scale::TimeOut) : peso;
}

class Porta {
public:
    // O_NOCTTY keeps the port from becoming the process's controlling terminal. With O_NONBLOCK
    // the waiting is left to poll in perguntar.
    explicit Porta(const QString& caminho) : m_fd(::open(caminho.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
    ~Porta()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    // A copy would close the same descriptor twice.
    Porta(const Porta&) = delete;
    Porta& operator=(const Porta&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// One question and its answer; empty when nothing came within aTimeoutMs.
QByteArray perguntar(int fd, int aTimeoutMs, bool& aFalhou)
{
    // Drops bytes left from an earlier question, so that a late answer is not taken for this one.
    tcflush(fd, TCIFLUSH);
    if (::write(fd, &ENQ, 1) != 1) {
        aFalhou = true;
        return {};
    }
    QByteArray resposta;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < aTimeoutMs) {
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, int(aTimeoutMs - t.elapsed()));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        char buf[64];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        resposta.append(buf, n);
        // Without an ETX, bytes are gathered until the timeout or until more than 64 have come.
        if (resposta.contains(ETX) || resposta.size() > 64) break;
    }
    return resposta;
}

} // namespace

bool Scale::configured() const
{
    const QString m = m_settings.model.trimmed();
    return !m.isEmpty() && m.compare(QLatin1String("balNenhum"), Qt::CaseInsensitive) != 0;
}

QString Scale::devicePath(const QString& port)
{
    const QString p = port.trimmed();
    if (p.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) {
        bool ok = false;
        const int n = p.mid(3).toInt(&ok);
        // COM ports count from 1 and ttyS from 0. "COM0", or COM followed by no number, is
        // returned unchanged as a path.
        if (ok && n > 0) return QStringLiteral("/dev/ttyS%1").arg(n - 1);
    }
    return p;
}

Money Scale::readWeight(int aWaitMs)
{
    const QString caminho = devicePath(m_settings.port);
    const QFileInfo info(caminho);
    if (info.isFile()) {
        QFile f(caminho);
        if (!f.open(QIODevice::ReadOnly)) return Money(NaoRecebido);
        return interpretar(f.readAll());
    }

    Porta porta(caminho);
    if (porta.fd() < 0) return Money(NaoRecebido);
    if (isatty(porta.fd())) {
        termios tio{};
        if (tcgetattr(porta.fd(), &tio) == 0) {
            cfmakeraw(&tio);
            cfsetspeed(&tio, velocidade(m_settings.baudRate));
            tio.c_cflag |= CLOCAL | CREAD;
            tio.c_cflag &= ~(PARENB | CSTOPB | CSIZE);
            tio.c_cflag |= CS8;
            tcsetattr(porta.fd(), TCSANOW, &tio);
        }
    }

    QElapsedTimer t;
    t.start();
    Money leitura(TimeOut);
    do {
        bool falhou = false;
        // With a timeout of 2000 ms and 500 ms of the wait left, the question gets 500 ms. The
        // floor of 1 ms still allows one question when aWaitMs is 0.
        const int espera = std::max(1, std::min<int>(m_settings.timeoutMs, int(aWaitMs - t.elapsed())));
        const QByteArray resposta = perguntar(porta.fd(), espera, falhou);
        if (falhou) return Money(NaoRecebido);
        leitura = resposta.isEmpty() ? Money(TimeOut) : interpretar(resposta);
        if (leitura != Money(Instavel) && leitura != Money(TimeOut)) return leitura;
        ::usleep(100 * 1000);
    } while (t.elapsed() < aWaitMs);
    return leitura;
}

} // namespace zorv::devices
