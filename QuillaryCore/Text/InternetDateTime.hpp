#pragma once

#include <chrono>
#include <string>

namespace quillary {

// ISO 8601 internet date-time in UTC with milliseconds: 2025-03-01T18:04:05.123Z
std::string internetDateTimeWithFractionalSeconds(std::chrono::system_clock::time_point time);

}  // namespace quillary
