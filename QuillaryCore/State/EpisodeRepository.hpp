#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "QuillaryCore/Events/Event.hpp"
#include "QuillaryCore/Models/Episode.hpp"
#include "QuillaryCore/Models/EpisodeStatus.hpp"
#include "QuillaryCore/State/EventRepository.hpp"
#include "QuillaryCore/State/LibraryDatabase.hpp"
#include "QuillaryCore/State/StateStoreRecords.hpp"

namespace quillary {

// The episode rows and their status, table `episodes` (with the slug
// reservations). A status change with a lifecycle event stores the event in
// the same transaction.
class EpisodeRepository {
public:
    // The back-off the queue worker passes to the claim.
    static constexpr double retryBackoffSeconds = 60.0;
    // Crash reclaims after which an episode is marked failed, not retried.
    static constexpr int crashPoisonThreshold = 2;

    explicit EpisodeRepository(LibraryDatabase database) : database_(std::move(database)) {}

    // Reads -------------------------------------------------------------------
    std::optional<Episode> episode(const std::string& guid);
    std::vector<Episode> allEpisodes();
    std::vector<Episode> episodes(const std::string& showSlug);
    // Newest first; a limit of 0 or less means all rows.
    std::vector<Episode> fetchEpisodesBySlug(const std::string& showSlug,
                                             const std::optional<std::string>& statusFilter, std::int64_t limit);
    std::vector<Episode> deferredEpisodes();
    std::int64_t episodeCount();
    std::map<std::string, std::int64_t> episodeCountByStatus();
    std::int64_t distinctShowCount();
    std::vector<std::string> allShowSlugs();

    // Writes ------------------------------------------------------------------
    // Inserts the whole record, or overwrites every column of the stored row.
    void upsert(const Episode& episode);
    // A guid keeps the slug it holds; a slug held by another guid throws.
    void reserveSlug(const std::string& slug, const std::string& guid);
    // The show's episode rows and index entries, in one transaction.
    void deleteShow(const std::string& slug);

    // Feed upserts (no events) -------------------------------------------------
    // A new row takes `initialStatus`; an existing one keeps its show, status
    // and bookkeeping and takes only the feed's title, date, URL and, when
    // given, duration. The result names a newly inserted episode only.
    std::optional<NewEpisode> upsertEpisodeFromFeed(const std::string& showSlug, const std::string& guid,
                                                    const std::string& title, const std::string& pubDate,
                                                    const std::string& mp3URL, std::optional<std::int64_t> durationSec,
                                                    EpisodeStatus initialStatus);
    // Inserts "ig:<shortcode>" once; a stored post is never changed.
    std::optional<NewEpisode> upsertInstagramEpisode(const std::string& showSlug, const std::string& shortcode,
                                                     const std::optional<std::string>& caption,
                                                     const std::optional<std::string>& mediaType,
                                                     const std::optional<std::string>& mediaURL,
                                                     const std::string& profile, const std::string& pubDate,
                                                     EpisodeStatus initialStatus);
    // Pending with the current Unix time as priority: ahead of the up-next list.
    void enqueueFront(const std::string& guid);
    // Stores the text (also an empty one) as the episode's description;
    // false when no row has that guid.
    bool setEpisodeDescription(const std::string& guid, const std::string& description);

    // Worker queue --------------------------------------------------------------
    // Marks the next eligible pending episode downloading in one statement, so
    // two claimers never get the same episode. Order: priority, then
    // back-catalogue sequence, then the queue order. Rows attempted less than
    // `backoffSeconds` before `now` are skipped.
    std::optional<Episode> claimNextPending(const std::string& queueOrder,
                                            const std::optional<std::vector<std::string>>& restrictToSlugs,
                                            const std::optional<std::vector<std::string>>& excludeSlugs,
                                            double backoffSeconds, std::chrono::system_clock::time_point now);
    static std::string claimOrderByFragment(std::string_view queueOrder);
    // Writes the status and its columns; for a status with a lifecycle event
    // also stores that event, in the same transaction, and returns it for the
    // caller to publish. An unknown guid changes nothing and gives no event.
    std::optional<Event> setStatus(const std::string& guid, EpisodeStatus status,
                                   const std::optional<std::string>& errorText = std::nullopt,
                                   const std::optional<std::string>& transcriptPath = std::nullopt,
                                   const std::optional<std::string>& transcriptOrigin = std::nullopt);
    // The same change, made only while the episode still has `expected`, so
    // that a row another writer moved on (the queue claimed it) stays as it is.
    GuardedStatusChange setStatusIf(const std::string& guid, EpisodeStatus expected, EpisodeStatus status);
    // Counts a failed attempt, then pending (retry) or failed.
    FailureRecord recordFailure(const std::string& guid, const std::string& errorText, const std::string& errorCategory,
                               bool retry);
    // Lifts the retry back-off of one episode.
    void clearAttemptedAt(const std::string& guid);

