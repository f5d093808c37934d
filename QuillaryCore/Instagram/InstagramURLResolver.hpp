#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace quillary::InstagramURLResolver {

// The expiry an Instagram CDN link carries in its query item "oe": seconds
// since 1970 in hexadecimal. None when the link has no readable item.
std::optional<std::chrono::system_clock::time_point> expiryDate(std::string_view fromURL);

}  // namespace quillary::InstagramURLResolver
