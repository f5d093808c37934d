#include "QuillaryCore/Automation/AutomationSchedule.hpp"

#include <climits>
#include <ctime>

#include "QuillaryCore/Text/StringPieces.hpp"
#include "QuillaryCore/Text/TimeText.hpp"
#include "QuillaryCore/Text/WholeNumber.hpp"

namespace quillary {
namespace {

using TimePoint = std::chrono::system_clock::time_point;
using Reason = AutomationSkipReason;
constexpr double secondsPerDay = 86'400;

struct DailyTime {
    int hour = 0;
    int minute = 0;
};

// Hour and minute go into the calendar as read, out-of-range values
// included (25:00 is 01:00 the next day); only what fits an int reads.
std::optional<int> calendarNumber(const std::string& piece) {
    const std::optional<std::int64_t> value = parseWholeNumber(piece);
    if (!value || *value < INT_MIN / 2 || *value > INT_MAX / 2) return std::nullopt;
    return int(*value);
}

std::optional<DailyTime> readDailyTime(const std::string& text) {
    std::vector<std::string> pieces;
    for (std::string& piece : StringPieces::split(text, ":")) {
        if (!piece.empty()) pieces.push_back(std::move(piece));
    }
    if (pieces.size() != 2) return std::nullopt;
    const std::optional<int> hour = calendarNumber(pieces[0]);
    const std::optional<int> minute = calendarNumber(pieces[1]);
    if (!hour || !minute) return std::nullopt;
    return DailyTime{*hour, *minute};
}

enum class Zone { local, utc };

// The daily time on the reference's day, in the zone.
std::optional<TimePoint> slotToday(const std::string& dailyTimeHHMM, TimePoint reference, Zone zone) {
    const std::optional<DailyTime> daily = readDailyTime(dailyTimeHHMM);
    if (!daily) return std::nullopt;
    const std::time_t seconds = std::chrono::system_clock::to_time_t(reference);
    std::tm day{};
    if ((zone == Zone::utc ? gmtime_r(&seconds, &day) : localtime_r(&seconds, &day)) == nullptr) return std::nullopt;
    day.tm_hour = daily->hour;
    day.tm_min = daily->minute;
    day.tm_sec = 0;
    day.tm_isdst = -1;
    const std::time_t slot = zone == Zone::utc ? timegm(&day) : mktime(&day);
    if (slot == std::time_t(-1)) return std::nullopt;
    return std::chrono::system_clock::from_time_t(slot);
}

double nextFireDelay(const std::string& dailyTimeHHMM, TimePoint reference, Zone zone) {
    const std::optional<TimePoint> slot = slotToday(dailyTimeHHMM, reference, zone);
    if (!slot) return 0;
    const double delay = std::chrono::duration<double>(*slot - reference).count();
    return delay > 0 ? delay : delay + secondsPerDay;
}

// The forms a recorded check may take, tried in order.
std::optional<TimePoint> parseLenientISO8601(const std::string& text) {
    if (auto zoned = TimeText::parse(text, TimeText::Accept::zonedWholeSeconds)) return zoned;
    // "+0200": the offset without its colon.
    if (text.size() == 24 && (text[19] == '+' || text[19] == '-')) {
        if (auto zoned = TimeText::parse(text.substr(0, 22) + ":" + text.substr(22),
                                         TimeText::Accept::zonedWholeSeconds)) {
            return zoned;
        }
    }
    if (text.size() == 19) {
        if (auto utc = TimeText::parse(text)) return utc;
    }
    if (text.size() == 10) return TimeText::parse(text + "T00:00:00");
    return std::nullopt;
}

}  // namespace

namespace AutomationSchedule {

bool isReadableDailyTime(const std::string& dailyTimeHHMM) { return readDailyTime(dailyTimeHHMM).has_value(); }

double nextFireDelayLocal(const std::string& dailyTimeHHMM, TimePoint reference) {
    return nextFireDelay(dailyTimeHHMM, reference, Zone::local);
}

double nextFireDelayUTC(const std::string& dailyTimeHHMM, TimePoint reference) {
    return nextFireDelay(dailyTimeHHMM, reference, Zone::utc);
}

bool didMissSlot(const std::optional<std::string>& lastRunISO, const std::string& dailyTimeHHMM, TimePoint now) {
    const std::optional<TimePoint> slot = slotToday(dailyTimeHHMM, now, Zone::local);
    if (!slot || *slot > now) return false;
    if (!lastRunISO) return true;
    const std::optional<TimePoint> lastRun = TimeText::parse(*lastRunISO, TimeText::Accept::zonedWholeSeconds);
    return !lastRun || *lastRun < *slot;
}

std::vector<AutomationSkipReason> skipReasons(bool dailyCheckEnabled, bool withinWindow, bool onBattery,
                                              bool lowPowerMode, bool hasAutoShows) {
    std::vector<Reason> reasons;
    if (!dailyCheckEnabled) reasons.push_back(Reason::dailyCheckDisabled);
    if (lowPowerMode) reasons.push_back(Reason::lowPowerMode);
    if (onBattery) reasons.push_back(Reason::onBattery);
    if (!withinWindow) reasons.push_back(Reason::outsideProcessingWindow);
    if (!hasAutoShows) reasons.push_back(Reason::noAutoDownloadShows);
    return reasons;
}

AutomationSkipReason skipReason(bool dailyCheckEnabled, bool withinWindow, bool onBattery, bool lowPowerMode,
                                bool hasAutoShows) {
    const std::vector<Reason> reasons =
        skipReasons(dailyCheckEnabled, withinWindow, onBattery, lowPowerMode, hasAutoShows);
    return reasons.empty() ? Reason::ok : reasons.front();
}

DockPolicy dockPolicy(bool runInBackground, bool hideDockIconInBackground, bool windowOpen) {
    return runInBackground && hideDockIconInBackground && !windowOpen ? DockPolicy::accessory : DockPolicy::regular;
}

}  // namespace AutomationSchedule

bool shouldCatchUp(const std::optional<std::string>& lastCheckISO, const std::string& dailyTimeHHMM, TimePoint now) {
    const std::optional<TimePoint> slot = slotToday(dailyTimeHHMM, now, Zone::utc);
    if (!slot) return false;
    if (!lastCheckISO) return true;
    const std::optional<TimePoint> lastCheck = parseLenientISO8601(*lastCheckISO);
    if (!lastCheck) return true;
    return now >= *slot && *lastCheck < *slot;
}

}  // namespace quillary
