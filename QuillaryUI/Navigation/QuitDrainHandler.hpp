#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "QuillaryUI/QuitDrainCoordinator.hpp"
#include "QuillaryUI/Updates/QueueQuiescing.hpp"

namespace quillary::ui {

// The main window's answer to a quit: record an orderly shutdown, pause a
// running queue, and let the application go once the queue is paused or
// stopped, or 8 seconds after the request at the latest. Any other run
// state, pausing included, gets the same grace as a running one, so
// in-flight work is never cut off early. Main thread.
class QuitDrainHandler {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Runs the task on the main thread after the delay, without blocking.
    using After = std::function<void(std::chrono::milliseconds, std::function<void()>)>;

    static constexpr std::chrono::seconds graceWindow{8};
    static constexpr std::chrono::milliseconds pollInterval{200};

    // `markCleanShutdown` writes off the main thread; it must not throw.
    QuitDrainHandler(std::weak_ptr<QueueQuiescing> queue, std::function<void()> markCleanShutdown, Clock clock,
                     After after);

    void operator()(QuitDrainCoordinator::Completion completion) const;

private:
    void poll(std::chrono::steady_clock::time_point deadline, QuitDrainCoordinator::Completion completion) const;

    std::weak_ptr<QueueQuiescing> queue_;
    std::function<void()> markCleanShutdown_;
    Clock clock_;
    After after_;
};

}  // namespace quillary::ui
