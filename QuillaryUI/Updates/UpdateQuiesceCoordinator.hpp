#pragma once

#include <chrono>
#include <functional>

#include "QuillaryUI/Updates/QueueQuiescing.hpp"
#include "QuillaryUI/Updates/UpdateResumeMarker.hpp"

// Before an update relaunch: pause a running queue, mark it for the next
// launch and wait (without blocking) until it settles or the backstop
// passes. Main thread.
namespace quillary::ui::UpdateQuiesceCoordinator {

using Clock = std::function<std::chrono::system_clock::time_point()>;
// Runs the task on the main thread after the delay.
using After = std::function<void(std::chrono::milliseconds, std::function<void()>)>;

inline constexpr std::chrono::milliseconds productionPoll{200};
inline constexpr std::chrono::seconds productionBackstop{600};

// `done` runs exactly once, whatever the queue does.
void run(QueueQuiescing& queue, UpdateResumeMarker marker, std::chrono::milliseconds poll,
         std::chrono::seconds backstop, Clock now, After after, std::function<void()> done);

}  // namespace quillary::ui::UpdateQuiesceCoordinator
