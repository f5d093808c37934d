#include "QuillaryUI/Navigation/AppShellReactionsWiring.hpp"

#include <QCoreApplication>

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryCore/Automation/BackfillCampaignAdvancer.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Events/Event.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/Integrations/IntegrationSecrets.hpp"
#include "QuillaryCore/Integrations/IntegrationSender.hpp"
#include "QuillaryCore/Maintenance/MaintenanceRunner.hpp"
#include "QuillaryCore/Pipeline/LibraryMaintenanceLocator.hpp"
#include "QuillaryCore/Memory/MemoryPressureCoordinator.hpp"
#include "QuillaryCore/Memory/SystemMemoryPressureMonitor.hpp"
#include "QuillaryCore/Power/PowerCoordinator.hpp"
#include "QuillaryCore/Power/PowerSupplyMonitor.hpp"
#include "QuillaryCore/State/SettingsStore.hpp"
#include "QuillaryCore/State/StateReader.hpp"
#include "QuillaryCore/State/Watchlist.hpp"
#include "QuillaryUI/Components/LowDiskWarningController.hpp"
#include "QuillaryUI/LiveDataLoader.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Navigation/AppShellNotificationHandlers.hpp"
#include "QuillaryUI/Navigation/AppShellRequestHandlers.hpp"
#include "QuillaryUI/Navigation/MaintenanceLoop.hpp"
#include "QuillaryUI/Navigation/ReconnectStorage.hpp"
#include "QuillaryUI/Navigation/ShellEventObservers.hpp"
#include "QuillaryUI/Navigation/ShellFlows.hpp"
#include "QuillaryUI/Navigation/ShellReactions.hpp"
#include "QuillaryUI/Navigation/ShellState.hpp"
#include "QuillaryUI/Navigation/WatchlistScanController.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"
#include "QuillaryUI/Screens/Queue/QueueController.hpp"
#include "QuillaryUI/Support/BackgroundTasks.hpp"
#include "QuillaryUI/Support/EventBusAccess.hpp"

