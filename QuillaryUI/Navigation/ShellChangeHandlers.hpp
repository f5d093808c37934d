#pragma once

#include <cstdint>
#include <functional>

#include "QuillaryCore/Models/Settings.hpp"
#include "QuillaryCore/Pipeline/QueueRunState.hpp"
#include "QuillaryUI/Navigation/AppModeController.hpp"

namespace quillary::ui {

class BackgroundModeController;

// Keeps the long-lived machinery in step with the settings, the app mode
// and the queue: background mode, the automation daemon, the queue's
// speed, and the power mode that reverts after a run. Main thread.
class ShellChangeHandlers {
public:
    struct Services {
        BackgroundModeController* backgroundMode = nullptr;
        // Installs the tray item (none yet) or removes it, and refreshes it.
        std::function<void(bool runningInBackground)> syncMenuBarItem;
        std::function<void()> restartAutomationDaemon;
        // None while no automation module runs.
        std::function<void()> stopAutomationModule;
        std::function<void(bool isPower, std::int64_t manualConcurrency)> applyQueueMode;
        AppModeController* appMode = nullptr;
    };

    explicit ShellChangeHandlers(Services services) : services_(std::move(services)) {}

    void settingsChanged(const Settings& previous, const Settings& current);
    void modeChanged(AppMode mode, const Settings& settings);
    void runStateChanged(QueueRunState state);
    void windowDisappeared(const Settings& settings);

    // Nothing before the first run is complete; then the login item, the
    // policy and the tray item follow the settings.
    void applyBackgroundMode(const Settings& settings);

private:
    Services services_;
};

}  // namespace quillary::ui
