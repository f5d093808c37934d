#include "QuillaryCore/State/Schema.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "Platform/SQLite/DatabaseError.hpp"
#include "Platform/SQLite/DatabaseQueue.hpp"
#include "Platform/SQLite/Migrator.hpp"
#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "QuillaryCore/State/LibraryDatabase.hpp"
#include "tests/QuillaryCore/State/StateStoreFixture.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace platform::sqlite;
using quillary::LibraryDatabase;
using testsupport::TempDir;

namespace {

const std::vector<std::string> kAllTables = {
    "episodes",         "jobs",           "meta",          "slug_reservations",
    "events",           "instagram_account_pool",          "instagram_enumeration_cursor",
    "instagram_story_seen", "watchlist_hits", "integration_deliveries", "trash_items",
    "trash_pending_media",  "instagram_rate_state", "transcripts_fts",
};

// Every column of every table as "name type notnull default pk", and every
// index with its columns: the layout the companion tool relies on.
std::vector<std::string> layout(DatabaseQueue& queue) {
    return queue.read([](Connection& db) {
        std::vector<std::string> lines;
        for (const std::string& table : kAllTables) {
            for (const Row& column : db.query("SELECT * FROM pragma_table_info(?)", {Value(table)})) {
                lines.push_back(fmt::format("{}.{} {} {} {} {}", table, column.text("name"), column.text("type"),
                                            column.integer("notnull"), column.optionalText("dflt_value").value_or("-"),
                                            column.integer("pk")));
            }
        }
        for (const Row& index : db.query("SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' AND sql IS "
                                         "NOT NULL ORDER BY name")) {
            std::string line = fmt::format("index {} on {}:", index.text("name"), index.text("tbl_name"));
            for (const Row& key : db.query("SELECT name, desc FROM pragma_index_xinfo(?) WHERE key = 1",
                                           {Value(index.text("name"))})) {
                line += fmt::format(" {}{}", key.text("name"), key.integer("desc") ? " DESC" : "");
            }
            lines.push_back(line);
        }
        return lines;
    });
}

std::vector<std::string> columnNames(DatabaseQueue& queue, const std::string& table) {
    return queue.read([&](Connection& db) { return db.columnNames(table); });
}

// The first layout, as the earliest program and companion tool wrote it.
void createFirstLayout(const std::filesystem::path& file) {
    DatabaseQueue queue(file, {});
    queue.write([](Connection& db) {
        db.executeScript(
            "CREATE TABLE episodes (guid TEXT PRIMARY KEY, show_slug TEXT NOT NULL, title TEXT NOT NULL, "
            "pub_date TEXT NOT NULL, mp3_url TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'pending', mp3_path TEXT, "
            "transcript_path TEXT, attempted_at TEXT, completed_at TEXT, error_text TEXT, duration_sec INTEGER, "
            "word_count INTEGER, priority INTEGER NOT NULL DEFAULT 0, detected_language TEXT, mean_confidence REAL, "
            "error_category TEXT, attempts INTEGER NOT NULL DEFAULT 0);"
            "CREATE INDEX idx_episodes_show ON episodes(show_slug);"
            "CREATE INDEX idx_episodes_status ON episodes(status);"
            "CREATE INDEX idx_episodes_claim ON episodes(status, priority DESC, pub_date);"
            "CREATE TABLE jobs (id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, show_slug TEXT, guid TEXT, "
            "pid INTEGER, started_at TEXT NOT NULL, ended_at TEXT, error_text TEXT);"
            "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
            "CREATE TABLE slug_reservations (slug TEXT PRIMARY KEY, guid TEXT NOT NULL UNIQUE);"
            "CREATE TABLE events (id INTEGER PRIMARY KEY AUTOINCREMENT, ts TEXT NOT NULL, type TEXT NOT NULL, "
            "show_slug TEXT, guid TEXT, payload_json TEXT NOT NULL DEFAULT '{}');"
            "CREATE INDEX idx_events_type ON events(type);"
            "CREATE INDEX idx_events_guid ON events(guid);"
            "INSERT INTO episodes (guid, show_slug, title, pub_date, mp3_url) VALUES ('old', 's', 't', 'd', 'u');");
    });
}

const std::vector<std::string> kEpisodeColumns = {
    "guid",         "show_slug",  "title",        "pub_date",     "mp3_url",         "status",
    "mp3_path",     "transcript_path", "attempted_at", "completed_at", "error_text",  "duration_sec",
    "word_count",   "priority",   "detected_language", "mean_confidence", "error_category", "attempts",
    "description",  "ig_shortcode", "ig_profile", "ig_kind",      "media_type",      "ocr_text",
    "image_tags",   "transcript_origin", "backfill_seq", "caption",
};

}  // namespace

