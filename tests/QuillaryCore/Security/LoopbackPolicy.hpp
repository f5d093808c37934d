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

namespace testsupport {

// The loopback policy for tests that must not ask a name server: every host
// name stands for one public address, so names pass the check offline.
class OfflineNamesPolicy : public LoopbackPolicy {
public:
    std::vector<platform::net::IpAddress> resolve(std::string_view) const override {
        return {platform::net::IpAddress::v4(93, 184, 216, 34)};
    }
};

inline std::shared_ptr<const quillary::AddressPolicy> offlineNamesPolicy() {
    return std::make_shared<const OfflineNamesPolicy>();
}

inline quillary::RedirectValidatingSession offlineLoopbackSession() {
    return quillary::RedirectValidatingSession(std::make_shared<platform::http::CurlTransport>(), offlineNamesPolicy());
}

}  // namespace testsupport
