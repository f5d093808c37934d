#pragma once

#include <string>
#include <thread>

#include <httplib.h>

namespace testsupport {

// A real HTTP server on 127.0.0.1 at a free port, serving on a thread of its
// own from construction until it goes away. Register routes on server()
// before the first request.
class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& server() { return server_; }
    int port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by `path`.
    std::string url(const std::string& path) const;
    void start();

private:
    httplib::Server server_;
    int port_ = 0;
    std::jthread thread_;
};

}  // namespace testsupport
