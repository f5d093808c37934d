#include "QuillaryUI/Navigation/ShellStartup.hpp"

#include <QCoreApplication>
#include <QTimer>
#include <QUrl>

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/Ingest/ShowDisplay.hpp"
#include "QuillaryCore/Instagram/SystemKeychainStore.hpp"
#include "QuillaryCore/Pipeline/FeedIngestor.hpp"
#include "QuillaryCore/Quillary.hpp"
#include "QuillaryCore/State/StateReader.hpp"
#include "QuillaryUI/Components/ImageCache.hpp"
#include "QuillaryUI/IngestCoordinator.hpp"
#include "QuillaryUI/LiveDataLoader.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Navigation/AppShell.hpp"
#include "QuillaryUI/Navigation/AppShellReactionsWiring.hpp"
#include "QuillaryUI/Navigation/QuitDrainHandler.hpp"
#include "QuillaryUI/Navigation/ReconnectStorage.hpp"
#include "QuillaryUI/QuitDrainCoordinator.hpp"
#include "QuillaryUI/Screens/Creator/CreatorProfile.hpp"
#include "QuillaryUI/Screens/Queue/QueueController.hpp"
#include "QuillaryUI/UpdaterSettingsBridge.hpp"
#include "QuillaryUI/Updates/UpdateQueueHandlers.hpp"
#include "QuillaryUI/Updates/UpdateQuiesceCoordinator.hpp"

