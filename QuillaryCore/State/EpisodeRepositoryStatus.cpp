// The queue worker's claim, status changes and failure records.
#include <fmt/format.h>

#include "Platform/SQLite/Placeholders.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/State/EpisodeRepository.hpp"

namespace quillary {
namespace {

using platform::sqlite::Connection;
using platform::sqlite::placeholderList;
using platform::sqlite::Row;
using platform::sqlite::toValue;
using platform::sqlite::Value;

constexpr const char* kComponent = "StateStore";

bool isGiven(const std::optional<std::vector<std::string>>& slugs) { return slugs && !slugs->empty(); }

std::string scopeClause(const std::optional<std::vector<std::string>>& restrictToSlugs) {
    if (!isGiven(restrictToSlugs)) {
        Log::debug(kComponent, "claimNextPending: unscoped (claim any pending)");
        return "";
    }
    Log::debug(kComponent, fmt::format("claimNextPending: scoped to {} show(s)", restrictToSlugs->size()),
               {{"slugs", fmt::format("{}", fmt::join(*restrictToSlugs, ","))}});
    return fmt::format(" AND show_slug IN ({})", placeholderList(restrictToSlugs->size()));
}

std::string exclusionClause(const std::optional<std::vector<std::string>>& excludeSlugs) {
    if (!isGiven(excludeSlugs)) return "";
    Log::debug(kComponent, fmt::format("claimNextPending: excluding {} paused show(s)", excludeSlugs->size()),
               {{"slugs", fmt::format("{}", fmt::join(*excludeSlugs, ","))}});
    return fmt::format(" AND show_slug NOT IN ({})", placeholderList(excludeSlugs->size()));
}

void appendSlugs(std::vector<Value>& values, const std::optional<std::vector<std::string>>& slugs) {
    if (!isGiven(slugs)) return;
    for (const std::string& slug : *slugs) values.emplace_back(slug);
}

// The update of a status change and its parameters; `now` is the change time.
std::pair<std::string, std::vector<Value>> statusUpdate(const std::string& guid, EpisodeStatus status,
                                                        const std::string& now,
                                                        const std::optional<std::string>& errorText,
                                                        const std::optional<std::string>& transcriptPath,
                                                        const std::optional<std::string>& transcriptOrigin) {
    const Value statusText{std::string(rawValue(status))};
    switch (status) {
        case EpisodeStatus::downloading:
        case EpisodeStatus::transcribing:
            return {"UPDATE episodes SET status = ?, attempted_at = ? WHERE guid = ?",
                    {statusText, Value(now), Value(guid)}};
        case EpisodeStatus::done:
            return {
                "UPDATE episodes SET status = ?, completed_at = ?, error_text = NULL, error_category = NULL, "
                "attempts = 0, transcript_path = COALESCE(?, transcript_path), "
                "transcript_origin = COALESCE(?, transcript_origin) WHERE guid = ?",
                {statusText, Value(now), toValue(transcriptPath), toValue(transcriptOrigin), Value(guid)}};
        case EpisodeStatus::failed:
        case EpisodeStatus::skipped:
            return {"UPDATE episodes SET status = ?, error_text = ? WHERE guid = ?",
                    {statusText, toValue(errorText), Value(guid)}};
        default: return {"UPDATE episodes SET status = ? WHERE guid = ?", {statusText, Value(guid)}};
    }
}

JSONValue::Object lifecyclePayload(const Row& episode, EpisodeStatus status,
                                   const std::optional<std::string>& errorText) {
    JSONValue::Object payload;
    const std::string title = episode.optionalText("title").value_or("");
    if (!title.empty()) payload["title"] = title;
    if (errorText && !errorText->empty()) payload["error_text"] = *errorText;
    const std::string language = episode.optionalText("detected_language").value_or("");
    if (status == EpisodeStatus::done && !language.empty()) payload["detected_language"] = language;
    return payload;
}

}  // namespace

std::string EpisodeRepository::claimOrderByFragment(std::string_view queueOrder) {
    if (queueOrder == "newest_first") return "priority DESC, pub_date DESC";
    if (queueOrder == "shortest_first") return "priority DESC, (duration_sec IS NULL), duration_sec ASC";
    return "priority DESC, pub_date ASC";
}

std::optional<Episode> EpisodeRepository::claimNextPending(
    const std::string& queueOrder, const std::optional<std::vector<std::string>>& restrictToSlugs,
    const std::optional<std::vector<std::string>>& excludeSlugs, double backoffSeconds,
    std::chrono::system_clock::time_point now) {
    const std::string claimTime = Event::nowISO();
    const auto backoff =
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(backoffSeconds));
    const std::string cutoff = Event::iso(now - backoff);
    const std::string sql = fmt::format(
        "UPDATE episodes SET status = 'downloading', attempted_at = ? WHERE guid = ("
        "SELECT guid FROM episodes WHERE status = 'pending' AND (attempted_at IS NULL OR attempted_at < ?){}{} "
        "ORDER BY priority DESC, (backfill_seq IS NULL), backfill_seq ASC, {} LIMIT 1) RETURNING *",
        scopeClause(restrictToSlugs), exclusionClause(excludeSlugs), claimOrderByFragment(queueOrder));
    std::vector<Value> values{Value(claimTime), Value(cutoff)};
    appendSlugs(values, restrictToSlugs);
    appendSlugs(values, excludeSlugs);
    return queue().write([&](Connection& db) -> std::optional<Episode> {
        const std::vector<Row> claimed = db.query(sql, values);
        if (claimed.empty()) return std::nullopt;
        return Episode::fromRow(claimed.front());
    });
}

