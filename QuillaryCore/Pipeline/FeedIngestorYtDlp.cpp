#include <chrono>

#include "Platform/Concurrency/Cancellation.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Pipeline/FeedIngestor.hpp"
#include "QuillaryCore/Security/URLSafety.hpp"
#include "QuillaryCore/State/StateStore.hpp"
#include "QuillaryCore/Text/TimeText.hpp"

namespace quillary {
namespace {

constexpr const char* kComponent = "FeedIngestor";

}  // namespace

PollResult FeedIngestor::pollYtDlp(const Show& show, StateStore& store, EpisodeStatus newEpisodeStatus,
                                   std::stop_token stop) const {
    if (show.rss.empty()) throw FeedIngestorError::unsupportedSource("ytdlp — empty rss URL");
    const std::string url = URLSafety::loggableURL(show.rss);
    Log::debug(kComponent, "ytdlp poll starting", {{"slug", show.slug}, {"url", url}});
    std::vector<ResolvedEntry> entries;
    try {
        entries = mediaResolver().enumerate(show.rss, entryLimit(), stop);
    } catch (const platform::concurrency::CancelledError&) {
        throw;
    } catch (const std::exception& failure) {
        recordFailure(show.slug, store);
        Log::error(kComponent, "ytdlp enumeration failed",
                   {{"slug", show.slug}, {"url", url}, {"error", LogRedaction::scrubbedError(failure)}});
        throw FeedIngestorError::fetchFailed(std::current_exception());
    }
    Log::debug(kComponent, "ytdlp entries enumerated",
               {{"slug", show.slug}, {"count", std::to_string(entries.size())}});

    PollResult result;
    for (const ResolvedEntry& entry : entries) {
        const std::string guid = "ytdlp:" + entry.id;
        // The listing carries no dates: the day an entry was first seen is
        // its date, and later polls keep it.
        const std::string today = TimeText::utcDay(std::chrono::system_clock::now());
        const std::string pubDate = publicationDate(store, guid, "", today);
        const std::string mediaURL = entry.url.empty() ? show.rss : entry.url;
        auto inserted = store.episodes().upsertEpisodeFromFeed(show.slug, guid, entry.title, pubDate, mediaURL,
                                                               std::nullopt, newEpisodeStatus);
        if (!inserted) continue;
        Log::debug(kComponent, "New ytdlp entry upserted", {{"slug", show.slug}, {"guid", inserted->guid}});
        result.episodes.push_back(std::move(*inserted));
    }
    Log::info(kComponent, "ytdlp poll done",
              {{"slug", show.slug},
               {"entries", std::to_string(entries.size())},
               {"new", std::to_string(result.episodes.size())},
               {"existing", std::to_string(entries.size() - result.episodes.size())}});
    recordSuccess(show.slug, store);
    return result;
}

}  // namespace quillary
