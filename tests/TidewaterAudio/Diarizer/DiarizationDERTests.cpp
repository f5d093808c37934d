#include "TidewaterAudio/Diarizer/DiarizationDER.hpp"

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TidewaterAudio/Diarizer/Core/DiarizerError.hpp"
#include "TidewaterAudio/Diarizer/Hungarian.hpp"

namespace {

using tidewater::DERResult;
using tidewater::DERSpeakerSegment;
using tidewater::DiarizationDER;
using Segments = std::vector<DERSpeakerSegment>;
using Mapping = std::map<std::string, std::string>;

struct DERCase {
    std::string name;
    Segments ref;
    Segments hyp;
    double frameStep;
    double collar;
    DERResult expected;
};

TEST(DiarizationDERTest, WorkedScores) {
    const std::vector<DERCase> cases = {
        {"both lists empty", {}, {}, 0.1, 0.0, {0, 0, 0, 0, 0, {}}},
        {"nothing said back is all miss", {{"A", 0, 1}}, {}, 0.1, 0.0, {1.0, 0, 0, 1.0, 1.0, {}}},
        {"no reference speech scores 0 whatever the false alarm", {}, {{"x", 0, 1}}, 0.1, 0.0, {0, 0, 1.0, 0, 0, {}}},
        {"the collar leaves frames 3, 4, 7 and 8 unscored", {{"A", 2, 4}}, {}, 0.5, 1.0, {1.0, 0, 0, 1.0, 1.0, {}}},
        {"a perfect answer inside a collar", {{"A", 2, 4}}, {{"x", 2, 4}}, 0.5, 1.0, {0, 0, 0, 0, 1.0, {{"x", "A"}}}},
        {"one voice for two: the tie maps to the first", {{"A", 0, 2}, {"B", 2, 4}}, {{"x", 0, 4}}, 0.5, 0.0,
         {0.5, 2.0, 0, 0, 4.0, {{"x", "A"}}}},
        {"names need not match", {{"A", 0, 2}, {"B", 2, 4}}, {{"y", 0, 2}, {"x", 2, 4}}, 0.5, 0.0,
         {0, 0, 0, 0, 4.0, {{"y", "A"}, {"x", "B"}}}},
        {"half frames round down: [0.25, 1.25) is frames 0 and 1", {{"A", 0.25, 1.25}}, {{"x", 0, 1}}, 0.5, 0.0,
         {0, 0, 0, 0, 1.0, {{"x", "A"}}}},
        {"an empty segment still extends the frames and registers its speaker",
         {{"A", 0, 1}, {"B", 9, 9}}, {{"x", 0, 1}, {"y", 5, 3}}, 0.5, 0.0, {0, 0, 0, 0, 1.0, {{"x", "A"}}}},
        {"a speaker assigned without a shared frame stays unmapped", {{"A", 0, 1}, {"B", 1, 2}},
         {{"x", 0, 2}, {"y", 3, 4}}, 0.5, 0.0, {1.0, 1.0, 1.0, 0, 2.0, {{"x", "A"}}}},
        {"overlapped speech misses the second voice", {{"A", 0, 2}, {"B", 1, 2}}, {{"x", 0, 2}}, 0.5, 0.0,
         {1.0 / 3.0, 0, 0, 1.0, 3.0, {{"x", "A"}}}},
        {"canonically equivalent names are one speaker", {{"Zo\xC3\xAB", 0, 1}, {"Zoe\xCC\x88", 1, 2}},
         {{"x", 0, 2}}, 0.5, 0.0, {0, 0, 0, 0, 2.0, {{"x", "Zo\xC3\xAB"}}}},
    };
    for (const DERCase& c : cases) {
        const DERResult result = DiarizationDER::compute(c.ref, c.hyp, c.frameStep, c.collar);
        EXPECT_NEAR(result.der, c.expected.der, 1e-12) << c.name;
        EXPECT_NEAR(result.confusion, c.expected.confusion, 1e-12) << c.name;
        EXPECT_NEAR(result.falseAlarm, c.expected.falseAlarm, 1e-12) << c.name;
        EXPECT_NEAR(result.miss, c.expected.miss, 1e-12) << c.name;
        EXPECT_NEAR(result.totalRefSpeech, c.expected.totalRefSpeech, 1e-12) << c.name;
        EXPECT_EQ(result.mapping, c.expected.mapping) << c.name;
    }
}

TEST(DiarizationDERTest, TheMappingIsOptimalWhereAGreedyOneIsNot) {
    // Greedy would give x the 6 frames of A and leave y with nothing shared:
    // the best one-to-one mapping is x → B (5) and y → A (5).
    const Segments ref = {{"A", 0, 3}, {"B", 3, 5.5}};
    const Segments hyp = {{"x", 0, 5.5}, {"y", 0, 2.5}};
    const DERResult result = DiarizationDER::compute(ref, hyp, 0.5, 0.0);
    EXPECT_EQ(result.mapping, (Mapping{{"x", "B"}, {"y", "A"}}));
}

TEST(DiarizationDERTest, RefusesInputItCannotScore) {
    const Segments ref = {{"A", 0, 1}};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        std::string name;
        Segments ref;
        double frameStep;
        double collar;
        std::string message;
    } cases[] = {
        {"zero frame step", ref, 0.0, 0.0, "the frame step must be a positive number of seconds, not 0.0"},
        {"negative frame step", ref, -0.1, 0.0, "frame step"},
        {"NaN frame step", ref, nan, 0.0, "frame step"},
        {"negative collar", ref, 0.1, -0.5, "the collar must be zero or a positive number of seconds, not -0.5"},
        {"NaN collar", ref, 0.1, nan, "collar"},
        {"an infinite end", {{"A", 0, inf}}, 0.1, 0.0, "infinite time"},
        {"absurdly late times", {{"A", 0, 1e12}}, 0.01, 0.0, "use a larger frame step"},
        {"a tiny step", ref, 1e-9, 0.0, "more than the 13000000 a score allows"},
    };
    for (const auto& c : cases) {
        try {
            DiarizationDER::compute(c.ref, {}, c.frameStep, c.collar);
            ADD_FAILURE() << c.name << " was scored";
        } catch (const tidewater::DiarizerError& error) {
            EXPECT_THAT(error.what(), testing::HasSubstr(c.message)) << c.name;
        }
    }
    // Far negative starts and a NaN end are clamped or passed over, not refused.
    EXPECT_NEAR(DiarizationDER::compute({{"A", -1e300, 1}, {"B", 0, nan}}, {}, 0.5, 1e300).der, 0.0, 0);
    EXPECT_NEAR(DiarizationDER::compute({{"A", -1e300, 1}}, {}, 0.5, 0.0).miss, 1.0, 1e-12);
}

