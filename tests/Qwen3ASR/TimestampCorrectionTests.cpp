#include <gtest/gtest.h>

#include "Qwen3ASR/Alignment/TimestampCorrection.hpp"

namespace qwen3asr {
namespace {

TEST(TimestampCorrectionTest, LongestIncreasingSubsequence) {
    const std::vector<std::pair<std::vector<std::int32_t>, std::vector<std::size_t>>> cases = {
        {{}, {}},
        {{5, 5, 5}, {2}},
        {{0, 10, 4, 20}, {0, 2, 3}},
        {{10, 0, 0, 0, 0, 50}, {4, 5}},
        {{0, 90, 90, 90, 90, 100}, {0, 4, 5}},
        {{0, 2, 1, 0, 5}, {0, 2, 4}},
    };
    for (const auto& [values, positions] : cases)
        EXPECT_EQ(TimestampCorrection::longestIncreasingSubsequencePositions(values), positions);
}

TEST(TimestampCorrectionTest, RepairsIntoANonDecreasingSequence) {
    const std::vector<std::pair<std::vector<std::int32_t>, std::vector<std::int32_t>>> cases = {
        {{}, {}},
        {{7}, {7}},
        {{3, 5, 9}, {3, 5, 9}},
        {{5, 5, 5}, {5, 5, 5}},
        {{0, 10, 4, 20}, {0, 0, 4, 20}},
        {{0, 1, 2, 3, 4, 99, 6, 7, 8, 9, 50}, {0, 1, 2, 3, 4, 4, 6, 7, 8, 9, 50}},
        {{10, 0, 0, 0, 0, 50}, {0, 0, 0, 0, 0, 50}},
        {{0, 90, 90, 90, 90, 100}, {0, 22, 45, 67, 90, 100}},
        {{0, 2, 1, 0, 5}, {0, 0, 1, 1, 5}},
        {{1, 2, 3, 0}, {1, 2, 3, 3}},
        {{4, 9, 0, 1, 2, 3, 8}, {0, 0, 0, 1, 2, 3, 8}},
    };
    for (const auto& [input, output] : cases) EXPECT_EQ(TimestampCorrection::enforceMonotonicity(input), output);
}

}  // namespace
}  // namespace qwen3asr
