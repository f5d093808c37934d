#pragma once

#include "Platform/Http/HttpTransport.hpp"

namespace platform::http {

// The production transport on libcurl: http and https only, no proxy from
// the environment (a proxy would defeat the pinned address; only the
// request's own proxy field names one), no redirects,
// no content decoding (bytes arrive as the server sent them).
class CurlTransport : public HttpTransport {
public:
    CurlTransport();
    HttpResponseHead perform(const HttpRequest& request, const HttpHandlers& handlers, std::stop_token stop) override;
};

}  // namespace platform::http
