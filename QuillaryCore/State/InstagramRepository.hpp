#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "QuillaryCore/Models/InstagramAccount.hpp"
#include "QuillaryCore/State/LibraryDatabase.hpp"
#include "QuillaryCore/State/StateStoreRecords.hpp"

namespace quillary {

// The Instagram rows: the account pool, each account's request budget and
// pauses (instagram_rate_state), and each show's enumeration cursor. Every
// operation is one transaction unless it says otherwise; an account id
// without a row quietly affects nothing.
class InstagramRepository {
public:
    explicit InstagramRepository(LibraryDatabase database) : database_(std::move(database)) {}

    // Shows and cursor ------------------------------------------------------------
    std::set<std::string> instagramKnownShortcodes(const std::string& showSlug);
    // None when no row or no shortcode is stored.
    std::optional<InstagramCursor> instagramCursor(const std::string& showSlug);
    void upsertInstagramCursor(const std::string& showSlug, const std::string& lastShortcodeSeen,
                               const std::string& lastEnumerationAt);
    std::optional<InstagramCredsSpec> instagramAccountCredsSpec(const std::string& accountId);

    // Account pool ------------------------------------------------------------------
    // By pool position; equal positions in the database's order.
    std::vector<InstagramAccount> allAccounts();
    bool hasAnyAccounts();
    std::optional<InstagramAccount> activePrimary();
    // Inserts, or overwrites position, flags, stage, health, failure count and
    // followed profiles of an existing row; label, last use and credentials
    // stay. Throws StateStoreError (encodingFailed) before writing when the
    // profiles are not valid UTF-8.
    void addAccount(const InstagramAccount& account);
    void removeAccount(const std::string& accountId);
    // `ok` also resets the failure count.
    void markHealth(const std::string& accountId, AccountHealthStatus status, const std::string& at);
    // The count after raising it by one; 1 when the account has no row.
    std::int64_t incrementFailure(const std::string& accountId);
    // Absent values are stored as NULL.
    void setCredsSpec(const std::string& accountId, const std::optional<std::string>& cookieSource,
                      const std::optional<std::string>& browserSpec, const std::optional<std::string>& userAgent);
    void setLabel(const std::string& accountId, const std::optional<std::string>& label);
    void touchLastUsed(const std::string& accountId, const std::string& at);
    // Suspends and deactivates the primary and moves the most warmed-up
    // active backup (lowest position of equals) to position 0; returns it.
    // Without an active primary nothing changes. Several transactions.
    std::optional<InstagramAccount> failover();
    // Appends the handle to the followed profiles unless it is already there.
    void recordFollow(const std::string& accountId, const std::string& profile);

    // Request budget and pauses -------------------------------------------------------
    // Adds to the count of `dayKey`, or starts it when the stored day differs.
    void spendRequests(const std::string& accountId, const std::string& dayKey, std::int64_t requests);
    // The stored count when it belongs to `dayKey`, else 0.
    std::int64_t requestsOnDay(const std::string& accountId, const std::string& dayKey);
    // A new row takes `dayKey` with no spend.
    void setCooldownUntil(const std::string& accountId, const std::string& dayKey, const std::string& untilText);
    std::optional<std::string> cooldownUntil(const std::string& accountId);
    // A new row takes `dayKey` with no spend.
    void setChallengePaused(const std::string& accountId, const std::string& dayKey, bool paused);
    bool isChallengePaused(const std::string& accountId);

private:
    platform::sqlite::DatabaseQueue& queue() const { return database_.queue(); }

    LibraryDatabase database_;
};

}  // namespace quillary
