#pragma once

#include <memory>

#include "Platform/Http/Url.hpp"

namespace hollowfen {

// Which addresses the hub client may talk to. The standard policy, the only
// one the program uses, takes https alone. Tests that run a hub on loopback
// derive a policy that also takes plain http to 127.0.0.1; there is no
// setting or variable that does so in the program.
class HubEndpointPolicy {
public:
    virtual ~HubEndpointPolicy() = default;
    virtual bool allowsPlainHttp(const platform::http::Url&) const { return false; }

    // https, or http where the policy allows it.
    bool allows(const platform::http::Url& url) const {
        return url.scheme == "https" || (url.scheme == "http" && allowsPlainHttp(url));
    }

    static std::shared_ptr<const HubEndpointPolicy> standard();
};

}  // namespace hollowfen
