#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "QuillaryCore/Models/AccountHealthStatus.hpp"

namespace quillary {

// One row of the Instagram account pool. Time texts are opaque here; callers
// write ISO 8601 UTC to the second with the zone letter Z.
struct InstagramAccount {
    static constexpr std::int64_t maxWarmupStage = 3;

    std::string accountId;          // also names the keychain item and the rate-state row
    std::int64_t poolPosition = 0;  // 0 for the primary
    bool isNew = true;
    std::int64_t warmupStage = 0;
    bool isActive = true;
    AccountHealthStatus healthStatus = AccountHealthStatus::ok;
    std::optional<std::string> lastHealthCheckAt;
    std::int64_t failedAttempts = 0;            // since the last ok
    std::vector<std::string> followedProfiles;  // handles, in first-use order
    std::optional<std::string> label;
    std::optional<std::string> lastUsedAt;

    // Requests allowed per UTC day: 5, 20 and 60 for stages 0 to 2; none (no
    // limit) for any other stage.
    static std::optional<std::int64_t> dailyBudget(std::int64_t stage);
    bool isFullyWarmed() const { return warmupStage > 2; }

    bool operator==(const InstagramAccount&) const = default;
};

}  // namespace quillary
