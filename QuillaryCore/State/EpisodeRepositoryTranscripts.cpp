// Requeue, show slugs and the transcript actions.
#include <fmt/format.h>

#include "Platform/SQLite/Placeholders.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/State/EpisodeRepository.hpp"
#include "QuillaryCore/State/LibraryQueries.hpp"

namespace quillary {
namespace {

using platform::sqlite::Connection;
using platform::sqlite::placeholderList;
using platform::sqlite::toValue;
using platform::sqlite::Value;

}  // namespace

void EpisodeRepository::requeue(const std::vector<std::string>& guids) {
    if (guids.empty()) return;
    const std::vector<Value> values(guids.begin(), guids.end());
    queue().write([&](Connection& db) {
        db.execute(fmt::format("UPDATE episodes SET status = 'pending', attempts = 0, attempted_at = NULL, "
                               "error_text = NULL, error_category = NULL WHERE guid IN ({})",
                               placeholderList(values.size())),
                   values);
    });
}

std::vector<std::string> EpisodeRepository::allShowSlugs() {
    return queue().read([](Connection& db) { return LibraryQueries::allShowSlugs(db); });
}

std::optional<std::string> EpisodeRepository::clearTranscript(const std::string& guid, EpisodeStatus status) {
    return queue().write([&](Connection& db) -> std::optional<std::string> {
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

std::optional<std::string> EpisodeRepository::clearTranscriptAndSkip(const std::string& guid) {
    return clearTranscript(guid, EpisodeStatus::skipped);
}

std::optional<std::string> EpisodeRepository::clearTranscriptAndMarkDeleted(const std::string& guid) {
    return clearTranscript(guid, EpisodeStatus::deleted);
}

void EpisodeRepository::restoreTranscript(const std::string& guid, const std::optional<std::string>& transcriptPath,
                                          const std::string& status) {
    queue().write([&](Connection& db) {
        db.execute("UPDATE episodes SET status = ?, transcript_path = ? WHERE guid = ?",
                   {Value(status), toValue(transcriptPath), Value(guid)});
    });
}

std::int64_t EpisodeRepository::bulkPersistTranscriptPaths(const std::map<std::string, std::string>& paths) {
    if (paths.empty()) return 0;
    const std::int64_t written = queue().write([&](Connection& db) {
        std::int64_t changed = 0;
        for (const auto& [guid, path] : paths) {
            changed += db.execute(
                "UPDATE episodes SET transcript_path = ? "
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
