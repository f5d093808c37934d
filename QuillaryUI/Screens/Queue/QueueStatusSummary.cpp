#include "QuillaryUI/Screens/Queue/QueueStatusSummary.hpp"

#include <algorithm>
#include <cmath>

#include "QuillaryUI/Localisation/L.hpp"

namespace quillary::ui {
namespace {

using Kind = QueueStatusSummary::Kind;

bool isInFlight(const QueueItem& item) {
    return item.status == EpisodeStatusUI::transcribing || item.status == EpisodeStatusUI::downloading;
}

Kind runningKind(const QueueItem* current) {
    if (current == nullptr) return Kind::starting;
    if (current->isModelLoading) return Kind::modelLoading;
    if (current->isDiarizing) return Kind::diarizing;
    if (current->status == EpisodeStatusUI::downloading) return Kind::downloading;
    return Kind::transcribing;
}

Kind kindOf(QueueRunState runState, const QueueItem* current) {
    switch (runState) {
        case QueueRunState::pausing: return Kind::pausing;
        case QueueRunState::paused: return Kind::paused;
        case QueueRunState::stopped: return Kind::idle;
        case QueueRunState::running: return runningKind(current);
    }
    return Kind::idle;
}

bool showsPercent(Kind kind) { return kind == Kind::downloading || kind == Kind::transcribing || kind == Kind::diarizing; }

}  // namespace

QueueStatusSummary QueueStatusSummary::derive(QueueRunState runState, const std::vector<QueueItem>& items,
                                              std::int64_t completedInRun) {
    const auto found = std::find_if(items.begin(), items.end(), isInFlight);
    const QueueItem* current = found == items.end() ? nullptr : &*found;

    QueueStatusSummary summary;
    summary.kind = kindOf(runState, current);
    summary.pendingCount = int(std::count_if(items.begin(), items.end(), [](const QueueItem& item) {
        return item.status == EpisodeStatusUI::queued || item.status == EpisodeStatusUI::pending;
    }));
    summary.doneCount = int(completedInRun);
    summary.totalCount = int(items.size()) + int(completedInRun);
    if (current != nullptr) {
        summary.currentTitle = current->episodeTitle;
        // std::round takes halves away from zero: 0.125 gives 13.
        if (current->progress && showsPercent(summary.kind))
            summary.percent = int(std::round(*current->progress * 100));
    }
    return summary;
}

bool QueueStatusSummary::isActive() const { return kind != Kind::idle && kind != Kind::paused; }

QString QueueStatusSummary::localizedHeadline() const { return L(headlineKey(kind)); }

QString QueueStatusSummary::runPosition() const {
    return QString("%1/%2").arg(std::min(doneCount + 1, totalCount)).arg(totalCount);
}

const char* headlineKey(QueueStatusSummary::Kind kind) {
    switch (kind) {
        case Kind::idle: return "Queue is stopped";
        case Kind::starting: return "Starting…";
        case Kind::downloading: return "Downloading";
        case Kind::modelLoading: return "Loading model (first time only) …";
        case Kind::transcribing: return "Transcribing";
        case Kind::diarizing: return "Identifying speakers …";
        case Kind::paused: return "Paused";
        case Kind::pausing: return "Pausing — finishing current item, then pausing";
    }
    return "Queue is stopped";
}

}  // namespace quillary::ui
