#include "QuillaryUI/Updates/UpdateQuiesceCoordinator.hpp"

#include <memory>

#include "QuillaryCore/Diagnostics/Log.hpp"

namespace quillary::ui::UpdateQuiesceCoordinator {
namespace {

struct Wait {
    QueueQuiescing& queue;
    std::chrono::system_clock::time_point deadline;
    std::chrono::milliseconds poll;
    Clock now;
    After after;
    std::function<void()> done;
};

LogContext stateContext(QueueRunState state) { return {{"runState", std::string(runStateName(state))}}; }

void check(const std::shared_ptr<Wait>& wait) {
    const QueueRunState state = wait->queue.runState();
    if (state == QueueRunState::paused || state == QueueRunState::stopped) {
        Log::info("Update", "Update: pre-relaunch quiesce settled — relaunch proceeding", stateContext(state));
        wait->done();
        return;
    }
    if (wait->now() > wait->deadline) {
        Log::warn("Update", "Update: pre-relaunch quiesce backstop exhausted — proceeding anyway", stateContext(state));
        wait->done();
        return;
    }
    wait->after(wait->poll, [wait] { check(wait); });
}

}  // namespace

void run(QueueQuiescing& queue, UpdateResumeMarker marker, std::chrono::milliseconds poll,
         std::chrono::seconds backstop, Clock now, After after, std::function<void()> done) {
    const QueueRunState state = queue.runState();
    if (state != QueueRunState::running && state != QueueRunState::pausing) {
        Log::debug("Update", "Update: pre-relaunch quiesce — queue idle, no marker, relaunch proceeds immediately");
        done();
        return;
    }
    Log::info("Update", "Update: pre-relaunch quiesce — pausing running queue before relaunch", stateContext(state));
    marker.set();
    queue.pause();
    const auto deadline = now() + backstop;
    check(std::make_shared<Wait>(Wait{queue, deadline, poll, std::move(now), std::move(after), std::move(done)}));
}

}  // namespace quillary::ui::UpdateQuiesceCoordinator
