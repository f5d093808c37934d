#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::http {

// Header fields in the order sent or received; names compare without case.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// The first value of the named field, or nothing.
std::optional<std::string> headerValue(const HttpHeaders& headers, std::string_view name);

struct HttpRequest {
    std::string url;
    std::string method = "GET";
    HttpHeaders headers;
    std::string body;
    // Bounds the connection and any stretch without a byte arriving.
    double requestTimeoutSeconds = 60;
    // Bounds the whole transfer; 0 means no bound.
    double resourceTimeoutSeconds = 0;
    // Numeric addresses to connect to in place of looking the host up, so the
    // addresses that were checked are the ones used.
    std::vector<std::string> pinnedAddresses;
    // "host:port" of an HTTP proxy to send this request through (CONNECT for
    // https); empty for a direct connection.
    std::string proxy;
};

struct HttpResponseHead {
    int status = 0;
    HttpHeaders headers;
    // The address this response answered.
    std::string url;
};

}  // namespace platform::http
