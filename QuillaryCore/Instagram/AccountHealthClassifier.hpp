#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "QuillaryCore/Models/AccountHealthStatus.hpp"

namespace quillary {

// Turns a failure of an Instagram run into the account's health.
class AccountHealthClassifier {
public:
    static constexpr std::int64_t transientToReauthThreshold = 10;
    static constexpr std::int64_t reauthToSuspendedThreshold = 3;

    // HTTP 429 is transient whatever the text; otherwise the lower-cased text
    // is searched for suspension phrases, then for sign-in phrases. A text
    // alone never gives transient, and one that matches nothing gives ok.
    static AccountHealthStatus classify(std::string_view errorText, std::optional<int> httpStatus);
    // Repeated failures worsen a status: transient after 10 becomes
    // reauthNeeded, reauthNeeded after 3 becomes suspended.
    static AccountHealthStatus escalate(AccountHealthStatus current, std::int64_t failedAttempts);
};

}  // namespace quillary
