#pragma once

#include <string>

#include "Platform/Errors/Error.hpp"

namespace quillary {

// Why the pool's primary account may not poll a profile now. Reaches the
// caller inside FeedIngestorError::fetchFailed.
class InstagramPollError : public platform::Error {
public:
    enum class Kind { rateLimited, noActiveAccount };

    // `reason` is "challenge_paused" or "cooldown".
    static InstagramPollError rateLimited(std::string accountId, std::string reason);
    static InstagramPollError noActiveAccount();

    Kind kind() const { return kind_; }
    const std::string& accountId() const { return accountId_; }
    const std::string& reason() const { return reason_; }
    // rateLimited("<account>", "<reason>") or noActiveAccount.
    std::string logDescription() const override;

private:
    InstagramPollError(Kind kind, std::string accountId, std::string reason, const std::string& message);
    Kind kind_;
    std::string accountId_;
    std::string reason_;
};

}  // namespace quillary
