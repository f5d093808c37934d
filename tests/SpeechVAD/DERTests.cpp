#include <gtest/gtest.h>

#include "SpeechVAD/Evaluation/DER.hpp"

namespace speechvad {
namespace {

using Segments = std::vector<audiocommon::DiarizedSegment>;

struct DERCase {
    const char* name;
    Segments reference, hypothesis;
    float collar;
    float total, falseAlarm, missed, confusion;
};

TEST(DERTest, FrameScoring) {
    const std::vector<DERCase> cases = {
        {"identical", {{0, 5, 0}, {5, 10, 1}}, {{0, 5, 0}, {5, 10, 1}}, 0, 10, 0, 0, 0},
        {"other id is confusion", {{0, 10, 0}}, {{0, 10, 7}}, 0, 10, 0, 0, 10},
        {"empty hypothesis is all missed", {{0, 4, 0}}, {}, 0, 4, 0, 4, 0},
        {"empty reference is all false alarm", {}, {{1, 3, 0}, {5, 6, 1}}, 0, 0, 3, 0, 0},
        {"overlap with one matching speaker", {{0, 1, 0}, {0, 1, 1}}, {{0, 1, 0}}, 0, 2, 0, 1, 0},
        {"extra hypothesis speaker", {{0, 1, 0}}, {{0, 1, 0}, {0, 1, 3}}, 0, 1, 1, 0, 0},
        {"speech outside the reference", {{0, 1, 0}}, {{0, 2, 0}}, 0, 1, 1, 0, 0},
        // c = 25 frames: [0, 0.25) around the start, [0.75, 1.25) around the end.
        {"collar", {{0, 1, 0}}, {}, 0.25f, 0.5f, 0, 0.5f, 0},
    };
    for (const DERCase& c : cases) {
        DERResult r = computeDER(c.reference, c.hypothesis, c.collar, 0.01f);
        EXPECT_NEAR(r.totalSpeech, c.total, 1e-3f) << c.name;
        EXPECT_NEAR(r.falseAlarm, c.falseAlarm, 1e-3f) << c.name;
        EXPECT_NEAR(r.missedSpeech, c.missed, 1e-3f) << c.name;
        EXPECT_NEAR(r.confusion, c.confusion, 1e-3f) << c.name;
    }
}

TEST(DERTest, RateIsZeroWithoutReferenceSpeech) {
    DERResult r = computeDER({}, {{0, 1, 0}}, 0, 0.01f);
    EXPECT_EQ(r.der(), 0.0f);
    EXPECT_EQ(r.derPercent(), 0.0f);
    DERResult missed = computeDER({{0, 1, 0}}, {}, 0, 0.01f);
    EXPECT_FLOAT_EQ(missed.der(), 1.0f);
    EXPECT_FLOAT_EQ(missed.derPercent(), 100.0f);
}

TEST(DERTest, MappingRenamesHypothesisSpeakers) {
    EXPECT_FLOAT_EQ(computeDER({{0, 10, 0}}, {{0, 10, 7}}, 0, 0.01f).der(), 1.0f);
    EXPECT_NEAR(computeDERWithOptimalMapping({{0, 10, 0}}, {{0, 10, 7}}, 0, 0.01f).der(), 0.0f, 1e-6f);
    Segments reference{{0, 2, 4}, {2, 4, 9}, {4, 6, 1}};
    Segments hypothesis{{0, 2, 2}, {2, 4, 0}, {4, 6, 1}};
    EXPECT_NEAR(computeDERWithOptimalMapping(reference, hypothesis, 0, 0.01f).der(), 0.0f, 1e-6f);
}

TEST(DERTest, BruteForceOnlyReachesTheFirstReferenceSpeakers) {
    // One hypothesis speaker: the single permutation maps it to reference 0,
    // although it talks with reference speaker 2.
    Segments reference{{0, 1, 0}, {1, 2, 1}, {2, 5, 2}};
    DERResult r = computeDERWithOptimalMapping(reference, {{2, 5, 8}}, 0, 0.01f);
    EXPECT_NEAR(r.confusion, 3.0f, 1e-3f);
}

TEST(DERTest, NineSpeakersAreMatchedGreedily) {
    Segments reference, hypothesis;
    for (int k = 0; k < 9; ++k) {
        reference.push_back({static_cast<float>(k), static_cast<float>(k + 1), k});
        hypothesis.push_back({static_cast<float>(k), static_cast<float>(k + 1), 20 + (k * 4) % 9});
    }
    EXPECT_NEAR(computeDERWithOptimalMapping(reference, hypothesis, 0, 0.1f).der(), 0.0f, 1e-6f);
}

TEST(DERTest, PermutationsComeInLexicographicOrder) {
    EXPECT_EQ(generatePermutations(1), (std::vector<std::vector<int>>{{0}}));
    EXPECT_EQ(generatePermutations(3),
              (std::vector<std::vector<int>>{{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}}));
    EXPECT_EQ(generatePermutations(8).size(), 40320u);
}

}  // namespace
}  // namespace speechvad
