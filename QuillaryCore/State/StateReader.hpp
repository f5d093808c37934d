#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "Platform/SQLite/DatabaseQueue.hpp"
#include "QuillaryCore/Models/Episode.hpp"
#include "QuillaryCore/Models/WatchlistHitRow.hpp"

namespace quillary {

struct PendingSummary {
    std::int64_t count = 0;
    std::optional<std::string> newestPubDate;
    bool operator==(const PendingSummary&) const = default;
};

// "throughput_per_day", "success_rate" and "realtime_factor" are doubles;
// "done", "pending" and "failed" are counts.
using DashboardSummary = std::map<std::string, std::variant<double, std::int64_t>>;

// The read-only door to state.sqlite for the screens, the library index and
// the companion tool. Its connection is its own and can never write: opened
// read-only in place or, when the live file cannot be opened so, query-only
// on a fresh copy. Unless made with a busy time-out it sets none, so a busy
// database fails a read at once. Copies share the connection. Every query is
// one read and throws platform::sqlite::DatabaseError unchanged.
class StateReader {
public:
    static constexpr const char* snapshotFolderPrefix = "QuillarySnap-";
    static constexpr std::chrono::seconds snapshotMaxAge{3600};

    // None when the data folder holds no state.sqlite (nothing is created).
    // Throws when neither the file nor a snapshot of it can be opened.
    static std::optional<StateReader> openProductionForReading();
    static std::optional<StateReader> openProduction();
    // Query-only on the given file, without a fallback. A read waits up to
    // `busyTimeout` (by default not at all) for a lock another connection
    // holds; a connection's first read also meets the lock that any other
    // connection takes for an instant as it closes.
    explicit StateReader(const std::filesystem::path& databaseURL,
                         std::chrono::milliseconds busyTimeout = std::chrono::milliseconds(0));
    // Copies the live file (with its "-wal" and "-shm" companions) into a new
    // "QuillarySnap-<UUID>" folder of Paths::snapshotsDir(), after removing
    // such folders older than an hour. Folders are 0700 and copies 0600: they
    // hold the whole library. Returns the copy. Throws
    // platform::files::FileError.
    static std::filesystem::path snapshotProduction(const std::filesystem::path& liveDatabase);

    std::int64_t episodeCount();
    // Only those completed after the time text, when one is given.
    std::int64_t doneCount(const std::optional<std::string>& completedAfterISO = std::nullopt);
    std::map<std::string, std::int64_t> episodeCountByStatus();
    std::map<std::string, std::int64_t> episodeCountsByStatus(const std::string& forShowSlug);
    PendingSummary pendingSummary();
    // Newest first.
    std::vector<std::string> allPendingGuids();
    std::int64_t distinctShowCount();
    std::int64_t metaCount();
    std::optional<std::string> metaValue(const std::string& forKey);
    // Among equally large shows any one.
    std::optional<std::string> mostPopularShowSlug();

    std::vector<Episode> allEpisodes();
    std::optional<Episode> episode(const std::string& guid);
    // In no defined order; an empty list reads nothing.
    std::vector<Episode> episodes(const std::vector<std::string>& guids);
    // Newest first; the limit always applies (negative: no limit).
    std::vector<Episode> fetchEpisodes(const std::string& showSlug, std::int64_t limit);
    // Newest first; a limit of 0 or less means all rows.
    std::vector<Episode> fetchEpisodesBySlug(const std::string& showSlug, const std::optional<std::string>& statusFilter,
                                             std::int64_t limit);
    std::vector<Episode> fetchRecentlyTranscribed(std::int64_t limit);
    std::vector<Episode> fetchFailed(const std::optional<std::string>& showSlug, std::int64_t limit);
    std::vector<Episode> fetchNoSpeechSkips(std::int64_t limit);

    // Each show's greatest publication date.
    std::map<std::string, std::string> latestPubDates();
    std::vector<std::string> allShowSlugs();
    // Shows all of whose episodes were imported from local files.
    std::set<std::string> localOnlyShowSlugs();
    std::vector<WatchlistHitRow> fetchWatchlistHits(bool unreadOnly, std::int64_t limit);
    std::int64_t countEvents(const std::optional<std::string>& typeExact, const std::optional<std::string>& since);

    // Processing time over media time of recent transcriptions (0.25 when
    // none qualifies).
    double realtimeFactor(std::int64_t sampleLimit);
    DashboardSummary dashboardSummary(std::int64_t windowDays);

private:
    explicit StateReader(std::shared_ptr<platform::sqlite::DatabaseQueue> queue) : dbQueue_(std::move(queue)) {}
    static std::shared_ptr<platform::sqlite::DatabaseQueue> openQueryOnly(const std::filesystem::path& file,
                                                                          std::chrono::milliseconds busyTimeout);
    std::vector<Episode> episodesWhere(const std::string& sql, const std::vector<platform::sqlite::Value>& values);

    std::shared_ptr<platform::sqlite::DatabaseQueue> dbQueue_;
};

}  // namespace quillary
