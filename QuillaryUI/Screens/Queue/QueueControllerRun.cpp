// The core's queue headers first: Qt's `emit` keyword must not reach them.
#include "QuillaryCore/Events/EventBus.hpp"
#include "QuillaryCore/Pipeline/QueueRunner.hpp"
#include "QuillaryUI/Screens/Queue/QueueController.hpp"

#include <algorithm>

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/Instagram/InstagramURLResolver.hpp"
#include "QuillaryCore/Instagram/SystemKeychainStore.hpp"
#include "QuillaryCore/Maintenance/DiskGuard.hpp"
#include "QuillaryCore/State/SettingsStore.hpp"
#include "QuillaryCore/State/Watchlist.hpp"
#include "QuillaryCore/Text/StringPieces.hpp"
#include "QuillaryCore/Tools/BinaryManager.hpp"
#include "QuillaryCore/Tools/Hardware.hpp"
#include "QuillaryUI/Updates/QueueQuiescing.hpp"

namespace quillary::ui {
namespace {

constexpr const char* kComponent = "QueueController";
constexpr const char* kConcurrencyAutoKey = "transcribeConcurrencyAuto";

std::string stateName(QueueRunState state) { return std::string(runStateName(state)); }

// The slugs of the paused shows, read afresh on every claim.
QueueWorker::SlugsProvider pausedShowsGuard() {
    return [] {
        std::vector<std::string> paused = Watchlist::pausedSlugs(Paths::watchlistURL());
        if (!paused.empty()) {
            Log::debug(kComponent, "QueueController: excluding paused show(s) from claim",
                       {{"count", std::to_string(paused.size())}, {"slugs", StringPieces::join(paused, ",")}});
        }
        return paused;
    };
}

QueueWorker::DiskSpaceCheck diskSpaceGuard(std::filesystem::path mediaDir) {
    return [mediaDir] {
        bool enabled = true;
        std::int64_t minFreeGb = 5;
        try {
            const Settings settings = SettingsStore::load(Paths::settingsURL(), false);
            enabled = settings.diskGuardEnabled;
            minFreeGb = settings.diskGuardMinFreeGb;
        } catch (const std::exception&) {
            // Unreadable settings keep the guard on at 5 GB.
        }
        return DiskGuard::shouldPause(mediaDir, minFreeGb, enabled);
    };
}

InstagramReResolver instagramReResolver(StateStore store) {
    return [store](const Episode& episode) mutable -> std::optional<std::string> {
        try {
            SystemKeychainStore keychain(SystemKeychainStore::service);
            const BinaryManager binaryManager(Paths::toolsDir());
            return InstagramURLResolver::freshURLForEpisode(episode, store, keychain, std::chrono::system_clock::now(),
                                                            binaryManager, Subprocess{});
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
}

// The run's order, pacing and guards; the guards share nothing with the controller.
void configureRun(QueueRunner::RunSetup& setup, const WorkerConfig& config,
                  const std::optional<std::vector<std::string>>& restrictToSlugs) {
    setup.queueOrder = "oldest_first";
    setup.config = config;
    setup.pollInterval = std::chrono::nanoseconds(500'000'000);
    setup.restrictToSlugs = restrictToSlugs;
    setup.diskSpaceFull = diskSpaceGuard(Paths::mediaDir());
    // Always, not only for a scoped run: a paused show is never claimed,
    // so the banner that says it was skipped tells the truth.
    setup.excludedSlugsProvider = pausedShowsGuard();
    setup.reResolveInstagramURL = instagramReResolver(setup.store);
}

// The rows the queue shows: pending, downloading, downloaded, transcribing.
std::int64_t activeEpisodeCount(StateStore& store) {
    try {
        std::map<std::string, std::int64_t> counts = store.episodes().episodeCountByStatus();
        return counts["pending"] + counts["downloading"] + counts["downloaded"] + counts["transcribing"];
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

bool QueueController::canRun(const char* action) const {
    if (stateStoreAvailable_ && reader_) return true;
    Log::error(kComponent, "QueueController: action ignored — state DB unavailable", {{"action", action}});
    return false;
}

void QueueController::start(const std::optional<std::vector<std::string>>& restrictToSlugs) {
    if (!canRun("start")) return;
    if (runState_ == QueueRunState::running) {
        Log::debug(kComponent, "QueueController.start() ignored — already running");
        return;
    }
    if (runState_ == QueueRunState::pausing || runState_ == QueueRunState::paused) {
        // The worker of the pausing run may still have episodes in flight; a
        // new run beside it would exceed the concurrency limit.
        Log::info(kComponent, "QueueController.start() during a pause — resuming the current run",
                  {{"runState", stateName(runState_)}});
        runner_->resume();
        syncRunState();
        return;
    }
    Log::info(kComponent, "QueueController starting queue",
              {{"pending", std::to_string(items_.size())},
               {"concurrency", std::to_string(workerConfig_.concurrencyLimit)},
               {"qos", std::string(rawValue(workerConfig_.taskQoS))},
               {"scoped", restrictToSlugs ? std::to_string(restrictToSlugs->size()) + " show(s)" : "nil (all)"},
               {"pauseGuardActive", restrictToSlugs ? "true" : "false"}});
    QueueRunner::RunSetup setup{store_, *reader_, downloader_, transcriber_, ocrProcessor_, libraryWriter_};
    configureRun(setup, workerConfig_, restrictToSlugs);
    setup.diarizer = diarizer_;
    runner_->start(std::move(setup));
    syncRunState();
    startStatsRefresh();
}

void QueueController::pause() {
    Log::info(kComponent, "QueueController pause requested", {{"runState", stateName(runState_)}});
    runner_->pause();
    syncRunState();
}

void QueueController::resume() {
    if (!canRun("resume")) return;
    Log::info(kComponent, "QueueController resume requested", {{"runState", stateName(runState_)}});
    runner_->resume();
    syncRunState();
}

void QueueController::stop() {
    Log::info(kComponent, "QueueController stop requested",
              {{"runState", stateName(runState_)}, {"completed", std::to_string(runner_->completedInRun())}});
    runner_->stop();
    statsTimer_.stop();
    syncRunState();
    syncStats();
}

void QueueController::enqueueFrontAndStart(const std::string& guid, bool oneOff) {
    if (!canRun("enqueue")) return;
    if (oneOff) oneOffGuids_.insert(guid);
    StateStore store = store_;
    inBackground(
        [store, guid]() -> std::optional<std::string> {
            try {
                store.episodes().enqueueFront(guid);
                return std::nullopt;
            } catch (const std::exception& error) {
                return std::string(error.what());
            }
        },
        [this, guid, oneOff](std::optional<std::string> failure) {
            if (failure) {
                Log::error(kComponent, "enqueueFront failed", {{"guid", guid}, {"error", *failure}});
            } else {
                Log::info(kComponent, "Enqueued to front", {{"guid", guid}, {"oneOff", oneOff ? "true" : "false"}});
            }
            // The run takes the rows it starts with as its pending work, so it
            // starts only once the runner holds the reloaded ones.
            reload([this] {
                if (runState_ != QueueRunState::running) start(std::nullopt);
            });
        });
}

void QueueController::autoStartIfEnabled(const Settings& settings) {
    if (!canRun("autoStartIfEnabled")) return;
    if (!settings.autoStartQueue) return;
    const std::int64_t delay = std::max<std::int64_t>(0, settings.autoStartDelaySeconds);
    StateStore store = store_;
    // The queue's size is read here, with the reload, so the decision never
    // rests on rows loaded before the launch's writes.
    inBackground([store]() mutable { return activeEpisodeCount(store); },
                 [this, delay](std::int64_t active) {
                     reload();
                     if (runState_ != QueueRunState::stopped || active == 0) return;
                     Log::info(kComponent, "QueueController: auto-starting queue (autoStartQueue on)",
                               {{"pending", std::to_string(active)}, {"delaySec", std::to_string(delay)}});
                     if (delay < 1) {
                         start(std::nullopt);
                         return;
                     }
                     QTimer::singleShot(std::chrono::seconds(delay), this, [this] {
                         if (runState_ == QueueRunState::stopped && !items_.empty()) start(std::nullopt);
                     });
                 });
}

void QueueController::applyMode(bool isPower, int manualConcurrency) {
    const bool concurrencyAuto =
        platform::userdefaults::UserDefaults(Paths::userDefaultsURL()).boolValue(kConcurrencyAutoKey).value_or(true);
    workerConfig_ = WorkerConfig::from(isPower, concurrencyAuto, manualConcurrency, Hardware::performanceCoreCount());
    Log::info(kComponent, "AppMode applied",
              {{"mode", isPower ? "power" : "background"},
               {"concurrency", std::to_string(workerConfig_.concurrencyLimit)},
               {"qos", std::string(rawValue(workerConfig_.taskQoS))}});
    runner_->applyConfig(workerConfig_);
}

void QueueController::stopQueueAfter(const std::string& guid) {
    stopAfterGuid_ = guid;
    Log::info(kComponent, "Queue will auto-stop after episode", {{"guid", guid}});
}

void QueueController::checkStopAfter() {
    if (!stopAfterGuid_) return;
    const std::string guid = *stopAfterGuid_;
    const auto& runnerItems = runner_->items();
    const bool stillQueued = std::any_of(runnerItems.begin(), runnerItems.end(),
                                         [&](const QueueRunnerItem& item) { return item.id == guid; });
    if (stillQueued) return;
    stopAfterGuid_.reset();
    if (runState_ != QueueRunState::running && runState_ != QueueRunState::pausing) return;
    Log::info(kComponent, "Stop-after target finished — stopping queue", {{"guid", guid}});
    stop();
}

}  // namespace quillary::ui
