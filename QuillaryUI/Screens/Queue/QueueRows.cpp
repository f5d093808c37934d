// The pipeline's header first: Qt's `emit` keyword must not reach its event bus.
#include "QuillaryCore/Pipeline/Pipeline.hpp"
#include "QuillaryUI/Screens/Queue/QueueRows.hpp"

#include <QString>
#include <QStringList>

namespace quillary::ui {
namespace {

std::optional<std::string> lookUp(const std::map<std::string, std::string>& map, const std::string& key) {
    const auto found = map.find(key);
    if (found == map.end()) return std::nullopt;
    return found->second;
}

// Colours, initials and artwork of the show.
void dressForShow(QueueItem& row, const std::string& slug, const QueueShowMaps& maps) {
    row.showTitle = lookUp(maps.displayNameBySlug, slug).value_or(slug);
    row.avatarColors = AvatarPalette().colors(slug);
    row.initials = queueRowInitials(slug);
    const std::optional<std::string> artwork = lookUp(maps.artworkBySlug, slug);
    if (artwork && !artwork->empty()) row.artworkUrl = artwork;
}

}  // namespace

QueueItem queueRow(const QueueRunnerItem& item, const QueueShowMaps& maps, const RowEta& rowEta) {
    QueueItem row;
    row.id = item.id;
    row.episodeTitle = item.title;
    row.status = episodeStatusFromRawString(item.statusRaw);
    // From the raw text, so an unknown status still gets its lane.
    row.lane = queueLaneOf(item.statusRaw, item.priority);
    row.isModelLoading = item.phase == Pipeline::modelLoadingPhase;
    row.isDiarizing = item.phase == Pipeline::diarizingPhase;
    dressForShow(row, item.showSlug, maps);
    if (row.isModelLoading) return row;
    const bool downloading = row.status == EpisodeStatusUI::downloading;
    if (downloading || row.status == EpisodeStatusUI::transcribing) {
        const Pipeline::PhaseStep step = Pipeline::phaseStep(item.progress.value_or(0), downloading);
        row.progress = step.fraction;
        row.stepLabel = std::to_string(step.step) + "/" + std::to_string(step.total);
    } else {
        row.progress = item.progress;
    }
    row.eta = rowEta(item.progress);
    return row;
}

QueueItem deferredQueueRow(const Episode& episode, const QueueShowMaps& maps) {
    QueueItem row;
    row.id = episode.guid;
    row.episodeTitle = episode.title;
    row.status = episodeStatusFromRawString(episode.statusText);
    row.lane = QueueLane::comingUp;
    dressForShow(row, episode.showSlug, maps);
    return row;
}

std::string queueRowInitials(std::string_view slug) {
    const QStringList pieces =
        QString::fromUtf8(slug.data(), static_cast<qsizetype>(slug.size())).split('-', Qt::SkipEmptyParts);
    if (pieces.isEmpty()) return "??";
    if (pieces.size() == 1) return pieces.front().left(2).toUpper().toStdString();
    return (pieces.at(0).left(1) + pieces.at(1).left(1)).toUpper().toStdString();
}

}  // namespace quillary::ui
