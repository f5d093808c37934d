#include "QuillaryUI/Updates/UpdateQueueHandlers.hpp"

#include "QuillaryCore/Diagnostics/Log.hpp"

namespace quillary::ui::UpdateQueueHandlers {

bool isBusy(QueueRunState state) { return state == QueueRunState::running || state == QueueRunState::pausing; }

std::function<void(const std::string& version)> makeAutoInstallPendingHandler(
    QueueQuiescing& queue, std::function<void(const std::string& version)> seedAutoInstallPending) {
    return [&queue, seed = std::move(seedAutoInstallPending)](const std::string& version) {
        if (!isBusy(queue.runState())) {
            Log::debug("Update", "Update: auto-install ready but queue idle — skipping pending notice");
            return;
        }
        if (seed) seed(version);
        Log::info("Update", "Update: auto-install pending while queue running — notice posted", {{"version", version}});
    };
}

std::function<void()> makeForceInstallUpdateHandler(UpdateQueueControlling& queue) {
    return [&queue] {
        Log::info("Update", "Update: user forced install-now override — stopping queue so the drain completes immediately");
        queue.stop();
    };
}

bool shouldResumeQueueAfterLaunch(bool markerPresent) { return markerPresent; }

}  // namespace quillary::ui::UpdateQueueHandlers
