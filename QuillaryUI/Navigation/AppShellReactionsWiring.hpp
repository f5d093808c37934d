#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "QuillaryCore/Models/WatchTerm.hpp"
#include "QuillaryCore/Models/Settings.hpp"

class QWidget;

namespace platform::userdefaults {
class UserDefaults;
}

namespace quillary {
class PowerCoordinator;
class PowerSourceMonitoring;
}  // namespace quillary

namespace quillary::ui {

class AppModeController;
class AppShellNotificationHandlers;
class AppShellRequestHandlers;
class BackgroundModeController;
class BackgroundTasks;
class LiveDataLoader;
class LowDiskWarningController;
class MaintenanceLoop;
class QueueController;
class ShellEventObservers;
class ShellFlows;
class ShellState;
class WatchlistScanController;

// What the main window does while it is open, over the objects it has:
// the event-bus observers, the keyword scans, the six-hourly maintenance,
// the update handlers for the running queue, the power reaction, the
// background-mode controller, and the live data and the queue handed to
// the routes and flows. The notification centre's store, the automation
// module, the Notion push, the YouTube intake, the maintenance runner and
// the campaign advancer are not part of this build: what would reach them
// is left out, and each reaction's other steps still run. Main thread.
class AppShellReactionsWiring : public QObject {
    Q_OBJECT
public:
    // The shell's own parts the reactions act on.
    struct Shell {
        ShellState& state;
        platform::userdefaults::UserDefaults& defaults;
        AppModeController& appMode;
        AppShellNotificationHandlers& routes;
        ShellFlows& flows;
        AppShellRequestHandlers& requests;
        LowDiskWarningController& lowDiskWarning;
        // Redraws the shell after the reactions changed its state.
        std::function<void()> refresh;
    };
    using Done = std::function<void()>;
    using PowerMonitorFactory = std::function<std::shared_ptr<PowerSourceMonitoring>()>;

    // `window` is the shell's window: its showing and hiding reach the
    // background-mode controller. `powerMonitor` defaults to the system's
    // power supplies.
    AppShellReactionsWiring(Shell shell, QWidget* window, PowerMonitorFactory powerMonitor = {},
                            QObject* parent = nullptr);
    ~AppShellReactionsWiring() override;

    // The data hub: the routes, flows and scans read it from now on. Once
    // it has first published, the start-up reactions run (once).
    void setLiveData(LiveDataLoader& liveData);
    // The queue: the routes, the update handlers and the power reaction
    // act on it from now on.
    void setQueueController(const std::shared_ptr<QueueController>& controller);

    // After the data hub's first load, in order: the low-disk warning
    // starts, a full keyword scan, one maintenance pass, the maintenance
    // loop (once per process), the power coordinator and the observers.
    void startAfterFirstLoad(Done done = {});
    // The settings' terms when none are given.
    void runWatchlistScan(std::optional<std::vector<WatchTerm>> terms = std::nullopt, Done done = {});
    void runMaintenance(Done done = {});
    void startMaintenanceLoop();
    // Once: the run-finished, keyword-watch and library-refresh observers.
    void startObservers();
    // The Library badge: episodes done since the Library was last opened.
    void refreshLibraryNewCount(Done done = {});

    BackgroundModeController& backgroundMode() { return *backgroundMode_; }
    bool observersStarted() const { return observers_ != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Settings currentSettings() const;
    void reloadLibrary(Done reloaded);
    void wireRoutes();
    void wireFlows();
    void installUpdateHandlers();
    void startPowerCoordinator();
    std::unique_ptr<MaintenanceLoop> makeMaintenanceLoop();

    Shell shell_;
    PowerMonitorFactory powerMonitor_;
    QPointer<LiveDataLoader> liveData_;
    std::shared_ptr<QueueController> queue_;
    std::unique_ptr<BackgroundModeController> backgroundMode_;
    std::unique_ptr<MaintenanceLoop> maintenance_;
    std::unique_ptr<WatchlistScanController> scans_;
    std::unique_ptr<ShellEventObservers> observers_;
    std::unique_ptr<PowerCoordinator> power_;
    bool startedAfterLoad_ = false;
    std::unique_ptr<BackgroundTasks> tasks_;
};

}  // namespace quillary::ui
