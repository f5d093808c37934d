#pragma once

#include <memory>
#include <string>

#include "Platform/Http/CurlTransport.hpp"
#include "Platform/Http/UrlComponents.hpp"
#include "QuillaryCore/Security/RedirectValidatingSession.hpp"
#include "tests/QuillaryCore/Security/LoopbackPolicy.hpp"

namespace testsupport {

// Sends every request to one loopback server, keeping path and query, so
// code that builds fixed public addresses (YouTube's feeds) can be served
// by a test. The address check still runs on the original host, offline.
class LoopbackRoutingTransport : public platform::http::HttpTransport {
public:
    explicit LoopbackRoutingTransport(std::string base) : base_(std::move(base)) {}

    platform::http::HttpResponseHead perform(const platform::http::HttpRequest& request,
                                             const platform::http::HttpHandlers& handlers,
                                             std::stop_token stop) override {
        platform::http::HttpRequest routed = request;
        auto parts = platform::http::UrlComponents::parse(request.url);
        routed.url = base_ + (parts ? parts->path + (parts->query ? "?" + *parts->query : "") : "/");
        routed.pinnedAddresses.clear();
        return curl_.perform(routed, handlers, stop);
    }

private:
    std::string base_;
    platform::http::CurlTransport curl_;
};

// A session whose every request reaches `base` ("http://127.0.0.1:<port>").
inline quillary::RedirectValidatingSession loopbackRoutedSession(const std::string& base) {
    return quillary::RedirectValidatingSession(std::make_shared<LoopbackRoutingTransport>(base), offlineNamesPolicy());
}

}  // namespace testsupport
