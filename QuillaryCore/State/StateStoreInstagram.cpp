// Instagram cursors and credentials, and integration deliveries.
#include <chrono>

#include <fmt/chrono.h>

#include "Platform/System/UUID.hpp"
#include "QuillaryCore/State/StateStore.hpp"

namespace quillary {
namespace {

using platform::sqlite::Connection;
using platform::sqlite::Row;
using platform::sqlite::toValue;
using platform::sqlite::Value;

// 2024-03-05T07:08:09Z: the one time in the database that ends in Z.
std::string internetDateTimeNow() {
    auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    return fmt::format("{:%Y-%m-%dT%H:%M:%S}Z", now);
}

}  // namespace

std::set<std::string> StateStore::instagramKnownShortcodes(const std::string& showSlug) {
    return dbQueue().read([&](Connection& db) {
        std::set<std::string> shortcodes;
        for (const Row& row : db.query("SELECT DISTINCT ig_shortcode FROM episodes "
                                       "WHERE show_slug = ? AND ig_shortcode IS NOT NULL",
                                       {Value(showSlug)})) {
            shortcodes.insert(row.text("ig_shortcode"));
        }
        return shortcodes;
    });
}

std::optional<InstagramCursor> StateStore::instagramCursor(const std::string& showSlug) {
    return dbQueue().read([&](Connection& db) -> std::optional<InstagramCursor> {
        auto row = db.queryOne("SELECT last_shortcode_seen, last_enumeration_at FROM instagram_enumeration_cursor "
                               "WHERE show_slug = ?",
                               {Value(showSlug)});
        if (!row || row->isNull("last_shortcode_seen")) return std::nullopt;
        return InstagramCursor{row->text("last_shortcode_seen"), row->optionalText("last_enumeration_at").value_or("")};
    });
}

void StateStore::upsertInstagramCursor(const std::string& showSlug, const std::string& lastShortcodeSeen,
                                       const std::string& lastEnumerationAt) {
    dbQueue().write([&](Connection& db) {
        db.execute("INSERT INTO instagram_enumeration_cursor (show_slug, last_shortcode_seen, last_enumeration_at) "
                   "VALUES (?, ?, ?) ON CONFLICT(show_slug) DO UPDATE SET "
                   "last_shortcode_seen = excluded.last_shortcode_seen, "
                   "last_enumeration_at = excluded.last_enumeration_at",
                   {Value(showSlug), Value(lastShortcodeSeen), Value(lastEnumerationAt)});
    });
}

std::optional<InstagramCredsSpec> StateStore::instagramAccountCredsSpec(const std::string& accountId) {
    return dbQueue().read([&](Connection& db) -> std::optional<InstagramCredsSpec> {
        auto row = db.queryOne("SELECT cookie_source, browser_spec, user_agent FROM instagram_account_pool "
                               "WHERE account_id = ?",
                               {Value(accountId)});
        if (!row) return std::nullopt;
        return InstagramCredsSpec{row->optionalText("cookie_source"), row->optionalText("browser_spec"),
                                  row->optionalText("user_agent")};
    });
}

void StateStore::recordDelivery(const std::string& integration, const std::optional<std::string>& episodeGuid,
                                const std::optional<std::string>& target, const std::string& status,
                                const std::optional<std::string>& externalRef,
                                const std::optional<std::string>& errorText) {
    const std::string id = platform::system::randomUUIDString();
    const std::string deliveredAt = internetDateTimeNow();
    dbQueue().write([&](Connection& db) {
        db.execute("INSERT INTO integration_deliveries "
                   "(id, integration, episode_guid, target, status, external_ref, delivered_at, error_text) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                   {Value(id), Value(integration), toValue(episodeGuid), toValue(target), Value(status),
                    toValue(externalRef), Value(deliveredAt), toValue(errorText)});
    });
}

std::optional<IntegrationDelivery> StateStore::lastDelivery(const std::string& integration,
                                                            const std::string& episodeGuid) {
    return dbQueue().read([&](Connection& db) -> std::optional<IntegrationDelivery> {
        auto row = db.queryOne("SELECT * FROM integration_deliveries WHERE integration = ? AND episode_guid = ? "
                               "ORDER BY delivered_at DESC LIMIT 1",
                               {Value(integration), Value(episodeGuid)});
        if (!row) return std::nullopt;
        return IntegrationDelivery::fromRow(*row);
    });
}

std::vector<IntegrationDelivery> StateStore::deliveries(const std::string& episodeGuid) {
    return dbQueue().read([&](Connection& db) {
        std::vector<IntegrationDelivery> found;
        for (const Row& row : db.query("SELECT * FROM integration_deliveries WHERE episode_guid = ?", {Value(episodeGuid)})) {
            found.push_back(IntegrationDelivery::fromRow(row));
        }
        return found;
    });
}

}  // namespace quillary
