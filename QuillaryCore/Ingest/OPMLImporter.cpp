#include "QuillaryCore/Ingest/OPMLImporter.hpp"

#include <algorithm>
#include <exception>
#include <optional>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Models/ShowSourceKind.hpp"
#include "QuillaryCore/State/WatchlistFileCoordinator.hpp"
#include "QuillaryCore/State/WatchlistStore.hpp"

namespace quillary {

namespace {

const std::string component = "OPML";

std::string trimmedOfSpacesAndTabs(const std::string& text) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

Show podcastShow(const OPMLFeed& feed) {
    Show show;
    show.slug = WatchlistStore::slugify(feed.title);
    show.title = feed.title;
    show.rss = feed.feedURL;
    show.source = std::string(rawValue(ShowSourceKind::podcast));
    show.backfillMode = "only_new";
    show.backfillN = 10;
    return show;
}

bool isFollowed(const Watchlist& watchlist, const Show& show) {
    return std::any_of(watchlist.shows.begin(), watchlist.shows.end(), [&](const Show& followed) {
        return followed.slug == show.slug || (!show.rss.empty() && followed.rss == show.rss);
    });
}

std::optional<Watchlist> readWatchlist(const std::filesystem::path& url) {
    try {
        return WatchlistFileCoordinator::read(url);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

OPMLImportResult allFailed(const std::vector<OPMLFeed>& feeds) {
    OPMLImportResult result;
    for (const OPMLFeed& feed : feeds) result.failed.push_back({feed.title, "failed to load watchlist"});
    return result;
}

}  // namespace

OPMLImportResult OPMLImporter::importFeeds(const std::vector<OPMLFeed>& feeds, const std::filesystem::path& watchlistURL) {
    const std::string count = std::to_string(feeds.size());
    Log::info(component, "OPML import started", {{"count", count}});

    std::optional<Watchlist> watchlist = readWatchlist(watchlistURL);
    if (!watchlist) {
        Log::info(component, "OPML import aborted: watchlist load failed", {{"count", count}});
        return allFailed(feeds);
    }

    WatchlistStore store(std::move(*watchlist));
    OPMLImportResult result;
    for (const OPMLFeed& feed : feeds) {
        if (trimmedOfSpacesAndTabs(feed.feedURL).empty()) {
            result.failed.push_back({feed.title, "empty feed URL"});
            Log::debug(component, "OPML feed failed: empty feed URL", {{"title", feed.title}});
            continue;
        }
        Show show = podcastShow(feed);
        if (isFollowed(store.watchlist(), show)) {
            result.skipped.push_back(show.slug);
            Log::debug(component, "OPML feed skipped: already subscribed", {{"slug", show.slug}, {"feedURL", feed.feedURL}});
            continue;
        }
        result.added.push_back(show.slug);
        Log::debug(component, "OPML feed added", {{"slug", show.slug}, {"feedURL", feed.feedURL}});
        store.add(std::move(show));
    }

    try {
        store.save(watchlistURL);
    } catch (const std::exception&) {
        // The shows stay listed as added; the caller reads the file again.
    }
    Log::info(component, "OPML import finished",
              {{"added", std::to_string(result.added.size())},
               {"skipped", std::to_string(result.skipped.size())},
               {"failed", std::to_string(result.failed.size())}});
    return result;
}

}  // namespace quillary
