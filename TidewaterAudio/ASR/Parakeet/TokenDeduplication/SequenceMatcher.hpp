#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tidewater {

// One stretch that two sequences share.
struct SequenceMatch {
    std::int64_t leftStartIndex;
    std::int64_t rightStartIndex;
    std::int64_t length;
    bool operator==(const SequenceMatch&) const = default;
};

// Finds the stretches that overlapping chunks decode twice.
namespace SequenceMatcher {

// The longest run (at least 2) in which the end of `previous` equals the start of `current`.
template <typename Left, typename Right>
std::optional<SequenceMatch> findSuffixPrefixMatch(const std::vector<Left>& previous, const std::vector<Right>& current,
                                                   std::int64_t maxOverlap,
                                                   const std::function<bool(const Left&, const Right&)>& matcher) {
    const auto previousCount = static_cast<std::int64_t>(previous.size());
    const auto currentCount = static_cast<std::int64_t>(current.size());
    if (std::min(previousCount, maxOverlap) < 2 || std::min(currentCount, maxOverlap) < 2) return std::nullopt;
    for (std::int64_t length = std::min({maxOverlap, previousCount, currentCount}); length >= 2; --length) {
        bool all = true;
        for (std::int64_t i = 0; i < length && all; ++i)
            all = matcher(previous[static_cast<std::size_t>(previousCount - length + i)], current[static_cast<std::size_t>(i)]);
        if (all) return SequenceMatch{previousCount - length, 0, length};
    }
    return std::nullopt;
}

// A repeated stretch within the last `maxSearchLength` elements of `previous`
// that starts at one of the first `boundarySearchFrames` positions of `current`.
template <typename Left, typename Right>
std::optional<SequenceMatch> findBoundedSubstringMatch(const std::vector<Left>& previous, const std::vector<Right>& current,
                                                       std::int64_t maxSearchLength, std::int64_t boundarySearchFrames,
                                                       const std::function<bool(const Left&, const Right&)>& matcher) {
    const auto previousCount = static_cast<std::int64_t>(previous.size());
    const auto currentCount = static_cast<std::int64_t>(current.size());
    if (previousCount < 2 || currentCount < 2) return std::nullopt;
    const std::int64_t windowStart = std::max<std::int64_t>(0, previousCount - maxSearchLength);
    for (std::int64_t length = std::min(currentCount, maxSearchLength); length >= 2; --length) {
        for (std::int64_t j = windowStart; j <= previousCount - length; ++j) {
            const std::int64_t positions = std::min(currentCount - length + 1, boundarySearchFrames);
            for (std::int64_t k = 0; k < positions; ++k) {
                bool all = true;
                for (std::int64_t i = 0; i < length && all; ++i)
                    all = matcher(previous[static_cast<std::size_t>(j + i)], current[static_cast<std::size_t>(k + i)]);
                if (all) return SequenceMatch{j, k, length};
            }
        }
    }
    return std::nullopt;
}

// The pairs of one longest common subsequence, ascending; both lists non-empty.
template <typename Left, typename Right>
std::vector<SequenceMatch> findLongestCommonSubsequence(const std::vector<Left>& left, const std::vector<Right>& right,
                                                        const std::function<bool(const Left&, const Right&)>& matcher) {
    const std::size_t m = left.size();
    const std::size_t n = right.size();
    std::vector<std::vector<std::int64_t>> table(m + 1, std::vector<std::int64_t>(n + 1, 0));
    for (std::size_t i = 1; i <= m; ++i)
        for (std::size_t j = 1; j <= n; ++j)
            table[i][j] = matcher(left[i - 1], right[j - 1]) ? table[i - 1][j - 1] + 1
                                                              : std::max(table[i - 1][j], table[i][j - 1]);
    std::vector<SequenceMatch> matches;
    std::size_t i = m;
    std::size_t j = n;
    while (i > 0 && j > 0) {
        if (matcher(left[i - 1], right[j - 1])) {
            matches.push_back(SequenceMatch{static_cast<std::int64_t>(i - 1), static_cast<std::int64_t>(j - 1), 1});
            --i;
            --j;
        } else if (table[i - 1][j] > table[i][j - 1]) {
            --i;
        } else {
            --j;
        }
    }
    std::reverse(matches.begin(), matches.end());
    return matches;
}

}  // namespace SequenceMatcher
}  // namespace tidewater
