#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "QuillaryPro/Automation/WakeSignal.hpp"

namespace quillary::pro {

// Where logind cannot be heard: CLOCK_BOOTTIME counts the time asleep and
// CLOCK_MONOTONIC does not, so their difference grows by each sleep. A
// check every minute reports a wake when it grew by more than the slack.
class SuspendGapWakeSignal : public WakeSignal {
public:
    using GapReader = std::function<std::chrono::nanoseconds()>;
    static constexpr std::chrono::seconds interval{60};
    static constexpr std::chrono::seconds slack{5};

    // Boot time minus monotonic time, now.
    static std::chrono::nanoseconds systemGap();

    // Without an interval no thread checks: the owner calls check() itself.
    SuspendGapWakeSignal(Handler onWake, GapReader readGap = systemGap,
                         std::optional<std::chrono::nanoseconds> checkEvery = interval);

    // Reports a wake when the gap grew past the slack since the last check.
    void check();

private:
    const Handler onWake_;
    const GapReader readGap_;
    std::mutex lock_;
    std::chrono::nanoseconds lastGap_;
    // Last: stopped and joined before the rest goes.
    std::jthread thread_;
};

}  // namespace quillary::pro
