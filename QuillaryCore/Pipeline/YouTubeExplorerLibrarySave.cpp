#include "QuillaryCore/Pipeline/YouTubeExplorerLibrarySave.hpp"

#include <fmt/format.h>

#include "Platform/Http/UrlComponents.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Ingest/LocalIngestService.hpp"
#include "QuillaryCore/Ingest/ShowDisplay.hpp"
#include "QuillaryCore/Models/EpisodeStatus.hpp"
#include "QuillaryCore/Models/Settings.hpp"
#include "QuillaryCore/Models/ShowSourceKind.hpp"
#include "QuillaryCore/Pipeline/Engines/MarkdownLibraryWriter.hpp"
#include "QuillaryCore/Shows/CreatorAggregator.hpp"
#include "QuillaryCore/State/StateStore.hpp"
#include "QuillaryCore/State/WatchlistFileCoordinator.hpp"
#include "QuillaryCore/State/WatchlistStore.hpp"

namespace quillary {
namespace {

using platform::unicode::trimmingWhitespace;

constexpr const char* kComponent = "YouTubeExplorerLibrarySave";

std::string watchURL(const std::string& videoID) {
    return "https://www.youtube.com/watch?v=" + platform::http::percentEncodedQueryValue(videoID);
}

std::string pseudoShowSlug(const ExtractedTranscript& transcript) {
    return transcript.channelID ? "youtube-" + *transcript.channelID : "youtube-explorer";
}

std::string pseudoShowTitle(const ExtractedTranscript& transcript) {
    if (transcript.channelName) return *transcript.channelName;
    if (transcript.channelHandle) return *transcript.channelHandle;
    if (transcript.channelID) return *transcript.channelID;
    return "YouTube";
}

TranscriptOrigin originOf(const ExtractedTranscript& transcript) {
    if (transcript.source == ExtractedTranscript::Source::engine) {
        TranscriptOrigin recognised;  // engine and model unknown here
        recognised.method = TranscriptOrigin::Method::asr;
        return recognised;
    }
    return TranscriptOrigin::captions(transcript.captionsAuto.value_or(false) ? TranscriptOrigin::CaptionKind::automatic
                                                                              : TranscriptOrigin::CaptionKind::manual);
}

TranscriptionResult resultOf(const ExtractedTranscript& transcript, const TranscriptOrigin& origin) {
    std::string text;
    for (const TranscriptionSegment& segment : transcript.segments) {
        if (!text.empty()) text += ' ';
        text += segment.text;
    }
    return TranscriptionResult{std::move(text), transcript.segments, transcript.language, origin};
}

}  // namespace

YouTubeExplorerLibrarySaveError::YouTubeExplorerLibrarySaveError(Kind kind, std::string guid)
    : platform::Error(fmt::format("The saved video's episode {} is no longer in the library. Save the video again.",
                                  guid)),
      kind_(kind),
      guid_(std::move(guid)) {}

std::string YouTubeExplorerLibrarySaveError::logDescription() const {
    return fmt::format("episodeMissing(\"{}\")", guid_);
}

IngestResult YouTubeExplorerLibrarySave::save(const ExtractedTranscript& transcript, StateStore& store,
                                              const std::filesystem::path& watchlistURL,
                                              const std::filesystem::path& outputRoot, const Settings& settings) {
    const std::string slug = pseudoShowSlug(transcript);
    const TranscriptOrigin origin = originOf(transcript);

    LocalIngestService intake(store, watchlistURL);
    IngestResult result =
        intake.importURL(transcript.title, watchURL(transcript.videoID), slug, pseudoShowTitle(transcript), "",
                         transcript.channelName, std::string(rawValue(ShowSourceKind::youtube)));

    std::optional<Episode> episode = store.episodes().episode(result.guid);
    if (!episode) {
        throw YouTubeExplorerLibrarySaveError(YouTubeExplorerLibrarySaveError::Kind::episodeMissing, result.guid);
    }
    episode->transcriptOrigin = origin.storageString();

    const MarkdownLibraryWriter writer(outputRoot, Sidecars::from(settings), {});
    const std::filesystem::path markdown = writer.writePodcastTranscript(*episode, resultOf(transcript, origin));

    // The stored lifecycle event is not published: nothing listens for
    // explorer saves.
    store.episodes().setStatus(result.guid, EpisodeStatus::done, std::nullopt, markdown.string(),
                               origin.storageString());
    Log::info(kComponent, "YouTube Explorer: saved to library",
              {{"guid", result.guid}, {"videoID", transcript.videoID}});

    autoLinkCreatorIfUnambiguous(transcript.channelName, slug, transcript.videoID, watchlistURL);
    return result;
}

void YouTubeExplorerLibrarySave::autoLinkCreatorIfUnambiguous(const std::optional<std::string>& channelName,
                                                              const std::string& ytSlug, const std::string& videoID,
                                                              const std::filesystem::path& watchlistURL) {
    const std::string name = trimmingWhitespace(channelName.value_or(""));
    if (name.empty()) return;
    try {
        Watchlist shows = WatchlistFileCoordinator::read(watchlistURL);
        const std::vector<Show> candidates = CreatorAggregator::matchingShows(name, shows.shows);
        if (candidates.size() != 1) return;

        const Show& match = candidates.front();
        std::string creator = trimmingWhitespace(match.creator.value_or(""));
        if (creator.empty()) creator = displayName(match);

        WatchlistStore(std::move(shows)).updateCreator(ytSlug, creator, watchlistURL);
        Log::info(kComponent, "YouTube Explorer: auto-linked YouTube channel to " + creator,
                  {{"videoID", videoID}, {"matchedShow", match.slug}, {"creator", creator}});
    } catch (const std::exception& error) {
        Log::warn(kComponent, "YouTube Explorer: auto-link failed (transcript still saved)",
                  {{"error", LogRedaction::errorLogText(error)}});
    }
}

}  // namespace quillary
