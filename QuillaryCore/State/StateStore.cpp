// Opening, meta keys, general episode reads and writes.
#include "QuillaryCore/State/StateStore.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/SQLite/DatabaseError.hpp"
#include "Platform/Unicode/CaseMapping.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/State/LibraryQueries.hpp"
#include "QuillaryCore/State/Schema.hpp"

namespace quillary {
namespace {

using platform::sqlite::Connection;
using platform::sqlite::DatabaseQueue;
using platform::sqlite::Row;
using platform::sqlite::Value;
using LibraryQueries::decodeEpisodes;

constexpr const char* kComponent = "StateStore";

DatabaseQueue::Options connectionOptions() {
    DatabaseQueue::Options options;
    options.busyTimeout = std::chrono::milliseconds(5000);
    options.requestWAL = true;
    return options;
}

std::set<std::string> decodeGuidSet(const std::optional<std::string>& stored) {
    std::set<std::string> guids;
    if (!stored || stored->empty()) return guids;
    nlohmann::json array = nlohmann::json::parse(*stored, nullptr, false);
    if (!array.is_array()) return guids;
    for (const auto& element : array) {
        if (!element.is_string()) return {};
        guids.insert(element.get<std::string>());
    }
    return guids;
}

// A compact JSON array; std::set orders UTF-8 texts by code point.
std::string encodeGuidArray(const std::set<std::string>& guids) {
    try {
        return nlohmann::json(std::vector<std::string>(guids.begin(), guids.end())).dump();
    } catch (const nlohmann::json::exception& error) {
        throw StateStoreError(StateStoreErrorCode::encodingFailed,
                              fmt::format("The list of missing transcripts could not be saved: {}", error.what()));
    }
}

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

StateStore::StateStore(const std::filesystem::path& databaseURL, bool runMigrations) {
    const std::string path = databaseURL.string();
    Log::debug(kComponent, "StateStore opening", {{"path", path}, {"migrations", runMigrations ? "yes" : "no"}});
    dbQueue_ = std::make_shared<DatabaseQueue>(databaseURL, connectionOptions());
    const std::string& mode = dbQueue_->journalMode();
    if (platform::unicode::lowercased(mode) != "wal") {
        Log::warn(kComponent, "StateStore: WAL not enabled — concurrency downgraded",
                  {{"mode", mode.empty() ? "nil" : mode}});
    }
    finishOpening(path, runMigrations);
}

StateStore::StateStore(std::shared_ptr<DatabaseQueue> queue, const std::string& label, bool runMigrations)
    : dbQueue_(std::move(queue)) {
    finishOpening(label, runMigrations);
}

StateStore StateStore::inMemory() {
    Log::debug(kComponent, "StateStore opening (in-memory)");
    // An in-memory database answers the WAL request with "memory"; that is
    // expected, so no warning.
    auto queue = std::make_shared<DatabaseQueue>(":memory:", connectionOptions());
    return StateStore(std::move(queue), ":memory:", true);
}

void StateStore::finishOpening(const std::string& label, bool runMigrations) {
    if (runMigrations) prepareSchema(label);
    Log::debug(kComponent, "StateStore ready", {{"path", label}});
}

void StateStore::prepareSchema(const std::string& label) {
    bool hasEpisodes = false;
    try {
        hasEpisodes = dbQueue_->read([](Connection& db) { return db.tableExists("episodes"); });
    } catch (const platform::sqlite::DatabaseError&) {
        hasEpisodes = false;  // an unreadable probe is treated as a new file
    }
    if (hasEpisodes) {
        Log::debug(kComponent, "StateStore: base schema already present — skipping migrator", {{"path", label}});
    } else {
        Log::debug(kComponent, "StateStore running migrations", {{"path", label}});
        try {
            Schema::migrator().migrate(*dbQueue_);
        } catch (const platform::sqlite::DatabaseError& error) {
            Log::error(kComponent, "StateStore migration failed on a fresh DB — aborting open",
                       {{"path", label}, {"error", error.logDescription()}});
            throw;
        }
    }
    try {
        dbQueue_->write([](Connection& db) { Schema::ensureAdditiveTables(db); });
    } catch (const platform::sqlite::DatabaseError& error) {
        Log::warn(kComponent, "StateStore: ensureAdditiveTables failed",
                  {{"path", label}, {"error", error.logDescription()}});
    }
}

// Meta keys -------------------------------------------------------------------

void StateStore::setMeta(const std::string& key, const std::string& value) {
    dbQueue_->write([&](Connection& db) {
        db.execute("INSERT INTO meta (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                   {Value(key), Value(value)});
    });
}

std::optional<std::string> StateStore::metaValue(const std::string& key) {
    return dbQueue_->read([&](Connection& db) { return LibraryQueries::metaValue(db, key); });
}

std::set<std::string> StateStore::transcriptAbsentGuids() { return decodeGuidSet(metaValue(transcriptAbsentMetaKey)); }

void StateStore::addTranscriptAbsentGuids(const std::set<std::string>& guids) {
    if (guids.empty()) return;
    // Read and write in one transaction, so that a concurrent addition from
    // another store cannot be overwritten and lost.
    dbQueue_->write([&](Connection& db) {
        auto stored = db.queryOne("SELECT value FROM meta WHERE key = ?", {Value(transcriptAbsentMetaKey)});
        std::set<std::string> merged = decodeGuidSet(stored ? stored->optionalText("value") : std::nullopt);
        merged.insert(guids.begin(), guids.end());
        db.execute("INSERT INTO meta (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                   {Value(transcriptAbsentMetaKey), Value(encodeGuidArray(merged))});
    });
}

void StateStore::clearTranscriptAbsentGuids() { setMeta(transcriptAbsentMetaKey, ""); }

// Episodes --------------------------------------------------------------------

std::optional<Episode> StateStore::episode(const std::string& guid) {
    return dbQueue_->read([&](Connection& db) { return LibraryQueries::episode(db, guid); });
}

std::vector<Episode> StateStore::allEpisodes() {
    return dbQueue_->read([](Connection& db) { return LibraryQueries::allEpisodes(db); });
}

std::vector<Episode> StateStore::episodes(const std::string& showSlug) {
    return dbQueue_->read([&](Connection& db) {
        return decodeEpisodes(
            db.query("SELECT * FROM episodes WHERE show_slug = ? ORDER BY pub_date DESC", {Value(showSlug)}));
    });
}

std::vector<Episode> StateStore::deferredEpisodes() {
    return dbQueue_->read([](Connection& db) {
        return decodeEpisodes(db.query("SELECT * FROM episodes WHERE status = 'deferred' ORDER BY pub_date DESC"));
    });
}

std::int64_t StateStore::episodeCount() {
    return dbQueue_->read([](Connection& db) { return LibraryQueries::episodeCount(db); });
}

std::map<std::string, std::int64_t> StateStore::episodeCountByStatus() {
    return dbQueue_->read([](Connection& db) { return LibraryQueries::episodeCountByStatus(db); });
}

std::int64_t StateStore::distinctShowCount() {
    return dbQueue_->read([](Connection& db) { return LibraryQueries::distinctShowCount(db); });
}

void StateStore::upsert(const Episode& episode) {
    const auto columns = episode.columnMap();
    std::vector<Value> values;
    values.reserve(columns.size());
    for (const auto& column : columns) values.push_back(column.second);
    dbQueue_->write([&](Connection& db) { db.execute(upsertEpisodeSQL(columns), values); });
}

void StateStore::appendEvent(std::string_view type, const std::optional<std::string>& showSlug,
                             const std::optional<std::string>& guid, const std::string& payloadJSON) {
    const std::string ts = Event::nowISO();
    dbQueue_->write([&](Connection& db) {
        db.execute("INSERT INTO events (ts, type, show_slug, guid, payload_json) VALUES (?, ?, ?, ?, ?)",
                   {Value(ts), Value(std::string(type)), platform::sqlite::toValue(showSlug),
                    platform::sqlite::toValue(guid), Value(payloadJSON)});
    });
}

void StateStore::reserveSlug(const std::string& slug, const std::string& guid) {
    dbQueue_->write([&](Connection& db) {
        db.execute("INSERT INTO slug_reservations (slug, guid) VALUES (?, ?) ON CONFLICT(guid) DO NOTHING",
                   {Value(slug), Value(guid)});
    });
}

}  // namespace quillary
