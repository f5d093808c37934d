#pragma once

#include <functional>
#include <string>

#include "QuillaryUI/Updates/QueueQuiescing.hpp"

// What happens to a running queue around an update install: a notice
// instead of an interruption while the queue is busy, and a stop when the
// user insists. (The pause before a relaunch is UpdateQuiesceCoordinator.)
// Main thread; each handler holds the queue it was made with.
namespace quillary::ui::UpdateQueueHandlers {

// Running or pausing.
bool isBusy(QueueRunState state);

// `seedAutoInstallPending` records the notice with its "Install now" action.
std::function<void(const std::string& version)> makeAutoInstallPendingHandler(
    QueueQuiescing& queue, std::function<void(const std::string& version)> seedAutoInstallPending);
std::function<void()> makeForceInstallUpdateHandler(UpdateQueueControlling& queue);

// The queue is started after launch exactly when the marker is there.
bool shouldResumeQueueAfterLaunch(bool markerPresent);

}  // namespace quillary::ui::UpdateQueueHandlers