namespace quillary::ui {
namespace {

constexpr std::int64_t youtubeLimit = 50;

void runLater(std::chrono::milliseconds delay, std::function<void()> task) {
    QTimer::singleShot(delay, QCoreApplication::instance(), std::move(task));
}

std::filesystem::path toolFolder() { return Paths::userDataDir() / "bin"; }

bool readsAsURL(const std::string& text) {
    if (text.empty()) return false;
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty();
}

}  // namespace

ShellStartup::ShellStartup(AppShell& shell, LiveDataLoader& liveData, platform::userdefaults::UserDefaults& defaults,
                           Actions actions, QObject* parent)
    : QObject(parent),
      shell_(shell),
      liveData_(liveData),
      defaults_(defaults),
      actions_(std::move(actions)),
      previousSettings_(liveData.settings()),
      automation_(automationServices()),
      background_(std::make_unique<SMAppServiceLoginItem>(), {actions_.showWindow, actions_.quit},
                  ShellBackgroundMode::storedStatus),
      changeHandlers_({&background_.controller(),
                       [this](bool runningInBackground) { background_.syncMenuBarItem(runningInBackground); },
                       [this] { automation_.restart(); },
                       [this] { automation_.stop(); },
                       [this](bool isPower, std::int64_t manualConcurrency) {
                           if (queue_) queue_->applyMode(isPower, int(manualConcurrency));
                       },
                       &shell.appMode()}),
      consent_(defaults, [this](ModelProvisioner provisioner) { provisioning_.start(std::move(provisioner), nullptr); },
               &shell),
      dispatchers_(AppShellReactionsWiring::showNotionOutcome),
      sequence_(shell.state(), defaults, sequenceServices(), Quillary::version()) {
    connect(&liveData_, &LiveDataLoader::assigned, this, [this](LiveDataLoader::Property property) {
        if (property != LiveDataLoader::Property::settings) return;
        const Settings previous = std::exchange(previousSettings_, liveData_.settings());
        dispatchers_.settingsChanged(previousSettings_);
        changeHandlers_.settingsChanged(previous, previousSettings_);
    });
    connect(&shell_.appMode(), &AppModeController::modeChanged, this,
            [this](AppMode mode) { changeHandlers_.modeChanged(mode, liveData_.settings()); });
    dispatchers_.settingsChanged(previousSettings_);
    wireReconnect();
}

// The update hooks reach this object: they go with it.
ShellStartup::~ShellStartup() {
    UpdaterSettingsBridge& bridge = UpdaterSettingsBridge::shared();
    bridge.onUpdateAvailablePopupShown = [](const std::string&, const std::string&) {};
    bridge.onAutoInstallPending = [](const std::string&) {};
    bridge.onPreRelaunchQuiesce = [](UpdaterSettingsBridge::Done done) { done(); };
}

void ShellStartup::run() { sequence_.run(); }

void ShellStartup::queueJoined(std::shared_ptr<QueueController> queue) {
    queue_ = std::move(queue);
    installQuitDrainHandler();
    shell_.setQueueController(queue_);
    if (ingest_) ingest_->setQueueController(queue_);
    background_.setQueue(queue_);
    connect(queue_.get(), &QueueController::assigned, this, [this](QueueController::Property property) {
        if (property == QueueController::Property::runState) changeHandlers_.runStateChanged(queue_->runState());
    });
    for (auto& waiter : std::exchange(queueWaiters_, {})) waiter();
}

StartupSequence::Services ShellStartup::sequenceServices() {
    StartupSequence::Services s;
    s.loadData = [this](StartupSequence::Done loaded) { liveData_.load(std::move(loaded)); };
    s.currentSettings = [this] { return liveData_.settings(); };
    s.applyBackgroundMode = [this] { changeHandlers_.applyBackgroundMode(liveData_.settings()); };
    s.installQuitDrainHandler = [this] { installQuitDrainHandler(); };
    s.createIngestCoordinator = [this] { createIngestCoordinator(); };
    s.installUpdateHandlers = [this] { installUpdateHandlers(); };
    s.awaitQueue = [this](StartupSequence::Done joined) {
        if (queue_) return joined();
        queueWaiters_.push_back(std::move(joined));
    };
    s.autoStartQueue = [this](const Settings& settings) { queue_->autoStartIfEnabled(settings); };
    s.qwenProvisionerIfNeeded = [](const Settings& settings) { return QwenDownloadConsent::provisionerIfNeeded(settings); };
    s.startModelDownload = [this](ModelProvisioner provisioner) { provisioning_.start(std::move(provisioner), nullptr); };
    s.askQwenDownloadConsent = [this](ModelProvisioner provisioner) { consent_.ask(std::move(provisioner)); };
    s.startPowerCoordinator = [this] { shell_.reactions().startPowerCoordinator(); };
    s.startMemoryPressureCoordinator = [this] { shell_.reactions().startMemoryPressureCoordinator(); };
    s.missingRequiredTools = [] { return BinaryManager(toolFolder()).requiredToolsMissing(); };
    s.runWatchlistScan = [this](StartupSequence::Done done) {
        shell_.reactions().runWatchlistScan(std::nullopt, std::move(done));
    };
    s.runMaintenance = [this](StartupSequence::Done done) { shell_.reactions().runMaintenance(std::move(done)); };
    s.startMaintenanceLoop = [this] { shell_.reactions().startMaintenanceLoop(); };
    s.startLowDiskWarning = [this] { shell_.reactions().startLowDiskWarning(); };
    s.refreshStatusSnapshot = [this](StartupSequence::Done done) { liveData_.refreshStatusSnapshot(std::move(done)); };
    s.startQueue = [this] { queue_->start(std::nullopt); };
    // No first-run wizard is built yet, and its card could not be left: a
    // first launch opens the main window, the disclaimer still unaccepted.
    s.openFirstRunWizard = nullptr;
    s.announceUpdate = [this](const std::string& version, const std::string& link) { announceUpdate(version, link); };
    s.checkForUpdate = actions_.checkForUpdate;
    s.doneCountSince = [](const std::string& sinceISO) -> std::int64_t {
        std::optional<StateReader> reader = StateReader::openProductionForReading();
        return reader ? reader->doneCount(sinceISO) : 0;
    };
    s.updateQueueDisplayMaps = [this] {
        const auto& shows = liveData_.showsVM()->items;
        queue_->updateArtworkMap(artworkBySlug(shows));
        queue_->updateDisplayNameMap(displayNameBySlug(shows));
    };
    s.trimImageCache = [this] { tasks_.start([] { ImageCache::shared().sweepDiskCache(ImageCache::diskCapBytes); }); };
    s.preloadArtwork = [this] {
        ImageCache::shared().preload(artworkToPreload(liveData_.showsVM()->items, liveData_.allCreatorProfiles()));
    };
    s.applyQueueMode = [this](const Settings& settings) {
        queue_->applyMode(shell_.appMode().mode() == AppMode::power, int(settings.transcribeConcurrency));
    };
    s.startAutomationDaemon = [this](StartupSequence::Done started) { automation_.start(std::move(started)); };
    s.startWebhookDispatcher = [this] { dispatchers_.startWebhooks(); };
    s.startIntegrationDispatcher = [this] { dispatchers_.startIntegrations(); };
    s.startObservers = [this] { shell_.reactions().startObservers(); };
    s.stateChanged = [this] { shell_.refresh(); };
    return s;
}

AutomationDaemon::Services ShellStartup::automationServices() {
    AutomationDaemon::Services s;
    s.currentSettings = [this] { return liveData_.settings(); };
    s.openStore = []() -> std::optional<StateStore> {
        try {
            return StateStore(Paths::stateDatabaseURL(), true);
        } catch (const std::exception& error) {
            Log::error("QuillaryPro", "QuillaryPro: state DB open failed", {{"error", LogRedaction::errorLogText(error)}});
            return std::nullopt;
        }
    };
    s.refreshAll = [this](AutomationDaemon::Done done) {
        if (!ingest_) return done();
        ingest_->refreshAll(std::nullopt, false, std::move(done));
    };
    s.startQueue = [this](const std::vector<std::string>& slugs) {
        if (queue_) queue_->start(slugs);
    };
    s.watchlistURL = Paths::watchlistURL();
    return s;
}

// Until the queue is assembled, a quit has nothing to drain.
void ShellStartup::installQuitDrainHandler() {
    std::function<void()> markClean;
    if (queue_) markClean = [queue = queue_] { queue->markCleanShutdown(); };
    QuitDrainCoordinator::shared().handler =
        QuitDrainHandler(queue_, std::move(markClean), [] { return std::chrono::steady_clock::now(); }, runLater);
}

void ShellStartup::createIngestCoordinator() {
    if (ingest_) return;
    FeedIngestor ingestor(youtubeLimit, YouTubeResolver(BinaryManager(toolFolder())), std::nullopt,
                          std::make_shared<SystemKeychainStore>(SystemKeychainStore::service));
    ingest_ = std::make_unique<IngestCoordinator>(liveData_, std::move(ingestor));
    if (queue_) ingest_->setQueueController(queue_);
}

// The in-app notification centre is not part of this build: the desktop's
// notifications stand in for its update notices.
void ShellStartup::installUpdateHandlers() {
    UpdaterSettingsBridge& bridge = UpdaterSettingsBridge::shared();
    bridge.onUpdateAvailablePopupShown = [this](const std::string& version, const std::string& releaseURL) {
        announceUpdate(version, StartupSequence::checkedReleaseURL(releaseURL));
    };
    bridge.onAutoInstallPending = [this](const std::string& version) {
        if (!queue_) {
            Log::debug("Update", "Update: auto-install ready but queue idle — skipping pending notice");
            return;
        }
        UpdateQueueHandlers::makeAutoInstallPendingHandler(*queue_, [this](const std::string& ready) {
            if (actions_.notify) actions_.notify(L("Update ready"), QString::fromStdString(ready));
        })(version);
    };
    bridge.onPreRelaunchQuiesce = [this](UpdaterSettingsBridge::Done done) {
        if (!queue_) return done();
        UpdateQuiesceCoordinator::run(*queue_, UpdateResumeMarker(defaults_), UpdateQuiesceCoordinator::productionPoll,
                                      UpdateQuiesceCoordinator::productionBackstop,
                                      [] { return std::chrono::system_clock::now(); }, runLater, std::move(done));
    };
}

void ShellStartup::announceUpdate(const std::string& version, const std::string& releaseURL) {
    if (!actions_.notify) return;
    actions_.notify(L("A new version of Quillary is available"),
                    QString::fromStdString(version + (releaseURL.empty() ? "" : "\n" + releaseURL)));
}

// The library database and the followed-shows file are read and written on
// the window's workers. The provenance lookup and the library reload are the
// shell's reactions'.
void ShellStartup::wireReconnect() {
    ShellFlows::Services& flows = shell_.flows().services();
    flows.deferProvenance = [this](const std::string& slug, std::chrono::system_clock::time_point until,
                                   ShellFlows::Done done) {
        tasks_.run(
            this,
            [slug, until] {
                ReconnectStorage::deferUntil(slug, until, Paths::stateDatabaseURL());
                return true;
            },
            [done = std::move(done)](bool) { done(); });
    };
    flows.bindSource = [this](const ShellFlows::PickedSource& source,
                              std::function<void(std::optional<std::string>)> answer) {
        tasks_.run(
            this,
            [source] { return ReconnectStorage::bind(source, Paths::stateDatabaseURL(), Paths::watchlistURL()); },
            std::move(answer));
    };
    flows.ingestReconnected = [this](const std::string& slug, std::function<void(bool)> done) {
        ingestReconnected(slug, std::move(done));
    };
    flows.refreshStatusSnapshot = [this](ShellFlows::Done done) { liveData_.refreshStatusSnapshot(std::move(done)); };
}

void ShellStartup::ingestReconnected(const std::string& slug, std::function<void(bool found)> done) {
    tasks_.run(
        this, [slug] { return ReconnectStorage::followedShow(slug, Paths::watchlistURL()); },
        [this, done = std::move(done)](std::optional<Show> show) {
            if (!show) return done(false);
            if (!ingest_) return done(true);
            ingest_->ingest(*show, false, true, [this, show = *show, done] {
                if (!ingest_) return done(true);
                ingest_->applyBackfillPolicy(show, [done] { done(true); });
            });
        });
}

std::map<std::string, std::string> ShellStartup::artworkBySlug(const std::vector<ShowsViewModel::ShowItem>& shows) {
    std::map<std::string, std::string> artwork;
    for (const auto& item : shows) {
        if (item.artworkUrl && !item.artworkUrl->empty()) artwork.emplace(item.show.slug, *item.artworkUrl);
    }
    return artwork;
}

std::map<std::string, std::string> ShellStartup::displayNameBySlug(
    const std::vector<ShowsViewModel::ShowItem>& shows) {
    std::map<std::string, std::string> names;
    for (const auto& item : shows) names.emplace(item.show.slug, displayName(item.show));
    return names;
}

std::vector<std::string> ShellStartup::artworkToPreload(const std::vector<ShowsViewModel::ShowItem>& shows,
                                                        const std::vector<CreatorProfile>& creators) {
    std::vector<std::string> urls;
    for (const auto& item : shows) {
        if (item.artworkUrl && readsAsURL(*item.artworkUrl)) urls.push_back(*item.artworkUrl);
    }
    for (const CreatorProfile& creator : creators) {
        if (creator.artworkUrl && readsAsURL(*creator.artworkUrl)) urls.push_back(*creator.artworkUrl);
    }
    return urls;
}

}  // namespace quillary::ui
