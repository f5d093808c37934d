#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillary {

// Why a daily automation run did not fetch.
enum class AutomationSkipReason { ok, dailyCheckDisabled, outsideProcessingWindow, onBattery, lowPowerMode, noAutoDownloadShows };

std::string_view rawValue(AutomationSkipReason reason);
std::optional<AutomationSkipReason> automationSkipReasonFromRawValue(std::string_view text);

// What the last daily run did and when the next is due, kept as JSON under
// the meta key "automation_status".
struct AutomationStatus {
    static constexpr const char* metaKey = "automation_status";

    std::optional<std::string> lastRunAt;
    std::optional<std::string> nextRunAt;
    std::int64_t processed = 0;
    std::int64_t done = 0;
    std::int64_t failed = 0;
    AutomationSkipReason lastSkipReason = AutomationSkipReason::ok;
    std::vector<AutomationSkipReason> lastSkipReasons;

    // Without a list the reasons are the first one alone, or none for `ok`;
    // a given list is kept as it is.
    static AutomationStatus make(std::optional<std::string> lastRunAt, std::optional<std::string> nextRunAt,
                                 std::int64_t processed, std::int64_t done, std::int64_t failed,
                                 AutomationSkipReason lastSkipReason,
                                 std::optional<std::vector<AutomationSkipReason>> lastSkipReasons = std::nullopt);

    // Compact JSON; absent times are left out.
    std::string encoded() const;
    // Every key may be missing (a missing list follows lastSkipReason); text
    // that is not such an object, a wrong type or an unknown reason is none.
    static std::optional<AutomationStatus> decode(std::string_view text);
    bool operator==(const AutomationStatus&) const = default;
};

}  // namespace quillary
