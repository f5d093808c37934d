// A person's episode rows, read when the creators pane asks and kept until
// the next load.
#include "QuillaryUI/LiveDataLoader.hpp"

#include <algorithm>

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include "QuillaryCore/Sources/FeedDate.hpp"

namespace quillary::ui {
namespace {

constexpr std::int64_t kEpisodePage = 500;
constexpr std::size_t kItemsPerPerson = 50;

struct DatedEpisode {
    CreatorAggregatorEpisode episode;
    std::optional<QDateTime> published;
};

// Feeds store RFC 822 and ISO texts side by side: both are read as times.
std::optional<QDateTime> publicationTime(const std::string& pubDate) {
    if (const auto parsed = FeedDate::parse(pubDate)) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(parsed->time_since_epoch()).count();
        return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    }
    const QDate day = QDate::fromString(QString::fromStdString(pubDate.substr(0, 10)), "yyyy-MM-dd");
    if (!day.isValid()) return std::nullopt;
    return QDateTime(day, QTime(0, 0), Qt::UTC);
}

std::string firstTen(const std::string& text) { return QString::fromStdString(text).left(10).toStdString(); }

CreatorItem item(const DatedEpisode& dated) {
    const CreatorAggregatorEpisode& episode = dated.episode;
    CreatorItem row;
    row.id = episode.guid;
    row.title = episode.title;
    row.source = sourceKindFromRawString(episode.source);
    row.date = LiveDataLoader::formattedDate(episode.pubDate);
    row.dateRaw = dated.published ? dated.published->date().toString("yyyy-MM-dd").toStdString() : firstTen(episode.pubDate);
    if (episode.durationSec) row.duration = LiveDataLoader::formatDuration(*episode.durationSec);
    row.status = episodeStatusFromRawString(episode.status);
    return row;
}

}  // namespace

void LiveDataLoader::creatorItems(const std::string& creatorID, std::function<void(std::vector<CreatorItem>)> result) {
    if (const auto cached = creatorItemsByID_.find(creatorID); cached != creatorItemsByID_.end()) {
        result(cached->second);
        return;
    }
    const auto refs = creatorShowsByID_.find(creatorID);
    std::vector<CreatorShowRef> members = refs == creatorShowsByID_.end() ? std::vector<CreatorShowRef>{} : refs->second;
    const std::uint64_t generation = publishedLoadGeneration_;
    workers_.run(
        this, [reader = reader_, members] { return fetchCreatorItems(reader, members); },
        [this, creatorID, generation, result = std::move(result)](std::vector<CreatorItem> items) {
            // A load published meanwhile emptied the cache on purpose; do not refill it with older rows.
            if (generation == publishedLoadGeneration_) {
                creatorItemsByID_[creatorID] = items;
                notify(Property::creatorItemsByID);
            }
            result(std::move(items));
        });
}

std::optional<std::string> LiveDataLoader::showSlug(const std::string& creatorID, SourceKind source) const {
    const auto refs = creatorShowsByID_.find(creatorID);
    if (refs == creatorShowsByID_.end()) return std::nullopt;
    for (const CreatorShowRef& ref : refs->second) {
        if (sourceKindFromRawString(ref.source) == source) return ref.slug;
    }
    return std::nullopt;
}

std::vector<CreatorItem> LiveDataLoader::fetchCreatorItems(std::optional<StateReader> reader,
                                                           const std::vector<CreatorShowRef>& refs) {
    if (!reader) return {};
    std::vector<DatedEpisode> collected;
    for (const CreatorShowRef& ref : refs) {
        std::vector<Episode> episodes;
        try {
            episodes = reader->fetchEpisodesBySlug(ref.slug, std::nullopt, kEpisodePage);
        } catch (const std::exception&) {
            continue;
        }
        if (episodes.size() > kItemsPerPerson) episodes.resize(kItemsPerPerson);
        for (const Episode& episode : episodes) {
            collected.push_back({{episode.guid, episode.title, episode.pubDate, episode.statusText, episode.durationSec,
                                  ref.source},
                                 publicationTime(episode.pubDate)});
        }
    }
    // Newest first by the time the text means; unreadable dates last.
    std::stable_sort(collected.begin(), collected.end(), [](const DatedEpisode& a, const DatedEpisode& b) {
        if (!a.published || !b.published) return a.published.has_value() && !b.published.has_value();
        return *a.published > *b.published;
    });
    if (collected.size() > kItemsPerPerson) collected.resize(kItemsPerPerson);
    std::vector<CreatorItem> items;
    for (const DatedEpisode& dated : collected) items.push_back(item(dated));
    return items;
}

std::string LiveDataLoader::formattedDate(const std::string& pubDate) {
    const auto published = publicationTime(pubDate);
    if (!published) return firstTen(pubDate);
    return QLocale().toString(published->date(), "d. MMM yyyy").toStdString();
}

std::string LiveDataLoader::formatDuration(std::int64_t seconds) {
    const std::int64_t minutes = seconds / 60;
    if (seconds < 3600) return std::to_string(minutes) + " min";
    return std::to_string(minutes / 60) + "h " + std::to_string(minutes % 60) + "m";
}

}  // namespace quillary::ui
