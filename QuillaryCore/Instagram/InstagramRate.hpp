#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quillary {

// How long the downloader waits between its requests to Instagram.
enum class InstagramRate { careful, normal, brisk };

inline constexpr std::array<InstagramRate, 3> allInstagramRates{InstagramRate::careful, InstagramRate::normal,
                                                                 InstagramRate::brisk};

// A closed range of seconds.
struct SecondsRange {
    double lower = 0;
    double upper = 0;
    bool operator==(const SecondsRange&) const = default;
};

// "careful", "normal", "brisk".
std::string rawValue(InstagramRate rate);
// Exact and case-sensitive.
std::optional<InstagramRate> instagramRate(std::string_view rawValue);
// The random wait between two requests: 10–20, 6–12 or 4–8 seconds.
SecondsRange baseRange(InstagramRate rate);
// The base range as the downloader reads it: "10.0-20.0", "6.0-12.0", "4.0-8.0".
std::string sleepRequestArgument(InstagramRate rate);

}  // namespace quillary
