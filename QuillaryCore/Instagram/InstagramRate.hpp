#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillary {

// How long the downloader waits between its requests to Instagram.
enum class InstagramRate { careful, normal, brisk };

// "careful", "normal", "brisk".
std::string rawValue(InstagramRate rate);
// Exact and case-sensitive.
std::optional<InstagramRate> instagramRate(std::string_view rawValue);
// The lower and upper wait in seconds: "10.0-20.0", "6.0-12.0", "4.0-8.0".
std::string sleepRequestArgument(InstagramRate rate);

}  // namespace quillary
