#pragma once
// A certificate authority's repository for the tests: plain HTTP on 127.0.0.1 (a free port)
// serving the bytes published at each path, the way the addresses of a certificate's
// Authority Information Access (caIssuers) are served. It counts the requests of each path and
// can be stopped, as a computer gone offline.
#include <QByteArray>
#include <QString>

#include <memory>

namespace zorv::test {

class CaRepositoryStandIn {
public:
    CaRepositoryStandIn();
    ~CaRepositoryStandIn();
    CaRepositoryStandIn(const CaRepositoryStandIn&) = delete;
    CaRepositoryStandIn& operator=(const CaRepositoryStandIn&) = delete;

    // "http://127.0.0.1:<port>/<path>"; the port is known before anything is published.
    QString url(const QString& path) const;
    // Serves `bytes` at `path` (200); any other path answers 404.
    void publish(const QString& path, const QByteArray& bytes,
                 const QByteArray& contentType = QByteArrayLiteral("application/pkix-cert"));
    // Requests received for `path`.
    int count(const QString& path) const;
    // Stops answering: connections to the port are refused from now on.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zorv::test
