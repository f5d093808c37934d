#include "Platform/Net/IpAddress.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace platform::net {
namespace {

std::optional<IpAddress> fromSocketAddress(const sockaddr* address) {
    if (address->sa_family == AF_INET) {
        IpAddress ip;
        ip.family = IpAddress::Family::v4;
        std::memcpy(ip.bytes.data(), &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, 4);
        return ip;
    }
    if (address->sa_family == AF_INET6) {
        IpAddress ip;
        ip.family = IpAddress::Family::v6;
        std::memcpy(ip.bytes.data(), &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, 16);
        return ip;
    }
    return std::nullopt;
}

std::vector<IpAddress> lookUp(std::string_view host, int family, int flags) {
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    addrinfo* results = nullptr;
    std::string name(host);
    std::vector<IpAddress> addresses;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &results) != 0 || results == nullptr) return addresses;
    for (addrinfo* entry = results; entry != nullptr; entry = entry->ai_next) {
        if (auto ip = fromSocketAddress(entry->ai_addr)) addresses.push_back(*ip);
    }
    ::freeaddrinfo(results);
    return addresses;
}

std::optional<int> octet(std::string_view piece) {
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty() || piece.size() > 3) return std::nullopt;
    int value = 0;
    for (char c : piece) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value <= 255 ? std::optional(value) : std::nullopt;
}

}  // namespace

IpAddress IpAddress::v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    IpAddress ip;
    ip.bytes[0] = a;
    ip.bytes[1] = b;
    ip.bytes[2] = c;
    ip.bytes[3] = d;
    return ip;
}

std::string IpAddress::text() const {
    char buffer[INET6_ADDRSTRLEN] = {};
    ::inet_ntop(family == Family::v4 ? AF_INET : AF_INET6, bytes.data(), buffer, sizeof buffer);
    return buffer;
}

std::optional<IpAddress> parseIPv4Literal(std::string_view host) {
    IpAddress ip;
    size_t index = 0;
    for (int part = 0; part < 4; ++part) {
        size_t dot = host.find('.', index);
        bool last = part == 3;
        if (last != (dot == std::string_view::npos)) return std::nullopt;
        auto value = octet(host.substr(index, last ? std::string_view::npos : dot - index));
        if (!value) return std::nullopt;
        ip.bytes[part] = static_cast<std::uint8_t>(*value);
        index = dot + 1;
    }
    return ip;
}

std::optional<IpAddress> parseIPv6Literal(std::string_view host) {
    auto found = lookUp(host, AF_INET6, AI_NUMERICHOST);
    if (found.empty() || found.front().family != IpAddress::Family::v6) return std::nullopt;
    return found.front();
}

std::vector<IpAddress> resolveHost(std::string_view host) { return lookUp(host, AF_UNSPEC, 0); }

}  // namespace platform::net
