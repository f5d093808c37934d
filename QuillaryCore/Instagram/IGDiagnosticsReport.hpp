#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillary {

// The state of the Instagram account pool as the health view shows it.
struct IGDiagnosticsReport {
    struct AccountLine {
        std::string accountId;
        std::string status;  // the stored health text: "ok", "re_auth_needed", …
        std::optional<std::string> lastCheck;
        std::int64_t failedAttempts = 0;
        bool isActive = false;
        bool operator==(const AccountLine&) const = default;
    };

    std::vector<AccountLine> accounts;  // in pool order
    bool healthy = true;                // no account needs the user to act

    // Plain text for display and copying: a header line, then one line per account.
    std::string summary() const;

    bool operator==(const IGDiagnosticsReport&) const = default;
};

}  // namespace quillary
