// The core's queue headers first: Qt's `emit` keyword must not reach them.
#include "QuillaryCore/Events/EventBus.hpp"
#include "QuillaryCore/Pipeline/QueueRunner.hpp"
#include "QuillaryUI/Screens/Queue/QueueController.hpp"

#include <QMetaObject>
#include <QVariantMap>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/State/Watchlist.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"
#include "QuillaryUI/Updates/QueueQuiescing.hpp"

namespace quillary::ui {
namespace {

constexpr const char* kComponent = "QueueController";
constexpr const char* kShowLibraryTranscript = "quillary.showLibraryTranscript";
constexpr std::chrono::seconds kDiskFullBannerInterval{10};
constexpr std::chrono::seconds kRetryBackoff{60};

void post(const char* name, const QVariantMap& userInfo) {
    AppNotificationCenter::shared().post(QString::fromUtf8(name), userInfo);
}

void openTranscript(const std::string& guid) {
    post(kShowLibraryTranscript, {{"guid", QString::fromStdString(guid)}});
}

// What a run that finished nothing can tell of its pending episodes.
struct NoOpFindings {
    std::int64_t stillPending = 0;
    bool allPaused = false;
    bool anyInRetryBackoff = false;
};

std::set<std::string> pausedSlugs() {
    const std::vector<std::string> paused = Watchlist::pausedSlugs(Paths::watchlistURL());
    return {paused.begin(), paused.end()};
}

std::vector<Episode> pendingEpisodes(StateStore& store) {
    std::vector<Episode> pending;
    try {
        for (Episode& episode : store.episodes().allEpisodes()) {
            if (episode.statusText == "pending") pending.push_back(std::move(episode));
        }
    } catch (const std::exception&) {
        return {};
    }
    return pending;
}

NoOpFindings findNoOpCauses(StateStore& store, std::chrono::system_clock::time_point now) {
    const std::set<std::string> paused = pausedSlugs();
    const std::vector<Episode> pending = pendingEpisodes(store);
    NoOpFindings findings;
    findings.stillPending = static_cast<std::int64_t>(pending.size());
    bool everyPendingPaused = !pending.empty() && !paused.empty();
    for (const Episode& episode : pending) {
        if (!paused.contains(episode.showSlug)) everyPendingPaused = false;
        // A time in the future counts as recent too.
        if (!findings.anyInRetryBackoff && episode.attemptedAt &&
            now - Event::date(*episode.attemptedAt) < kRetryBackoff) {
            findings.anyInRetryBackoff = true;
        }
    }
    findings.allPaused = everyPendingPaused && !findings.anyInRetryBackoff;
    return findings;
}

}  // namespace

void QueueController::startObserving(std::string_view eventType,
                                     void (QueueController::*handler)(const Event&)) {
    auto stream = std::make_shared<EventStream>(bus_.subscribe(EventMatcher::exact(std::string(eventType))));
    observers_.emplace_back([this, stream, handler](std::stop_token stop) {
        while (std::optional<Event> event = stream->next(stop)) {
            // Queued onto the interface thread; dropped once the controller is gone.
            QMetaObject::invokeMethod(
                this, [this, handler, event = std::move(*event)] { (this->*handler)(event); }, Qt::QueuedConnection);
        }
    });
}

void QueueController::routeFinished(const Event& event) {
    if (!event.guid) return;
    const std::string& guid = *event.guid;
    if (oneOffBatch_.erase(guid) > 0) {
        if (!oneOffBatch_.empty() || !oneOffBatchFirstGuid_) return;
        const std::string first = *oneOffBatchFirstGuid_;
        oneOffBatchFirstGuid_.reset();
        Log::info(kComponent, "Queue: batch complete — routing to Library once", {{"firstGuid", first}});
        openTranscript(first);
        return;
    }
    if (oneOffGuids_.erase(guid) > 0) openTranscript(guid);
}

void QueueController::enqueueBatchAndRouteOnComplete(const std::vector<std::string>& guids) {
    if (guids.empty()) return;
    Log::info(kComponent, "Queue: batch enqueue — will route to Library once on completion",
              {{"count", std::to_string(guids.size())}, {"firstGuid", guids.front()}});
    oneOffBatch_.insert(guids.begin(), guids.end());
    oneOffBatchFirstGuid_ = guids.front();
    for (const std::string& guid : guids) enqueueFrontAndStart(guid, false);
}

void QueueController::finishedGuids(const std::vector<std::string>& guids,
                                    std::function<void(std::set<std::string>)> result) {
    if (!stateStoreAvailable_) {
        result({});
        return;
    }
    StateStore store = store_;
    inBackground(
        [store, guids]() {
            std::set<std::string> done;
            for (const std::string& guid : guids) {
                try {
                    const std::optional<Episode> episode = store.episodes().episode(guid);
                    if (episode && episode->statusText == "done") done.insert(guid);
                } catch (const std::exception&) {
                    // A failed lookup counts as not done.
                }
            }
            return done;
        },
        std::move(result));
}

void QueueController::handleDiskFullEvent(const Event&) { handleDiskFull(); }

void QueueController::handleDiskFull() {
    const auto now = clock_();
    if (lastDiskFullBanner_ && now - *lastDiskFullBanner_ < kDiskFullBannerInterval) return;
    lastDiskFullBanner_ = now;
    Log::warn(kComponent, "QueueController: disk full — pausing queue and surfacing banner",
              {{"runState", std::string(runStateName(runState_))}});
    // From pausing this is the second pause, which stops the in-flight work.
    if (runState_ == QueueRunState::running || runState_ == QueueRunState::pausing) pause();
    post(showErrorNotification,
         {{"title", L("Low disk space — queue paused")},
          {"detail", L("Quillary paused transcription because your computer is nearly out of disk space. Open Manage "
                       "Storage to remove files you no longer need, and empty the Trash — trashed items keep taking "
                       "up space until it's emptied. Then press Start to continue.")},
          {"action", "manageStorage"},
          {"action2", "openTrash"}});
}

void QueueController::handleRunFinishedNoOp() {
    StateStore store = store_;
    Clock clock = clock_;
    inBackground([store, clock]() mutable { return findNoOpCauses(store, clock()); },
                 [](NoOpFindings findings) {
                     QString title = L("Nothing was transcribed");
                     QString detail = L("Start finished without transcribing anything. Try Start again in a moment.");
                     if (findings.allPaused) {
                         title = L("Show paused — enable it to transcribe");
                         detail = L("Quillary skipped the pending episode(s) because their show is paused. Enable "
                                    "the show, then press Start again.");
                     }
                     Log::info(kComponent, "QueueController: run finished with 0 completed — surfacing no-op message",
                               {{"stillPending", std::to_string(findings.stillPending)},
                                {"allPaused", findings.allPaused ? "true" : "false"},
                                {"anyInRetryBackoff", findings.anyInRetryBackoff ? "true" : "false"}});
                     post(showErrorNotification, {{"title", title}, {"detail", detail}});
                 });
}

}  // namespace quillary::ui
