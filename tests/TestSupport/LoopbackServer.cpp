#include "tests/TestSupport/LoopbackServer.hpp"

#include <stdexcept>

namespace testsupport {

LoopbackServer::LoopbackServer() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("could not bind a loopback port");
}

void LoopbackServer::start() {
    if (thread_.joinable()) return;
    // The socket already listens, so this first request waits in the backlog
    // until the server loop runs; once answered, stop() is sure to reach it.
    thread_ = std::jthread([this] { server_.listen_after_bind(); });
    httplib::Client probe("127.0.0.1", port_);
    probe.Get("/");
}

LoopbackServer::~LoopbackServer() {
    // stop() only closes the socket of a running loop.
    start();
    server_.stop();
}

std::string LoopbackServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace testsupport
