#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Http/HttpError.hpp"
#include "Platform/Http/HttpTransport.hpp"

namespace platform::http {

// The in-memory twin of CurlTransport for tests of code above the HTTP
// layer: canned answers by address, every request recorded. An address with
// no answer gets a 404.
class StubTransport : public HttpTransport {
public:
    struct Answer {
        int status = 200;
        HttpHeaders headers;
        std::string body;
        std::optional<HttpError::Code> failure;
    };

    void answer(const std::string& url, Answer answer);
    std::vector<HttpRequest> requests() const;
    HttpResponseHead perform(const HttpRequest& request, const HttpHandlers& handlers, std::stop_token stop) override;

private:
    mutable std::mutex lock_;
    std::map<std::string, Answer> answers_;
    std::vector<HttpRequest> requests_;
};

}  // namespace platform::http
