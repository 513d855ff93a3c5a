/*
 * Serves canned answers for four look-up services from one HTTP server on a loopback port, told
 * apart by path prefix. A request reaches handle(), which counts it, takes the number out of the
 * path and answers by the service's current mode, mostly with bodies read through recorded(). The
 * server runs in a thread of its own while tests switch modes, so modes and delays are shared
 * under a mutex and the counters are atomic.
 */
#include "LookupStandIn.h"

#include "LoopbackServer.h"
#include "TestSupport.h"

#include <QFile>
#include <QTcpServer>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace zorv::test {

namespace {

// Indexed by int(Service), so the order must stay that of the enum.
const char* const kPrefixo[] = {"/viacep/ws/", "/receitaws/v1/cnpj/", "/brasilapi/api/cnpj/v1/", "/minhareceita/"};

struct Resposta {
    int status = 200;
    QByteArray body;
    const char* tipo = "application/json; charset=utf-8";
};

bool digitos(const std::string& s, size_t n)
{
    if (s.size() != n) return false;
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The plain-text body BrasilAPI's platform sends with 429, as recorded.
QByteArray corpo429BrasilAPI()
{
    const QByteArray txt = LookupStandIn::recorded(QStringLiteral("brasilapi/429.txt"));
    const int i = txt.indexOf("Body (plain text, not JSON):\n");
    // 29 is the length of the marker with its newline, so the body starts right after it; change
    // both together. Without the marker a short fixed text is sent.
    return i < 0 ? QByteArray("Too Many Requests\n") : txt.mid(i + 29);
}

} // namespace

struct LookupStandIn::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::mutex mutex;
    Mode modes[4] = {Mode::Normal, Mode::Normal, Mode::Normal, Mode::Normal};
    int delays[4] = {0, 0, 0, 0};
    std::atomic<int> counts[4] = {0, 0, 0, 0};

    Resposta normal(Service s, const std::string& n)
    {
        switch (s) {
        case Service::ViaCep:
            // Only a number of the wrong form gets 400; an unknown CEP of eight digits ends in
            // status 200 with an error body.
            if (!digitos(n, 8)) return {400, recorded(QStringLiteral("viacep/400.html")), "text/html; charset=utf-8"};
            if (n == "01001000") return {200, recorded(QStringLiteral("viacep/01001000.json"))};
            if (n == "05010000") return {200, recorded(QStringLiteral("viacep/05010000-2016.json"))};
            if (n == "00000000") return {200, recorded(QStringLiteral("viacep/erro-bool-2016.json"))};
            return {200, recorded(QStringLiteral("viacep/erro.json"))};
        case Service::ReceitaWS:
            if (n == "19131243000197") return {200, recorded(QStringLiteral("receitaws/19131243000197.json"))};
            if (n == "27865757000102") return {200, recorded(QStringLiteral("receitaws/27865757000102.json"))};
            if (!digitos(n, 14)) return {400, recorded(QStringLiteral("receitaws/erro-cnpj-invalido.json"))};
            // A well-formed but unknown CNPJ also gets 200, with the refusal in the JSON body, so
            // a client cannot go by the status alone.
            return {200, recorded(QStringLiteral("receitaws/erro-cnpj-rejeitado.json"))};
        case Service::BrasilAPI:
            if (n == "19131243000197") return {200, recorded(QStringLiteral("brasilapi/cnpj-ok.json"))};
            return {404, recorded(QStringLiteral("brasilapi/404.json"))};
        case Service::MinhaReceita:
            if (n == "19131243000197") return {200, recorded(QStringLiteral("minhareceita/ok.json"))};
            if (n == "33683111000280") return {200, recorded(QStringLiteral("minhareceita/ok-33683111000280-doc.json"))};
            return {404, recorded(QStringLiteral("minhareceita/404.json"))};
        }
        return {};
    }

    void handle(Service s, const httplib::Request& req, httplib::Response& res)
    {
        // Counted before the mode is looked at, so refused and still waiting requests count too.
        ++counts[int(s)];
        std::string n = req.path.substr(std::string(kPrefixo[int(s)]).size());
        if (s == Service::ViaCep) {
            // The ViaCEP path goes on after the number: "/viacep/ws/01001000/json/" leaves
            // "01001000/json/", cut here to "01001000". With no slash, substr keeps the whole
            // rest.
            const auto barra = n.find('/');
            n = n.substr(0, barra);
        }
        Mode mode;
        int delay;
        {
            // Copied under the lock, which is released before the sleep, so a slow answer does not
            // hold up setMode() or other requests.
            std::lock_guard<std::mutex> lock(mutex);
            mode = modes[int(s)];
            delay = delays[int(s)];
        }
        Resposta r;
        switch (mode) {
        case Mode::Normal: r = normal(s, n); break;
        case Mode::Slow:
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            r = normal(s, n);
            break;
        case Mode::Down:
            if (s == Service::BrasilAPI)
                r = {500, recorded(QStringLiteral("brasilapi/500.json"))};
            else
                r = {503, "<html><body>Service Unavailable</body></html>", "text/html"};
            break;
        case Mode::RateLimited:
            if (s == Service::BrasilAPI)
                r = {429, corpo429BrasilAPI(), "text/plain; charset=utf-8"};
            else
                r = {429, QByteArray(), "text/plain"};
            break;
        case Mode::Malformed: r = {200, "{\"cep\": \"01001-000\", \"logradouro\": \"Pra", "application/json"}; break;
        }
        res.status = r.status;
        res.set_content(r.body.toStdString(), r.tipo);
    }
};

LookupStandIn::LookupStandIn() : d(std::make_unique<Impl>())
{
    // Routes are in place before the loop starts. The handlers keep `this`, which stays valid
    // because the class cannot be copied and the destructor joins the thread.
    for (const Service s : {Service::ViaCep, Service::ReceitaWS, Service::BrasilAPI, Service::MinhaReceita}) {
        d->server.Get(std::string(kPrefixo[int(s)]) + ".*",
                      [this, s](const httplib::Request& req, httplib::Response& res) { d->handle(s, req, res); });
    }
    d->port = serveOnLoopback(d->server, d->thread, "look-up stand-in");
}

LookupStandIn::~LookupStandIn()
{
    // stop() ends the accept loop so that join() can return; destroying a thread still joinable
    // would end the program.
    d->server.stop();
    if (d->thread.joinable()) d->thread.join();
}

QString LookupStandIn::url(Service service) const
{
    // The port is filled in before the number's "%1" is appended; the other way round arg() would
    // put the port there too.
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(d->port) + QString::fromLatin1(kPrefixo[int(service)]);
    return service == Service::ViaCep ? base + QStringLiteral("%1/json/") : base + QStringLiteral("%1");
}

void LookupStandIn::setMode(Service service, Mode mode, int delayMs)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->modes[int(service)] = mode;
    d->delays[int(service)] = delayMs;
}

int LookupStandIn::count(Service service) const
{
    return d->counts[int(service)];
}

QString LookupStandIn::closedUrl()
{
    // Listening makes the system pick a free port, and the socket closes when `s` goes out of
    // scope, leaving nothing listening there. The second arg() puts a literal "%1" in the place of
    // "%2".
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(s.serverPort()).arg(QStringLiteral("%1"));
}

QByteArray LookupStandIn::recorded(const QString& relativePath)
{
    QFile f(sourceDir() + QStringLiteral("/tests/support/services/") + relativePath);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("look-up stand-in: missing " + relativePath.toStdString());
    return f.readAll();
}

} // namespace zorv::test
