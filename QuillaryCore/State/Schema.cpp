#include "QuillaryCore/State/Schema.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace quillary::Schema {
namespace {

using platform::sqlite::Connection;

enum class Existing { fail, keep };

std::string createTable(Existing existing, const char* name, const char* body) {
    return fmt::format("CREATE TABLE {}{} ({})", existing == Existing::keep ? "IF NOT EXISTS " : "", name, body);
}

std::string createIndex(Existing existing, const char* name, const char* target) {
    return fmt::format("CREATE INDEX {}{} ON {}", existing == Existing::keep ? "IF NOT EXISTS " : "", name, target);
}

// The columns of v1_base, in table order.
constexpr const char* kEpisodesBase =
    "guid TEXT PRIMARY KEY, "
    "show_slug TEXT NOT NULL, "
    "title TEXT NOT NULL, "
    "pub_date TEXT NOT NULL, "
    "mp3_url TEXT NOT NULL, "
    "status TEXT NOT NULL DEFAULT 'pending', "
    "mp3_path TEXT, "
    "transcript_path TEXT, "
    "attempted_at TEXT, "
    "completed_at TEXT, "
    "error_text TEXT, "
    "duration_sec INTEGER, "
    "word_count INTEGER, "
    "priority INTEGER NOT NULL DEFAULT 0, "
    "detected_language TEXT, "
    "mean_confidence REAL, "
    "error_category TEXT, "
    "attempts INTEGER NOT NULL DEFAULT 0";

constexpr const char* kJobs =
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "kind TEXT NOT NULL, "
    "show_slug TEXT, "
    "guid TEXT, "
    "pid INTEGER, "
    "started_at TEXT NOT NULL, "
    "ended_at TEXT, "
    "error_text TEXT";

constexpr const char* kMeta = "key TEXT PRIMARY KEY, value TEXT NOT NULL";

constexpr const char* kSlugReservations = "slug TEXT PRIMARY KEY, guid TEXT NOT NULL UNIQUE";

constexpr const char* kEvents =
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "ts TEXT NOT NULL, "
    "type TEXT NOT NULL, "
    "show_slug TEXT, "
    "guid TEXT, "
    "payload_json TEXT NOT NULL DEFAULT '{}'";

// The first nine columns; v8 and v10 add the rest.
constexpr const char* kInstagramAccountPool =
    "account_id TEXT PRIMARY KEY, "
    "pool_position INTEGER NOT NULL, "
    "is_new INTEGER NOT NULL DEFAULT 1, "
    "warmup_stage INTEGER NOT NULL DEFAULT 0, "
    "is_active INTEGER NOT NULL DEFAULT 1, "
    "health_status TEXT NOT NULL DEFAULT 'ok', "
    "last_health_check_at TEXT, "
    "failed_attempts INTEGER NOT NULL DEFAULT 0, "
    "followed_profiles TEXT";

constexpr const char* kInstagramEnumerationCursor =
    "show_slug TEXT PRIMARY KEY, last_shortcode_seen TEXT, last_enumeration_at TEXT";

constexpr const char* kInstagramStorySeen =
    "show_slug TEXT NOT NULL, story_shortcode TEXT NOT NULL, seen_at TEXT NOT NULL, "
    "PRIMARY KEY (show_slug, story_shortcode)";

constexpr const char* kWatchlistHits =
    "id TEXT PRIMARY KEY, "
    "term_id TEXT NOT NULL, "
    "show_slug TEXT, "
    "episode_guid TEXT, "
    "snippet TEXT NOT NULL DEFAULT '', "
    "matched_at TEXT NOT NULL, "
    "read INTEGER NOT NULL DEFAULT 0";

constexpr const char* kIntegrationDeliveries =
    "id TEXT PRIMARY KEY, "
    "integration TEXT NOT NULL, "
    "episode_guid TEXT, "
    "target TEXT, "
    "status TEXT NOT NULL, "
    "external_ref TEXT, "
    "delivered_at TEXT NOT NULL, "
    "error_text TEXT";

constexpr const char* kTrashItems =
    "id TEXT PRIMARY KEY, "
    "kind TEXT NOT NULL, "
    "guid TEXT NOT NULL DEFAULT '', "
    "show_slug TEXT NOT NULL DEFAULT '', "
    "title TEXT NOT NULL DEFAULT '', "
    "payload_json TEXT NOT NULL DEFAULT '{}', "
    "files_json TEXT NOT NULL DEFAULT '[]', "
    "deleted_at TEXT NOT NULL";

constexpr const char* kTrashPendingMedia = "guid TEXT PRIMARY KEY, media_path TEXT NOT NULL, ready_at TEXT NOT NULL";

constexpr const char* kInstagramRateState =
    "account_id TEXT PRIMARY KEY, "
    "day_key TEXT NOT NULL, "
    "requests_today INTEGER NOT NULL DEFAULT 0, "
    "cooldown_until TEXT, "
    "challenge_paused INTEGER NOT NULL DEFAULT 0";

constexpr const char* kTranscriptsFTS =
    "CREATE VIRTUAL TABLE IF NOT EXISTS transcripts_fts USING fts5("
    "guid UNINDEXED, show_slug UNINDEXED, title, content, tokenize = 'unicode61 remove_diacritics 2')";

using Column = std::pair<const char*, const char*>;  // name, type
using Columns = std::vector<Column>;

const Columns kEpisodeColumnsOfV2 = {
    {"description", "TEXT"}, {"ig_shortcode", "TEXT"}, {"ig_profile", "TEXT"}, {"ig_kind", "TEXT"},
    {"media_type", "TEXT"},  {"ocr_text", "TEXT"},     {"image_tags", "TEXT"}, {"transcript_origin", "TEXT"},
};
const Column kEpisodeColumnOfV7 = {"backfill_seq", "INTEGER"};
const Column kEpisodeColumnOfV8 = {"caption", "TEXT"};
const Columns kAccountPoolColumnsOfV8 = {{"cookie_source", "TEXT"}, {"browser_spec", "TEXT"}, {"user_agent", "TEXT"}};
const Columns kAccountPoolColumnsOfV10 = {{"label", "TEXT"}, {"last_used_at", "TEXT"}};

// Every column the migrations add to a table, in the order they add them, so
// that the fallback gives the same column order.
Columns laterEpisodeColumns() {
    Columns columns = kEpisodeColumnsOfV2;
    columns.push_back(kEpisodeColumnOfV7);
    columns.push_back(kEpisodeColumnOfV8);
    return columns;
}

Columns laterAccountPoolColumns() {
    Columns columns = kAccountPoolColumnsOfV8;
    columns.insert(columns.end(), kAccountPoolColumnsOfV10.begin(), kAccountPoolColumnsOfV10.end());
    return columns;
}

void addColumn(Connection& db, const char* table, const Column& column) {
    db.executeScript(fmt::format("ALTER TABLE {} ADD COLUMN {} {}", table, column.first, column.second));
}

void addColumns(Connection& db, const char* table, const Columns& columns) {
    for (const Column& column : columns) addColumn(db, table, column);
}

void addMissingColumns(Connection& db, const char* table, const Columns& columns) {
    const std::vector<std::string> present = db.columnNames(table);
    for (const Column& column : columns) {
        if (std::find(present.begin(), present.end(), column.first) == present.end()) addColumn(db, table, column);
    }
}

void createWatchlistHits(Connection& db) {
    db.executeScript(createTable(Existing::keep, "watchlist_hits", kWatchlistHits));
    db.executeScript(createIndex(Existing::keep, "idx_watchlist_hits_term", "watchlist_hits(term_id)"));
    db.executeScript(createIndex(Existing::keep, "idx_watchlist_hits_matched", "watchlist_hits(matched_at)"));
}

void createIntegrationDeliveries(Connection& db) {
    db.executeScript(createTable(Existing::keep, "integration_deliveries", kIntegrationDeliveries));
    db.executeScript(
        createIndex(Existing::keep, "idx_int_deliveries_episode", "integration_deliveries(integration, episode_guid)"));
}

void createTrash(Connection& db) {
    db.executeScript(createTable(Existing::keep, "trash_items", kTrashItems));
    db.executeScript(createIndex(Existing::keep, "idx_trash_items_deleted", "trash_items(deleted_at)"));
    db.executeScript(createTable(Existing::keep, "trash_pending_media", kTrashPendingMedia));
}

void v1Base(Connection& db) {
    db.executeScript(createTable(Existing::fail, "episodes", kEpisodesBase));
    db.executeScript(createIndex(Existing::fail, "idx_episodes_show", "episodes(show_slug)"));
    db.executeScript(createIndex(Existing::fail, "idx_episodes_status", "episodes(status)"));
    db.executeScript(createIndex(Existing::fail, "idx_episodes_claim", "episodes(status, priority DESC, pub_date)"));
    db.executeScript(createTable(Existing::fail, "jobs", kJobs));
    db.executeScript(createTable(Existing::fail, "meta", kMeta));
    db.executeScript(createTable(Existing::fail, "slug_reservations", kSlugReservations));
    db.executeScript(createTable(Existing::fail, "events", kEvents));
    db.executeScript(createIndex(Existing::fail, "idx_events_type", "events(type)"));
    db.executeScript(createIndex(Existing::fail, "idx_events_guid", "events(guid)"));
}

void v2Additive(Connection& db) {
    addColumns(db, "episodes", kEpisodeColumnsOfV2);
    db.executeScript(createTable(Existing::fail, "instagram_account_pool", kInstagramAccountPool));
    db.executeScript(createTable(Existing::fail, "instagram_enumeration_cursor", kInstagramEnumerationCursor));
    db.executeScript(createTable(Existing::fail, "instagram_story_seen", kInstagramStorySeen));
}

void v7BackfillSeq(Connection& db) { addColumn(db, "episodes", kEpisodeColumnOfV7); }

void v8InstagramFetch(Connection& db) {
    addColumn(db, "episodes", kEpisodeColumnOfV8);
    addColumns(db, "instagram_account_pool", kAccountPoolColumnsOfV8);
}

void v10InstagramAccountMeta(Connection& db) { addColumns(db, "instagram_account_pool", kAccountPoolColumnsOfV10); }

}  // namespace

