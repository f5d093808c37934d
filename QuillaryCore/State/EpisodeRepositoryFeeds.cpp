// How feed items and Instagram posts enter the episodes table, and what
// their feeds add later.
#include "Platform/Unicode/Characters.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/State/EpisodeRepository.hpp"

namespace quillary {
namespace {

using platform::sqlite::Connection;
using platform::sqlite::Row;
using platform::sqlite::toValue;
using platform::sqlite::Value;

constexpr std::size_t kInstagramTitleLength = 80;

bool feedBringsChange(const std::optional<Row>& stored, const std::string& title, const std::string& pubDate,
                      const std::string& mp3URL, std::optional<std::int64_t> durationSec) {
    if (!stored) return true;
    if (stored->optionalText("title") != title) return true;
    if (stored->optionalText("pub_date") != pubDate) return true;
    if (stored->optionalText("mp3_url") != mp3URL) return true;
    return durationSec && stored->optionalInteger("duration_sec") != durationSec;
}

std::string instagramTitle(const std::optional<std::string>& caption, const std::string& shortcode) {
    const std::string trimmed = caption ? platform::unicode::trimmingWhitespaceAndNewlines(*caption) : std::string();
    if (trimmed.empty()) return shortcode;
    return platform::unicode::graphemePrefix(trimmed, kInstagramTitleLength);
}

}  // namespace

std::optional<NewEpisode> EpisodeRepository::upsertEpisodeFromFeed(const std::string& showSlug, const std::string& guid,
                                                                   const std::string& title, const std::string& pubDate,
                                                                   const std::string& mp3URL,
                                                                   std::optional<std::int64_t> durationSec,
                                                                   EpisodeStatus initialStatus) {
    enum class Outcome { inserted, changed, unchanged };
    const Outcome outcome = queue().write([&](Connection& db) {
        const int inserted = db.execute(
            "INSERT OR IGNORE INTO episodes (guid, show_slug, title, pub_date, mp3_url, status, duration_sec) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)",
            {Value(guid), Value(showSlug), Value(title), Value(pubDate), Value(mp3URL),
             Value(std::string(rawValue(initialStatus))), toValue(durationSec)});
        if (inserted == 1) return Outcome::inserted;
        const auto stored =
            db.queryOne("SELECT title, pub_date, mp3_url, duration_sec FROM episodes WHERE guid = ?", {Value(guid)});
        const bool changed = feedBringsChange(stored, title, pubDate, mp3URL, durationSec);
        db.execute(
            "UPDATE episodes SET title = ?, pub_date = ?, mp3_url = ?, "
            "duration_sec = COALESCE(?, duration_sec) WHERE guid = ?",
            {Value(title), Value(pubDate), Value(mp3URL), toValue(durationSec), Value(guid)});
        return changed ? Outcome::changed : Outcome::unchanged;
    });
    if (outcome == Outcome::unchanged) return std::nullopt;
    const bool isNew = outcome == Outcome::inserted;
    Log::debug("StateStore", "DB upsert episode from feed",
               {{"guid", guid}, {"show", showSlug}, {"new", isNew ? "true" : "false"}});
    if (!isNew) return std::nullopt;
    return NewEpisode{guid, title};
}

std::optional<NewEpisode> EpisodeRepository::upsertInstagramEpisode(
    const std::string& showSlug, const std::string& shortcode, const std::optional<std::string>& caption,
    const std::optional<std::string>& mediaType, const std::optional<std::string>& mediaURL, const std::string& profile,
    const std::string& pubDate, EpisodeStatus initialStatus) {
    const std::string guid = "ig:" + shortcode;
    const std::string title = instagramTitle(caption, shortcode);
    const int inserted = queue().write([&](Connection& db) {
        return db.execute(
            "INSERT OR IGNORE INTO episodes (guid, show_slug, title, pub_date, mp3_url, status, ig_shortcode, "
            "ig_profile, media_type, caption) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {Value(guid), Value(showSlug), Value(title), Value(pubDate), Value(mediaURL.value_or("")),
             Value(std::string(rawValue(initialStatus))), Value(shortcode), Value(profile), toValue(mediaType),
             toValue(caption)});
    });
    if (inserted != 1) return std::nullopt;
    Log::debug("StateStore", "DB upsert Instagram episode from feed",
               {{"guid", guid}, {"show", showSlug}, {"profile", profile}});
    return NewEpisode{guid, title};
}

void EpisodeRepository::enqueueFront(const std::string& guid) {
    queue().write([&](Connection& db) {
        db.execute(
            "UPDATE episodes SET status = 'pending', priority = CAST(strftime('%s','now') AS INTEGER) "
            "WHERE guid = ?",
            {Value(guid)});
    });
    Log::info("StateStore", "DB enqueueFront", {{"guid", guid}});
}

bool EpisodeRepository::setEpisodeDescription(const std::string& guid, const std::string& description) {
    const int changed = queue().write([&](Connection& db) {
        return db.execute("UPDATE episodes SET description = ? WHERE guid = ?", {Value(description), Value(guid)});
    });
    return changed == 1;
}

}  // namespace quillary