    // Crash recovery ------------------------------------------------------------
    // Returns in-flight episodes (downloading, downloaded, transcribing) to
    // pending, or marks them failed after repeated crashes, unless another
    // live process holds a fresh job on them. Returns how many it reclaimed.
    std::int64_t reclaimOrphanedInFlight(bool cleanShutdown, int crashPoisonThreshold, std::int32_t selfPID,
                                         double staleSeconds, const std::function<bool(std::int32_t)>& isAlive);

    // Requeue and transcript actions (no events) ---------------------------------
    // Pending with a clean slate; priority and paths stay.
    void requeue(const std::vector<std::string>& guids);
    // Each returns the transcript path the row held, for the caller to move.
    std::optional<std::string> clearTranscriptAndSkip(const std::string& guid);
    std::optional<std::string> clearTranscriptAndMarkDeleted(const std::string& guid);
    void restoreTranscript(const std::string& guid, const std::optional<std::string>& transcriptPath,
                           const std::string& status);
    // Fills only empty stored paths; returns the rows changed.
    std::int64_t bulkPersistTranscriptPaths(const std::map<std::string, std::string>& paths);

    // Maintenance ---------------------------------------------------------------
    // A show override of 0 keeps its media, a positive one wins, a negative one
    // defers to the global settings.
    std::vector<Mp3RetentionCandidate> mp3RetentionCandidates(const std::map<std::string, std::int64_t>& overrideBySlug,
                                                              std::int64_t globalDays, bool globalDeleteAfterTranscribe,
                                                              const std::string& nowISO);
    // (guid, transcript path) of transcripts completed more than `days` ago.
    std::vector<std::pair<std::string, std::string>> transcriptRetentionCandidates(std::int64_t days,
                                                                                   const std::string& nowISO);
    std::vector<std::pair<std::string, std::string>> mp3sWithLocalFile();
    // (guid, show slug) of downloaded, transcribing or done rows without a media path.
    std::vector<std::pair<std::string, std::string>> episodesMissingMp3Path();
    void setMp3Path(const std::string& guid, const std::string& path);
    void clearMp3Path(const std::string& guid);
    void clearTranscriptPath(const std::string& guid);
    // Blank text (after trimming) changes nothing.
    void updateEpisodeTitle(const std::string& guid, const std::string& title);
    void updateEpisodeMediaURL(const std::string& guid, const std::string& url);

    // Up next -------------------------------------------------------------------
    std::vector<std::string> upNextGuidsOrdered();
    void reorderUpNext(const std::vector<std::string>& orderedGuids);
    // Pending or deferred episodes join the list at the top or the bottom; the
    // whole list is renumbered.
    void moveToUpNext(const std::vector<std::string>& guids, UpNextPosition position);
    void removeFromUpNext(const std::vector<std::string>& guids);

private:
    platform::sqlite::DatabaseQueue& queue() const { return database_.queue(); }
    void appendUpNextAuditEvent(std::string_view type, const std::vector<std::string>& guids,
                                const JSONValue::Object& extra);
    std::optional<std::string> clearTranscript(const std::string& guid, EpisodeStatus status);
    GuardedStatusChange writeStatus(const std::string& guid, EpisodeStatus status,
                                    const std::optional<EpisodeStatus>& expected,
                                    const std::optional<std::string>& errorText,
                                    const std::optional<std::string>& transcriptPath,
                                    const std::optional<std::string>& transcriptOrigin);

    LibraryDatabase database_;
};

}  // namespace quillary
