#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace quillary {

// Takes local files and single links in as pending episodes of one-off
// pseudo-shows, and holds the helpers other intake paths share.
class LocalIngestService {
public:
    // True when the guid was made by a local intake ("local:", case-sensitive).
    static bool isOneOffGuid(std::string_view guid);
    // 64-bit FNV-1a of the text's bytes as 16 lower-case hex digits.
    static std::string fnv1aHex(std::string_view text);
    // The UTC calendar day, "YYYY-MM-DD", whatever the machine's time zone.
    static std::string isoDate(std::chrono::system_clock::time_point time);
};

}  // namespace quillary
