// The core's queue headers first: Qt's `emit` keyword must not reach them.
#include "QuillaryCore/Events/EventBus.hpp"
#include "QuillaryCore/Pipeline/QueueRunner.hpp"
#include "QuillaryUI/Screens/Queue/QueueController.hpp"

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Text/StringPieces.hpp"
#include "QuillaryUI/Screens/Queue/QueueRows.hpp"

namespace quillary::ui {
namespace {

constexpr const char* kComponent = "QueueController";

// Runs the write; the error's text when it failed.
std::optional<std::string> attempt(const std::function<void()>& write) {
    try {
        write();
        return std::nullopt;
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
}

}  // namespace

void QueueController::reload(std::function<void()> loaded) {
    if (reader_) runner_->load(*reader_, std::move(loaded));
    else if (loaded) loaded();
    syncItems();
    loadDeferred();
}

void QueueController::refresh() { reload(); }

void QueueController::updateArtworkMap(std::map<std::string, std::string> artworkBySlug) {
    showMaps_.artworkBySlug = std::move(artworkBySlug);
    syncItems();
    loadDeferred();
}

void QueueController::updateDisplayNameMap(std::map<std::string, std::string> displayNameBySlug) {
    showMaps_.displayNameBySlug = std::move(displayNameBySlug);
    syncItems();
    loadDeferred();
}

void QueueController::syncItems() {
    std::vector<QueueItem> rows;
    rows.reserve(runner_->items().size());
    const RowEta rowEta = [this](std::optional<double> progress) { return runner_->rowEtaFormatted(progress); };
    for (const QueueRunnerItem& item : runner_->items()) rows.push_back(queueRow(item, showMaps_, rowEta));
    items_ = std::move(rows);
    notify(Property::items);
    checkStopAfter();
}

void QueueController::loadDeferred() {
    StateStore store = store_;
    inBackground(
        [store]() -> std::vector<Episode> {
            try {
                return store.episodes().deferredEpisodes();
            } catch (const std::exception&) {
                return {};
            }
        },
        [this](std::vector<Episode> episodes) {
            std::vector<QueueItem> rows;
            rows.reserve(episodes.size());
            for (const Episode& episode : episodes) rows.push_back(deferredQueueRow(episode, showMaps_));
            deferredItems_ = std::move(rows);
            notify(Property::deferredItems);
        });
}

void QueueController::writeUpNext(std::function<void(StateStore&)> write, const char* failureMessage) {
    StateStore store = store_;
    inBackground([store, write = std::move(write)]() mutable { return attempt([&] { write(store); }); },
                 [this, failureMessage](std::optional<std::string> failure) {
                     if (failure) Log::error(kComponent, failureMessage, {{"error", *failure}});
                     reload();
                 });
}

void QueueController::addToUpNext(const std::vector<std::string>& guids) {
    if (guids.empty()) return;
    writeUpNext(
        [guids](StateStore& store) { store.episodes().moveToUpNext(guids, UpNextPosition::bottom); },
        "QueueController: addToUpNext failed");
}

void QueueController::playNext(const std::vector<std::string>& guids) {
    if (guids.empty()) return;
    writeUpNext(
        [guids](StateStore& store) { store.episodes().moveToUpNext(guids, UpNextPosition::top); },
        "QueueController: playNext failed");
}

void QueueController::removeFromUpNext(const std::vector<std::string>& guids) {
    if (guids.empty()) return;
    writeUpNext(
        [guids](StateStore& store) { store.episodes().removeFromUpNext(guids); },
        "QueueController: removeFromUpNext failed");
}

void QueueController::reorderUpNext(const std::vector<std::string>& orderedGuids) {
    writeUpNext(
        [orderedGuids](StateStore& store) { store.episodes().reorderUpNext(orderedGuids); },
        "QueueController: reorderUpNext failed");
}

void QueueController::dropFromOneOffs(const std::string& guid) {
    oneOffGuids_.erase(guid);
    if (oneOffBatch_.erase(guid) == 0) return;
    if (oneOffBatch_.empty()) oneOffBatchFirstGuid_.reset();
    Log::debug(kComponent, "Queue: dropped removed guid from in-flight batch", {{"guid", guid}});
}

void QueueController::setStatusOfEach(const std::vector<std::string>& guids, EpisodeStatus status,
                                      const char* failureMessage, const char* doneMessage, bool listGuids) {
    StateStore store = store_;
    using Outcome = std::pair<std::string, std::optional<std::string>>;
    inBackground(
        [store, guids, status]() {
            std::vector<Outcome> outcomes;
            for (const std::string& guid : guids) {
                // The store records the status's lifecycle event itself.
                outcomes.emplace_back(guid, attempt([&] { store.episodes().setStatus(guid, status); }));
            }
            return outcomes;
        },
        [this, guids, failureMessage, doneMessage, listGuids](std::vector<Outcome> outcomes) {
            std::int64_t count = 0;
            for (const auto& [guid, failure] : outcomes) {
                if (failure) {
                    Log::error(kComponent, failureMessage, {{"guid", guid}, {"error", *failure}});
                    continue;
                }
                dropFromOneOffs(guid);
                ++count;
            }
            LogContext context{{"count", std::to_string(count)}};
            if (listGuids) context.emplace_back("guids", StringPieces::join(guids, ","));
            Log::info(kComponent, doneMessage, context);
            reload();
        });
}

void QueueController::removeFromQueue(const std::vector<std::string>& guids) {
    if (guids.empty()) return;
    setStatusOfEach(guids, EpisodeStatus::deferred, "removeFromQueue failed", "Removed from queue (parked as deferred)",
                    false);
}

void QueueController::finalRemove(const std::vector<std::string>& guids) {
    if (guids.empty()) return;
    setStatusOfEach(guids, EpisodeStatus::skipped, "finalRemove failed",
                    "Permanently removed from queue (status=skipped)", true);
}

void QueueController::reinstate(const std::vector<std::string>& guids) {
    if (guids.empty()) return;
    StateStore store = store_;
    inBackground([store, guids]() mutable { return attempt([&] { store.episodes().requeue(guids); }); },
                 [this, guids](std::optional<std::string> failure) {
                     const std::string list = StringPieces::join(guids, ",");
                     if (failure) {
                         Log::error(kComponent, "reinstate failed", {{"guids", list}, {"error", *failure}});
                     } else {
                         Log::info(kComponent, "Reinstated deferred episodes",
                                   {{"count", std::to_string(guids.size())}, {"guids", list}});
                     }
                     reload();
                 });
}

void QueueController::reinstateToUpNext(const std::vector<std::string>& guids) {
    if (guids.empty()) return;
    StateStore store = store_;
    inBackground(
        [store, guids]() mutable {
            return attempt([&] {
                store.episodes().requeue(guids);
                store.episodes().moveToUpNext(guids, UpNextPosition::bottom);
            });
        },
        [this, guids](std::optional<std::string> failure) {
            if (failure) {
                Log::error(kComponent, "reinstateToUpNext failed",
                           {{"guids", StringPieces::join(guids, ",")}, {"error", *failure}});
            } else {
                Log::info(kComponent, "Reinstated deferred episodes into Up Next",
                          {{"count", std::to_string(guids.size())}});
            }
            reload();
        });
}

}  // namespace quillary::ui
