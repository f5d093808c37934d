#pragma once

#include <memory>

#include "Platform/Http/CurlTransport.hpp"
#include "QuillaryCore/Security/AddressPolicy.hpp"
#include "QuillaryCore/Security/RedirectValidatingSession.hpp"

namespace testsupport {

// The standard rule, except that 127.0.0.1 is allowed so tests can reach
// their own loopback server. Lives with the tests only.
class LoopbackPolicy : public quillary::AddressPolicy {
public:
    bool allows(const platform::net::IpAddress& address) const override {
        return address == platform::net::IpAddress::v4(127, 0, 0, 1) || quillary::AddressPolicy::allows(address);
    }
};

inline std::shared_ptr<const quillary::AddressPolicy> loopbackPolicy() {
    return std::make_shared<const LoopbackPolicy>();
}

inline quillary::RedirectValidatingSession loopbackSession(double resourceTimeoutSeconds = 3600) {
    return quillary::RedirectValidatingSession(std::make_shared<platform::http::CurlTransport>(), loopbackPolicy(),
                                               resourceTimeoutSeconds);
}

}  // namespace testsupport
