#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "HollowfenCore/Hub/HubEndpointPolicy.hpp"
#include "Platform/Http/HttpTransport.hpp"

namespace hollowfen {

// GET requests to the hub, with redirects followed here so that each hop is
// checked: every hop must pass the endpoint policy, and the token goes only
// to hops on the endpoint's own scheme, host and port.
class HubRequester {
public:
    static constexpr int maxRedirects = 10;

    HubRequester(std::string endpoint, std::optional<std::string> token,
                 std::shared_ptr<platform::http::HttpTransport> transport,
                 std::shared_ptr<const HubEndpointPolicy> policy);

    const std::string& endpoint() const { return endpoint_; }

    // The final answer's head; the body of a 2xx answer streams to `onBody`.
    // Throws HubError for a refused address or an error status, HttpError for
    // transport failures, CancelledError when `stop` is requested.
    platform::http::HttpResponseHead get(const std::string& url,
                                         const std::function<void(const platform::http::HttpResponseHead&)>& onHead,
                                         const std::function<void(std::string_view)>& onBody,
                                         std::stop_token stop) const;

private:
    platform::http::Url checkedUrl(const std::string& url) const;
    bool isEndpointOrigin(const platform::http::Url& url) const;

    std::string endpoint_;
    std::optional<std::string> token_;
    std::shared_ptr<platform::http::HttpTransport> transport_;
    std::shared_ptr<const HubEndpointPolicy> policy_;
};

}  // namespace hollowfen
