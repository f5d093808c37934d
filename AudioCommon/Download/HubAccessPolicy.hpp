#pragma once

#include <memory>
#include <string>

#include "Platform/Http/Url.hpp"

namespace audiocommon {

// Where the package's model-hub client may go: the hub's endpoint and which
// addresses it may reach without https. The standard policy, the only one
// the program uses, is the public hub over https alone; tests that run a fake
// hub on 127.0.0.1 derive one that allows it. No setting or variable turns
// plain http on.
class HubAccessPolicy {
public:
    virtual ~HubAccessPolicy() = default;
    virtual std::string endpoint() const { return "https://huggingface.co"; }
    virtual bool allowsPlainHttp(const platform::http::Url&) const { return false; }

    static std::shared_ptr<const HubAccessPolicy> standard();
};

}  // namespace audiocommon
