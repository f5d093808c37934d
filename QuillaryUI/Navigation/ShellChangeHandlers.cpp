#include "QuillaryUI/Navigation/ShellChangeHandlers.hpp"

#include "QuillaryUI/Background/BackgroundModeController.hpp"

namespace quillary::ui {

void ShellChangeHandlers::settingsChanged(const Settings& previous, const Settings& current) {
    if (previous.runInBackground != current.runInBackground ||
        previous.hideDockIconInBackground != current.hideDockIconInBackground) {
        applyBackgroundMode(current);
    }
    if (previous.dailyCheckTime != current.dailyCheckTime ||
        previous.dailyCheckEnabled != current.dailyCheckEnabled) {
        if (services_.restartAutomationDaemon) services_.restartAutomationDaemon();
    }
}

void ShellChangeHandlers::modeChanged(AppMode mode, const Settings& settings) {
    if (services_.applyQueueMode) services_.applyQueueMode(mode == AppMode::power, settings.transcribeConcurrency);
}

void ShellChangeHandlers::runStateChanged(QueueRunState state) {
    if (state == QueueRunState::stopped && services_.appMode != nullptr) services_.appMode->notifyQueueFinished();
}

// With background running on, the daemon keeps going while no window shows.
void ShellChangeHandlers::windowDisappeared(const Settings& settings) {
    if (!settings.runInBackground && services_.stopAutomationModule) services_.stopAutomationModule();
}

void ShellChangeHandlers::applyBackgroundMode(const Settings& settings) {
    if (!settings.hasCompletedFirstRun) return;
    if (services_.backgroundMode != nullptr) {
        services_.backgroundMode->apply(settings.runInBackground, true, settings.hideDockIconInBackground, true);
    }
    if (services_.syncMenuBarItem) services_.syncMenuBarItem(settings.runInBackground);
}

}  // namespace quillary::ui
