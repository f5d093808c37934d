// The core's queue headers first: Qt's `emit` keyword must not reach them.
#include "QuillaryCore/Events/EventBus.hpp"
#include "QuillaryCore/Pipeline/QueueRunner.hpp"
#include "QuillaryUI/Screens/Queue/QueueController.hpp"

#include <unistd.h>

#include <future>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Events/EventType.hpp"
#include "QuillaryCore/State/JobRepository.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Screens/Queue/NoOpQueueParts.hpp"

namespace quillary::ui {
namespace {

constexpr const char* kComponent = "QueueController";

}  // namespace

QString bandHelp(QueueRunState state) {
    switch (state) {
        case QueueRunState::stopped: return L("Queue is stopped");
        case QueueRunState::running: return L("Queue is running");
        case QueueRunState::pausing: return L("Pausing — finishing current item, then pausing");
        case QueueRunState::paused: return L("Queue is paused — press Start to resume");
    }
    return {};
}

QueueController::QueueController(EventBus& bus, Parts parts, Clock clock)
    : bus_(bus),
      clock_(std::move(clock)),
      store_(std::move(parts.store)),
      reader_(std::move(parts.reader)),
      downloader_(std::move(parts.downloader)),
      transcriber_(std::move(parts.transcriber)),
      ocrProcessor_(std::move(parts.ocrProcessor)),
      libraryWriter_(std::move(parts.libraryWriter)),
      diarizer_(std::move(parts.diarizer)),
      stateStoreAvailable_(parts.stateStoreAvailable),
      runner_(std::make_unique<QueueRunner>(bus)) {
    runner_->onItemsChanged = [this] { syncItems(); };
    runner_->onRunStateChanged = [this] { syncRunState(); };
    runner_->onRunFinishedNoOp = [this] { handleRunFinishedNoOp(); };
    statsTimer_.setInterval(std::chrono::seconds(1));
    connect(&statsTimer_, &QTimer::timeout, this, [this] { syncStats(); });
    reclaimOrphans();
    reload();
    startObserving(EventType::episodeTranscribed, &QueueController::routeFinished);
    startObserving(EventType::queueDiskFull, &QueueController::handleDiskFullEvent);
}

QueueController::~QueueController() {
    // The runner's callbacks reach into this object; none may run from here on.
    runner_->onItemsChanged = nullptr;
    runner_->onRunStateChanged = nullptr;
    runner_->onRunFinishedNoOp = nullptr;
    observers_.clear();
    database_.waitForDone();
    runner_.reset();
}

std::shared_ptr<QueueController> QueueController::makeNoOp() {
    // An in-memory database waits on no disk, but its statements still may
    // not run on the interface thread.
    Parts parts{std::async(std::launch::async, [] { return StateStore::inMemory(); }).get(),
                std::nullopt,
                std::make_shared<NoOpDownloader>(),
                std::make_shared<NoOpTranscriber>(),
                std::make_shared<NoOpOCRProcessor>(),
                std::make_shared<NoOpLibraryWriter>(),
                nullptr,
                true};
    return std::make_shared<QueueController>(EventBus::shared(), std::move(parts));
}

void QueueController::reclaimOrphans() {
    StateStore store = store_;
    inBackground(
        [store]() -> std::optional<std::pair<std::int64_t, bool>> {
            bool clean = false;
            try {
                clean = store.meta().consumeCleanShutdownFlag();
            } catch (const std::exception&) {
                clean = false;
            }
            try {
                const std::int64_t count = store.episodes().reclaimOrphanedInFlight(
                    clean, 2, static_cast<std::int32_t>(::getpid()), 600, processIsAlive);
                return std::make_pair(count, clean);
            } catch (const std::exception&) {
                return std::nullopt;
            }
        },
        [](std::optional<std::pair<std::int64_t, bool>> reclaimed) {
            if (!reclaimed || reclaimed->first <= 0) return;
            Log::info(kComponent, "QueueController: reset orphaned in-flight episodes",
                      {{"count", std::to_string(reclaimed->first)},
                       {"cleanShutdown", reclaimed->second ? "true" : "false"}});
        });
}

void QueueController::markCleanShutdown() {
    StateStore store = store_;
    database_.start([store] {
        try {
            store.meta().markCleanShutdown();
        } catch (const std::exception&) {
            // The next launch then treats this quit as a crash.
        }
    });
}

void QueueController::syncRunState() {
    setRunState(runner_->runState());
    syncStats();
}

void QueueController::setRunState(QueueRunState state) {
    runState_ = state;
    notify(Property::runState);
}

void QueueController::startStatsRefresh() {
    statsTimer_.start();
}

void QueueController::syncStats() {
    started_ = runner_->startedFormatted();
    notify(Property::started);
    elapsed_ = runner_->elapsedFormatted();
    notify(Property::elapsed);
    avgPerEp_ = runner_->avgPerEpisodeFormatted();
    notify(Property::avgPerEp);
    avgSecondsPerEpisode_ = runner_->estimatedSecondsPerEpisode();
    notify(Property::avgSecondsPerEpisode);
    eta_ = runner_->etaFormatted();
    notify(Property::eta);
    finish_ = runner_->finishFormatted();
    notify(Property::finish);
    finishTime_ = runner_->finishTimeFormatted();
    notify(Property::finishTime);
}

std::optional<std::string> QueueController::firstInProgressGuid() const {
    for (const QueueItem& item : items_) {
        if (item.status == EpisodeStatusUI::downloading || item.status == EpisodeStatusUI::transcribing) return item.id;
    }
    return std::nullopt;
}

std::int64_t QueueController::completedInRun() const { return runner_->completedInRun(); }

int QueueController::doneThisRun() const { return static_cast<int>(runner_->completedInRun()); }

int QueueController::remainingCount() const { return static_cast<int>(items_.size()); }

void QueueController::waitForBackgroundWork() { database_.waitForDone(); }

}  // namespace quillary::ui
