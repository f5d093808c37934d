#include "QuillaryCore/Power/PowerSupplyMonitor.hpp"

#include <condition_variable>

#include "Platform/Power/PowerSupply.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"

namespace quillary {

PowerSupplyMonitor::PowerSupplyMonitor(MainPoster postToMain, std::function<bool()> includeLowPowerMode,
                                       std::filesystem::path sysfsRoot, std::chrono::milliseconds interval)
    : postToMain_(std::move(postToMain)),
      includeLowPowerMode_(std::move(includeLowPowerMode)),
      sysfsRoot_(std::move(sysfsRoot)),
      interval_(interval),
      last_(currentState()) {}

PowerSupplyMonitor::~PowerSupplyMonitor() { stop(); }

PowerState PowerSupplyMonitor::currentState() const {
    if (includeLowPowerMode_() && platform::power::lowPowerModeEnabled(sysfsRoot_)) return PowerState::battery;
    auto type = platform::power::providingPowerSourceType(sysfsRoot_);
    return type == "Battery Power" ? PowerState::battery : PowerState::mains;
}

void PowerSupplyMonitor::start(std::function<void(PowerState)> onChange) {
    std::lock_guard guard(lock_);
    timer_ = std::jthread([this, onChange = std::move(onChange)](std::stop_token stop) { poll(stop, onChange); });
}

void PowerSupplyMonitor::stop() {
    std::jthread finished;
    {
        std::lock_guard guard(lock_);
        finished = std::move(timer_);
    }
}

// The timer thread is the only reader and writer of `last_` once started.
void PowerSupplyMonitor::poll(std::stop_token stop, std::function<void(PowerState)> onChange) {
    std::mutex waitLock;
    std::condition_variable_any tick;
    std::unique_lock guard(waitLock);
    while (!tick.wait_for(guard, stop, interval_, [] { return false; }) && !stop.stop_requested()) {
        PowerState state = currentState();
        if (state == last_) continue;
        last_ = state;
        Log::info("Power", "PowerMonitor: power source changed", {{"state", rawValue(state)}});
        postToMain_([onChange, state] { onChange(state); });
    }
}

}  // namespace quillary
