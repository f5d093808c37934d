#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace platform::unicode {

// The time in the local time zone, written by the current locale's best
// pattern for a date template (a skeleton such as "jmm" or "EEEjmm"), so the
// order of the parts and the clock convention follow the user's settings.
// Without locale data the fallback is "yyyy-MM-dd HH:mm".
std::string formatDate(std::chrono::system_clock::time_point time, std::string_view dateTemplate);

}  // namespace platform::unicode