TEST(Schema, ANewFileGetsEveryMigrationInOrderAndTheFullLayout) {
    TempDir dir;
    LibraryDatabase store(dir / "state.sqlite", true);
    EXPECT_TRUE(statetest::logged("StateStore running migrations"));
    auto names = store.queue().read(
        [](Connection& db) { return db.query("SELECT identifier FROM grdb_migrations ORDER BY rowid"); });
    std::vector<std::string> recorded;
    for (const Row& row : names) recorded.push_back(row.text("identifier"));
    EXPECT_EQ(recorded, (std::vector<std::string>{"v1_base", "v2_additive", "v3_watchlist_hits",
                                                  "v4_integration_deliveries", "v5_transcripts_fts", "v6_trash",
                                                  "v7_backfill_seq", "v8_instagram_fetch", "v9_instagram_rate_state",
                                                  "v10_instagram_account_meta"}));
    EXPECT_EQ(columnNames(store.queue(), "episodes"), kEpisodeColumns);
    EXPECT_EQ(columnNames(store.queue(), "instagram_account_pool"),
              (std::vector<std::string>{"account_id", "pool_position", "is_new", "warmup_stage", "is_active",
                                        "health_status", "last_health_check_at", "failed_attempts", "followed_profiles",
                                        "cookie_source", "browser_spec", "user_agent", "label", "last_used_at"}));
    for (const std::string& table : kAllTables) {
        EXPECT_TRUE(store.queue().read([&](Connection& db) { return db.tableExists(table); })) << table;
    }
    auto fts = store.queue().read([](Connection& db) {
        return db.queryOne("SELECT sql FROM sqlite_master WHERE name = 'transcripts_fts'")->text("sql");
    });
    EXPECT_NE(fts.find("unicode61 remove_diacritics 2"), std::string::npos);
}

TEST(Schema, DefaultsOfANewEpisodeRow) {
    auto store = LibraryDatabase::inMemory();
    auto row = store.queue().write([](Connection& db) {
        db.execute("INSERT INTO episodes (guid, show_slug, title, pub_date, mp3_url) VALUES ('g', 's', 't', 'd', '')");
        return db.queryOne("SELECT status, priority, attempts FROM episodes");
    });
    EXPECT_EQ(row->text("status"), "pending");
    EXPECT_EQ(row->integer("priority"), 0);
    EXPECT_EQ(row->integer("attempts"), 0);
}

TEST(Schema, TheFirstLayoutGainsTheLaterColumnsInOrderWithoutMigrationNames) {
    TempDir dir;
    createFirstLayout(dir / "old.sqlite");
    LibraryDatabase fresh(dir / "fresh.sqlite", true);
    LibraryDatabase upgraded(dir / "old.sqlite", true);
    EXPECT_TRUE(statetest::logged("StateStore: base schema already present — skipping migrator"));

    EXPECT_EQ(columnNames(upgraded.queue(), "episodes"), kEpisodeColumns);
    EXPECT_EQ(layout(upgraded.queue()), layout(fresh.queue()));
    EXPECT_TRUE(upgraded.queue().read([](Connection& db) { return Migrator::appliedMigrations(db).empty(); }));
    auto kept = quillary::StateStore(upgraded).episodes().episode("old");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->title, "t");
}

