#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quillary::DiskThresholds {

constexpr std::int64_t lowestValidGb = 1;

enum class Violation { hudNotPositive, hudAbovePause, modalNotPositive, modalAboveHud };

std::string_view rawValue(Violation violation);
std::optional<Violation> violationFromRawValue(std::string_view text);

struct Resolution {
    std::int64_t hudGb = 0;
    std::int64_t modalGb = 0;
    std::vector<Violation> violations;

    bool isValid() const { return violations.empty(); }
    bool operator==(const Resolution&) const = default;
};

// Orders the low-disk thresholds so that, as space shrinks, the queue pauses
// first, the small warning shows next and the blocking one last.
Resolution resolve(std::int64_t hudGb, std::int64_t modalGb, std::int64_t pauseGb);

}  // namespace quillary::DiskThresholds
