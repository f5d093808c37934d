#include "QuillaryCore/State/LibraryQueries.hpp"

namespace quillary::LibraryQueries {

using platform::sqlite::Connection;
using platform::sqlite::Row;
using platform::sqlite::Value;

std::vector<Episode> decodeEpisodes(const std::vector<Row>& rows) {
    std::vector<Episode> episodes;
    episodes.reserve(rows.size());
    for (const Row& row : rows) episodes.push_back(Episode::fromRow(row));
    return episodes;
}

std::optional<std::string> metaValue(Connection& db, const std::string& key) {
    auto row = db.queryOne("SELECT value FROM meta WHERE key = ?", {Value(key)});
    if (!row) return std::nullopt;
    return row->text("value");
}

std::optional<Episode> episode(Connection& db, const std::string& guid) {
    auto row = db.queryOne("SELECT * FROM episodes WHERE guid = ?", {Value(guid)});
    if (!row) return std::nullopt;
    return Episode::fromRow(*row);
}

std::vector<Episode> allEpisodes(Connection& db) {
    return decodeEpisodes(db.query("SELECT * FROM episodes ORDER BY pub_date DESC"));
}

std::int64_t episodeCount(Connection& db) { return db.queryOne("SELECT COUNT(*) AS n FROM episodes")->integer("n"); }

std::map<std::string, std::int64_t> episodeCountByStatus(Connection& db) {
    std::map<std::string, std::int64_t> counts;
    for (const Row& row : db.query("SELECT status, COUNT(*) AS cnt FROM episodes GROUP BY status")) {
        counts[row.text("status")] = row.integer("cnt");
    }
    return counts;
}

std::int64_t distinctShowCount(Connection& db) {
    auto row = db.queryOne("SELECT COUNT(DISTINCT show_slug) AS n FROM episodes");
    return row ? row->optionalInteger("n").value_or(0) : 0;
}

std::vector<std::string> allShowSlugs(Connection& db) {
    std::vector<std::string> slugs;
    for (const Row& row : db.query("SELECT DISTINCT show_slug FROM episodes ORDER BY show_slug")) {
        slugs.push_back(row.text("show_slug"));
    }
    return slugs;
}

std::vector<Episode> fetchEpisodesBySlug(Connection& db, const std::string& showSlug,
                                         const std::optional<std::string>& statusFilter, std::int64_t limit) {
    std::string sql = "SELECT * FROM episodes WHERE show_slug = ?";
    std::vector<Value> values{Value(showSlug)};
    if (statusFilter) {
        sql += " AND status = ?";
        values.emplace_back(*statusFilter);
    }
    sql += " ORDER BY pub_date DESC";
    if (limit > 0) {
        sql += " LIMIT ?";
        values.emplace_back(limit);
    }
    return decodeEpisodes(db.query(sql, values));
}

std::vector<WatchlistHitRow> fetchWatchlistHits(Connection& db, bool unreadOnly, std::int64_t limit) {
    std::string sql = "SELECT * FROM watchlist_hits";
    if (unreadOnly) sql += " WHERE read = 0";
    sql += " ORDER BY matched_at DESC";
    std::vector<Value> values;
    if (limit > 0) {
        sql += " LIMIT ?";
        values.emplace_back(limit);
    }
    std::vector<WatchlistHitRow> hits;
    for (const Row& row : db.query(sql, values)) hits.push_back(WatchlistHitRow::fromRow(row));
    return hits;
}

}  // namespace quillary::LibraryQueries
