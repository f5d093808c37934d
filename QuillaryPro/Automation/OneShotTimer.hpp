#pragma once

#include <chrono>

namespace quillary::pro {

// A timer that fires once per schedule() on a thread of its own; a new
// schedule() replaces the pending one. Destruction cancels it and waits for
// a fire in progress, so the fire callback must not destroy its timer.
class OneShotTimer {
public:
    virtual ~OneShotTimer() = default;
    virtual void schedule(std::chrono::duration<double> delay) = 0;
};

}  // namespace quillary::pro
