#include <gtest/gtest.h>

#include "TidewaterAudio/ASR/Parakeet/TokenDeduplication/SequenceMatcher.hpp"

namespace tidewater {
namespace {

using Ids = std::vector<int>;
const std::function<bool(const int&, const int&)> equal = [](const int& a, const int& b) { return a == b; };

TEST(SequenceMatcherTest, SuffixPrefix) {
    struct Case {
        Ids previous, current;
        std::int64_t maxOverlap;
        std::optional<SequenceMatch> expected;
    };
    const std::vector<Case> cases = {
        {{5, 6, 7, 8}, {7, 8, 9}, 4, SequenceMatch{2, 0, 2}},
        {{1, 2, 3}, {3, 4}, 4, std::nullopt},
        {{1, 2, 3}, {2, 3}, 1, std::nullopt},
        {{7, 8, 7, 8}, {7, 8, 7, 8, 9}, 4, SequenceMatch{0, 0, 4}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SequenceMatcher::findSuffixPrefixMatch(c.previous, c.current, c.maxOverlap, equal), c.expected);
}

TEST(SequenceMatcherTest, BoundedSubstring) {
    struct Case {
        Ids previous, current;
        std::int64_t maxSearchLength, boundarySearchFrames;
        std::optional<SequenceMatch> expected;
    };
    const std::vector<Case> cases = {
        {{1, 2, 3, 4, 5, 6}, {9, 4, 5, 0}, 6, 2, SequenceMatch{3, 1, 2}},
        {{1, 2, 3, 4, 5, 6}, {9, 4, 5, 0}, 6, 1, std::nullopt},
        {{4, 5, 1, 2, 3}, {4, 5}, 3, 5, std::nullopt},
        {{4, 5, 1, 2, 3}, {2, 3}, 3, 5, SequenceMatch{3, 0, 2}},
        {{1, 2}, {1}, 3, 5, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SequenceMatcher::findBoundedSubstringMatch(c.previous, c.current, c.maxSearchLength,
                                                             c.boundarySearchFrames, equal),
                  c.expected);
}

TEST(SequenceMatcherTest, LongestCommonSubsequence) {
    EXPECT_EQ(SequenceMatcher::findLongestCommonSubsequence(Ids{1, 2, 3}, Ids{1, 3}, equal),
              (std::vector<SequenceMatch>{{0, 0, 1}, {2, 1, 1}}));
    EXPECT_EQ(SequenceMatcher::findLongestCommonSubsequence(Ids{1, 2}, Ids{2, 1}, equal),
              (std::vector<SequenceMatch>{{1, 0, 1}}));
}

}  // namespace
}  // namespace tidewater
