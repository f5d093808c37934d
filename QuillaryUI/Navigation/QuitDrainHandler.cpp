#include "QuillaryUI/Navigation/QuitDrainHandler.hpp"

#include "QuillaryCore/Diagnostics/Log.hpp"

namespace quillary::ui {
namespace {

LogContext stateContext(QueueRunState state) { return {{"runState", std::string(runStateName(state))}}; }

bool settled(QueueRunState state) { return state == QueueRunState::paused || state == QueueRunState::stopped; }

}  // namespace

QuitDrainHandler::QuitDrainHandler(std::weak_ptr<QueueQuiescing> queue, std::function<void()> markCleanShutdown,
                                   Clock clock, After after)
    : queue_(std::move(queue)),
      markCleanShutdown_(std::move(markCleanShutdown)),
      clock_(std::move(clock)),
      after_(std::move(after)) {}

void QuitDrainHandler::operator()(QuitDrainCoordinator::Completion completion) const {
    const std::shared_ptr<QueueQuiescing> queue = queue_.lock();
    if (queue && markCleanShutdown_) markCleanShutdown_();
    if (!queue || settled(queue->runState())) {
        Log::debug("Lifecycle", "AppShell: quit requested — queue idle, terminating immediately");
        completion();
        return;
    }
    const QueueRunState state = queue->runState();
    Log::info("Lifecycle", "AppShell: quit requested while queue running — pausing gracefully", stateContext(state));
    if (state == QueueRunState::running) queue->pause();
    poll(clock_() + graceWindow, std::move(completion));
}

void QuitDrainHandler::poll(std::chrono::steady_clock::time_point deadline,
                            QuitDrainCoordinator::Completion completion) const {
    const std::shared_ptr<QueueQuiescing> queue = queue_.lock();
    const QueueRunState state = queue ? queue->runState() : QueueRunState::stopped;
    if (clock_() >= deadline) {
        Log::warn("Lifecycle", "AppShell: quit-drain grace window exhausted — terminating anyway", stateContext(state));
        completion();
        return;
    }
    if (settled(state)) {
        Log::info("Lifecycle", "AppShell: quit-drain settled cleanly", stateContext(state));
        completion();
        return;
    }
    // A copy, so a handler replaced while the drain waits is not needed.
    after_(pollInterval, [self = *this, deadline, completion = std::move(completion)]() mutable {
        self.poll(deadline, std::move(completion));
    });
}

}  // namespace quillary::ui
