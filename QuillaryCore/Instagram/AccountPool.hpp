#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "QuillaryCore/Models/InstagramAccount.hpp"
#include "QuillaryCore/State/StateStore.hpp"

namespace quillary {

// The ordered pool of the user's Instagram accounts in state.sqlite. The
// primary is the active account at position 0; the others are backups. Every
// operation goes through the store's Instagram repository, is one
// transaction unless it says otherwise, throws the database error unchanged,
// and quietly affects nothing for an account id without a row. No limit on
// the pool's size is enforced here.
class AccountPool {
public:
    // By pool position; equal positions in the database's order.
    static std::vector<InstagramAccount> all(StateStore& store);
    static bool hasAnyAccounts(StateStore& store);
    static std::optional<InstagramAccount> activePrimary(StateStore& store);
    // Inserts, or overwrites position, flags, stage, health, failure count and
    // followed profiles of an existing row; label, last use and credentials
    // stay. Throws StateStoreError (encodingFailed) before writing when the
    // profiles are not valid UTF-8.
    static void add(const InstagramAccount& account, StateStore& store);
    static void remove(const std::string& accountId, StateStore& store);
    // `ok` also resets the failure count.
    static void markHealth(const std::string& accountId, AccountHealthStatus status, const std::string& at,
                           StateStore& store);
    // The count after raising it by one; 1 when the account has no row.
    static std::int64_t incrementFailure(const std::string& accountId, StateStore& store);
    // Absent values are stored as NULL.
    static void setCredsSpec(const std::string& accountId, const std::optional<std::string>& cookieSource,
                             const std::optional<std::string>& browserSpec,
                             const std::optional<std::string>& userAgent, StateStore& store);
    static void setLabel(const std::string& accountId, const std::optional<std::string>& label, StateStore& store);
    static void touchLastUsed(const std::string& accountId, const std::string& at, StateStore& store);
    // Suspends and deactivates the primary and moves the most warmed-up
    // active backup (lowest position of equals) to position 0; returns it.
    // Without an active primary nothing changes. Several transactions.
    static std::optional<InstagramAccount> failover(StateStore& store);
    // Appends the handle to the followed profiles unless it is already there.
    static void recordFollow(const std::string& accountId, const std::string& profile, StateStore& store);
};

}  // namespace quillary