std::optional<Event> EpisodeRepository::setStatus(const std::string& guid, EpisodeStatus status,
                                                  const std::optional<std::string>& errorText,
                                                  const std::optional<std::string>& transcriptPath,
                                                  const std::optional<std::string>& transcriptOrigin) {
    return writeStatus(guid, status, std::nullopt, errorText, transcriptPath, transcriptOrigin).event;
}

GuardedStatusChange EpisodeRepository::setStatusIf(const std::string& guid, EpisodeStatus expected,
                                                   EpisodeStatus status) {
    return writeStatus(guid, status, expected, std::nullopt, std::nullopt, std::nullopt);
}

GuardedStatusChange EpisodeRepository::writeStatus(const std::string& guid, EpisodeStatus status,
                                                   const std::optional<EpisodeStatus>& expected,
                                                   const std::optional<std::string>& errorText,
                                                   const std::optional<std::string>& transcriptPath,
                                                   const std::optional<std::string>& transcriptOrigin) {
    const std::string now = Event::nowISO();
    const std::optional<std::string_view> eventType = lifecycleEventType(status);
    auto [sql, values] = statusUpdate(guid, status, now, errorText, transcriptPath, transcriptOrigin);
    if (expected) {
        sql += " AND status = ?";
        values.emplace_back(std::string(rawValue(*expected)));
    }
    GuardedStatusChange change;
    // The row and its event in one transaction: a failure between them
    // leaves neither, so no change is ever stored without its event.
    queue().write([&](Connection& db) {
        change.changed = db.execute(sql, values) > 0;
        // An unknown guid changes no row; it must not produce an event about nothing.
        if (!change.changed || !eventType) return;
        const std::optional<Row> episode =
            db.queryOne("SELECT show_slug, title, detected_language FROM episodes WHERE guid = ?", {Value(guid)});
        if (!episode) return;
        Event event(*eventType, episode->optionalText("show_slug"), guid,
                    lifecyclePayload(*episode, status, errorText));
        EventRepository::insert(db, event);
        change.event = std::move(event);
    });
    return change;
}

FailureRecord EpisodeRepository::recordFailure(const std::string& guid, const std::string& errorText,
                                               const std::string& errorCategory, bool retry) {
    const std::int64_t attempts = queue().write([&](Connection& db) -> std::int64_t {
        db.execute("UPDATE episodes SET attempts = COALESCE(attempts, 0) + 1, error_category = ? WHERE guid = ?",
                   {Value(errorCategory), Value(guid)});
        auto row = db.queryOne("SELECT attempts FROM episodes WHERE guid = ?", {Value(guid)});
        return row ? row->optionalInteger("attempts").value_or(1) : 1;
    });
    if (retry) {
        setStatus(guid, EpisodeStatus::pending);
        return {attempts, std::nullopt};
    }
    return {attempts, setStatus(guid, EpisodeStatus::failed, errorText)};
}

void EpisodeRepository::clearAttemptedAt(const std::string& guid) {
    queue().write(
        [&](Connection& db) { db.execute("UPDATE episodes SET attempted_at = NULL WHERE guid = ?", {Value(guid)}); });
}

}  // namespace quillary
