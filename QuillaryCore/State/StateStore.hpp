#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/SQLite/DatabaseQueue.hpp"
#include "QuillaryCore/Models/BackfillPolicy.hpp"
#include "QuillaryCore/Events/Event.hpp"
#include "QuillaryCore/Models/IntegrationDelivery.hpp"
#include "QuillaryCore/Models/WatchlistHitStore.hpp"
#include "QuillaryCore/Models/Episode.hpp"
#include "QuillaryCore/Models/EpisodeStatus.hpp"
#include "QuillaryCore/State/StateStoreError.hpp"
#include "QuillaryCore/State/StateStoreRecords.hpp"
#include "QuillaryCore/Models/WatchlistHitRow.hpp"

namespace quillary {

// The read-write handle of the library database state.sqlite. Each store is
// one serialized connection (WAL, 5 s busy time-out); copies share it. Stores
// on the same file, the read-only reader and the companion tool coordinate
// only through SQLite. Every operation is one read or one write transaction
// and throws platform::sqlite::DatabaseError unchanged.
class StateStore : public WatchlistHitStore {
public:
    static constexpr const char* transcriptAbsentMetaKey = "transcript_absent_guids";
    static constexpr const char* cleanShutdownMetaKey = "clean_shutdown";
    static constexpr const char* pipelineJobKind = "pipeline";
    // After this long without a heartbeat an open job no longer protects its episode.
    static constexpr double defaultJobStaleSeconds = 600.0;
    // The back-off the queue worker passes to the claim.
    static constexpr double retryBackoffSeconds = 60.0;
    // Crash reclaims after which an episode is marked failed, not retried.
    static constexpr int crashPoisonThreshold = 2;

    // Markers the full-text search puts around matched words and at cuts.
    static constexpr std::string_view ftsSnippetOpenMarker = "\xE2\x81\xA0[[";   // U+2060 [[
    static constexpr std::string_view ftsSnippetCloseMarker = "]]\xE2\x81\xA0";  // ]] U+2060
    static constexpr std::string_view ftsSnippetEllipsis = "\xE2\x80\xA6";       // U+2026

    // Opens (creating when missing; the folder must exist). With
    // `runMigrations` a new file gets the named migrations and every file the
    // additive step; without it no table is touched.
    StateStore(const std::filesystem::path& databaseURL, bool runMigrations);
    // A private, empty in-memory database with the full schema.
    static StateStore inMemory();

    platform::sqlite::DatabaseQueue& dbQueue() const { return *dbQueue_; }

    // Meta keys ---------------------------------------------------------------
    void setMeta(const std::string& key, const std::string& value);
    std::optional<std::string> metaValue(const std::string& key);
    // Unreadable stored text gives the empty set.
    std::set<std::string> transcriptAbsentGuids();
    // Adds to the stored set in one write transaction.
    void addTranscriptAbsentGuids(const std::set<std::string>& guids);
    void clearTranscriptAbsentGuids();

    // Episodes ----------------------------------------------------------------
    std::optional<Episode> episode(const std::string& guid);
    std::vector<Episode> allEpisodes();
    std::vector<Episode> episodes(const std::string& showSlug);
    std::vector<Episode> deferredEpisodes();
    std::int64_t episodeCount();
    std::map<std::string, std::int64_t> episodeCountByStatus();
    std::int64_t distinctShowCount();
    // Inserts the whole record, or overwrites every column of the stored row.
    void upsert(const Episode& episode);
    // A guid keeps the slug it holds; a slug held by another guid throws.
    void reserveSlug(const std::string& slug, const std::string& guid);

    // Events ------------------------------------------------------------------
    // Stores one event stamped now; publishes nothing.
    void appendEvent(std::string_view type, const std::optional<std::string>& showSlug,
                     const std::optional<std::string>& guid, const std::string& payloadJSON);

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
    // also stores that event and returns it for the caller to publish. An
    // unknown guid changes nothing and gives no event.
    std::optional<Event> setStatus(const std::string& guid, EpisodeStatus status,
                                   const std::optional<std::string>& errorText = std::nullopt,
                                   const std::optional<std::string>& transcriptPath = std::nullopt,
                                   const std::optional<std::string>& transcriptOrigin = std::nullopt);
    // The same change, made only while the episode still has `expected`, so
    // that a row another writer moved on (the queue claimed it) stays as it is.
    GuardedStatusChange setStatusIf(const std::string& guid, EpisodeStatus expected, EpisodeStatus status);
    // Counts a failed attempt, then pending (retry) or failed; returns the count.
    std::int64_t recordFailure(const std::string& guid, const std::string& errorText, const std::string& errorCategory,
                               bool retry);
    // Lifts the retry back-off of one episode.
    void clearAttemptedAt(const std::string& guid);

