// Job records, requeue, show slugs and the transcript actions.
#include <cerrno>
#include <csignal>

#include <fmt/format.h>

#include "Platform/SQLite/Placeholders.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/State/LibraryQueries.hpp"
#include "QuillaryCore/State/StateStore.hpp"

namespace quillary {
namespace {

using platform::sqlite::Connection;
using platform::sqlite::placeholderList;
using platform::sqlite::Row;
using platform::sqlite::toValue;
using platform::sqlite::Value;

Value pidValue(std::int32_t pid) { return Value(std::int64_t{pid}); }

}  // namespace

bool processIsAlive(std::int32_t pid) {
    if (pid <= 0) return false;
    if (::kill(static_cast<pid_t>(pid), 0) == 0) return true;
    return errno == EPERM;  // it exists but belongs to someone else
}

void StateStore::beginJob(const std::string& guid, std::int32_t pid, const std::string& kind) {
    const std::string now = Event::nowISO();
    dbQueue().write([&](Connection& db) {
        const int refreshed = db.execute("UPDATE jobs SET started_at = ? WHERE guid = ? AND pid = ? AND ended_at IS NULL",
                                         {Value(now), Value(guid), pidValue(pid)});
        if (refreshed > 0) return;
        db.execute("UPDATE jobs SET ended_at = ? WHERE guid = ? AND ended_at IS NULL", {Value(now), Value(guid)});
        db.execute("INSERT INTO jobs (kind, guid, pid, started_at) VALUES (?, ?, ?, ?)",
                   {Value(kind), Value(guid), pidValue(pid), Value(now)});
    });
}

void StateStore::heartbeatJob(const std::string& guid, std::int32_t pid) {
    const std::string now = Event::nowISO();
    dbQueue().write([&](Connection& db) {
        db.execute("UPDATE jobs SET started_at = ? WHERE guid = ? AND pid = ? AND ended_at IS NULL",
                   {Value(now), Value(guid), pidValue(pid)});
    });
}

void StateStore::endJob(const std::string& guid, std::int32_t pid, const std::optional<std::string>& errorText) {
    const std::string now = Event::nowISO();
    dbQueue().write([&](Connection& db) {
        db.execute("UPDATE jobs SET ended_at = ?, error_text = COALESCE(?, error_text) "
                   "WHERE guid = ? AND pid = ? AND ended_at IS NULL",
                   {Value(now), toValue(errorText), Value(guid), pidValue(pid)});
    });
}

std::optional<JobOwner> StateStore::openJobOwner(Connection& db, const std::string& guid) {
    auto row = db.queryOne("SELECT pid, started_at FROM jobs WHERE guid = ? AND ended_at IS NULL AND pid IS NOT NULL "
                           "ORDER BY id DESC LIMIT 1",
                           {Value(guid)});
    if (!row) return std::nullopt;
    return JobOwner{static_cast<std::int32_t>(row->integer("pid")), row->optionalText("started_at").value_or("")};
}

void StateStore::requeue(const std::vector<std::string>& guids) {
    if (guids.empty()) return;
    const std::vector<Value> values(guids.begin(), guids.end());
    dbQueue().write([&](Connection& db) {
        db.execute(fmt::format("UPDATE episodes SET status = 'pending', attempts = 0, attempted_at = NULL, "
                               "error_text = NULL, error_category = NULL WHERE guid IN ({})",
                               placeholderList(values.size())),
                   values);
    });
}

std::vector<std::string> StateStore::allShowSlugs() {
    return dbQueue().read([](Connection& db) { return LibraryQueries::allShowSlugs(db); });
}

std::optional<std::string> StateStore::clearTranscript(const std::string& guid, EpisodeStatus status) {
    return dbQueue().write([&](Connection& db) -> std::optional<std::string> {
        auto row = db.queryOne("SELECT transcript_path FROM episodes WHERE guid = ?", {Value(guid)});
        std::optional<std::string> path = row ? row->optionalText("transcript_path") : std::nullopt;
        db.execute("UPDATE episodes SET status = ?, transcript_path = NULL WHERE guid = ?",
                   {Value(std::string(rawValue(status))), Value(guid)});
        if (db.tableExists("transcripts_fts")) {
            db.execute("DELETE FROM transcripts_fts WHERE guid = ?", {Value(guid)});
        }
        return path;
    });
}

std::optional<std::string> StateStore::clearTranscriptAndSkip(const std::string& guid) {
    return clearTranscript(guid, EpisodeStatus::skipped);
}

std::optional<std::string> StateStore::clearTranscriptAndMarkDeleted(const std::string& guid) {
    return clearTranscript(guid, EpisodeStatus::deleted);
}

void StateStore::restoreTranscript(const std::string& guid, const std::optional<std::string>& transcriptPath,
                                   const std::string& status) {
    dbQueue().write([&](Connection& db) {
        db.execute("UPDATE episodes SET status = ?, transcript_path = ? WHERE guid = ?",
                   {Value(status), toValue(transcriptPath), Value(guid)});
    });
}

std::int64_t StateStore::bulkPersistTranscriptPaths(const std::map<std::string, std::string>& paths) {
    if (paths.empty()) return 0;
    const std::int64_t written = dbQueue().write([&](Connection& db) {
        std::int64_t changed = 0;
        for (const auto& [guid, path] : paths) {
            changed += db.execute("UPDATE episodes SET transcript_path = ? "
                                  "WHERE guid = ? AND (transcript_path IS NULL OR transcript_path = '')",
                                  {Value(path), Value(guid)});
        }
        return changed;
    });
    if (written > 0) {
        Log::info("StateStore", "StateStore: persisted resolved transcript paths",
                  {{"requested", std::to_string(paths.size())}, {"written", std::to_string(written)}});
    }
    return written;
}

}  // namespace quillary
