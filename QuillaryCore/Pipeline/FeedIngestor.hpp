#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Errors/Error.hpp"
#include "QuillaryCore/Ingest/MediaURLResolver.hpp"
#include "QuillaryCore/Instagram/KeychainStore.hpp"
#include "QuillaryCore/Instagram/ReelpullClient.hpp"
#include "QuillaryCore/Models/Show.hpp"
#include "QuillaryCore/Models/EpisodeStatus.hpp"
#include "QuillaryCore/Security/RedirectValidatingSession.hpp"
#include "QuillaryCore/Sources/ChannelMeta.hpp"
#include "QuillaryCore/State/StateStoreRecords.hpp"
#include "QuillaryCore/YouTube/YouTubeResolver.hpp"

namespace quillary {

class StateStore;

// Why a poll was refused or failed. `fetchFailed` carries the error of the
// source path (URL refused, fetch, parse, resolution, enumeration).
class FeedIngestorError : public platform::Error {
public:
    enum class Kind { unsupportedSource, fetchFailed, inBackoff, showDisabled };

    // `source` is the kind that cannot be polled, or a short reason.
    static FeedIngestorError unsupportedSource(std::string source);
    static FeedIngestorError fetchFailed(std::exception_ptr underlying);
    static FeedIngestorError inBackoff();
    static FeedIngestorError showDisabled();

    Kind kind() const { return kind_; }
    // The source text of unsupportedSource, the underlying error's text of fetchFailed.
    const std::string& detail() const { return detail_; }
    // Set for fetchFailed only.
    const std::exception_ptr& underlying() const { return underlying_; }
    // The case with its detail; fetchFailed carries the underlying error's own log text.
    std::string logDescription() const override;

private:
    FeedIngestorError(Kind kind, std::string detail, std::exception_ptr underlying, const std::string& message);
    Kind kind_;
    std::string detail_;
    std::exception_ptr underlying_;
};

// What one poll did: the rows it inserted, in insertion order, and, for a
// podcast feed, the channel fields read from it.
struct PollResult {
    std::vector<NewEpisode> episodes;
    std::optional<RSSManifest::ChannelMeta> channelMeta;

    bool operator==(const PollResult&) const = default;
};

// Polls one followed show by its source kind and writes the episodes not
// seen before into state.sqlite, keeping the per-feed back-off. The value
// holds no state between polls; copies may poll from several threads at
// once. Polls block while they fetch or run tools: call them off the
// interface thread.
class FeedIngestor {
public:
    // (cookie file, browser spec, user agent, range) to the client that
    // lists an Instagram profile. Called from any thread.
    using IgClientFactory = std::function<std::shared_ptr<ReelpullClient>(
        const std::optional<std::filesystem::path>& cookiesPath, const std::optional<std::string>& browserSpec,
        const std::optional<std::string>& userAgent, const std::string& range)>;

    static constexpr double feedTimeoutSeconds = 60;

    // Without `watchlistURL` nothing is ever written back into the
    // followed-shows file. `feedSession` fetches podcast feeds and decides
    // which addresses they may have; `mediaResolver` lists generic yt-dlp
    // sources. Both default to the production ones (yt-dlp from the "bin"
    // folder of the user data folder).
    FeedIngestor(std::int64_t youtubeLimit, YouTubeResolver youtubeResolver,
                 std::optional<std::filesystem::path> watchlistURL, std::shared_ptr<KeychainStore> keychain,
                 IgClientFactory igClientFactory = defaultIgClientFactory(),
                 std::optional<RedirectValidatingSession> feedSession = std::nullopt,
                 std::optional<MediaURLResolver> mediaResolver = std::nullopt);

    // A RealReelpullClient with the downloader from the "bin" folder of the
    // user data folder.
    static IgClientFactory defaultIgClientFactory();

    // Refuses a disabled show, a backed-off feed (unless `force`) and
    // kinds that cannot be polled, then polls by `show.source`; new rows get
    // `newEpisodeStatus`. Throws FeedIngestorError; a failing episode write
    // throws the database error unchanged; a stop request throws
    // platform::concurrency::CancelledError and counts as no failure.
    PollResult poll(const Show& show, StateStore& store, EpisodeStatus newEpisodeStatus, bool force,
                    std::stop_token stop = {}) const;

    // A duration text ("1:30", "01:02:03", "3600") in whole seconds; none
    // for a blank or unreadable text and for anything below one second.
    static std::optional<std::int64_t> parseDurationSeconds(std::string_view text);
    // The "@handle" a followed YouTube handle link or bare handle names.
    static std::optional<std::string> youTubeHandleFromInput(std::string_view input);
    // The profile an Instagram show follows: the handle of a profile or story
    // link, else the text without blanks and a leading "@", lower-cased.
    static std::string instagramHandle(const Show& show);

    std::int64_t youtubeLimit() const { return youtubeLimit_; }
    const std::optional<std::filesystem::path>& watchlistURL() const { return watchlistURL_; }
    const std::shared_ptr<KeychainStore>& keychain() const { return keychain_; }

private:
    PollResult pollPodcast(const Show& show, StateStore& store, EpisodeStatus newEpisodeStatus,
                           std::stop_token stop) const;
    PollResult pollYouTube(const Show& show, StateStore& store, EpisodeStatus newEpisodeStatus,
                           std::stop_token stop) const;
    PollResult pollInstagram(const Show& show, StateStore& store, EpisodeStatus newEpisodeStatus,
                             std::stop_token stop) const;
    PollResult pollYtDlp(const Show& show, StateStore& store, EpisodeStatus newEpisodeStatus,
                         std::stop_token stop) const;

    // Best effort: a failing read or write of the file is ignored.
    void writeBackAuthor(const std::string& slug, const std::string& author) const;
    void resetLanguage(const std::string& slug) const;
    MediaURLResolver mediaResolver() const;
    // youtubeLimit as the tools' entry limit.
    int entryLimit() const;

    // The pool's primary account when it may poll now; throws fetchFailed
    // with InstagramPollError otherwise.
    static std::string primaryInstagramAccount(const Show& show, StateStore& store,
                                               std::chrono::system_clock::time_point now);
    // Health, failure count and pause or cooldown after a failed listing.
    static void recordInstagramFailure(const std::exception& error, const std::string& accountId,
                                       std::chrono::system_clock::time_point now, StateStore& store);
    // Bookkeeping whose failures the poll ignores.
    static void recordFailure(const std::string& slug, StateStore& store);
    static void recordSuccess(const std::string& slug, StateStore& store);
    // The date an upsert writes: the listed one when the listing has one;
    // else the date the row was stored with, so that a listing without
    // dates never moves an episode; else `dateForNewRow`.
    static std::string publicationDate(StateStore& store, const std::string& guid, const std::string& listedDate,
                                       const std::string& dateForNewRow);
    static std::string databasePathText();

    std::int64_t youtubeLimit_;
    YouTubeResolver youtubeResolver_;
    std::optional<std::filesystem::path> watchlistURL_;
    std::shared_ptr<KeychainStore> keychain_;
    IgClientFactory igClientFactory_;
    RedirectValidatingSession feedSession_;
    std::optional<MediaURLResolver> mediaResolver_;
};

}  // namespace quillary
