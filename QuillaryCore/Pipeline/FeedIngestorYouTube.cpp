#include "Platform/Concurrency/Cancellation.hpp"
#include "Platform/Http/Url.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Pipeline/FeedIngestor.hpp"
#include "QuillaryCore/Security/URLSafety.hpp"
#include "QuillaryCore/State/StateStore.hpp"
#include "QuillaryCore/YouTube/YouTubeURL.hpp"

namespace quillary {
namespace {

constexpr const char* kComponent = "FeedIngestor";

// "@name" of a channel address whose path starts with "/@name".
std::optional<std::string> handleOfChannelURL(const std::string& value) {
    auto url = platform::http::Url::parse(value);
    if (!url || !url->path.starts_with("/@")) return std::nullopt;
    const std::string rest = url->path.substr(2);
    const std::string handle = rest.substr(0, rest.find('/'));
    if (handle.empty()) return std::nullopt;
    return "@" + handle;
}

}  // namespace

std::optional<std::string> FeedIngestor::youTubeHandleFromInput(std::string_view input) {
    std::optional<YouTubeURL> link;
    try {
        link = YouTubeURL::parse(input);
    } catch (const YouTubeURLError&) {
        return std::nullopt;
    }
    if (link->kind == YouTubeURL::Kind::handle) return "@" + link->value;
    if (link->kind == YouTubeURL::Kind::channelURL) return handleOfChannelURL(link->value);
    return std::nullopt;
}

PollResult FeedIngestor::pollYouTube(const Show& show, StateStore& store, EpisodeStatus newEpisodeStatus,
                                     std::stop_token stop) const {
    const std::string input = URLSafety::loggableURL(show.rss);
    Log::debug(kComponent, "Resolving YouTube channel ID", {{"slug", show.slug}, {"input", input}});
    std::string channelID;
    try {
        channelID = youtubeResolver_.resolveChannelID(show.rss, stop);
    } catch (const platform::concurrency::CancelledError&) {
        throw;
    } catch (const std::exception& failure) {
        recordFailure(show.slug, store);
        Log::error(kComponent, "YouTube channel ID resolution failed",
                   {{"slug", show.slug}, {"input", input}, {"error", LogRedaction::scrubbedError(failure)}});
        throw FeedIngestorError::fetchFailed(std::current_exception());
    }
    Log::debug(kComponent, "YouTube channel resolved", {{"slug", show.slug}, {"channelID", channelID}});

    if (show.author.value_or("").empty() && watchlistURL_) {
        if (auto handle = youTubeHandleFromInput(show.rss)) {
            Log::debug(kComponent, "Backfilling YouTube author", {{"slug", show.slug}, {"handle", *handle}});
            writeBackAuthor(show.slug, *handle);
        }
    }

    Log::debug(kComponent, "Enumerating YouTube videos",
               {{"slug", show.slug}, {"channelID", channelID}, {"limit", std::to_string(youtubeLimit_)}});
    std::vector<YouTubeManifest::Entry> entries;
    try {
        entries = youtubeResolver_.enumerateVideos(channelID, entryLimit(), std::nullopt,
                                                   show.includeVideos, !show.skipShorts, stop);
    } catch (const platform::concurrency::CancelledError&) {
        throw;
    } catch (const std::exception& failure) {
        recordFailure(show.slug, store);
        Log::error(kComponent, "YouTube video enumeration failed",
                   {{"slug", show.slug}, {"channelID", channelID}, {"error", LogRedaction::scrubbedError(failure)}});
        throw FeedIngestorError::fetchFailed(std::current_exception());
    }
    Log::debug(kComponent, "YouTube videos enumerated",
               {{"slug", show.slug}, {"videos", std::to_string(entries.size())}});

    PollResult result;
    for (const YouTubeManifest::Entry& entry : entries) {
        const std::string pubDate = publicationDate(store, entry.guid, entry.pubDate, "");
        auto inserted = store.episodes().upsertEpisodeFromFeed(show.slug, entry.guid, entry.title, pubDate,
                                                               entry.mp3URL, entry.durationSec, newEpisodeStatus);
        if (!inserted) continue;
        Log::debug(kComponent, "New YouTube video upserted",
                   {{"slug", show.slug}, {"guid", inserted->guid}, {"title", inserted->title}});
        result.episodes.push_back(std::move(*inserted));
    }
    Log::info(kComponent, "YouTube poll done",
              {{"slug", show.slug},
               {"videos", std::to_string(entries.size())},
               {"new", std::to_string(result.episodes.size())},
               {"existing", std::to_string(entries.size() - result.episodes.size())},
               {"db", databasePathText()}});
    recordSuccess(show.slug, store);
    return result;
}

}  // namespace quillary
