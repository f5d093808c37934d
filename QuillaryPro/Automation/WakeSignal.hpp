#pragma once

#include <functional>
#include <memory>

namespace quillary::pro {

// Tells when the machine has woken from sleep, once per wake, on a thread
// of its own. Destruction stops it and waits for a report in progress.
class WakeSignal {
public:
    using Handler = std::function<void()>;
    virtual ~WakeSignal() = default;

    // logind's signal where the system bus has it, else the growing gap
    // between the boot clock and the monotonic clock.
    static std::unique_ptr<WakeSignal> system(Handler onWake);
};

}  // namespace quillary::pro
