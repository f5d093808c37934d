// General episode reads and writes.
#include "QuillaryCore/State/EpisodeRepository.hpp"

#include <fmt/format.h>

#include "QuillaryCore/State/LibraryQueries.hpp"

namespace quillary {
namespace {

using LibraryQueries::decodeEpisodes;
using platform::sqlite::Connection;
using platform::sqlite::Value;

std::string upsertEpisodeSQL(const std::vector<std::pair<std::string, Value>>& columns) {
    std::string names;
    std::string placeholders;
    std::string updates;
    for (const auto& [name, value] : columns) {
        if (!names.empty()) {
            names += ", ";
            placeholders += ", ";
        }
        names += name;
        placeholders += "?";
        if (name == "guid") continue;
        if (!updates.empty()) updates += ", ";
        updates += fmt::format("{0} = excluded.{0}", name);
    }
    return fmt::format("INSERT INTO episodes ({}) VALUES ({}) ON CONFLICT(guid) DO UPDATE SET {}", names, placeholders,
                       updates);
}

}  // namespace

std::optional<Episode> EpisodeRepository::episode(const std::string& guid) {
    return queue().read([&](Connection& db) { return LibraryQueries::episode(db, guid); });
}

std::vector<Episode> EpisodeRepository::allEpisodes() {
    return queue().read([](Connection& db) { return LibraryQueries::allEpisodes(db); });
}

std::vector<Episode> EpisodeRepository::episodes(const std::string& showSlug) {
    return queue().read([&](Connection& db) {
        return decodeEpisodes(
            db.query("SELECT * FROM episodes WHERE show_slug = ? ORDER BY pub_date DESC", {Value(showSlug)}));
    });
}

std::vector<Episode> EpisodeRepository::fetchEpisodesBySlug(const std::string& showSlug,
                                                            const std::optional<std::string>& statusFilter,
                                                            std::int64_t limit) {
    return queue().read(
        [&](Connection& db) { return LibraryQueries::fetchEpisodesBySlug(db, showSlug, statusFilter, limit); });
}

std::vector<Episode> EpisodeRepository::deferredEpisodes() {
    return queue().read([](Connection& db) {
        return decodeEpisodes(db.query("SELECT * FROM episodes WHERE status = 'deferred' ORDER BY pub_date DESC"));
    });
}

std::int64_t EpisodeRepository::episodeCount() {
    return queue().read([](Connection& db) { return LibraryQueries::episodeCount(db); });
}

std::map<std::string, std::int64_t> EpisodeRepository::episodeCountByStatus() {
    return queue().read([](Connection& db) { return LibraryQueries::episodeCountByStatus(db); });
}

std::int64_t EpisodeRepository::distinctShowCount() {
    return queue().read([](Connection& db) { return LibraryQueries::distinctShowCount(db); });
}

void EpisodeRepository::upsert(const Episode& episode) {
    const auto columns = episode.columnMap();
    std::vector<Value> values;
    values.reserve(columns.size());
    for (const auto& column : columns) values.push_back(column.second);
    queue().write([&](Connection& db) { db.execute(upsertEpisodeSQL(columns), values); });
}

void EpisodeRepository::reserveSlug(const std::string& slug, const std::string& guid) {
    queue().write([&](Connection& db) {
        db.execute("INSERT INTO slug_reservations (slug, guid) VALUES (?, ?) ON CONFLICT(guid) DO NOTHING",
                   {Value(slug), Value(guid)});
    });
}

void EpisodeRepository::deleteShow(const std::string& slug) {
    queue().write([&](Connection& db) {
        db.execute("DELETE FROM episodes WHERE show_slug = ?", {Value(slug)});
        if (db.tableExists("transcripts_fts")) {
            db.execute("DELETE FROM transcripts_fts WHERE show_slug = ?", {Value(slug)});
        }
    });
}

}  // namespace quillary
