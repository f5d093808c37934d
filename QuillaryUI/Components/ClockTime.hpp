#pragma once

#include <chrono>
#include <string>

// Short times of day for the notification rows, in the caller's locale and
// the system's time zone, written by the locale's own patterns (ICU).
namespace quillary::ui::ClockTime {

// "14:05" in German, "2:05 PM" in US English.
std::string string(std::chrono::system_clock::time_point date, const std::string& locale);
// The abbreviated weekday with the time, arranged as the locale does.
std::string dayAndTime(std::chrono::system_clock::time_point date, const std::string& locale);
// The medium date and the short time.
std::string dateAndTime(std::chrono::system_clock::time_point date, const std::string& locale);

}  // namespace quillary::ui::ClockTime
