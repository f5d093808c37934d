#include "TidewaterAudio/Shared/Download/HubClock.hpp"

#include <condition_variable>
#include <mutex>

#include "Platform/Concurrency/Cancellation.hpp"

namespace tidewater {

void HubClock::sleep(double seconds, std::stop_token stop) const {
    std::mutex lock;
    std::condition_variable_any woken;
    std::unique_lock guard(lock);
    woken.wait_for(guard, stop, std::chrono::duration<double>(seconds), [] { return false; });
    platform::concurrency::throwIfStopped(stop);
}

std::shared_ptr<const HubClock> HubClock::system() {
    static const auto clock = std::make_shared<const HubClock>();
    return clock;
}

}  // namespace tidewater
