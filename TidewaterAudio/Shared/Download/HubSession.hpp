#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "Platform/Http/HttpTransport.hpp"
#include "TidewaterAudio/ModelRegistry.hpp"
#include "TidewaterAudio/Shared/Download/HubClock.hpp"
#include "TidewaterAudio/Shared/Download/HubOriginPolicy.hpp"

namespace tidewater {

struct HubLimits {
    // The most one downloaded file may hold, whatever its listing says.
    std::int64_t maxFileBytes = std::int64_t{16} << 30;
    // The most one reply read into memory may hold.
    std::int64_t maxInMemoryBytes = std::int64_t{64} << 20;
};

// What hub requests share: the transport, the proxies, the origin policy,
// the clock and the size limits. Every address is checked before it is
// contacted (https only, unless the policy allows a plain http one),
// redirects are followed hop by hop under the same check, and the access
// token goes only to the configured hub's own origin.
class HubSession {
public:
    enum class Credentials { none, hubToken };

    using Limits = HubLimits;

    struct Reply {
        platform::http::HttpResponseHead head;
        std::string body;
    };

    static constexpr int maxRedirects = 10;

    HubSession(std::shared_ptr<platform::http::HttpTransport> transport, std::shared_ptr<const HubOriginPolicy> policy,
               std::shared_ptr<const HubClock> clock, std::optional<ModelRegistry::ProxySettings> proxies = {},
               Limits limits = {});

    // Streams the final answer into `handlers`. Throws DownloadError::refusedURL
    // for an address the policy refuses, HttpError, and
    // platform::concurrency::CancelledError.
    platform::http::HttpResponseHead send(platform::http::HttpRequest request,
                                          const platform::http::HttpHandlers& handlers, Credentials credentials,
                                          std::stop_token stop) const;
    // The whole body in memory; DownloadError::tooLarge past the limit.
    Reply fetch(platform::http::HttpRequest request, Credentials credentials, const std::string& description,
                std::stop_token stop) const;

    // A request checked by the policy before it is sent, or refusedURL.
    void checkAddress(const std::string& url) const;
    // Whether the hub's token may go to this address.
    bool isHubOrigin(const std::string& url) const;

    const HubClock& clock() const { return *clock_; }
    const Limits& limits() const { return limits_; }

private:
    platform::http::HttpRequest prepareHop(const platform::http::HttpRequest& request, Credentials credentials) const;

    std::shared_ptr<platform::http::HttpTransport> transport_;
    std::shared_ptr<const HubOriginPolicy> policy_;
    std::shared_ptr<const HubClock> clock_;
    std::optional<ModelRegistry::ProxySettings> proxies_;
    Limits limits_;
};

}  // namespace tidewater