platform::sqlite::Migrator migrator() {
    platform::sqlite::Migrator migrator;
    migrator.registerMigration("v1_base", v1Base);
    migrator.registerMigration("v2_additive", v2Additive);
    migrator.registerMigration("v3_watchlist_hits", createWatchlistHits);
    migrator.registerMigration("v4_integration_deliveries", createIntegrationDeliveries);
    migrator.registerMigration("v5_transcripts_fts", [](Connection& db) { db.executeScript(kTranscriptsFTS); });
    migrator.registerMigration("v6_trash", createTrash);
    migrator.registerMigration("v7_backfill_seq", v7BackfillSeq);
    migrator.registerMigration("v8_instagram_fetch", v8InstagramFetch);
    migrator.registerMigration("v9_instagram_rate_state", [](Connection& db) {
        db.executeScript(createTable(Existing::keep, "instagram_rate_state", kInstagramRateState));
    });
    migrator.registerMigration("v10_instagram_account_meta", v10InstagramAccountMeta);
    return migrator;
}

void ensureAdditiveTables(Connection& db) {
    addMissingColumns(db, "episodes", laterEpisodeColumns());
    db.executeScript(createTable(Existing::keep, "instagram_account_pool", kInstagramAccountPool));
    addMissingColumns(db, "instagram_account_pool", laterAccountPoolColumns());
    db.executeScript(createTable(Existing::keep, "instagram_enumeration_cursor", kInstagramEnumerationCursor));
    db.executeScript(createTable(Existing::keep, "instagram_story_seen", kInstagramStorySeen));
    createWatchlistHits(db);
    createIntegrationDeliveries(db);
    db.executeScript(kTranscriptsFTS);
    createTrash(db);
    db.executeScript(createTable(Existing::keep, "instagram_rate_state", kInstagramRateState));
}

}  // namespace quillary::Schema
