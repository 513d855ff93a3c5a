/*
 * Delivers finished bytes to a printer and lists the CUPS queues that can be chosen. A port text
 * is first sorted by RawPort::parse into a file, a TCP address or a queue, and sendRaw hands the
 * bytes to the writer for that kind. The writers throw PortOpenError when the file, connection or
 * job cannot be opened, and InOutError for failures after that.
 */
#include "platform/devices/RawPrinter.h"

#include "platform/core/Exceptions.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>

#include <cups/cups.h>

#include <algorithm>

namespace zorv::devices {

// The order of the tests decides the kind: explicit file forms first, then the queue prefixes,
// then host:port, and whatever is left is a queue name.
RawPort RawPort::parse(const QString& text)
{
    const QString p = text.trimmed();
    if (p.isEmpty()) throw ArgumentError(QStringLiteral("A porta da impressora não está configurada."));

    RawPort r;
    auto withoutPrefix = [&](const QString& prefix) { return p.mid(prefix.size()).trimmed(); };
    if (p.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        r.kind = Kind::File;
        r.target = withoutPrefix(QStringLiteral("file:"));
        if (r.target.startsWith(QLatin1String("//"))) r.target = r.target.mid(2);
        return r;
    }
    if (p.startsWith(QLatin1Char('/'))) {
        r.kind = Kind::File;
        r.target = p;
        return r;
    }
    for (const QString& prefix : {QStringLiteral("RAW:"), QStringLiteral("cups:")}) {
        if (p.startsWith(prefix, Qt::CaseInsensitive)) {
            r.kind = Kind::CupsQueue;
            r.target = withoutPrefix(prefix);
            if (r.target.isEmpty()) throw ArgumentError(QStringLiteral("A porta da impressora não nomeia a fila: %1").arg(p));
            return r;
        }
    }
    QString address = p;
    const bool tcpPrefix = address.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive);
    if (tcpPrefix) {
        address = address.mid(4);
        while (address.startsWith(QLatin1Char('/'))) address = address.mid(1);
    }
    // A bare name followed by a colon and digits matches too, so a queue named that way is reached
    // only with the "RAW:" or "cups:" prefix.
    static const QRegularExpression hostPort(QStringLiteral(R"(^([A-Za-z0-9._-]+):(\d+)$)"));
    if (const auto m = hostPort.match(address); m.hasMatch()) {
        bool ok = false;
        const int port = m.captured(2).toInt(&ok);
        // ok is false when the digits overflow an int; a number such as 70000 converts but falls
        // outside the TCP range.
        if (!ok || port < 1 || port > 65535)
            throw ArgumentError(QStringLiteral("Porta TCP inválida na porta da impressora: %1").arg(p));
        r.kind = Kind::Tcp;
        r.target = m.captured(1);
        r.tcpPort = port;
        return r;
    }
    // With the tcp prefix, a malformed address must fail here; otherwise it would pass for a queue
    // name below.
    if (tcpPrefix) throw ArgumentError(QStringLiteral("Endereço TCP inválido na porta da impressora: %1").arg(p));
    r.kind = Kind::CupsQueue;
    r.target = p;
    return r;
}

QStringList systemPrinters()
{
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QStringList names;
    // An instance is a saved set of options for a queue already in the list, so only entries
    // without one are kept.
    for (int i = 0; i < n; ++i)
        if (!dests[i].instance) names << QString::fromUtf8(dests[i].name);
    cupsFreeDests(n, dests);
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    names.removeDuplicates();
    return names;
}

QString defaultSystemPrinter()
{
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QString name;
    // Null name and instance ask for the default destination. The result points into dests, so its
    // name is copied before the list is freed.
    if (cups_dest_t* d = cupsGetDest(nullptr, nullptr, n, dests)) name = QString::fromUtf8(d->name);
    cupsFreeDests(n, dests);
    return name;
}

