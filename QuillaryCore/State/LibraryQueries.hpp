#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/SQLite/Connection.hpp"
#include "QuillaryCore/Models/Episode.hpp"
#include "QuillaryCore/Models/WatchlistHitRow.hpp"

// The reads that the read-write store and the read-only reader share, each
// run inside the caller's transaction on the connection it is given.
namespace quillary::LibraryQueries {

std::vector<Episode> decodeEpisodes(const std::vector<platform::sqlite::Row>& rows);

std::optional<std::string> metaValue(platform::sqlite::Connection& db, const std::string& key);
std::optional<Episode> episode(platform::sqlite::Connection& db, const std::string& guid);
// Newest publication date first.
std::vector<Episode> allEpisodes(platform::sqlite::Connection& db);
std::int64_t episodeCount(platform::sqlite::Connection& db);
std::map<std::string, std::int64_t> episodeCountByStatus(platform::sqlite::Connection& db);
std::int64_t distinctShowCount(platform::sqlite::Connection& db);
// Ascending.
std::vector<std::string> allShowSlugs(platform::sqlite::Connection& db);
// The show's rows, newest first, of one status when a filter is given (an
// empty filter too); a limit of 0 or less means all rows.
std::vector<Episode> fetchEpisodesBySlug(platform::sqlite::Connection& db, const std::string& showSlug,
                                         const std::optional<std::string>& statusFilter, std::int64_t limit);
// Newest first; a limit of 0 or less returns all.
std::vector<WatchlistHitRow> fetchWatchlistHits(platform::sqlite::Connection& db, bool unreadOnly,
                                                std::int64_t limit);

}  // namespace quillary::LibraryQueries
