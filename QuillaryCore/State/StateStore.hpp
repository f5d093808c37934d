#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/SQLite/DatabaseQueue.hpp"
#include "QuillaryCore/Integrations/IntegrationDelivery.hpp"
#include "QuillaryCore/Models/Episode.hpp"
#include "QuillaryCore/State/StateStoreRecords.hpp"
#include "QuillaryCore/State/WatchlistHitRow.hpp"

namespace quillary {

enum class StateStoreErrorCode { encodingFailed };

class StateStoreError : public platform::Error {
public:
    StateStoreError(StateStoreErrorCode code, const std::string& message) : platform::Error(message), code_(code) {}
    StateStoreErrorCode code() const { return code_; }

private:
    StateStoreErrorCode code_;
};

// The read-write handle of the library database state.sqlite. Each store is
// one serialized connection (WAL, 5 s busy time-out); copies share it. Stores
// on the same file, the read-only reader and the companion tool coordinate
// only through SQLite. Every operation is one read or one write transaction
// and throws platform::sqlite::DatabaseError unchanged.
class StateStore {
public:
    static constexpr const char* transcriptAbsentMetaKey = "transcript_absent_guids";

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
    // Read, union and write are separate steps: two concurrent additions may
    // lose one another's guids.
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
    void insertWatchlistHit(const WatchlistHitRow& row);
    bool watchlistHitExists(const std::string& termID, const std::string& episodeGuid);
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
    void prepareSchema(const std::string& label);

    std::shared_ptr<platform::sqlite::DatabaseQueue> dbQueue_;
};

}  // namespace quillary
