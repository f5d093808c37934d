#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "QuillaryCore/Integrations/DeliveryOutcome.hpp"
#include "QuillaryCore/Models/WatchTerm.hpp"
#include "QuillaryCore/Models/Settings.hpp"

namespace platform::userdefaults {
class UserDefaults;
}

namespace quillary {
class MemoryPressureCoordinator;
class MemoryPressureMonitoring;
class PowerCoordinator;
class PowerSourceMonitoring;
}  // namespace quillary

namespace quillary::ui {

class AppModeController;
class AppShellNotificationHandlers;
class AppShellRequestHandlers;
class BackgroundTasks;
struct IntegrationPush;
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
// the low-disk watch, the power reaction, and the live data and the queue
// handed to the routes and flows. The start-up sequence starts each of them
// in its turn. The notification centre's store, the automation module and
// the YouTube intake are not part of this build: what would reach them is
// left out, and each reaction's other steps still run; until the store
// comes, each Notion push's outcome shows as a banner. Main thread.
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
    using MemoryMonitorFactory = std::function<std::shared_ptr<MemoryPressureMonitoring>()>;

    // `powerMonitor` defaults to the system's power supplies,
    // `memoryMonitor` to the system's memory-pressure figures.
    explicit AppShellReactionsWiring(Shell shell, PowerMonitorFactory powerMonitor = {}, QObject* parent = nullptr,
                                     MemoryMonitorFactory memoryMonitor = {});
    ~AppShellReactionsWiring() override;

    // The data hub: the routes, flows and scans read it from now on.
    void setLiveData(LiveDataLoader& liveData);
    // The queue: the routes and the power reaction act on it from now on.
    void setQueueController(const std::shared_ptr<QueueController>& controller);

    // Once, and only once the queue has come: the coordinator that pauses
    // and resumes the queue as the power source changes.
    void startPowerCoordinator();
    // Once, and only once the queue has come: the coordinator that pauses
    // the queue while memory is short and resumes what it paused.
    void startMemoryPressureCoordinator();
    // The settings' terms when none are given.
    void runWatchlistScan(std::optional<std::vector<WatchTerm>> terms = std::nullopt, Done done = {});
    void runMaintenance(Done done = {});
    void startMaintenanceLoop();
    // The low-disk warning watches the disk with the current settings.
    void startLowDiskWarning();
    // Once: the run-finished, keyword-watch and library-refresh observers.
    void startObservers();
    // The Library badge: episodes done since the Library was last opened.
    void refreshLibraryNewCount(Done done = {});

    // A Notion push's outcome as a banner.
    static void showNotionOutcome(const DeliveryOutcome& outcome);

    bool observersStarted() const { return observers_ != nullptr; }
    bool powerCoordinatorStarted() const { return power_ != nullptr; }
    bool memoryPressureCoordinatorStarted() const { return memory_ != nullptr; }

private:
    Settings currentSettings() const;
    void reloadLibrary(Done reloaded);
    void wireRoutes();
    void sendToIntegration(const std::vector<std::string>& guids);
    void pushNext(const std::shared_ptr<IntegrationPush>& push);
    void wireFlows();
    std::unique_ptr<MaintenanceLoop> makeMaintenanceLoop();

    Shell shell_;
    PowerMonitorFactory powerMonitor_;
    MemoryMonitorFactory memoryMonitor_;
    QPointer<LiveDataLoader> liveData_;
    std::shared_ptr<QueueController> queue_;
    std::unique_ptr<MaintenanceLoop> maintenance_;
    std::unique_ptr<WatchlistScanController> scans_;
    std::unique_ptr<ShellEventObservers> observers_;
    std::unique_ptr<PowerCoordinator> power_;
    std::unique_ptr<MemoryPressureCoordinator> memory_;
    std::unique_ptr<BackgroundTasks> tasks_;
};

}  // namespace quillary::ui
