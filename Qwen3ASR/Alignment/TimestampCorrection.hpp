#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qwen3asr::TimestampCorrection {

// The predicted time classes made non-decreasing: a longest strictly
// increasing subsequence is kept as anchors and every other slot is rebuilt
// from its neighbouring anchors (nearest when they are at most 3 apart,
// interpolated otherwise), then a running maximum.
std::vector<std::int32_t> enforceMonotonicity(const std::vector<std::int32_t>& classes);
// Ascending positions of one longest strictly increasing subsequence; of
// equal values the latest takes the place.
std::vector<std::size_t> longestIncreasingSubsequencePositions(const std::vector<std::int32_t>& values);

}  // namespace qwen3asr::TimestampCorrection
