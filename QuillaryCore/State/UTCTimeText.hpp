#pragma once

#include <chrono>
#include <string>

namespace quillary {

// ISO 8601 internet date-time in UTC with the zone letter Z, whatever the
// machine's time zone: "2024-03-05T07:08:09Z", or with milliseconds
// "2024-03-05T07:08:09.123Z". Finer fractions are dropped, not rounded.
std::string utcTimeText(std::chrono::system_clock::time_point time, bool withMilliseconds);

}  // namespace quillary
