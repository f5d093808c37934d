#include "QuillaryCore/Instagram/AccountRecovery.hpp"

#include "QuillaryCore/Instagram/AccountPool.hpp"
#include "QuillaryCore/Instagram/InstagramRateState.hpp"

namespace quillary {

void AccountRecovery::restoreAfterReauth(const std::string& accountId, const std::string& at, StateStore& store) {
    AccountPool::markHealth(accountId, AccountHealthStatus::ok, at, store);
    InstagramRateState::resumeFromChallenge(accountId, store);
}

}  // namespace quillary
