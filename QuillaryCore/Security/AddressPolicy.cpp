#include "QuillaryCore/Security/AddressPolicy.hpp"

#include <algorithm>

namespace quillary {
namespace {

using platform::net::IpAddress;

bool isPrivateIPv4(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    return a == 0 || a == 10 || (a == 100 && b >= 64 && b <= 127) || a == 127 || (a == 169 && b == 254) ||
           (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 0 && c == 0) || (a == 192 && b == 168) ||
           (a == 198 && (b == 18 || b == 19)) || (a == 198 && b == 51 && c == 100) ||
           (a == 203 && b == 0 && c == 113) || a >= 224;
}

bool startsWith(const std::array<std::uint8_t, 16>& bytes, std::initializer_list<std::uint8_t> prefix) {
    return std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// IPv4-mapped and the two NAT64 prefixes carry an IPv4 address in the last
// four bytes, which alone decides.
bool embedsIPv4(const std::array<std::uint8_t, 16>& x) {
    return startsWith(x, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}) ||
           startsWith(x, {0x00, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0}) ||
           startsWith(x, {0x00, 0x64, 0xFF, 0x9B, 0x00, 0x01});
}

bool isPrivateIPv6(const std::array<std::uint8_t, 16>& x) {
    if (embedsIPv4(x)) return isPrivateIPv4(x[12], x[13], x[14]);
    bool leadingZero = std::all_of(x.begin(), x.begin() + 15, [](std::uint8_t byte) { return byte == 0; });
    if (leadingZero && (x[15] == 0 || x[15] == 1)) return true;
    if (x[0] == 0xFE && x[1] >= 0x80 && x[1] <= 0xBF) return true;
    return x[0] == 0xFC || x[0] == 0xFD || x[0] == 0xFF;
}

}  // namespace

bool AddressPolicy::isPrivate(const IpAddress& address) {
    if (address.family == IpAddress::Family::v4) return isPrivateIPv4(address.bytes[0], address.bytes[1], address.bytes[2]);
    return isPrivateIPv6(address.bytes);
}

std::shared_ptr<const AddressPolicy> AddressPolicy::standard() {
    static const auto policy = std::make_shared<const AddressPolicy>();
    return policy;
}

}  // namespace quillary
