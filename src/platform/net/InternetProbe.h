#pragma once
// The internet probe: can a TCP connection to a host be opened within a short time? Used to
// choose between sending a document now and issuing it in contingency. It is not the time-out
// of a web-service call, which is much longer.
#include <QString>

namespace zorv::net {

// True when a TCP connection to host:port opens within timeoutMs (name resolution included).
// Nothing is sent over it.
bool canConnect(const QString& host, int port, int timeoutMs = 1000);

} // namespace zorv::net
