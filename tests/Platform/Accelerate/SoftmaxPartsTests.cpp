// Joining the parts of a split softmax gives the softmax over all keys at
// once, whatever the cut; parts of hidden keys add nothing, and a row of
// nothing but hidden keys is what its caller asks for.
#include "Platform/Accelerate/SoftmaxParts.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::accelerate::AllHidden;
using platform::accelerate::joinSoftmaxParts;
using platform::accelerate::SoftmaxPart;

constexpr float kHidden = -std::numeric_limits<float>::infinity();
constexpr std::int64_t kWidth = 3;

// Scores (kHidden for a hidden key) and each key's values, cut at `cuts`.
struct Split {
    std::vector<float> scores;
    std::vector<std::int64_t> cuts;  // part boundaries, 0 and the length included
};

float valueOf(std::int64_t key, std::int64_t c) { return static_cast<float>(key + 1) * (c % 2 == 0 ? 1.0f : -0.5f) + c; }

// One part as its thread leaves it: weights against the part's own largest.
std::vector<float> weighPart(const Split& split, std::int64_t from, std::int64_t to, SoftmaxPart& part) {
    part.largest = kHidden;
    for (std::int64_t j = from; j < to; ++j) part.largest = std::max(part.largest, split.scores[j]);
    std::vector<float> weighed(kWidth, 0.0f);
    part.total = 0;
    if (part.largest == kHidden) return weighed;
    for (std::int64_t j = from; j < to; ++j) {
        const float weight = std::exp(split.scores[j] - part.largest);
        part.total += weight;
        for (std::int64_t c = 0; c < kWidth; ++c) weighed[c] += weight * valueOf(j, c);
    }
    return weighed;
}

std::vector<float> join(const Split& split, AllHidden allHidden) {
    std::vector<SoftmaxPart> parts(split.cuts.size() - 1);
    std::vector<std::vector<float>> weighed;
    weighed.reserve(parts.size());
    for (std::size_t p = 0; p < parts.size(); ++p) {
        weighed.push_back(weighPart(split, split.cuts[p], split.cuts[p + 1], parts[p]));
        parts[p].weighed = weighed.back().data();
    }
    std::vector<float> out(kWidth);
    joinSoftmaxParts(parts.data(), static_cast<std::int64_t>(parts.size()), kWidth, allHidden, out.data());
    return out;
}

TEST(SoftmaxParts, AnyCutJoinsIntoTheWholeSoftmax) {
    const std::vector<float> scores{0.5f, 40.0f, -3.0f, kHidden, 2.0f, kHidden, kHidden, 39.5f};
    const Split whole{scores, {0, 8}};
    const std::vector<float> expected = join(whole, AllHidden::zeros);
    // An even cut, a part of hidden keys only, a part of one key, the largest alone.
    for (const std::vector<std::int64_t>& cuts : std::vector<std::vector<std::int64_t>>{
             {0, 4, 8}, {0, 5, 7, 8}, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2, 8}}) {
        const std::vector<float> joined = join({scores, cuts}, AllHidden::zeros);
        for (std::int64_t c = 0; c < kWidth; ++c) EXPECT_NEAR(joined[c], expected[c], 1e-5f) << cuts.size() << " cuts";
    }
    EXPECT_NEAR(expected[0], (2 * 1.0f + 8 * std::exp(-0.5f)) / (1 + std::exp(-0.5f)), 1e-4f);
}

TEST(SoftmaxParts, NothingButHiddenKeysIsWhatTheCallerAsks) {
    const Split hidden{{kHidden, kHidden, kHidden}, {0, 2, 3}};
    for (const float value : join(hidden, AllHidden::zeros)) EXPECT_EQ(value, 0.0f);
    for (const float value : join(hidden, AllHidden::notANumber)) EXPECT_TRUE(std::isnan(value));
}

}  // namespace
