/*
 * Runs a small HTTP server on its own thread, answering from a map of published paths to bytes and
 * content types. The server's handler and the test's calls share that map and the request
 * counters, so both sides take the mutex around them. Publishing works while the server runs, and
 * stopping it ends the thread but keeps the counters readable.
 */
#include "CaRepositoryStandIn.h"
#include "LoopbackServer.h"

#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace zorv::test {

struct CaRepositoryStandIn::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    std::map<std::string, std::pair<std::string, std::string>> published; // path -> bytes, type
    std::map<std::string, int> counts;
};

CaRepositoryStandIn::CaRepositoryStandIn() : d(std::make_unique<Impl>())
{
    d->server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(d->mutex);
        // Counted before the lookup, so requests answered with 404 count too.
        ++d->counts[req.path];
        const auto it = d->published.find(req.path);
        if (it == d->published.end()) {
            res.status = 404;
            return;
        }
        res.status = 200;
        res.set_content(it->second.first, it->second.second.c_str());
    });
    d->port = serveOnLoopback(d->server, d->thread, "certificate repository stand-in");
}

CaRepositoryStandIn::~CaRepositoryStandIn()
{
    stop();
}

QString CaRepositoryStandIn::url(const QString& path) const
{
    QString p = path;
    while (p.startsWith(u'/')) p.remove(0, 1);
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(d->port).arg(p);
}

void CaRepositoryStandIn::publish(const QString& path, const QByteArray& bytes, const QByteArray& contentType)
{
    QString p = path;
    // The server sees request paths with a leading slash, so "ca.crt" is stored as "/ca.crt";
    // count() does the same.
    if (!p.startsWith(u'/')) p.prepend(u'/');
    std::lock_guard<std::mutex> lock(d->mutex);
    d->published[p.toStdString()] = {bytes.toStdString(), contentType.toStdString()};
}

int CaRepositoryStandIn::count(const QString& path) const
{
    QString p = path;
    if (!p.startsWith(u'/')) p.prepend(u'/');
    std::lock_guard<std::mutex> lock(d->mutex);
    const auto it = d->counts.find(p.toStdString());
    return it == d->counts.end() ? 0 : it->second;
}

void CaRepositoryStandIn::stop()
{
    // A second call, such as the destructor's after a test stopped the server, finds nothing to
    // do.
    if (d->server.is_running()) d->server.stop();
    if (d->thread.joinable()) d->thread.join();
}

} // namespace zorv::test
