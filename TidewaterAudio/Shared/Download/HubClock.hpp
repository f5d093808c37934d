#pragma once

#include <chrono>
#include <memory>
#include <stop_token>

namespace tidewater {

// The time the hub client reads (Retry-After dates) and waits on (back-off).
// Tests give their own, which records waits instead of sleeping.
class HubClock {
public:
    virtual ~HubClock() = default;
    virtual std::chrono::system_clock::time_point now() const { return std::chrono::system_clock::now(); }
    // Returns after `seconds`, or throws platform::concurrency::CancelledError
    // as soon as `stop` is requested.
    virtual void sleep(double seconds, std::stop_token stop) const;

    static std::shared_ptr<const HubClock> system();
};

}  // namespace tidewater
