#include "QuillaryCore/Instagram/InstagramURLResolver.hpp"

#include <charconv>
#include <cstdint>

namespace quillary::InstagramURLResolver {
namespace {

constexpr std::uint64_t kLatestSeconds = 253'402'300'799;

std::optional<std::string_view> queryItem(std::string_view url, std::string_view name) {
    const auto queryStart = url.find('?');
    if (queryStart == std::string_view::npos) return std::nullopt;
    std::string_view query = url.substr(queryStart + 1);
    query = query.substr(0, query.find('#'));
    while (!query.empty()) {
        const auto end = query.find('&');
        const std::string_view item = query.substr(0, end);
        const auto equals = item.find('=');
        if (equals != std::string_view::npos && item.substr(0, equals) == name) return item.substr(equals + 1);
        if (end == std::string_view::npos) break;
        query.remove_prefix(end + 1);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> expiryDate(std::string_view fromURL) {
    auto value = queryItem(fromURL, "oe");
    if (!value || value->empty()) return std::nullopt;
    std::uint64_t seconds = 0;
    const char* end = value->data() + value->size();
    auto [stop, error] = std::from_chars(value->data(), end, seconds, 16);
    if (error != std::errc() || stop != end) return std::nullopt;
    // Past the year 9999 the time cannot be represented; such a link never expires for us.
    if (seconds > kLatestSeconds) return std::nullopt;
    return std::chrono::system_clock::time_point(std::chrono::seconds(static_cast<std::int64_t>(seconds)));
}

}  // namespace quillary::InstagramURLResolver
