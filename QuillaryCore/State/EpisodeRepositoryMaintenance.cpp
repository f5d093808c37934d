// Housekeeping queries: retention candidates, media paths and small
// corrections. None of them writes events or log lines.
#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryCore/Models/EpisodeStatus.hpp"
#include "QuillaryCore/State/EpisodeRepository.hpp"
#include "QuillaryCore/Text/TimeText.hpp"

namespace quillary {
namespace {

using platform::sqlite::Connection;
using platform::sqlite::Row;
using platform::sqlite::Value;
using GuidPairs = std::vector<std::pair<std::string, std::string>>;

constexpr double kSecondsPerDay = 86400.0;

// The retention in days for a show, or none when its media is kept.
std::optional<std::int64_t> retentionDays(std::optional<std::int64_t> showOverride, std::int64_t globalDays,
                                          bool globalDeleteAfterTranscribe) {
    if (showOverride && *showOverride == 0) return std::nullopt;
    if (showOverride && *showOverride > 0) return *showOverride;
    if (globalDeleteAfterTranscribe) return 0;
    if (globalDays > 0) return globalDays;
    return std::nullopt;
}

bool retentionElapsed(std::int64_t days, const std::optional<std::string>& completedAt, const std::string& nowISO) {
    if (days == 0) return true;
    if (!completedAt) return false;
    const auto completed = TimeText::parse(*completedAt);
    const auto now = TimeText::parse(nowISO);
    if (!completed || !now) return false;
    const double ageDays = std::chrono::duration<double>(*now - *completed).count() / kSecondsPerDay;
    return ageDays >= static_cast<double>(days);
}

GuidPairs pairs(Connection& db, const std::string& sql, const char* second, const std::vector<Value>& values = {}) {
    GuidPairs found;
    for (const Row& row : db.query(sql, values)) found.emplace_back(row.text("guid"), row.text(second));
    return found;
}

}  // namespace

std::vector<Mp3RetentionCandidate> EpisodeRepository::mp3RetentionCandidates(
    const std::map<std::string, std::int64_t>& overrideBySlug, std::int64_t globalDays,
    bool globalDeleteAfterTranscribe, const std::string& nowISO) {
    const std::vector<Row> rows = queue().read([](Connection& db) {
        return db.query(
            "SELECT guid, show_slug, status, completed_at, mp3_path FROM episodes "
            "WHERE mp3_path IS NOT NULL AND mp3_path != ''");
    });
    std::vector<Mp3RetentionCandidate> candidates;
    for (const Row& row : rows) {
        const std::string showSlug = row.text("show_slug");
        const auto found = overrideBySlug.find(showSlug);
        const auto showOverride = found == overrideBySlug.end() ? std::nullopt : std::optional(found->second);
        const auto days = retentionDays(showOverride, globalDays, globalDeleteAfterTranscribe);
        if (!days || episodeStatusFromRawValue(row.text("status")) != EpisodeStatus::done) continue;
        const auto completedAt = row.optionalText("completed_at");
        if (!retentionElapsed(*days, completedAt, nowISO)) continue;
        candidates.push_back({row.text("guid"), showSlug, row.text("status"), completedAt, row.text("mp3_path")});
    }
    return candidates;
}

GuidPairs EpisodeRepository::transcriptRetentionCandidates(std::int64_t days, const std::string& nowISO) {
    if (days < 1) return {};
    const auto now = TimeText::parse(nowISO);
    if (!now) return {};
    const auto age = std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<double>(static_cast<double>(days) * kSecondsPerDay));
    const std::string cutoff = TimeText::utcMilliseconds(*now - age);
    return queue().read([&](Connection& db) {
        return pairs(db,
                     "SELECT guid, transcript_path FROM episodes WHERE transcript_path IS NOT NULL "
                     "AND transcript_path != '' AND completed_at IS NOT NULL AND completed_at < ?",
                     "transcript_path", {Value(cutoff)});
    });
}

GuidPairs EpisodeRepository::mp3sWithLocalFile() {
    return queue().read([](Connection& db) {
        return pairs(db, "SELECT guid, mp3_path FROM episodes WHERE mp3_path IS NOT NULL AND mp3_path != ''",
                     "mp3_path");
    });
}

GuidPairs EpisodeRepository::episodesMissingMp3Path() {
    return queue().read([](Connection& db) {
        return pairs(db,
                     "SELECT guid, show_slug FROM episodes WHERE (mp3_path IS NULL OR mp3_path = '') "
                     "AND status IN ('downloaded', 'transcribing', 'done')",
                     "show_slug");
    });
}

void EpisodeRepository::setMp3Path(const std::string& guid, const std::string& path) {
    queue().write([&](Connection& db) {
        db.execute("UPDATE episodes SET mp3_path = ? WHERE guid = ?", {Value(path), Value(guid)});
    });
}

void EpisodeRepository::clearMp3Path(const std::string& guid) {
    queue().write(
        [&](Connection& db) { db.execute("UPDATE episodes SET mp3_path = NULL WHERE guid = ?", {Value(guid)}); });
}

void EpisodeRepository::clearTranscriptPath(const std::string& guid) {
    queue().write([&](Connection& db) {
        db.execute("UPDATE episodes SET transcript_path = NULL WHERE guid = ?", {Value(guid)});
    });
}

void EpisodeRepository::updateEpisodeTitle(const std::string& guid, const std::string& title) {
    const std::string trimmed = platform::unicode::trimmingWhitespaceAndNewlines(title);
    if (trimmed.empty()) return;
    queue().write([&](Connection& db) {
        db.execute("UPDATE episodes SET title = ? WHERE guid = ?", {Value(trimmed), Value(guid)});
    });
}

void EpisodeRepository::updateEpisodeMediaURL(const std::string& guid, const std::string& url) {
    const std::string trimmed = platform::unicode::trimmingWhitespaceAndNewlines(url);
    if (trimmed.empty()) return;
    queue().write([&](Connection& db) {
        db.execute("UPDATE episodes SET mp3_url = ? WHERE guid = ?", {Value(trimmed), Value(guid)});
    });
}

}  // namespace quillary
