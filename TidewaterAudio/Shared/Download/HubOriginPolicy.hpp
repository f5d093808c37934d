#pragma once

#include <memory>

#include "Platform/Http/Url.hpp"

namespace tidewater {

// Which addresses the hub client may reach without https. The standard
// policy, the only one the program uses, allows none; tests that run a fake
// hub on 127.0.0.1 derive a policy that allows it. There is deliberately no
// setting or variable that turns plain http on.
class HubOriginPolicy {
public:
    virtual ~HubOriginPolicy() = default;
    virtual bool allowsPlainHttp(const platform::http::Url&) const { return false; }

    static std::shared_ptr<const HubOriginPolicy> standard();
};

}  // namespace tidewater
