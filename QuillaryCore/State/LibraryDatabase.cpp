#include "QuillaryCore/State/LibraryDatabase.hpp"

#include "Platform/SQLite/DatabaseError.hpp"
#include "Platform/Unicode/CaseMapping.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/State/Schema.hpp"

namespace quillary {
namespace {

using platform::sqlite::Connection;
using platform::sqlite::DatabaseQueue;

constexpr const char* kComponent = "StateStore";

DatabaseQueue::Options connectionOptions() {
    DatabaseQueue::Options options;
    options.busyTimeout = std::chrono::milliseconds(5000);
    options.requestWAL = true;
    return options;
}

}  // namespace

LibraryDatabase::LibraryDatabase(const std::filesystem::path& databaseURL, bool runMigrations) {
    const std::string path = databaseURL.string();
    Log::debug(kComponent, "StateStore opening", {{"path", path}, {"migrations", runMigrations ? "yes" : "no"}});
    queue_ = std::make_shared<DatabaseQueue>(databaseURL, connectionOptions());
    const std::string& mode = queue_->journalMode();
    if (platform::unicode::lowercased(mode) != "wal") {
        Log::warn(kComponent, "StateStore: WAL not enabled — concurrency downgraded",
                  {{"mode", mode.empty() ? "nil" : mode}});
    }
    finishOpening(path, runMigrations);
}

LibraryDatabase::LibraryDatabase(std::shared_ptr<DatabaseQueue> queue, const std::string& label, bool runMigrations)
    : queue_(std::move(queue)) {
    finishOpening(label, runMigrations);
}

LibraryDatabase LibraryDatabase::inMemory() {
    Log::debug(kComponent, "StateStore opening (in-memory)");
    // An in-memory database answers the WAL request with "memory"; that is
    // expected, so no warning.
    auto queue = std::make_shared<DatabaseQueue>(":memory:", connectionOptions());
    return LibraryDatabase(std::move(queue), ":memory:", true);
}

void LibraryDatabase::finishOpening(const std::string& label, bool runMigrations) {
    if (runMigrations) prepareSchema(label);
    Log::debug(kComponent, "StateStore ready", {{"path", label}});
}

void LibraryDatabase::prepareSchema(const std::string& label) {
    bool hasEpisodes = false;
    try {
        hasEpisodes = queue_->read([](Connection& db) { return db.tableExists("episodes"); });
    } catch (const platform::sqlite::DatabaseError&) {
        hasEpisodes = false;  // an unreadable probe is treated as a new file
    }
    if (hasEpisodes) {
        Log::debug(kComponent, "StateStore: base schema already present — skipping migrator", {{"path", label}});
    } else {
        Log::debug(kComponent, "StateStore running migrations", {{"path", label}});
        try {
            Schema::migrator().migrate(*queue_);
        } catch (const platform::sqlite::DatabaseError& error) {
            Log::error(kComponent, "StateStore migration failed on a fresh DB — aborting open",
                       {{"path", label}, {"error", error.logDescription()}});
            throw;
        }
    }
    try {
        queue_->write([](Connection& db) { Schema::ensureAdditiveTables(db); });
    } catch (const platform::sqlite::DatabaseError& error) {
        Log::warn(kComponent, "StateStore: ensureAdditiveTables failed",
                  {{"path", label}, {"error", error.logDescription()}});
    }
}

}  // namespace quillary
