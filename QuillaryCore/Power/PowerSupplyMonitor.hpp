#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "QuillaryCore/Power/BatteryPolicy.hpp"

namespace quillary {

class PowerSourceMonitoring {
public:
    virtual ~PowerSourceMonitoring() = default;
    // Read afresh on each call.
    virtual PowerState currentState() const = 0;
    // `onChange` is called on the main thread with each new state.
    virtual void start(std::function<void(PowerState)> onChange) = 0;
    virtual void stop() = 0;
};

// Watches the system's power supplies by reading sysfs every 5 seconds and
// reports each change through `postToMain`, which runs a call on the main
// thread (the application's main queue; tests pass their own).
class PowerSupplyMonitor : public PowerSourceMonitoring {
public:
    using MainPoster = std::function<void(std::function<void()>)>;

    explicit PowerSupplyMonitor(MainPoster postToMain, std::function<bool()> includeLowPowerMode = [] { return false; },
                                std::filesystem::path sysfsRoot = "/sys",
                                std::chrono::milliseconds interval = std::chrono::seconds(5));
    ~PowerSupplyMonitor() override;

    PowerState currentState() const override;
    void start(std::function<void(PowerState)> onChange) override;
    void stop() override;

private:
    void poll(std::stop_token stop, std::function<void(PowerState)> onChange);

    const MainPoster postToMain_;
    const std::function<bool()> includeLowPowerMode_;
    const std::filesystem::path sysfsRoot_;
    const std::chrono::milliseconds interval_;
    PowerState last_;
    std::mutex lock_;
    std::jthread timer_;
};

}  // namespace quillary
