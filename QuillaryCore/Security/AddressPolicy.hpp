#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "Platform/Net/IpAddress.hpp"

namespace quillary {

// Which addresses outgoing requests may reach. The standard policy, the only
// one the program uses, refuses every private, local, shared, test, multicast
// and reserved range. Tests that talk to a loopback server derive their own.
class AddressPolicy {
public:
    virtual ~AddressPolicy() = default;
    virtual bool allows(const platform::net::IpAddress& address) const { return !isPrivate(address); }
    // The addresses a host name stands for; the system resolver here, a fixed
    // table in tests that must not reach a name server.
    virtual std::vector<platform::net::IpAddress> resolve(std::string_view host) const {
        return platform::net::resolveHost(host);
    }

    static bool isPrivate(const platform::net::IpAddress& address);
    static std::shared_ptr<const AddressPolicy> standard();
};

}  // namespace quillary
