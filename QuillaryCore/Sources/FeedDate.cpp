#include "QuillaryCore/Sources/FeedDate.hpp"

#include <array>
#include <ctime>

#include <fmt/format.h>

#include "Platform/Unicode/DatePattern.hpp"
#include "Platform/Unicode/Regex.hpp"
#include "Platform/Unicode/Whitespace.hpp"

namespace quillary::FeedDate {
namespace {

using TimePoint = std::chrono::system_clock::time_point;

constexpr std::array<const char*, 4> kRFC822 = {"EEE, d MMM yyyy HH:mm:ss zzz", "EEE, d MMM yyyy HH:mm zzz",
                                                "d MMM yyyy HH:mm:ss Z", "yyyy-MM-dd HH:mm:ss Z"};
constexpr std::array<const char*, 2> kRFC822WithoutWeekday = {"d MMM yyyy HH:mm:ss zzz", "d MMM yyyy HH:mm zzz"};
constexpr std::array<const char*, 3> kRFC3339 = {"yyyy-MM-dd'T'HH:mm:ssZZZZZ", "yyyy-MM-dd'T'HH:mm:ss.SSZZZZZ",
                                                 "yyyy-MM-dd'T'HH:mm:ss-SS:ZZ"};
constexpr std::array<const char*, 4> kISO8601 = {"yyyy-MM-dd'T'HH:mm:ss.SSZZZZZ", "yyyy-MM-dd'T'HH:mm:ssZZZZZ",
                                                 "yyyy-MM-dd'T'HH:mmSSZZZZZ", "yyyy-MM-dd'T'HH:mm"};

template <std::size_t N>
std::optional<TimePoint> firstReading(const std::string& text, const std::array<const char*, N>& patterns) {
    for (const char* pattern : patterns) {
        if (auto date = platform::unicode::parseDate(text, pattern)) return date;
    }
    return std::nullopt;
}

const platform::unicode::Regex& leadingWeekday() {
    static const platform::unicode::Regex regex(R"(^[a-zA-Z]+, ([\w :+-]+)$)");
    return regex;
}

std::optional<TimePoint> rfc822(const std::string& text) {
    if (auto date = firstReading(text, kRFC822)) return date;
    auto match = leadingWeekday().firstMatch(text);
    std::string rest = match && match->groups.size() > 1 && match->groups[1] ? *match->groups[1] : text;
    return firstReading(rest, kRFC822WithoutWeekday);
}

}  // namespace

std::optional<TimePoint> parse(std::string_view text) {
    std::string trimmed = platform::unicode::trimmingWhitespaceAndNewlines(text);
    if (trimmed.empty()) return std::nullopt;
    if (auto date = rfc822(trimmed)) return date;
    if (auto date = firstReading(trimmed, kRFC3339)) return date;
    return firstReading(trimmed, kISO8601);
}

std::string utcText(TimePoint time) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::floor<std::chrono::seconds>(time));
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    return fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}", parts.tm_year + 1900, parts.tm_mon + 1,
                       parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

}  // namespace quillary::FeedDate
