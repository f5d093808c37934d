// The reader's queries and the two statistics of the companion tool.
#include <fmt/format.h>

#include "Platform/SQLite/Placeholders.hpp"
#include "QuillaryCore/State/LibraryQueries.hpp"
#include "QuillaryCore/State/StateReader.hpp"
#include "QuillaryCore/Text/TimeText.hpp"

namespace quillary {
namespace {

using platform::sqlite::Connection;
using platform::sqlite::Row;
using platform::sqlite::Value;

constexpr double kDefaultRealtimeFactor = 0.25;
constexpr double kMinElapsedSeconds = 5;
constexpr double kMaxElapsedSeconds = 3600;

std::int64_t countOf(Connection& db, const std::string& sql, const std::vector<Value>& values = {}) {
    const auto row = db.queryOne(sql, values);
    return row ? row->optionalInteger("n").value_or(0) : 0;
}

std::map<std::string, std::int64_t> statusCounts(const std::vector<Row>& rows) {
    std::map<std::string, std::int64_t> counts;
    for (const Row& row : rows) counts[row.text("status")] = row.integer("cnt");
    return counts;
}

std::optional<std::chrono::system_clock::time_point> readTime(const std::string& text) {
    if (auto time = TimeText::parse(text, TimeText::Accept::zonedWithFraction)) return time;
    return TimeText::parse(text, TimeText::Accept::zonedWholeSeconds);
}

std::int64_t countFor(const std::map<std::string, std::int64_t>& counts, const std::string& status) {
    const auto found = counts.find(status);
    return found == counts.end() ? 0 : found->second;
}

}  // namespace

std::vector<Episode> StateReader::episodesWhere(const std::string& sql, const std::vector<Value>& values) {
    return dbQueue_->read([&](Connection& db) { return LibraryQueries::decodeEpisodes(db.query(sql, values)); });
}

std::int64_t StateReader::episodeCount() {
    return dbQueue_->read([](Connection& db) { return LibraryQueries::episodeCount(db); });
}

std::int64_t StateReader::doneCount(const std::optional<std::string>& completedAfterISO) {
    return dbQueue_->read([&](Connection& db) {
        if (!completedAfterISO || completedAfterISO->empty()) {
            return countOf(db, "SELECT COUNT(*) AS n FROM episodes WHERE status = 'done'");
        }
        return countOf(db,
                       "SELECT COUNT(*) AS n FROM episodes WHERE status = 'done' AND completed_at IS NOT NULL "
                       "AND completed_at > ?",
                       {Value(*completedAfterISO)});
    });
}

std::map<std::string, std::int64_t> StateReader::episodeCountByStatus() {
    return dbQueue_->read([](Connection& db) { return LibraryQueries::episodeCountByStatus(db); });
}

std::map<std::string, std::int64_t> StateReader::episodeCountsByStatus(const std::string& forShowSlug) {
    return dbQueue_->read([&](Connection& db) {
        return statusCounts(db.query(
            "SELECT status, COUNT(*) AS cnt FROM episodes WHERE show_slug = ? GROUP BY status", {Value(forShowSlug)}));
    });
}

PendingSummary StateReader::pendingSummary() {
    return dbQueue_->read([](Connection& db) {
        const auto row = db.queryOne("SELECT COUNT(*) AS n, MAX(pub_date) AS newest FROM episodes WHERE status = 'pending'");
        PendingSummary summary;
        if (!row) return summary;
        summary.count = row->optionalInteger("n").value_or(0);
        const auto newest = row->optionalText("newest");
        if (newest && !newest->empty()) summary.newestPubDate = newest;
        return summary;
    });
}

std::vector<std::string> StateReader::allPendingGuids() {
    return dbQueue_->read([](Connection& db) {
        std::vector<std::string> guids;
        for (const Row& row : db.query("SELECT guid FROM episodes WHERE status = 'pending' ORDER BY pub_date DESC")) {
            guids.push_back(row.text("guid"));
        }
        return guids;
    });
}

std::int64_t StateReader::distinctShowCount() {
    return dbQueue_->read([](Connection& db) { return LibraryQueries::distinctShowCount(db); });
}

std::int64_t StateReader::metaCount() {
    return dbQueue_->read([](Connection& db) { return countOf(db, "SELECT COUNT(*) AS n FROM meta"); });
}

std::optional<std::string> StateReader::metaValue(const std::string& forKey) {
    return dbQueue_->read([&](Connection& db) { return LibraryQueries::metaValue(db, forKey); });
}

std::optional<std::string> StateReader::mostPopularShowSlug() {
    return dbQueue_->read([](Connection& db) -> std::optional<std::string> {
        const auto row =
            db.queryOne("SELECT show_slug, COUNT(*) AS cnt FROM episodes GROUP BY show_slug ORDER BY cnt DESC LIMIT 1");
        if (!row) return std::nullopt;
        return row->text("show_slug");
    });
}

std::vector<Episode> StateReader::allEpisodes() {
    return dbQueue_->read([](Connection& db) { return LibraryQueries::allEpisodes(db); });
}

std::optional<Episode> StateReader::episode(const std::string& guid) {
    return dbQueue_->read([&](Connection& db) { return LibraryQueries::episode(db, guid); });
}

std::vector<Episode> StateReader::episodes(const std::vector<std::string>& guids) {
    if (guids.empty()) return {};
    return episodesWhere(
        fmt::format("SELECT * FROM episodes WHERE guid IN ({})", platform::sqlite::placeholderList(guids.size())),
        std::vector<Value>(guids.begin(), guids.end()));
}

std::vector<Episode> StateReader::fetchEpisodes(const std::string& showSlug, std::int64_t limit) {
    return episodesWhere("SELECT * FROM episodes WHERE show_slug = ? ORDER BY pub_date DESC LIMIT ?",
                         {Value(showSlug), Value(limit)});
}

std::vector<Episode> StateReader::fetchEpisodesBySlug(const std::string& showSlug,
                                                      const std::optional<std::string>& statusFilter,
                                                      std::int64_t limit) {
    return dbQueue_->read(
        [&](Connection& db) { return LibraryQueries::fetchEpisodesBySlug(db, showSlug, statusFilter, limit); });
}

std::vector<Episode> StateReader::fetchRecentlyTranscribed(std::int64_t limit) {
    std::string sql =
        "SELECT * FROM episodes WHERE status = 'done' AND completed_at IS NOT NULL AND completed_at != '' "
        "ORDER BY completed_at DESC";
    std::vector<Value> values;
    if (limit >= 1) {
        sql += " LIMIT ?";
        values.emplace_back(limit);
    }
    return episodesWhere(sql, values);
}

std::vector<Episode> StateReader::fetchFailed(const std::optional<std::string>& showSlug, std::int64_t limit) {
    std::string sql = "SELECT * FROM episodes WHERE status = 'failed'";
    std::vector<Value> values;
    if (showSlug) {
        sql += " AND show_slug = ?";
        values.emplace_back(*showSlug);
    }
    sql += " ORDER BY (attempted_at IS NULL), attempted_at DESC";
    if (limit > 0) {
        sql += " LIMIT ?";
        values.emplace_back(limit);
    }
    return episodesWhere(sql, values);
}

std::vector<Episode> StateReader::fetchNoSpeechSkips(std::int64_t limit) {
    std::string sql =
        "SELECT * FROM episodes WHERE status = 'skipped' AND error_text IS NOT NULL AND error_text != '' "
        "ORDER BY (attempted_at IS NULL), attempted_at DESC";
    std::vector<Value> values;
    if (limit >= 1) {
        sql += " LIMIT ?";
        values.emplace_back(limit);
    }
    return episodesWhere(sql, values);
}

std::map<std::string, std::string> StateReader::latestPubDates() {
    return dbQueue_->read([](Connection& db) {
        std::map<std::string, std::string> latest;
        for (const Row& row : db.query("SELECT show_slug, MAX(pub_date) AS latest FROM episodes GROUP BY show_slug")) {
            latest[row.text("show_slug")] = row.optionalText("latest").value_or("");
        }
        return latest;
    });
}

std::vector<std::string> StateReader::allShowSlugs() {
    return dbQueue_->read([](Connection& db) { return LibraryQueries::allShowSlugs(db); });
}

std::set<std::string> StateReader::localOnlyShowSlugs() {
    return dbQueue_->read([](Connection& db) {
        std::set<std::string> slugs;
        for (const Row& row : db.query("SELECT show_slug FROM episodes GROUP BY show_slug "
                                       "HAVING SUM(CASE WHEN guid LIKE 'local:%' THEN 0 ELSE 1 END) = 0")) {
            slugs.insert(row.text("show_slug"));
        }
        return slugs;
    });
}

std::vector<WatchlistHitRow> StateReader::fetchWatchlistHits(bool unreadOnly, std::int64_t limit) {
    return dbQueue_->read([&](Connection& db) { return LibraryQueries::fetchWatchlistHits(db, unreadOnly, limit); });
}

std::int64_t StateReader::countEvents(const std::optional<std::string>& typeExact,
                                      const std::optional<std::string>& since) {
    std::string sql = "SELECT COUNT(*) AS n FROM events WHERE 1 = 1";
    std::vector<Value> values;
    if (typeExact) {
        sql += " AND type = ?";
        values.emplace_back(*typeExact);
    }
    if (since) {
        sql += " AND ts >= ?";
        values.emplace_back(*since);
    }
    return dbQueue_->read([&](Connection& db) { return countOf(db, sql, values); });
}

double StateReader::realtimeFactor(std::int64_t sampleLimit) {
    const std::vector<Row> rows = dbQueue_->read([&](Connection& db) {
        return db.query("SELECT attempted_at, completed_at, duration_sec FROM episodes WHERE status = 'done' "
                        "AND attempted_at IS NOT NULL AND completed_at IS NOT NULL AND duration_sec > 0 "
                        "ORDER BY completed_at DESC LIMIT ?",
                        {Value(sampleLimit)});
    });
    double elapsedSum = 0;
    double durationSum = 0;
    for (const Row& row : rows) {
        const auto attempted = readTime(row.text("attempted_at"));
        const auto completed = readTime(row.text("completed_at"));
        if (!attempted || !completed) continue;
        const double elapsed = std::chrono::duration<double>(*completed - *attempted).count();
        if (elapsed < kMinElapsedSeconds || elapsed > kMaxElapsedSeconds) continue;
        elapsedSum += elapsed;
        durationSum += static_cast<double>(row.integer("duration_sec"));
    }
    if (durationSum < 1) return kDefaultRealtimeFactor;
    return elapsedSum / durationSum;
}

DashboardSummary StateReader::dashboardSummary(std::int64_t windowDays) {
    const std::int64_t days = std::max<std::int64_t>(windowDays, 1);
    const std::string since = TimeText::utcSeconds(std::chrono::system_clock::now() - std::chrono::days(days));
    const std::int64_t windowDone = countEvents("episode.transcribed", since);
    const std::int64_t allDone = countEvents("episode.transcribed", std::nullopt);
    const std::int64_t allFailed = countEvents("episode.failed", std::nullopt);
    const double factor = realtimeFactor(50);
    const auto counts = episodeCountByStatus();
    const std::int64_t finished = allDone + allFailed;
    return {
        {"throughput_per_day", static_cast<double>(windowDone) / static_cast<double>(days)},
        {"success_rate", finished == 0 ? 0.0 : static_cast<double>(allDone) / static_cast<double>(finished)},
        {"realtime_factor", factor},
        {"done", countFor(counts, "done")},
        {"pending", countFor(counts, "pending")},
        {"failed", countFor(counts, "failed")},
    };
}

}  // namespace quillary
