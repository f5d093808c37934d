#include "HollowfenCore/Concurrency/EarlyStopActor.hpp"

namespace hollowfen {

void EarlyStopActor::set(bool shouldStop, const std::string& window) {
    std::lock_guard guard(lock_);
    shouldStop_[window] = shouldStop;
}

bool EarlyStopActor::get(const std::string& window) const {
    std::lock_guard guard(lock_);
    auto found = shouldStop_.find(window);
    return found != shouldStop_.end() && found->second;
}

std::optional<bool> EarlyStopActor::remove(const std::string& window) {
    std::lock_guard guard(lock_);
    auto found = shouldStop_.find(window);
    if (found == shouldStop_.end()) return std::nullopt;
    bool flag = found->second;
    shouldStop_.erase(found);
    return flag;
}

}  // namespace hollowfen
