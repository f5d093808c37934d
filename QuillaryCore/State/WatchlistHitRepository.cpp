// Keyword-watch hits (watchlist_hits).
#include <fmt/format.h>

#include "Platform/SQLite/Placeholders.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/State/LibraryQueries.hpp"
#include "QuillaryCore/State/WatchlistHitRepository.hpp"

namespace quillary {
namespace {

using platform::sqlite::Connection;
using platform::sqlite::placeholderList;
using platform::sqlite::Row;
using platform::sqlite::toValue;
using platform::sqlite::Value;

}  // namespace

void WatchlistHitRepository::insertWatchlistHit(const WatchlistHitRow& row) {
    queue().write([&](Connection& db) {
        db.execute(
            "INSERT OR REPLACE INTO watchlist_hits "
            "(id, term_id, show_slug, episode_guid, snippet, matched_at, read) VALUES (?, ?, ?, ?, ?, ?, ?)",
            {Value(row.id), Value(row.termID), toValue(row.showSlug), toValue(row.episodeGuid), Value(row.snippet),
             Value(row.matchedAt), Value(std::int64_t{row.read ? 1 : 0})});
    });
    Log::debug("Watchlist", "Watchlist hit stored", {{"term", row.termID}, {"show", row.showSlug.value_or("-")}});
}

bool WatchlistHitRepository::watchlistHitExists(const std::string& termID, const std::string& episodeGuid) {
    return queue().read([&](Connection& db) {
        return db
            .queryOne("SELECT 1 FROM watchlist_hits WHERE term_id = ? AND episode_guid = ? LIMIT 1",
                      {Value(termID), Value(episodeGuid)})
            .has_value();
    });
}

void WatchlistHitRepository::markWatchlistHitRead(const std::string& id, bool read) {
    queue().write([&](Connection& db) {
        db.execute("UPDATE watchlist_hits SET read = ? WHERE id = ?", {Value(std::int64_t{read ? 1 : 0}), Value(id)});
    });
}

void WatchlistHitRepository::markAllWatchlistHitsRead() {
    queue().write([](Connection& db) { db.execute("UPDATE watchlist_hits SET read = 1 WHERE read = 0"); });
}

void WatchlistHitRepository::deleteWatchlistHits(const std::string& termID) {
    queue().write([&](Connection& db) { db.execute("DELETE FROM watchlist_hits WHERE term_id = ?", {Value(termID)}); });
}

void WatchlistHitRepository::deleteOrphanWatchlistHits(const std::vector<std::string>& keepingTermIDs) {
    queue().write([&](Connection& db) {
        if (keepingTermIDs.empty()) {
            db.execute("DELETE FROM watchlist_hits");
            return;
        }
        std::vector<Value> ids(keepingTermIDs.begin(), keepingTermIDs.end());
        db.execute(fmt::format("DELETE FROM watchlist_hits WHERE term_id NOT IN ({})", placeholderList(ids.size())),
                   ids);
    });
}

std::vector<WatchlistHitRow> WatchlistHitRepository::fetchWatchlistHits(bool unreadOnly, std::int64_t limit) {
    return queue().read([&](Connection& db) { return LibraryQueries::fetchWatchlistHits(db, unreadOnly, limit); });
}

std::int64_t WatchlistHitRepository::unreadWatchlistHitCount() {
    return queue().read([](Connection& db) -> std::int64_t {
        auto row = db.queryOne("SELECT COUNT(*) AS n FROM watchlist_hits WHERE read = 0");
        return row ? row->optionalInteger("n").value_or(0) : 0;
    });
}

}  // namespace quillary
