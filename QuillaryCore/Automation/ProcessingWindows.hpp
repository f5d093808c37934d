#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace quillary {

// The user's processing windows, "HH:MM-HH:MM" in the machine's time zone; a
// window whose start is after its end runs across midnight.
namespace ProcessingWindows {

// True when the switch is off, when no window reads, or when the current
// minute lies inside one of them (start included, end excluded). Windows that
// do not read are passed over; one starting where it ends matches nothing.
bool isAllowed(std::chrono::system_clock::time_point now, bool enabled, const std::vector<std::string>& windows);

}  // namespace ProcessingWindows

}  // namespace quillary
