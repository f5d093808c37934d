#include <chrono>

#include "Platform/Concurrency/Cancellation.hpp"
#include "Platform/Http/Url.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Ingest/FeedBackoff.hpp"
#include "QuillaryCore/Pipeline/FeedIngestor.hpp"
#include "QuillaryCore/Security/URLSafety.hpp"
#include "QuillaryCore/Sources/RSSManifest.hpp"
#include "QuillaryCore/State/StateStore.hpp"

namespace quillary {
namespace {

constexpr const char* kComponent = "FeedIngestor";

// An accepted feed text that still does not form an address.
class FeedIngestorURLError : public platform::Error {
public:
    enum class Kind { malformedURL };

    explicit FeedIngestorURLError(std::string text)
        : platform::Error("The feed address \"" + text + "\" is not a valid web address."), text_(std::move(text)) {}

    Kind kind() const { return Kind::malformedURL; }
    const std::string& text() const { return text_; }
    std::string logDescription() const override { return "malformedURL(\"" + text_ + "\")"; }

private:
    std::string text_;
};

std::string orEmptyMarker(const std::string& text) { return text.empty() ? "(empty)" : text; }

void quarantine(const std::string& slug, StateStore& store) {
    try {
        FeedBackoff::onPermanentFailure(slug, store, std::chrono::system_clock::now());
    } catch (const std::exception&) {
        // The refusal is reported either way; the quarantine only spares later polls.
    }
}

}  // namespace

PollResult FeedIngestor::pollPodcast(const Show& show, StateStore& store, EpisodeStatus newEpisodeStatus,
                                     std::stop_token stop) const {
    std::string accepted;
    try {
        accepted = URLSafety::safeURL(show.rss, false, feedSession_.policy());
    } catch (const URLSafetyError& refusal) {
        quarantine(show.slug, store);
        Log::error(kComponent, "Podcast poll aborted — URL safety violation (feed quarantined)",
                   {{"slug", show.slug},
                    {"url", URLSafety::loggableURL(show.rss)},
                    {"error", LogRedaction::errorLogText(refusal)}});
        throw FeedIngestorError::fetchFailed(std::current_exception());
    }
    if (!platform::http::Url::parse(accepted)) {
        Log::error(kComponent, "Podcast poll aborted — malformed feed URL",
                   {{"slug", show.slug}, {"url", URLSafety::loggableURL(accepted)}});
        throw FeedIngestorError::fetchFailed(std::make_exception_ptr(FeedIngestorURLError(accepted)));
    }

    Log::debug(kComponent, "Fetching podcast feed", {{"slug", show.slug}, {"url", URLSafety::loggableURL(accepted)}});
    std::string body;
    try {
        body = URLSafety::boundedData(accepted, URLSafety::maxFeedBytes, feedTimeoutSeconds, std::nullopt,
                                      feedSession_, stop);
    } catch (const platform::concurrency::CancelledError&) {
        throw;
    } catch (const std::exception& failure) {
        recordFailure(show.slug, store);
        Log::error(kComponent, "Podcast feed fetch failed",
                   {{"slug", show.slug},
                    {"url", URLSafety::loggableURL(accepted)},
                    {"error", LogRedaction::scrubbedError(failure)}});
        throw FeedIngestorError::fetchFailed(std::current_exception());
    }
    const std::string bytes = std::to_string(body.size());
    Log::debug(kComponent, "Podcast feed fetched", {{"slug", show.slug}, {"bytes", bytes}});

    std::vector<ManifestEntry> manifest;
    try {
        manifest = RSSManifest::build(body);
    } catch (const std::exception& failure) {
        recordFailure(show.slug, store);
        Log::error(kComponent, "Podcast feed parse failed",
                   {{"slug", show.slug}, {"bytes", bytes}, {"error", LogRedaction::scrubbedError(failure)}});
        throw FeedIngestorError::fetchFailed(std::current_exception());
    }
    const std::string author = RSSManifest::parseFeedAuthor(body);
    const RSSManifest::ChannelMeta channelMeta = RSSManifest::parseFeedChannelMeta(body);
    Log::debug(kComponent, "Podcast feed parsed",
               {{"slug", show.slug},
                {"entries", std::to_string(manifest.size())},
                {"author", author},
                {"channelTitle", orEmptyMarker(channelMeta.title)},
                {"channelArtwork", orEmptyMarker(channelMeta.artworkURL)}});

    if (show.author.value_or("").empty() && !author.empty() && watchlistURL_) {
        Log::debug(kComponent, "Backfilling podcast author", {{"slug", show.slug}, {"author", author}});
        writeBackAuthor(show.slug, author);
    }
    if (Show::languagePinConflicts(show.language, channelMeta.language) && watchlistURL_) {
        Log::warn(kComponent, "Per-show language contradicts the feed — resetting to auto-detect",
                  {{"slug", show.slug}, {"pinned", show.language}, {"feedDeclares", channelMeta.language}});
        resetLanguage(show.slug);
    }

    PollResult result;
    result.channelMeta = channelMeta;
    for (const ManifestEntry& entry : manifest) {
        const std::string pubDate = publicationDate(store, entry.guid, entry.pubDate, "");
        auto inserted =
            store.episodes().upsertEpisodeFromFeed(show.slug, entry.guid, entry.title, pubDate, entry.mp3URL,
                                                   parseDurationSeconds(entry.duration), newEpisodeStatus);
        if (!inserted) continue;
        Log::debug(kComponent, "New episode upserted",
                   {{"slug", show.slug}, {"guid", inserted->guid}, {"title", inserted->title}});
        result.episodes.push_back(std::move(*inserted));
    }
    Log::info(kComponent, "Podcast poll done",
              {{"slug", show.slug},
               {"entries", std::to_string(manifest.size())},
               {"new", std::to_string(result.episodes.size())},
               {"existing", std::to_string(manifest.size() - result.episodes.size())},
               {"db", databasePathText()}});
    recordSuccess(show.slug, store);
    return result;
}

}  // namespace quillary