namespace {

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // Append keeps what a regular file already holds, so successive jobs add up. Unbuffered passes
    // each write straight to the system, which lets the check below see a device's error.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        throw PortOpenError(QStringLiteral("Não foi possível abrir a porta da impressora %1: %2").arg(path, f.errorString()));
    if (f.write(data) != data.size() || !f.flush())
        throw InOutError(QStringLiteral("Não foi possível escrever na porta da impressora %1: %2").arg(path, f.errorString()));
}

void writeTcp(const RawPort& p, const QByteArray& data, int timeoutMs)
{
    const QString where = QStringLiteral("%1:%2").arg(p.target).arg(p.tcpPort);
    QTcpSocket s;
    s.connectToHost(p.target, quint16(p.tcpPort));
    if (!s.waitForConnected(timeoutMs))
        throw PortOpenError(QStringLiteral("Não foi possível conectar à impressora %1: %2").arg(where, s.errorString()));
    qint64 written = 0;
    // write only queues bytes in the socket's buffer; the loop after this one is what pushes them
    // to the network.
    while (written < data.size()) {
        const qint64 n = s.write(data.constData() + written, data.size() - written);
        if (n < 0) break;
        written += n;
    }
    // The timeout applies to each wait, not to the whole job: a slow printer that keeps taking
    // bytes may take longer than timeoutMs in total.
    while (s.bytesToWrite() > 0)
        if (!s.waitForBytesWritten(timeoutMs)) break;
    if (written < data.size() || s.bytesToWrite() > 0)
        throw InOutError(QStringLiteral("Não foi possível enviar o texto à impressora %1: %2").arg(where, s.errorString()));
    s.disconnectFromHost();
    // A short job may already be closed at this point; waiting is only for a socket still closing.
    if (s.state() != QAbstractSocket::UnconnectedState) s.waitForDisconnected(timeoutMs);
}

void writeCups(const QString& queue, const QByteArray& data, const QString& title)
{
    const QByteArray q = queue.toUtf8();
    const QByteArray t = title.toUtf8();
    // Reads CUPS's last error at the moment of the call, so the exception must be built before any
    // clean-up call that could replace that text.
    auto error = [&](const QString& what) {
        return InOutError(QStringLiteral("Não foi possível imprimir na fila %1 (%2): %3")
                              .arg(queue, what, QString::fromUtf8(cupsLastErrorString())));
    };
    // The job is sent in three steps: create it, open one raw document in it, then write and
    // finish that document. A failure in the middle steps cancels the job so that it does not stay
    // in the queue.
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, q.constData(), t.constData(), 0, nullptr);
    if (job <= 0) {
        const InOutError e = error(QStringLiteral("criação do trabalho"));
        throw PortOpenError(e.message());
    }
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, q.constData(), job, t.constData(), CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
        const InOutError e = error(QStringLiteral("início do documento"));
        cupsCancelJob2(CUPS_HTTP_DEFAULT, q.constData(), job, 0);
        throw e;
    }
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.constData(), size_t(data.size())) != HTTP_STATUS_CONTINUE) {
        const InOutError e = error(QStringLiteral("envio dos dados"));
        // The document request is still open after a failed write and is ended before the cancel
        // request goes out on the same connection.
        cupsFinishDocument(CUPS_HTTP_DEFAULT, q.constData());
        cupsCancelJob2(CUPS_HTTP_DEFAULT, q.constData(), job, 0);
        throw e;
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, q.constData()) != IPP_STATUS_OK) throw error(QStringLiteral("fim do documento"));
}

} // namespace

// Parsing comes first, so a bad port text throws before anything is opened. The title matters only
// to a CUPS queue and the timeout only to TCP.
void sendRaw(const QString& port, const QByteArray& data, const QString& jobTitle, int timeoutMs)
{
    const RawPort p = RawPort::parse(port);
    switch (p.kind) {
    case RawPort::Kind::File: writeFile(p.target, data); break;
    case RawPort::Kind::Tcp: writeTcp(p, data, timeoutMs); break;
    case RawPort::Kind::CupsQueue: writeCups(p.target, data, jobTitle); break;
    }
}

} // namespace zorv::devices
