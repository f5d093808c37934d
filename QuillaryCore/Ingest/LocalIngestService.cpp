#include "QuillaryCore/Ingest/LocalIngestService.hpp"

#include <cstdint>

#include <fmt/format.h>

namespace quillary {

bool LocalIngestService::isOneOffGuid(std::string_view guid) { return guid.starts_with("local:"); }

std::string LocalIngestService::fnv1aHex(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char byte : text) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    return fmt::format("{:016x}", hash);
}

std::string LocalIngestService::isoDate(std::chrono::system_clock::time_point time) {
    const std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(time)};
    return fmt::format("{:04d}-{:02d}-{:02d}", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                       static_cast<unsigned>(day.day()));
}

}  // namespace quillary
