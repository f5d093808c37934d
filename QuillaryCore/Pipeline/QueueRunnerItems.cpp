// The runner's item list, its refresh, progress events and the estimates.
#include <algorithm>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "Platform/Unicode/DateTemplate.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Models/EpisodeStatus.hpp"
#include "QuillaryCore/Pipeline/QueueRunner.hpp"

namespace quillary {
namespace {

constexpr const char* kComponent = "QueueRunner";
constexpr const char* kNoValue = "\u2014";
constexpr double kMinProgressForEstimate = 0.05;
constexpr double kThreeDaysSeconds = 259'200;
constexpr std::chrono::milliseconds kReaderBusyTimeout{1000};

std::vector<Episode> activeRowsInQueueOrder(const std::vector<Episode>& rows) {
    std::vector<Episode> active;
    for (const Episode& row : rows) {
        if (row.isActive()) active.push_back(row);
    }
    QueueRunner::sortInQueueOrder(active);
    return active;
}

std::optional<std::string> progressText(const std::optional<double>& progress) {
    if (!progress) return std::nullopt;
    return fmt::format("{:.4f}", *progress);
}

// The refresh compares what the screen shows; title, show and priority are
// left out on purpose.
bool sameAsShown(const std::vector<QueueRunnerItem>& a, const std::vector<QueueRunnerItem>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id || a[i].statusRaw != b[i].statusRaw || a[i].phase != b[i].phase ||
            progressText(a[i].progress) != progressText(b[i].progress)) {
            return false;
        }
    }
    return true;
}

}  // namespace

void QueueRunner::sortInQueueOrder(std::vector<Episode>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const Episode& a, const Episode& b) {
        if (a.priority != b.priority) return a.priority > b.priority;
        if (a.backfillSeq.has_value() != b.backfillSeq.has_value()) return a.backfillSeq.has_value();
        if (a.backfillSeq && b.backfillSeq && *a.backfillSeq != *b.backfillSeq) return *a.backfillSeq < *b.backfillSeq;
        if (a.backfillSeq && b.backfillSeq) return false;
        return a.pubDate < b.pubDate;
    });
}

std::optional<std::vector<Episode>> QueueRunner::readRows(StateReader reader, const char* failureMessage) {
    try {
        return reader.allEpisodes();
    } catch (const std::exception& error) {
        Log::error(kComponent, failureMessage, {{"error", LogRedaction::errorLogText(error)}});
        return std::nullopt;
    }
}

StateReader QueueRunner::openReader(const std::filesystem::path& databaseURL) {
    return StateReader(databaseURL, kReaderBusyTimeout);
}

void QueueRunner::load(StateReader reader, Callback loaded) {
    std::weak_ptr<QueueRunner*> handle = self_;
    loadQueue_->async([handle, reader, loaded = std::move(loaded)] {
        std::vector<Episode> rows =
            readRows(reader, "QueueRunner.load: DB read failed — showing an empty queue this pass")
                .value_or(std::vector<Episode>{});
        postToMain(handle, [rows = std::move(rows), loaded](QueueRunner& runner) {
            runner.replaceItems(rows);
            runner.notify(loaded);
        });
    });
}

void QueueRunner::replaceItems(const std::vector<Episode>& rows) {
    items_.clear();
    for (const Episode& row : activeRowsInQueueOrder(rows)) {
        items_.push_back(QueueRunnerItem{row.guid, row.showSlug, row.title, row.statusText, row.priority, std::nullopt,
                                         std::nullopt});
    }
    Log::debug(kComponent, "QueueRunner loaded items from DB",
               {{"active", std::to_string(items_.size())}, {"total", std::to_string(rows.size())}});
    notify(onItemsChanged);
}

void QueueRunner::refreshItems(const std::vector<Episode>& rows) {
    std::set<std::string> activeGuids;
    std::map<std::string, bool> firstFinishedByGuid;
    for (const Episode& row : rows) {
        if (row.isActive()) activeGuids.insert(row.guid);
        firstFinishedByGuid.try_emplace(row.guid, row.isFinished());
    }
    for (const QueueRunnerItem& item : items_) {
        if (activeGuids.count(item.id)) continue;
        auto found = firstFinishedByGuid.find(item.id);
        if (found != firstFinishedByGuid.end() && found->second) ++completedInRun_;
    }

    std::vector<QueueRunnerItem> fresh;
    for (const Episode& row : activeRowsInQueueOrder(rows)) {
        QueueRunnerItem item{row.guid, row.showSlug, row.title, row.statusText, row.priority, std::nullopt, std::nullopt};
        if (auto progress = progressByGuid_.find(row.guid); progress != progressByGuid_.end()) {
            item.progress = progress->second;
        }
        if (auto phase = phaseByGuid_.find(row.guid); phase != phaseByGuid_.end()) item.phase = phase->second;
        fresh.push_back(std::move(item));
    }
    std::erase_if(progressByGuid_, [&](const auto& entry) { return !activeGuids.count(entry.first); });
    std::erase_if(phaseByGuid_, [&](const auto& entry) { return !activeGuids.count(entry.first); });

    if (sameAsShown(fresh, items_)) return;
    items_ = std::move(fresh);
    notify(onItemsChanged);
}

