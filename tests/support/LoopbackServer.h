#pragma once
// A test stand-in's cpp-httplib server served on a free loopback port, in a thread of its own.
#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace zorv::test {

// Binds the server to a free port of 127.0.0.1, runs its accept loop in `thread` and returns the
// port once the loop runs: a server stopped before its loop started would leave the loop
// waiting for ever, and the thread with it. `name` names the stand-in when the port cannot be
// bound.
template <class Server>
int serveOnLoopback(Server& server, std::thread& thread, const char* name)
{
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) throw std::runtime_error(std::string(name) + ": cannot bind");
    thread = std::thread([&server] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port;
}

} // namespace zorv::test
