#pragma once

#include <functional>
#include <stop_token>
#include <string_view>

#include "Platform/Http/HttpRequest.hpp"

namespace platform::http {

struct HttpHandlers {
    // Called once, when the final head has arrived and before any body byte.
    std::function<void(const HttpResponseHead&)> onHead;
    // Called with each piece of the body; answer false to end the transfer
    // quietly (the call then returns as if the body had ended).
    std::function<bool(std::string_view)> onBody;
};

// Sends one request and streams its answer. It never follows a redirect:
// a 3xx answer is returned like any other. An exception thrown by a handler
// ends the transfer and leaves perform unchanged. Throws HttpError, or
// platform::concurrency::CancelledError when `stop` is requested.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual HttpResponseHead perform(const HttpRequest& request, const HttpHandlers& handlers,
                                     std::stop_token stop) = 0;
};

}  // namespace platform::http
