#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::net {

struct IpAddress {
    enum class Family { v4, v6 };
    Family family = Family::v4;
    // IPv4 in the first four bytes; IPv6 all sixteen, network order.
    std::array<std::uint8_t, 16> bytes{};

    static IpAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);
    // Numeric text: dotted quad, or IPv6 without brackets.
    std::string text() const;
    bool operator==(const IpAddress&) const = default;
};

// Exactly four dot-separated decimal numbers from 0 to 255 (a leading "+"
// allowed, leading zeros read as decimal); nothing otherwise.
std::optional<IpAddress> parseIPv4Literal(std::string_view host);
// A numeric IPv6 address, read by the system resolver without any lookup.
std::optional<IpAddress> parseIPv6Literal(std::string_view host);
// Every address the system resolver gives for a host name, in its order;
// empty when the lookup fails.
std::vector<IpAddress> resolveHost(std::string_view host);

}  // namespace platform::net
