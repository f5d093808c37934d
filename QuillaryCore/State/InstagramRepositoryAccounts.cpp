// The Instagram account pool, table instagram_account_pool.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "QuillaryCore/State/InstagramRepository.hpp"
#include "QuillaryCore/State/StateStoreError.hpp"

namespace quillary {

using platform::sqlite::Connection;
using platform::sqlite::Row;
using platform::sqlite::toValue;
using platform::sqlite::Value;

namespace {

Value flag(bool value) { return Value(std::int64_t{value ? 1 : 0}); }

bool isExactlyOne(const Row& row, std::string_view column) { return row.optionalInteger(column) == 1; }

constexpr const char* kPrimaryIdSQL =
    "SELECT account_id FROM instagram_account_pool WHERE pool_position = 0 AND is_active = 1 LIMIT 1";
constexpr const char* kBestBackupIdSQL =
    "SELECT account_id FROM instagram_account_pool WHERE pool_position != 0 AND is_active = 1 "
    "ORDER BY warmup_stage DESC, pool_position ASC LIMIT 1";

std::vector<std::string> decodeProfiles(const std::optional<std::string>& text);

InstagramAccount account(const Row& row) {
    InstagramAccount account;
    account.accountId = row.text("account_id");
    account.poolPosition = row.integer("pool_position");
    account.isNew = isExactlyOne(row, "is_new");
    account.warmupStage = row.integer("warmup_stage");
    account.isActive = isExactlyOne(row, "is_active");
    account.healthStatus =
        accountHealthStatus(row.optionalText("health_status").value_or("ok")).value_or(AccountHealthStatus::ok);
    account.lastHealthCheckAt = row.optionalText("last_health_check_at");
    account.failedAttempts = row.optionalInteger("failed_attempts").value_or(0);
    account.followedProfiles = decodeProfiles(row.optionalText("followed_profiles"));
    account.label = row.optionalText("label");
    account.lastUsedAt = row.optionalText("last_used_at");
    return account;
}

std::string encodeProfiles(const std::vector<std::string>& profiles) {
    try {
        return nlohmann::json(profiles).dump();
    } catch (const nlohmann::json::exception&) {
        throw StateStoreError(StateStoreErrorCode::encodingFailed,
                              "The followed Instagram profiles could not be saved because a handle is not valid "
                              "UTF-8 text.");
    }
}

// Anything but an array of strings reads as no profiles.
std::vector<std::string> decodeProfiles(const std::optional<std::string>& text) {
    if (!text) return {};
    const nlohmann::json json = nlohmann::json::parse(*text, nullptr, false);
    if (!json.is_array()) return {};
    std::vector<std::string> profiles;
    for (const auto& element : json) {
        if (!element.is_string()) return {};
        profiles.push_back(element.get<std::string>());
    }
    return profiles;
}

}  // namespace

std::vector<InstagramAccount> InstagramRepository::allAccounts() {
    return queue().read([](Connection& db) {
        std::vector<InstagramAccount> accounts;
        for (const Row& row : db.query("SELECT * FROM instagram_account_pool ORDER BY pool_position ASC")) {
            accounts.push_back(account(row));
        }
        return accounts;
    });
}

bool InstagramRepository::hasAnyAccounts() {
    return queue().read(
        [](Connection& db) { return db.queryOne("SELECT 1 FROM instagram_account_pool LIMIT 1").has_value(); });
}

std::optional<InstagramAccount> InstagramRepository::activePrimary() {
    return queue().read([](Connection& db) -> std::optional<InstagramAccount> {
        auto row =
            db.queryOne("SELECT * FROM instagram_account_pool WHERE pool_position = 0 AND is_active = 1 LIMIT 1");
        if (!row) return std::nullopt;
        return account(*row);
    });
}

void InstagramRepository::addAccount(const InstagramAccount& account) {
    const std::string profiles = encodeProfiles(account.followedProfiles);
    queue().write([&](Connection& db) {
        db.execute(
            "INSERT INTO instagram_account_pool (account_id, pool_position, is_new, warmup_stage, "
            "is_active, health_status, last_health_check_at, failed_attempts, followed_profiles) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(account_id) DO UPDATE SET "
            "pool_position = excluded.pool_position, is_new = excluded.is_new, "
            "warmup_stage = excluded.warmup_stage, is_active = excluded.is_active, "
            "health_status = excluded.health_status, "
            "last_health_check_at = excluded.last_health_check_at, "
            "failed_attempts = excluded.failed_attempts, followed_profiles = excluded.followed_profiles",
            {Value(account.accountId), Value(account.poolPosition), flag(account.isNew), Value(account.warmupStage),
             flag(account.isActive), Value(rawValue(account.healthStatus)), toValue(account.lastHealthCheckAt),
             Value(account.failedAttempts), Value(profiles)});
    });
}

void InstagramRepository::removeAccount(const std::string& accountId) {
    queue().write([&](Connection& db) {
        db.execute("DELETE FROM instagram_account_pool WHERE account_id = ?", {Value(accountId)});
    });
}

void InstagramRepository::markHealth(const std::string& accountId, AccountHealthStatus status, const std::string& at) {
    queue().write([&](Connection& db) {
        db.execute(
            "UPDATE instagram_account_pool SET health_status = ?, last_health_check_at = ?, "
            "failed_attempts = CASE WHEN ? = 1 THEN 0 ELSE failed_attempts END WHERE account_id = ?",
            {Value(rawValue(status)), Value(at), flag(status == AccountHealthStatus::ok), Value(accountId)});
    });
}

std::int64_t InstagramRepository::incrementFailure(const std::string& accountId) {
    return queue().write([&](Connection& db) -> std::int64_t {
        db.execute("UPDATE instagram_account_pool SET failed_attempts = failed_attempts + 1 WHERE account_id = ?",
                   {Value(accountId)});
        auto row =
            db.queryOne("SELECT failed_attempts FROM instagram_account_pool WHERE account_id = ?", {Value(accountId)});
        if (!row) return 1;
        return row->optionalInteger("failed_attempts").value_or(1);
    });
}

void InstagramRepository::setCredsSpec(const std::string& accountId, const std::optional<std::string>& cookieSource,
                                       const std::optional<std::string>& browserSpec,
                                       const std::optional<std::string>& userAgent) {
    queue().write([&](Connection& db) {
        db.execute(
            "UPDATE instagram_account_pool SET cookie_source = ?, browser_spec = ?, user_agent = ? "
            "WHERE account_id = ?",
            {toValue(cookieSource), toValue(browserSpec), toValue(userAgent), Value(accountId)});
    });
}

void InstagramRepository::setLabel(const std::string& accountId, const std::optional<std::string>& label) {
    queue().write([&](Connection& db) {
        db.execute("UPDATE instagram_account_pool SET label = ? WHERE account_id = ?",
                   {toValue(label), Value(accountId)});
    });
}

void InstagramRepository::touchLastUsed(const std::string& accountId, const std::string& at) {
    queue().write([&](Connection& db) {
        db.execute("UPDATE instagram_account_pool SET last_used_at = ? WHERE account_id = ?",
                   {Value(at), Value(accountId)});
    });
}

std::optional<InstagramAccount> InstagramRepository::failover() {
    struct Candidates {
        std::optional<std::string> primary;
        std::optional<std::string> backup;
    };
    const Candidates ids = queue().read([](Connection& db) {
        auto primary = db.queryOne(kPrimaryIdSQL);
        auto backup = db.queryOne(kBestBackupIdSQL);
        return Candidates{primary ? primary->optionalText("account_id") : std::nullopt,
                          backup ? backup->optionalText("account_id") : std::nullopt};
    });
    if (!ids.primary) return std::nullopt;

    queue().write([&](Connection& db) {
        db.execute(
            "UPDATE instagram_account_pool SET health_status = 'suspended', is_active = 0 "
            "WHERE account_id = ?",
            {Value(*ids.primary)});
    });
    if (!ids.backup) return std::nullopt;

    return queue().write([&](Connection& db) -> std::optional<InstagramAccount> {
        db.execute("UPDATE instagram_account_pool SET pool_position = 0 WHERE account_id = ?", {Value(*ids.backup)});
        auto row = db.queryOne("SELECT * FROM instagram_account_pool WHERE account_id = ?", {Value(*ids.backup)});
        if (!row) return std::nullopt;
        return account(*row);
    });
}

void InstagramRepository::recordFollow(const std::string& accountId, const std::string& profile) {
    queue().write([&](Connection& db) {
        auto row = db.queryOne("SELECT followed_profiles FROM instagram_account_pool WHERE account_id = ?",
                               {Value(accountId)});
        std::vector<std::string> profiles =
            row ? decodeProfiles(row->optionalText("followed_profiles")) : std::vector<std::string>{};
        if (std::find(profiles.begin(), profiles.end(), profile) == profiles.end()) profiles.push_back(profile);
        db.execute("UPDATE instagram_account_pool SET followed_profiles = ? WHERE account_id = ?",
                   {Value(encodeProfiles(profiles)), Value(accountId)});
    });
}

}  // namespace quillary
