// The record of one load: the followed shows joined with what the library
// database says about them. Runs on a worker; every failed question counts
// as an empty answer.
#include "QuillaryUI/LiveDataLoader.hpp"

#include <algorithm>
#include <set>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/Ingest/LocalIngestService.hpp"
#include "QuillaryCore/Ingest/ShowDisplay.hpp"
#include "QuillaryCore/Models/EpisodeStatus.hpp"
#include "QuillaryCore/Shows/CreatorAggregator.hpp"
#include "QuillaryCore/Shows/ShowsMerge.hpp"

namespace quillary::ui {
namespace {

constexpr const char* kComponent = "LiveData";
constexpr std::int64_t kEpisodePage = 500;
constexpr std::int64_t kFailedLimit = 200;
constexpr std::int64_t kHitsLimit = 500;
constexpr std::size_t kRecentItemsLimit = 50;

struct Counts {
    std::int64_t done = 0;
    std::int64_t pending = 0;
    std::int64_t total = 0;
};

template <typename Result, typename Read>
Result orEmpty(Read read) {
    try {
        return read();
    } catch (const std::exception&) {
        return Result{};
    }
}

Counts countsFrom(const std::map<std::string, std::int64_t>& byStatus) {
    static const std::set<std::string> onTheirWay{"pending", "queued", "downloading", "downloaded", "transcribing"};
    Counts counts;
    for (const auto& [status, count] : byStatus) {
        counts.total += count;
        if (status == "done") counts.done = count;
        if (onTheirWay.contains(status)) counts.pending += count;
    }
    counts.pending = std::max<std::int64_t>(counts.pending, 0);
    return counts;
}

std::optional<std::string> nonEmpty(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional(text);
}

template <typename Map>
std::optional<typename Map::mapped_type> lookup(const Map& map, const std::string& key) {
    const auto found = map.find(key);
    return found == map.end() ? std::nullopt : std::optional(found->second);
}

FailedViewModel::FailedItem failedItem(const Episode& episode, const LoadedData& data, const AvatarPalette& palette) {
    FailedViewModel::FailedItem item;
    item.id = episode.guid;
    item.episodeTitle = episode.title;
    item.showTitle = lookup(data.slugToTitle, episode.showSlug).value_or(episode.showSlug);
    item.showSlug = episode.showSlug;
    item.errorText = episode.errorText.value_or("Unknown error");
    item.errorCategory = episode.errorCategory;
    item.attempts = episode.attempts;
    item.avatarColors = palette.colors(episode.showSlug);
    item.initials = AvatarPalette::hubInitials(item.showTitle);
    item.artworkUrl = lookup(data.slugToArtwork, episode.showSlug);
    item.failedAt = episode.completedAt ? episode.completedAt : episode.attemptedAt;
    return item;
}

void addCreators(LoadedData& data, const std::map<std::string, Counts>& countsBySlug,
                 const std::map<std::string, std::string>& latestDates) {
    std::vector<CreatorAggregatorShow> shows;
    for (const LibraryShowItem& row : data.libraryShows) {
        const Show& show = row.show;
        shows.push_back({show.slug, show.title, show.source, show.author.value_or(""),
                         lookup(countsBySlug, show.slug).value_or(Counts{}).done, {}, show.creator, show.artworkUrl,
                         show.rss});
    }
    const std::vector<AggregatedCreator> people = CreatorAggregator::aggregate(shows, kRecentItemsLimit);
    for (const AggregatedCreator& person : people) {
        std::vector<CreatorShowRef>& refs = data.creatorShowsByID[person.id];
        std::optional<std::string> newest;
        for (const auto& [source, show] : person.showsBySource) {
            data.creatorNameBySlug[show.slug] = person.displayName;
            refs.push_back({show.slug, show.source});
            const auto date = lookup(latestDates, show.slug);
            if (date && (!newest || *date > *newest)) newest = date;
        }
        data.allCreatorProfiles.push_back(LiveDataLoader::toCreatorProfile(person, newest));
    }
    if (!people.empty()) data.creatorProfile = LiveDataLoader::toCreatorProfile(people.front(), std::nullopt);
}

}  // namespace

LoadedData LiveDataLoader::buildLoadedData(const std::vector<Show>& shows, const ProgressCallback& progress) {
    LoadedData data;
    const std::string databasePath = Paths::stateDatabaseURL().string();
    try {
        data.reader = StateReader::openProductionForReading();
    } catch (const std::exception&) {
        data.reader.reset();
    }
    if (!data.reader) {
        Log::warn(kComponent, "LiveDataLoader: production DB not readable (fresh install or locked?)",
                  {{"path", databasePath}});
    } else {
        Log::debug(kComponent, "LiveDataLoader: production DB opened for reading", {{"path", databasePath}});
    }
    std::optional<StateReader>& reader = data.reader;

    std::vector<std::string> dbSlugs;
    std::map<std::string, Counts> countsBySlug;
    std::set<std::string> localOnly;
    if (reader) {
        dbSlugs = orEmpty<std::vector<std::string>>([&] { return reader->allShowSlugs(); });
        std::set<std::string> slugs(dbSlugs.begin(), dbSlugs.end());
        for (const Show& show : shows) slugs.insert(show.slug);
        const auto total = static_cast<std::int64_t>(slugs.size());
        std::int64_t index = 0;
        for (const std::string& slug : slugs) {
            countsBySlug[slug] = countsFrom(
                orEmpty<std::map<std::string, std::int64_t>>([&] { return reader->episodeCountsByStatus(slug); }));
            if (progress) progress(++index, total);
        }
        localOnly = orEmpty<std::set<std::string>>([&] { return reader->localOnlyShowSlugs(); });
    }

    std::map<std::string, OrphanedShows::Counts> doneAndTotal;
    std::map<std::string, ShowsMerge::Counts> doneAndPending;
    for (const auto& [slug, counts] : countsBySlug) {
        doneAndTotal[slug] = {counts.done, counts.total};
        doneAndPending[slug] = {counts.done, counts.pending};
    }
    data.orphanedShowSlugs = OrphanedShows::enumerate(dbSlugs, shows, doneAndTotal, localOnly);
    Log::debug(kComponent, "LiveDataLoader: orphaned-show enumeration",
               {{"dbSlugs", std::to_string(dbSlugs.size())},
                {"oneOffExcluded", std::to_string(localOnly.size())},
                {"orphaned", std::to_string(data.orphanedShowSlugs.size())}});

    const AvatarPalette palette;
    const std::vector<ShowsMerge::MergedItem> merged = ShowsMerge::merge(shows, doneAndPending);
    for (const ShowsMerge::MergedItem& item : merged) {
        if (item.show.slug == LocalIngestService::localFilesBucketSlug) continue;
        data.libraryShows.push_back({item.show.slug, item.show,
                                     lookup(countsBySlug, item.show.slug).value_or(Counts{}).total,
                                     palette.colors(item.show.slug), nonEmpty(item.show.artworkUrl)});
    }
    const auto latestDates =
        reader ? orEmpty<std::map<std::string, std::string>>([&] { return reader->latestPubDates(); })
               : std::map<std::string, std::string>{};
    if (reader && !data.libraryShows.empty()) {
        data.initialEpisodes = orEmpty<std::vector<Episode>>([&] {
            return reader->fetchEpisodesBySlug(data.libraryShows.front().show.slug, std::nullopt, kEpisodePage);
        });
    }
    for (const ShowsMerge::MergedItem& item : merged) {
        const std::string& slug = item.show.slug;
        const auto counts = lookup(countsBySlug, slug);
        const std::int64_t held =
            counts ? std::max<std::int64_t>(counts->total - item.doneCount - item.pendingCount, 0) : 0;
        data.showsItems.push_back({slug, item.show, item.show.enabled, item.doneCount, item.pendingCount, held,
                                   palette.colors(slug), nonEmpty(item.show.artworkUrl), item.show.addedAt,
                                   lookup(latestDates, slug), item.isOneOff});
    }
    for (const Show& show : shows) {
        data.slugToTitle.try_emplace(show.slug, displayName(show));
        if (!show.artworkUrl.empty()) data.slugToArtwork.try_emplace(show.slug, show.artworkUrl);
    }
    if (reader) {
        for (const Episode& episode :
             orEmpty<std::vector<Episode>>([&] { return reader->fetchFailed(std::nullopt, kFailedLimit); })) {
            data.failedItems.push_back(failedItem(episode, data, palette));
        }
    }
    addCreators(data, countsBySlug, latestDates);
    if (reader) {
        data.watchlistHits = orEmpty<std::vector<WatchlistHitRow>>([&] { return reader->fetchWatchlistHits(false, kHitsLimit); });
        for (const Episode& episode : orEmpty<std::vector<Episode>>([&] { return reader->allEpisodes(); })) {
            data.episodeTitleByGuid.try_emplace(episode.guid, episode.title);
            if (episode.status() == EpisodeStatus::done) {
                data.transcribedEpisodes.push_back({episode.guid, episode.title, episode.showSlug});
            }
        }
    }
    return data;
}

CreatorProfile LiveDataLoader::toCreatorProfile(const AggregatedCreator& creator,
                                                const std::optional<std::string>& lastUpdatedOverride) {
    CreatorProfile profile;
    profile.id = creator.id;
    profile.name = creator.displayName;
    profile.initials = AvatarPalette::hubInitials(creator.displayName);
    if (const auto* podcast = creator.podcastShow()) {
        profile.podcastHandle = podcast->title;
        profile.podcastSlug = podcast->slug;
        profile.podcastCount = podcast->episodeCount;
    }
    if (const auto* youtube = creator.youtubeShow()) {
        profile.youtubeHandle = youtube->displayHandle();
        profile.youtubeSlug = youtube->slug;
        profile.youtubeCount = youtube->episodeCount;
    }
    if (const auto* instagram = creator.instagramShow()) {
        profile.instagramHandle = instagram->displayHandle();
        profile.instagramSlug = instagram->slug;
        profile.instagramCount = instagram->episodeCount;
    }
    std::vector<const CreatorAggregatorShow*> members;
    for (const auto& [source, show] : creator.showsBySource) members.push_back(&show);
    for (const auto* show : members) {
        if (!show->author.empty()) {
            profile.author = show->author;
            break;
        }
    }
    std::stable_sort(members.begin(), members.end(),
                     [](const auto* a, const auto* b) { return a->episodeCount > b->episodeCount; });
    for (const auto* show : members) {
        if (!show->artworkUrl.empty()) {
            profile.artworkUrl = show->artworkUrl;
            break;
        }
    }
    if (lastUpdatedOverride) {
        profile.lastUpdated = lastUpdatedOverride;
    } else if (!creator.recentItems.empty()) {
        profile.lastUpdated = creator.recentItems.front().pubDate;
    }
    return profile;
}

}  // namespace quillary::ui