namespace quillary::ui {
namespace {

constexpr const char* libraryLastOpenedKey = "quillary.libraryLastOpenedAt";

// The notification centre's store is not part of this build. It lives as
// long as the window, which outlives every reaction here, so the reactions
// run as with a store present; the notices they would record are dropped.
bool notificationStorePresent() { return true; }

std::vector<Show> followedShows() {
    try {
        return Watchlist::load(Paths::watchlistURL()).shows;
    } catch (const std::exception&) {
        return {};
    }
}

std::int64_t doneCountSince(const std::string& sinceISO) {
    try {
        std::optional<StateReader> reader = StateReader::openProductionForReading();
        return reader ? reader->doneCount(sinceISO) : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

// The monitors' reports reach the interface as queued calls on the Qt main thread.
void postToMainThread(std::function<void()> report) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(report), Qt::QueuedConnection);
}

std::shared_ptr<PowerSourceMonitoring> systemPowerMonitor() {
    return std::make_shared<PowerSupplyMonitor>(postToMainThread);
}

std::optional<StateStore> openLibrary(const char* component, const char* message) {
    try {
        return StateStore(Paths::stateDatabaseURL(), true);
    } catch (const std::exception& error) {
        Log::error(component, message, {{"error", LogRedaction::errorLogText(error)}});
        return std::nullopt;
    }
}

// Worker thread: one maintenance pass over the library.
std::optional<MaintenanceReport> runMaintenancePass(const Settings& settings,
                                                    const std::map<std::string, std::int64_t>& overrides) {
    std::optional<StateStore> store = openLibrary("Maintenance", "Maintenance: could not open the library database");
    if (!store) return std::nullopt;
    MaintenanceRunner::Options options;
    options.overrideBySlug = overrides;
    const MaintenanceRunner runner(*store, settings, std::make_shared<LibraryMaintenanceLocator>(), options);
    return runner.run(Event::nowISO());
}

// The back-catalogue order as settings.yaml has it now.
std::string storedBackfillOrder() {
    try {
        return SettingsStore::load(Paths::settingsURL(), false).backfillOrder;
    } catch (const std::exception&) {
        return "newest_first";
    }
}

// Worker thread: every followed show's campaign one batch on; the
// completed ones' records go at once.
CampaignAdvance advanceAllCampaigns(const std::vector<Show>& shows) {
    std::optional<StateStore> store = openLibrary("Backfill", "Backfill: could not open the library database");
    if (!store) return {};
    const BackfillCampaignStore campaigns(*store);
    const auto result = BackfillCampaignAdvancer(*store, campaigns, storedBackfillOrder()).advanceAll(shows);
    for (const std::string& slug : result.completed) {
        try {
            campaigns.remove(slug);
        } catch (const std::exception& error) {
            Log::warn("Backfill", "Backfill: could not remove a completed campaign",
                      {{"slug", slug}, {"error", LogRedaction::errorLogText(error)}});
        }
    }
    return {result.completed, result.didEnqueue};
}

std::shared_ptr<MemoryPressureMonitoring> systemMemoryMonitor() {
    return std::make_shared<SystemMemoryPressureMonitor>(postToMainThread);
}

void postBanner(const QVariantMap& banner) { AppNotificationCenter::shared().post(showErrorNotification, banner); }

DeliveryOutcome sendOne(const std::string& guid, StateStore store, const Settings& settings) {
    IntegrationSecrets secrets = IntegrationSecrets::system();
    return IntegrationSender().send(guid, IntegrationTarget::notion, store, secrets, settings);
}

void postOutcome(const DeliveryOutcome& outcome) {
    QVariantMap banner{{"title", outcome.ok ? L("Sent to Notion") : L("Couldn't send to Notion")},
                       {"detail", QString::fromStdString(outcome.message)}};
    if (outcome.ok) banner.insert("style", "success");
    postBanner(banner);
}

}  // namespace

// One Notion push: the guids in order, each sent only when the one before
// has its outcome, over one library database and one copy of the settings.
struct IntegrationPush {
    std::vector<std::string> guids;
    Settings settings;
    std::optional<StateStore> store;
    std::size_t next = 0;
};

AppShellReactionsWiring::AppShellReactionsWiring(Shell shell, PowerMonitorFactory powerMonitor, QObject* parent,
                                                 MemoryMonitorFactory memoryMonitor)
    : QObject(parent),
      shell_(std::move(shell)),
      powerMonitor_(powerMonitor ? std::move(powerMonitor) : systemPowerMonitor),
      memoryMonitor_(memoryMonitor ? std::move(memoryMonitor) : systemMemoryMonitor),
      tasks_(std::make_unique<BackgroundTasks>()) {
    maintenance_ = makeMaintenanceLoop();
    wireRoutes();
    wireFlows();
}

// Workers post back to this object: they end before it.
AppShellReactionsWiring::~AppShellReactionsWiring() { tasks_->waitForDone(); }

void AppShellReactionsWiring::showNotionOutcome(const DeliveryOutcome& outcome) { postOutcome(outcome); }

Settings AppShellReactionsWiring::currentSettings() const { return liveData_ ? liveData_->settings() : Settings{}; }

void AppShellReactionsWiring::reloadLibrary(Done reloaded) {
    if (liveData_) {
        liveData_->reload(std::move(reloaded));
    } else {
        reloaded();
    }
}

std::unique_ptr<MaintenanceLoop> AppShellReactionsWiring::makeMaintenanceLoop() {
    MaintenanceLoop::Services services;
    services.settings = [this] { return currentSettings(); };
    services.queue = [this]() -> QueueQuiescing* { return queue_.get(); };
    services.loadShows = followedShows;
    services.runPass = runMaintenancePass;
    services.advanceCampaigns = advanceAllCampaigns;
    services.hasNotificationStore = notificationStorePresent;
    services.showError = postBanner;
    return std::make_unique<MaintenanceLoop>(std::move(services));
}

void AppShellReactionsWiring::setLiveData(LiveDataLoader& liveData) {
    liveData_ = &liveData;
    WatchlistScanController::Services scanServices;
    scanServices.settings = [this] { return currentSettings(); };
    scans_ = std::make_unique<WatchlistScanController>(liveData.watchlistModel(), std::move(scanServices));
    connect(scans_.get(), &WatchlistScanController::modelChanged, &liveData, &LiveDataLoader::watchlistChanged);
}

void AppShellReactionsWiring::wireRoutes() {
    AppShellNotificationHandlers::Services& routes = shell_.routes.services();
    routes.settings = [this] { return currentSettings(); };
    routes.setYoutubeIntake = [this](std::optional<YouTubeIntake> intake) {
        if (liveData_) liveData_->setYoutubeIntake(std::move(intake));
    };
    routes.setExplorerLoadRequest = [this](std::optional<std::string> link) {
        if (liveData_) liveData_->setExplorerLoadRequest(std::move(link));
    };
    routes.reloadLibrary = [this](Done reloaded) { reloadLibrary(std::move(reloaded)); };
    // The route has checked the target: Notion is the only one.
    routes.sendToIntegration = [this](const std::vector<std::string>& guids, const std::string&) {
        sendToIntegration(guids);
    };
    routes.runWatchlistScan = [this] {
        if (liveData_) runWatchlistScan(liveData_->watchlistModel().terms);
    };
    shell_.requests.actions().selectedEpisodeGuid = [this]() -> std::optional<std::string> {
        if (!liveData_ || !liveData_->libraryVM() || !liveData_->libraryVM()->selectedEpisode()) return std::nullopt;
        return liveData_->libraryVM()->selectedEpisode()->guid;
    };
}

void AppShellReactionsWiring::sendToIntegration(const std::vector<std::string>& guids) {
    auto push = std::make_shared<IntegrationPush>(IntegrationPush{guids, currentSettings(), std::nullopt, 0});
    const auto open = [] {
        return openLibrary("Integrations", "Integrations: could not open state store for Send to Notion");
    };
    tasks_->run(this, open, [this, push](std::optional<StateStore> store) {
        if (!store) return;
        push->store = std::move(store);
        pushNext(push);
    });
}

void AppShellReactionsWiring::pushNext(const std::shared_ptr<IntegrationPush>& push) {
    if (push->next == push->guids.size()) return;
    const std::string guid = push->guids[push->next++];
    tasks_->run(this, [guid, push] { return sendOne(guid, *push->store, push->settings); },
                [this, push](DeliveryOutcome outcome) {
                    postOutcome(outcome);
                    pushNext(push);
                });
}

void AppShellReactionsWiring::wireFlows() {
    ShellFlows::Services& flows = shell_.flows.services();
    flows.reloadLibrary = [this](Done reloaded) { reloadLibrary(std::move(reloaded)); };
    flows.provenance = [this](const std::string& slug, std::function<void(std::optional<ShellFlows::Provenance>)> found) {
        tasks_->run(this, [slug] { return ReconnectStorage::provenance(slug, Paths::stateDatabaseURL()); },
                    [found = std::move(found)](std::optional<ShellFlows::Provenance> provenance) { found(provenance); });
    };
}

void AppShellReactionsWiring::setQueueController(const std::shared_ptr<QueueController>& controller) {
    queue_ = controller;
    shell_.routes.services().queue = [this]() -> RoutedQueue* { return queue_.get(); };
}

void AppShellReactionsWiring::startPowerCoordinator() {
    if (power_ || !queue_) return;
    power_ = std::make_unique<PowerCoordinator>(
        powerMonitor_(), *queue_, [this] { return ShellReactions::batteryPolicy(currentSettings()); },
        [this](QueueAction action, PowerState state) {
            const std::string behavior = liveData_ ? liveData_->settings().batteryModeBehavior : "keep";
            ShellReactions::applyPowerChange(action, state, behavior, shell_.appMode);
        });
    power_->start();
}

void AppShellReactionsWiring::startMemoryPressureCoordinator() {
    if (memory_ || !queue_) return;
    memory_ = std::make_unique<MemoryPressureCoordinator>(memoryMonitor_(), *queue_, ShellReactions::applyMemoryPressure);
    memory_->start();
}

void AppShellReactionsWiring::runWatchlistScan(std::optional<std::vector<WatchTerm>> terms, Done done) {
    if (!scans_) {
        if (done) done();
        return;
    }
    scans_->runFull(std::move(terms), std::move(done));
}

void AppShellReactionsWiring::runMaintenance(Done done) { maintenance_->runMaintenance(std::move(done)); }

void AppShellReactionsWiring::startMaintenanceLoop() { maintenance_->startLoop(); }

void AppShellReactionsWiring::startLowDiskWarning() {
    shell_.lowDiskWarning.settingsChanged(currentSettings());
    shell_.lowDiskWarning.start();
}

void AppShellReactionsWiring::startObservers() {
    if (observers_) return;
    ShellEventObservers::Services services;
    services.notificationStoreExists = notificationStorePresent;
    services.completedInRun = [this]() -> std::int64_t { return queue_ ? queue_->completedInRun() : 0; };
    services.reloadLibrary = [this](Done reloaded) { reloadLibrary(std::move(reloaded)); };
    services.refreshLibraryNewCount = [this](Done counted) { refreshLibraryNewCount(std::move(counted)); };
    services.advanceBackfillCampaigns = [this](std::function<void(bool)> advanced) {
        maintenance_->advanceBackfillCampaigns(std::move(advanced));
    };
    services.startQueue = [this] {
        if (queue_) queue_->start(std::nullopt);
    };
    services.settings = [this] { return currentSettings(); };
    services.scanNewTranscript = [this](const std::string& guid, Done scanned) {
        if (scans_) {
            scans_->runForNewTranscript(guid, std::move(scanned));
        } else {
            scanned();
        }
    };
    observers_ = std::make_unique<ShellEventObservers>(std::move(services), EventBusAccess::shared());
}

void AppShellReactionsWiring::refreshLibraryNewCount(Done done) {
    if (!shell_.defaults.stringValue(libraryLastOpenedKey)) {
        try {
            shell_.defaults.setString(libraryLastOpenedKey, Event::nowISO());
        } catch (const std::exception& error) {
            Log::warn("AppShell", "AppShell: could not store a navigation preference", {{"error", LogRedaction::errorLogText(error)}});
        }
    }
    const std::string since = shell_.defaults.stringValue(libraryLastOpenedKey).value_or(Event::nowISO());
    tasks_->run(this, [since] { return doneCountSince(since); }, [this, done](std::int64_t count) {
        shell_.state.libraryNewCount = int(count);
        if (shell_.refresh) shell_.refresh();
        if (done) done();
    });
}

}  // namespace quillary::ui
