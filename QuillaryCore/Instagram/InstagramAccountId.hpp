#pragma once

#include <string>
#include <string_view>

#include "Platform/Errors/Error.hpp"

namespace quillary {

// An account id that may not name a keychain item or a file.
class InstagramAccountIdError : public platform::Error {
public:
    explicit InstagramAccountIdError(std::string accountId);
    const std::string& accountId() const { return accountId_; }
    // invalid("<id>")
    std::string logDescription() const override;

private:
    std::string accountId_;
};

// Pool account ids name keychain items and cookie files, so only plain ones
// get that far: 1 to 64 ASCII letters, digits, "_", "-" or ".", not
// beginning with ".".
struct InstagramAccountId {
    static bool isPlain(std::string_view accountId);
    // Throws InstagramAccountIdError unless the id is plain.
    static void requirePlain(std::string_view accountId);
};

}  // namespace quillary