TEST(Schema, TheFallbackTwiceChangesNothing) {
    TempDir dir;
    createFirstLayout(dir / "old.sqlite");
    LibraryDatabase store(dir / "old.sqlite", true);
    auto before = layout(store.queue());
    store.queue().write([](Connection& db) { quillary::Schema::ensureAdditiveTables(db); });
    EXPECT_EQ(layout(store.queue()), before);
}

TEST(Schema, ATableOfTheFirstLayoutThatIsMissingStaysMissing) {
    TempDir dir;
    {
        DatabaseQueue queue(dir / "partial.sqlite", {});
        queue.write([](Connection& db) {
            db.executeScript("CREATE TABLE episodes (guid TEXT PRIMARY KEY, show_slug TEXT NOT NULL, title TEXT NOT "
                             "NULL, pub_date TEXT NOT NULL, mp3_url TEXT NOT NULL)");
        });
    }
    LibraryDatabase store(dir / "partial.sqlite", true);
    store.queue().read([](Connection& db) {
        EXPECT_FALSE(db.tableExists("jobs"));
        EXPECT_FALSE(db.tableExists("events"));
        EXPECT_TRUE(db.tableExists("watchlist_hits"));
        EXPECT_TRUE(db.tableExists("transcripts_fts"));
        return 0;
    });
}

TEST(Schema, OpeningWithoutMigrationsTouchesNoTable) {
    TempDir dir;
    LibraryDatabase store(dir / "bare.sqlite", false);
    EXPECT_FALSE(store.queue().read([](Connection& db) { return db.tableExists("episodes"); }));
    EXPECT_FALSE(store.queue().read([](Connection& db) { return db.tableExists("grdb_migrations"); }));
}

TEST(Schema, AFailedFallbackIsLoggedAndTheOpenGoesOn) {
    TempDir dir;
    {
        // A view named like a table the fallback must create makes it fail.
        DatabaseQueue queue(dir / "odd.sqlite", {});
        queue.write([](Connection& db) {
            db.executeScript("CREATE TABLE episodes (guid TEXT PRIMARY KEY, show_slug TEXT NOT NULL, title TEXT NOT "
                             "NULL, pub_date TEXT NOT NULL, mp3_url TEXT NOT NULL);"
                             "CREATE VIEW watchlist_hits AS SELECT 1 AS id;");
        });
    }
    LibraryDatabase store(dir / "odd.sqlite", true);
    EXPECT_TRUE(statetest::logged("StateStore: ensureAdditiveTables failed"));
    // All or nothing: the columns added before the failing step are gone too.
    EXPECT_EQ(columnNames(store.queue(), "episodes").size(), 5u);
}

TEST(Schema, AFailingMigrationOnAFileWithoutEpisodesAbortsTheOpen) {
    TempDir dir;
    {
        // Without episodes the migrations run, and v1_base cannot create jobs twice.
        DatabaseQueue queue(dir / "clash.sqlite", {});
        queue.write([](Connection& db) { db.executeScript("CREATE TABLE jobs (id INTEGER PRIMARY KEY)"); });
    }
    EXPECT_THROW(LibraryDatabase(dir / "clash.sqlite", true), DatabaseError);
    auto line = statetest::lastLogLine("StateStore migration failed on a fresh DB — aborting open");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->level, quillary::LogLevel::error);
    EXPECT_EQ(line->context.at(0).first, "path");
    EXPECT_EQ(line->context.at(1).first, "error");
    DatabaseQueue queue(dir / "clash.sqlite", {});
    EXPECT_FALSE(queue.read([](Connection& db) { return db.tableExists("episodes"); }));  // rolled back as a whole
}
