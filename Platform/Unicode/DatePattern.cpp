#include "Platform/Unicode/DatePattern.hpp"

#include <cmath>
#include <memory>

#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "Platform/Unicode/UTF16.hpp"

namespace platform::unicode {

std::optional<std::chrono::system_clock::time_point> parseDate(std::string_view text, std::string_view pattern) {
    UErrorCode status = U_ZERO_ERROR;
    std::u16string pattern16 = toUTF16(pattern);
    icu::SimpleDateFormat format(icu::UnicodeString(pattern16.data(), static_cast<int32_t>(pattern16.size())),
                                 icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status)) return std::nullopt;
    format.adoptTimeZone(icu::TimeZone::createTimeZone("GMT"));
    format.setLenient(false);
    std::u16string text16 = toUTF16(text);
    icu::UnicodeString input(text16.data(), static_cast<int32_t>(text16.size()));
    icu::ParsePosition position(0);
    UDate milliseconds = format.parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    // The clock counts nanoseconds and so spans only the years 1678 to 2262;
    // a date beyond that cannot be held and is not read.
    const auto limit =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::duration::max()).count();
    if (!(std::fabs(milliseconds) < static_cast<double>(limit))) return std::nullopt;
    auto whole = static_cast<std::int64_t>(std::floor(milliseconds));
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(whole));
}

}  // namespace platform::unicode
