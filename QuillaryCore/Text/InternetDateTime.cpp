#include "QuillaryCore/Text/InternetDateTime.hpp"

#include <ctime>

#include <fmt/format.h>

namespace quillary {

std::string internetDateTimeWithFractionalSeconds(std::chrono::system_clock::time_point time) {
    auto millis = std::chrono::floor<std::chrono::milliseconds>(time);
    auto seconds = std::chrono::floor<std::chrono::seconds>(millis);
    std::time_t whole = std::chrono::system_clock::to_time_t(seconds);
    std::tm utc{};
    gmtime_r(&whole, &utc);
    return fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}.{:03d}Z", utc.tm_year + 1900, utc.tm_mon + 1,
                       utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, (millis - seconds).count());
}

}  // namespace quillary
