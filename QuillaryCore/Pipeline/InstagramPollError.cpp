#include "QuillaryCore/Pipeline/InstagramPollError.hpp"

namespace quillary {

InstagramPollError::InstagramPollError(Kind kind, std::string accountId, std::string reason,
                                       const std::string& message)
    : platform::Error(message), kind_(kind), accountId_(std::move(accountId)), reason_(std::move(reason)) {}

InstagramPollError InstagramPollError::rateLimited(std::string accountId, std::string reason) {
    const std::string message = reason == "cooldown"
                                    ? "The Instagram account " + accountId + " is cooling down; try again later."
                                    : "The Instagram account " + accountId +
                                          " needs a new sign-in before it can be used again.";
    return {Kind::rateLimited, std::move(accountId), std::move(reason), message};
}

InstagramPollError InstagramPollError::noActiveAccount() {
    return {Kind::noActiveAccount, "", "", "No Instagram account is connected; connect one to follow Instagram profiles."};
}

std::string InstagramPollError::logDescription() const {
    if (kind_ == Kind::noActiveAccount) return "noActiveAccount";
    return "rateLimited(\"" + accountId_ + "\", \"" + reason_ + "\")";
}

}  // namespace quillary
