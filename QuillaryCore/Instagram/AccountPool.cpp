#include "QuillaryCore/Instagram/AccountPool.hpp"

namespace quillary {

std::vector<InstagramAccount> AccountPool::all(StateStore& store) { return store.instagram().allAccounts(); }

bool AccountPool::hasAnyAccounts(StateStore& store) { return store.instagram().hasAnyAccounts(); }

std::optional<InstagramAccount> AccountPool::activePrimary(StateStore& store) {
    return store.instagram().activePrimary();
}

void AccountPool::add(const InstagramAccount& account, StateStore& store) { store.instagram().addAccount(account); }

void AccountPool::remove(const std::string& accountId, StateStore& store) {
    store.instagram().removeAccount(accountId);
}

void AccountPool::markHealth(const std::string& accountId, AccountHealthStatus status, const std::string& at,
                             StateStore& store) {
    store.instagram().markHealth(accountId, status, at);
}

std::int64_t AccountPool::incrementFailure(const std::string& accountId, StateStore& store) {
    return store.instagram().incrementFailure(accountId);
}

void AccountPool::setCredsSpec(const std::string& accountId, const std::optional<std::string>& cookieSource,
                               const std::optional<std::string>& browserSpec,
                               const std::optional<std::string>& userAgent, StateStore& store) {
    store.instagram().setCredsSpec(accountId, cookieSource, browserSpec, userAgent);
}

void AccountPool::setLabel(const std::string& accountId, const std::optional<std::string>& label,
                           StateStore& store) {
    store.instagram().setLabel(accountId, label);
}

void AccountPool::touchLastUsed(const std::string& accountId, const std::string& at, StateStore& store) {
    store.instagram().touchLastUsed(accountId, at);
}

std::optional<InstagramAccount> AccountPool::failover(StateStore& store) { return store.instagram().failover(); }

void AccountPool::recordFollow(const std::string& accountId, const std::string& profile, StateStore& store) {
    store.instagram().recordFollow(accountId, profile);
}

}  // namespace quillary
