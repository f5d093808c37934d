#include "QuillaryUI/Screens/Queue/QueueViewModel.hpp"

#include <algorithm>

#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Characters.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryUI/Navigation/SampleData.hpp"

namespace quillary::ui {
namespace {

int countOf(const std::vector<QueueItem>& items, std::initializer_list<EpisodeStatusUI> statuses) {
    return int(std::count_if(items.begin(), items.end(), [&](const QueueItem& item) {
        return std::find(statuses.begin(), statuses.end(), item.status) != statuses.end();
    }));
}

}  // namespace

QueueViewModel::QueueViewModel(std::vector<QueueItem> items, QueueTimings timings, QObject* parent)
    : QObject(parent), items_(std::move(items)), timings_(std::move(timings)) {}

void QueueViewModel::setItems(std::vector<QueueItem> items) {
    items_ = std::move(items);
    emit itemsChanged();
}

int QueueViewModel::inFlightCount() const {
    return countOf(items_, {EpisodeStatusUI::transcribing, EpisodeStatusUI::downloading});
}

int QueueViewModel::pendingCount() const { return countOf(items_, {EpisodeStatusUI::queued, EpisodeStatusUI::pending}); }

int QueueViewModel::doneCount() const { return countOf(items_, {EpisodeStatusUI::done}); }

std::unique_ptr<QueueViewModel> QueueViewModel::sample() {
    std::vector<QueueItem> rows;
    for (const SampleCatalog::Entry& entry : SampleCatalog::allEpisodes()) {
        if (entry.episode.status == "done") continue;
        rows.push_back(sampleRow(entry.show.title, entry.show.avatarColors, entry.episode.guid, entry.episode.title,
                                 entry.episode.status));
    }
    const QueueTimings timings{"07:02", "41m", "6m 12s", "1h 18m", "Fri 09:01"};
    return std::make_unique<QueueViewModel>(std::move(rows), timings);
}

QueueItem QueueViewModel::sampleRow(const std::string& showTitle, const AvatarColors& showColors,
                                    const std::string& guid, const std::string& episodeTitle,
                                    const std::string& statusText) {
    QueueItem item;
    item.id = guid;
    item.showTitle = showTitle;
    item.episodeTitle = episodeTitle;
    item.status = episodeStatusFromRawValue(statusText).value_or(EpisodeStatusUI::pending);
    item.lane = queueLaneOf(statusText, 0);
    switch (item.status) {
        case EpisodeStatusUI::queued:
        case EpisodeStatusUI::pending: item.eta = "~20m"; break;
        case EpisodeStatusUI::transcribing:
            item.progress = 0.45;
            item.eta = "3m 40s";
            break;
        case EpisodeStatusUI::downloading:
            item.progress = 0.3;
            item.eta = "3m 40s";
            break;
        default: item.eta = "—"; break;
    }
    item.avatarColors = showColors;
    item.initials = sampleInitials(showTitle);
    return item;
}

std::string QueueViewModel::sampleInitials(const std::string& showTitle) {
    std::vector<std::string> words;
    for (std::string& piece : platform::unicode::splitAtWhitespace(showTitle))
        if (!piece.empty()) words.push_back(std::move(piece));
    if (words.size() < 2) return platform::unicode::uppercased(platform::unicode::graphemePrefix(showTitle, 2));
    return platform::unicode::uppercased(platform::unicode::graphemePrefix(words[0], 1) +
                                         platform::unicode::graphemePrefix(words[1], 1));
}

}  // namespace quillary::ui