    // Crash recovery ------------------------------------------------------------
    void markCleanShutdown();
    // True once after markCleanShutdown(); leaves "0" behind.
    bool consumeCleanShutdownFlag();
    // Returns in-flight episodes (downloading, downloaded, transcribing) to
    // pending, or marks them failed after repeated crashes, unless another
    // live process holds a fresh job on them. Returns how many it reclaimed.
    std::int64_t reclaimOrphanedInFlight(bool cleanShutdown, int crashPoisonThreshold, std::int32_t selfPID,
                                         double staleSeconds, const std::function<bool(std::int32_t)>& isAlive);

    // Jobs ----------------------------------------------------------------------
    // Refreshes this process's open job, or closes other open jobs of the
    // guid and opens a new one.
    void beginJob(const std::string& guid, std::int32_t pid, const std::string& kind);
    void heartbeatJob(const std::string& guid, std::int32_t pid);
    // A missing error text keeps one stored earlier.
    void endJob(const std::string& guid, std::int32_t pid, const std::optional<std::string>& errorText);
    // The newest open job of the guid with a process id; inside the caller's transaction.
    static std::optional<JobOwner> openJobOwner(platform::sqlite::Connection& db, const std::string& guid);

    // Requeue, show slugs and transcript actions (no events) --------------------
    // Pending with a clean slate; priority and paths stay.
    void requeue(const std::vector<std::string>& guids);
    std::vector<std::string> allShowSlugs();
    // Each returns the transcript path the row held, for the caller to move.
    std::optional<std::string> clearTranscriptAndSkip(const std::string& guid);
    std::optional<std::string> clearTranscriptAndMarkDeleted(const std::string& guid);
    void restoreTranscript(const std::string& guid, const std::optional<std::string>& transcriptPath,
                           const std::string& status);
    // Fills only empty stored paths; returns the rows changed.
    std::int64_t bulkPersistTranscriptPaths(const std::map<std::string, std::string>& paths);

    // Back catalogue ------------------------------------------------------------
    // Every status change below is made only from the status the selection
    // saw, so an episode claimed or moved in between keeps its new status.
    BackfillPreview backfillPreview(const std::string& showSlug, const BackfillPolicy& policy);
    BackfillSelection selectBackfill(const std::string& showSlug, const BackfillPolicy& policy);
    // Releases the deferred episodes in scope numbered in `backfillOrder`
    // and defers the pending ones out of scope (each with its stored
    // "episode.deferred" event, published by nobody). Returns what changed.
    BackfillOutcome applyBackfill(const std::string& showSlug, const BackfillPolicy& policy,
                                  const std::string& backfillOrder);
    BackfillOutcome applyBackfill(const std::string& showSlug, const BackfillPolicy& policy,
                                  const std::string& backfillOrder, const BackfillSelection& selection);
    // Newest first.
    std::vector<std::string> pendingGuids(const std::string& showSlug);
    // The show's episode rows and index entries, in one transaction.
    void deleteShow(const std::string& slug);

    // Back-catalogue campaigns ---------------------------------------------------
    CampaignScopeCounts campaignScopeCounts(const std::string& showSlug, const BackfillPolicy& policy);
    // Pending, downloading, downloaded or transcribing, in or out of scope.
    std::int64_t campaignInFlightCount(const std::string& showSlug);
    // Oldest first; a limit below 1 reads nothing.
    std::vector<std::string> oldestDeferredInScope(const std::string& showSlug, const BackfillPolicy& policy,
                                                   std::int64_t limit);
    // Guids without a row are left out; "" for a missing date.
    std::map<std::string, std::string> pubDates(const std::vector<std::string>& guids);
    // One more than the greatest back-catalogue number of the whole table, or 1.
    std::int64_t nextBackfillSeqBase();
    // Moves each still-deferred guid to pending with its number (when given);
    // guids in any other status are left alone. Returns how many moved.
    std::int64_t undeferToComingUp(const std::vector<std::string>& guids,
                                   const std::map<std::string, std::int64_t>& backfillSeq);