TEST(DiarizationDERTest, SegmentsAreEqualAndHashedOverAllThreeFields) {
    const DERSpeakerSegment a{"Zo\xC3\xAB", 0.0, 1.5};
    const DERSpeakerSegment decomposed{"Zoe\xCC\x88", -0.0, 1.5};
    EXPECT_EQ(a, decomposed);
    EXPECT_EQ(DERSpeakerSegment::Hash{}(a), DERSpeakerSegment::Hash{}(decomposed));
    EXPECT_NE(a, (DERSpeakerSegment{"Zoe", 0.0, 1.5}));
    EXPECT_NE(a, (DERSpeakerSegment{"Zo\xC3\xAB", 0.0, 1.25}));
    std::unordered_set<DERSpeakerSegment, DERSpeakerSegment::Hash> set = {a, decomposed, {"Zoe", 0.0, 1.5}};
    EXPECT_EQ(set.size(), 2u);
}

TEST(HungarianTest, FindsTheMinimumCostOfEveryPermutation) {
    std::mt19937 generator(5);
    std::uniform_int_distribution<std::int64_t> cost(0, 40);
    for (std::int64_t n = 1; n <= 6; ++n) {
        for (int trial = 0; trial < 20; ++trial) {
            std::vector<std::int64_t> matrix(static_cast<std::size_t>(n * n));
            for (auto& value : matrix) value = cost(generator);
            std::vector<std::int64_t> columns(static_cast<std::size_t>(n));
            std::iota(columns.begin(), columns.end(), 0);
            std::int64_t best = std::numeric_limits<std::int64_t>::max();
            do {
                std::int64_t total = 0;
                for (std::int64_t row = 0; row < n; ++row) total += matrix[row * n + columns[row]];
                best = std::min(best, total);
            } while (std::next_permutation(columns.begin(), columns.end()));

            const auto assignment = tidewater::Hungarian::solve(matrix, n);
            std::vector<std::int64_t> sorted = assignment;
            std::sort(sorted.begin(), sorted.end());
            std::vector<std::int64_t> all(static_cast<std::size_t>(n));
            std::iota(all.begin(), all.end(), 0);
            ASSERT_EQ(sorted, all) << "not a permutation for n = " << n;
            std::int64_t total = 0;
            for (std::int64_t row = 0; row < n; ++row) total += matrix[row * n + assignment[row]];
            EXPECT_EQ(total, best) << "n = " << n << " trial " << trial;
        }
    }
    EXPECT_TRUE(tidewater::Hungarian::solve({}, 0).empty());
}

}  // namespace
