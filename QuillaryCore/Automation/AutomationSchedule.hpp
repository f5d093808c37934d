#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "QuillaryCore/Automation/DockPolicy.hpp"
#include "QuillaryCore/Models/AutomationStatus.hpp"

namespace quillary {

// The pure rules of the unattended daily check. A daily time is "HH:MM"
// ("9:0" reads as 09:00); its slot is that clock time on the reference's
// day in the machine's time zone (TZ). No state, no input or output.
namespace AutomationSchedule {

using TimePoint = std::chrono::system_clock::time_point;

// Whether the text names a daily time at all.
bool isReadableDailyTime(const std::string& dailyTimeHHMM);

// Seconds until the next slot; exactly one day when the slot is now or
// past (so across a change of summer time it lands an hour off the clock
// time). 0 for an unreadable daily time.
double nextFireDelayLocal(const std::string& dailyTimeHHMM, TimePoint reference);
// The same with the daily time read as a UTC clock time.
double nextFireDelayUTC(const std::string& dailyTimeHHMM, TimePoint reference);

// True when today's slot is at or before `now` and no check at or after it
// is recorded. `lastRunISO` is whole seconds with a zone (Z or ±HH:MM);
// other text counts as no check. False for an unreadable daily time.
bool didMissSlot(const std::optional<std::string>& lastRunISO, const std::string& dailyTimeHHMM, TimePoint now);

// In this order: dailyCheckDisabled, lowPowerMode, onBattery,
// outsideProcessingWindow, noAutoDownloadShows.
std::vector<AutomationSkipReason> skipReasons(bool dailyCheckEnabled, bool withinWindow, bool onBattery,
                                              bool lowPowerMode, bool hasAutoShows);
// The first of those, `ok` when none holds.
AutomationSkipReason skipReason(bool dailyCheckEnabled, bool withinWindow, bool onBattery, bool lowPowerMode,
                                bool hasAutoShows);

// `accessory` only when running in the background with the icon hidden and no window open.
DockPolicy dockPolicy(bool runInBackground, bool hideDockIconInBackground, bool windowOpen);

}  // namespace AutomationSchedule

// The UTC catch-up test: true with no recorded check (whatever the time),
// or when today's UTC slot has passed and the last check is older than it.
// The last check may also be "+0200"-zoned, zone-less (UTC) or a bare day.
bool shouldCatchUp(const std::optional<std::string>& lastCheckISO, const std::string& dailyTimeHHMM,
                   std::chrono::system_clock::time_point now);

}  // namespace quillary
