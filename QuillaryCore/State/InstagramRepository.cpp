// Instagram cursors, known posts and account credentials.
#include "QuillaryCore/State/InstagramRepository.hpp"

namespace quillary {

using platform::sqlite::Connection;
using platform::sqlite::Row;
using platform::sqlite::Value;

std::set<std::string> InstagramRepository::instagramKnownShortcodes(const std::string& showSlug) {
    return queue().read([&](Connection& db) {
        std::set<std::string> shortcodes;
        for (const Row& row : db.query("SELECT DISTINCT ig_shortcode FROM episodes "
                                       "WHERE show_slug = ? AND ig_shortcode IS NOT NULL",
                                       {Value(showSlug)})) {
            shortcodes.insert(row.text("ig_shortcode"));
        }
        return shortcodes;
    });
}

std::optional<InstagramCursor> InstagramRepository::instagramCursor(const std::string& showSlug) {
    return queue().read([&](Connection& db) -> std::optional<InstagramCursor> {
        auto row = db.queryOne(
            "SELECT last_shortcode_seen, last_enumeration_at FROM instagram_enumeration_cursor "
            "WHERE show_slug = ?",
            {Value(showSlug)});
        if (!row || row->isNull("last_shortcode_seen")) return std::nullopt;
        return InstagramCursor{row->text("last_shortcode_seen"), row->optionalText("last_enumeration_at").value_or("")};
    });
}

void InstagramRepository::upsertInstagramCursor(const std::string& showSlug, const std::string& lastShortcodeSeen,
                                                const std::string& lastEnumerationAt) {
    queue().write([&](Connection& db) {
        db.execute(
            "INSERT INTO instagram_enumeration_cursor (show_slug, last_shortcode_seen, last_enumeration_at) "
            "VALUES (?, ?, ?) ON CONFLICT(show_slug) DO UPDATE SET "
            "last_shortcode_seen = excluded.last_shortcode_seen, "
            "last_enumeration_at = excluded.last_enumeration_at",
            {Value(showSlug), Value(lastShortcodeSeen), Value(lastEnumerationAt)});
    });
}

std::optional<InstagramCredsSpec> InstagramRepository::instagramAccountCredsSpec(const std::string& accountId) {
    return queue().read([&](Connection& db) -> std::optional<InstagramCredsSpec> {
        auto row = db.queryOne(
            "SELECT cookie_source, browser_spec, user_agent FROM instagram_account_pool "
            "WHERE account_id = ?",
            {Value(accountId)});
        if (!row) return std::nullopt;
        return InstagramCredsSpec{row->optionalText("cookie_source"), row->optionalText("browser_spec"),
                                  row->optionalText("user_agent")};
    });
}

}  // namespace quillary
