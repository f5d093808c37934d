#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quillary {

// The last known health of a pooled Instagram account.
enum class AccountHealthStatus {
    ok,            // the last use succeeded, or nothing has gone wrong
    reauthNeeded,  // the sign-in is no longer accepted
    suspended,     // Instagram has disabled or banned the account
    transient,     // a passing failure such as rate limiting
};

inline constexpr std::array<AccountHealthStatus, 4> allAccountHealthStatuses{AccountHealthStatus::ok,
                                                                             AccountHealthStatus::reauthNeeded,
                                                                             AccountHealthStatus::suspended,
                                                                             AccountHealthStatus::transient};

// The stored text: "ok", "re_auth_needed", "suspended", "transient".
std::string rawValue(AccountHealthStatus status);
// Exact and case-sensitive.
std::optional<AccountHealthStatus> accountHealthStatus(std::string_view rawValue);

}  // namespace quillary
