#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace hollowfen {

// One early-stop flag per decoding window, keyed by the window's UUID text
// (platform::identifiers::newUUIDString), so one actor serves every window of a decoder at once.
class EarlyStopActor {
public:
    void set(bool shouldStop, const std::string& window);
    // False for a window that has no flag.
    bool get(const std::string& window) const;
    // The flag the window had, or nothing when it had none.
    std::optional<bool> remove(const std::string& window);

private:
    mutable std::mutex lock_;
    std::map<std::string, bool> shouldStop_;
};

}  // namespace hollowfen