    // Maintenance ---------------------------------------------------------------
    // A show override of 0 keeps its media, a positive one wins, a negative one
    // defers to the global settings.
    std::vector<Mp3RetentionCandidate> mp3RetentionCandidates(const std::map<std::string, std::int64_t>& overrideBySlug,
                                                              std::int64_t globalDays,
                                                              bool globalDeleteAfterTranscribe,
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
    // Deletes events older than the cut-off (text order); returns how many.
    std::int64_t pruneEvents(const std::optional<std::string>& olderThanISO);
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

    // Instagram ---------------------------------------------------------------
    std::set<std::string> instagramKnownShortcodes(const std::string& showSlug);
    // None when no row or no shortcode is stored.
    std::optional<InstagramCursor> instagramCursor(const std::string& showSlug);
    void upsertInstagramCursor(const std::string& showSlug, const std::string& lastShortcodeSeen,
                               const std::string& lastEnumerationAt);
    std::optional<InstagramCredsSpec> instagramAccountCredsSpec(const std::string& accountId);

    // Integration deliveries --------------------------------------------------
    void recordDelivery(const std::string& integration, const std::optional<std::string>& episodeGuid,
                        const std::optional<std::string>& target, const std::string& status,
                        const std::optional<std::string>& externalRef, const std::optional<std::string>& errorText);
    std::optional<IntegrationDelivery> lastDelivery(const std::string& integration, const std::string& episodeGuid);
    std::vector<IntegrationDelivery> deliveries(const std::string& episodeGuid);

    // Full-text index ---------------------------------------------------------
    // Replaces the episode's entry.
    void indexTranscript(const std::string& guid, const std::string& showSlug, const std::string& title,
                         const std::string& content);
    void removeTranscriptFromIndex(const std::string& guid);
    void removeTranscriptsFromIndex(const std::string& showSlug);
    // Best first; blank text gives no hits without touching the database.
    std::vector<TranscriptHit> searchTranscripts(const std::string& text, std::int64_t limit);
    // Every typed word becomes a quoted phrase (its own quotes removed), the
    // last one a prefix; so typed text never yields an FTS5 operator. None
    // for text without words.
    static std::optional<std::string> makeFTSMatchExpression(std::string_view text);

    // Keyword hits ------------------------------------------------------------
    // Replaces a hit with the same id.
    void insertWatchlistHit(const WatchlistHitRow& row) override;
    bool watchlistHitExists(const std::string& termID, const std::string& episodeGuid) override;
    void markWatchlistHitRead(const std::string& id, bool read);
    void markAllWatchlistHitsRead();
    void deleteWatchlistHits(const std::string& termID);
    // An empty list deletes every hit.
    void deleteOrphanWatchlistHits(const std::vector<std::string>& keepingTermIDs);
    // Newest first; a limit of 0 or less returns all.
    std::vector<WatchlistHitRow> fetchWatchlistHits(bool unreadOnly, std::int64_t limit);
    std::int64_t unreadWatchlistHitCount();

private:
    StateStore(std::shared_ptr<platform::sqlite::DatabaseQueue> queue, const std::string& label, bool runMigrations);
    void finishOpening(const std::string& label, bool runMigrations);
    void appendUpNextAuditEvent(std::string_view type, const std::vector<std::string>& guids,
                                const JSONValue::Object& extra);
    std::optional<std::string> clearTranscript(const std::string& guid, EpisodeStatus status);
    void prepareSchema(const std::string& label);
    GuardedStatusChange writeStatus(const std::string& guid, EpisodeStatus status,
                                    const std::optional<EpisodeStatus>& expected,
                                    const std::optional<std::string>& errorText,
                                    const std::optional<std::string>& transcriptPath,
                                    const std::optional<std::string>& transcriptOrigin);
    std::vector<GuidAndDate> showGuidsAndDates(const std::string& showSlug);

    std::shared_ptr<platform::sqlite::DatabaseQueue> dbQueue_;
};

// Whether a process with this id exists (also when it belongs to another user).
bool processIsAlive(std::int32_t pid);

}  // namespace quillary