void QueueRunner::handleProgressEvent(const Event& event) {
    if (!event.guid || event.payload.empty()) return;
    auto fraction = event.payload.find("fraction");
    if (fraction == event.payload.end() || fraction->second.kind() != JSONValue::Kind::number) return;
    const std::string& guid = *event.guid;
    const double clamped = std::max(std::min(fraction->second.asNumber(), 1.0), 0.0);
    progressByGuid_[guid] = clamped;
    auto phase = event.payload.find("phase");
    if (phase != event.payload.end() && phase->second.kind() == JSONValue::Kind::string) {
        phaseByGuid_[guid] = phase->second.asString();
    }

    auto item = std::find_if(items_.begin(), items_.end(), [&](const QueueRunnerItem& row) { return row.id == guid; });
    if (item == items_.end()) return;
    item->progress = clamped;
    auto storedPhase = phaseByGuid_.find(guid);
    item->phase = storedPhase == phaseByGuid_.end() ? std::nullopt : std::optional(storedPhase->second);
    notify(onItemsChanged);
}

// Estimates -------------------------------------------------------------------

std::int64_t QueueRunner::pendingCount() const {
    return std::count_if(items_.begin(), items_.end(), [](const QueueRunnerItem& item) {
        return episodeStatusFromRawValue(item.statusRaw) == EpisodeStatus::pending;
    });
}

std::optional<double> QueueRunner::maxProgress() const {
    if (progressByGuid_.empty()) return std::nullopt;
    double largest = 0;
    for (const auto& [guid, fraction] : progressByGuid_) largest = std::max(largest, fraction);
    return largest;
}

std::optional<double> QueueRunner::elapsedSeconds() const {
    if (!runStartedAt_ || runState_ == QueueRunState::stopped) return std::nullopt;
    return std::chrono::duration<double>(clock_() - *runStartedAt_).count();
}

std::optional<double> QueueRunner::avgSecondsPerEpisode() const {
    const auto elapsed = elapsedSeconds();
    if (completedInRun_ > 0 && elapsed) return *elapsed / static_cast<double>(completedInRun_);
    return std::nullopt;
}

std::optional<double> QueueRunner::estimatedSecondsPerEpisode(std::optional<double> elapsed, std::int64_t completed,
                                                              std::optional<double> maxProgress) {
    if (!elapsed) return std::nullopt;
    if (completed > 0) return *elapsed / static_cast<double>(completed);
    if (maxProgress && *maxProgress >= kMinProgressForEstimate) return *elapsed / *maxProgress;
    return std::nullopt;
}

std::optional<double> QueueRunner::etaSeconds(std::optional<double> elapsed, std::int64_t completed,
                                              std::int64_t pending, std::optional<double> maxProgress) {
    if (!elapsed) return std::nullopt;
    if (completed > 0) {
        if (pending <= 0) return std::nullopt;
        return *elapsed / static_cast<double>(completed) * static_cast<double>(pending);
    }
    if (!maxProgress || *maxProgress < kMinProgressForEstimate) return std::nullopt;
    // The episode in flight finishes in (S - E), then each pending one takes S.
    const double perEpisode = *elapsed / *maxProgress;
    return perEpisode * static_cast<double>(pending) + std::max(perEpisode - *elapsed, 0.0);
}

std::optional<double> QueueRunner::estimatedSecondsPerEpisode() const {
    return estimatedSecondsPerEpisode(elapsedSeconds(), completedInRun_, maxProgress());
}

std::optional<double> QueueRunner::etaSeconds() const {
    return etaSeconds(elapsedSeconds(), completedInRun_, pendingCount(), maxProgress());
}

std::string QueueRunner::formatDuration(double seconds) {
    const auto whole = static_cast<std::int64_t>(std::trunc(seconds));
    if (whole >= 3600) return fmt::format("{}h {}m", whole / 3600, (whole % 3600) / 60);
    if (whole >= 60) return fmt::format("{}m {}s", whole / 60, whole % 60);
    return fmt::format("{}s", whole);
}

std::string QueueRunner::elapsedFormatted() const {
    const auto elapsed = elapsedSeconds();
    return elapsed ? formatDuration(*elapsed) : kNoValue;
}

std::string QueueRunner::avgPerEpisodeFormatted() const {
    const auto estimate = estimatedSecondsPerEpisode();
    return estimate ? formatDuration(*estimate) : kNoValue;
}

std::string QueueRunner::etaFormatted() const {
    const auto eta = etaSeconds();
    return eta && *eta > 0 ? formatDuration(*eta) : kNoValue;
}

std::string QueueRunner::finishFormatted() const {
    const auto eta = etaSeconds();
    if (!eta || *eta <= 0) return kNoValue;
    const auto finish = clock_() + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                       std::chrono::duration<double>(*eta));
    return platform::unicode::formatDate(finish, *eta > kThreeDaysSeconds ? "dMMMjmm" : "EEEjmm");
}

std::optional<std::string> QueueRunner::finishTimeFormatted() const {
    const auto eta = etaSeconds();
    if (!eta || *eta <= 0) return std::nullopt;
    const auto finish = clock_() + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                       std::chrono::duration<double>(*eta));
    return platform::unicode::formatDate(finish, "jmm");
}

std::string QueueRunner::startedFormatted() const {
    return runStartedAt_ ? platform::unicode::formatDate(*runStartedAt_, "jmm") : kNoValue;
}

std::string QueueRunner::rowEtaFormatted(std::optional<double> progress) const {
    const auto estimate = estimatedSecondsPerEpisode();
    if (!progress || *progress <= kMinProgressForEstimate || *progress >= 1 || !estimate) return kNoValue;
    const double remaining = (1 - *progress) * *estimate;
    return remaining > 0 ? formatDuration(remaining) : kNoValue;
}

}  // namespace quillary
