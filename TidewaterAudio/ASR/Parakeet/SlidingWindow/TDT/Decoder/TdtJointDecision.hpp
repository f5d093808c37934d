#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tidewater {

// One joint-network evaluation; the duration is still an index.
struct TdtJointDecision {
    std::int64_t token;
    float probability;
    std::int64_t durationBin;
    std::optional<std::vector<std::int64_t>> topKIds;
    std::optional<std::vector<float>> topKLogits;
};

}  // namespace tidewater
