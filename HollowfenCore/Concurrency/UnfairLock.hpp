#pragma once

#include <mutex>
#include <utility>

namespace hollowfen {

// A plain, non-recursive lock for short bodies (a copy or an assignment).
class UnfairLock {
public:
    UnfairLock() = default;
    UnfairLock(const UnfairLock&) = delete;
    UnfairLock& operator=(const UnfairLock&) = delete;

    // Runs `body` under the lock and returns its result; an exception from
    // the body leaves the lock released.
    template <typename Body>
    decltype(auto) withLock(Body&& body) {
        std::lock_guard guard(mutex_);
        return std::forward<Body>(body)();
    }

private:
    std::mutex mutex_;
};

}  // namespace hollowfen
