#include "Platform/Concurrency/ThreadPriority.hpp"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::concurrency {

void setCurrentThreadNiceness(int niceness) {
    // On Linux the niceness is per thread when addressed by thread id.
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    (void)::setpriority(PRIO_PROCESS, thread, niceness);
}

}  // namespace platform::concurrency
