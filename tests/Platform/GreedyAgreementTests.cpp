#include "tests/TestSupport/GreedyAgreement.hpp"

#include <gtest/gtest.h>

namespace testsupport {
namespace {

// A decoder whose logits favour token (previous + 1) mod 4, with `noise` added
// to one logit from step `from` on: enough to move the error, or the choice.
DecoderStep countingDecoder(float noise, int from) {
    return [noise, from](std::int32_t token, int position) {
        std::vector<float> logits(4, 0.0f);
        logits[static_cast<std::size_t>((token + 1) % 4)] = 1.0f;
        if (position >= from) logits[0] += noise;
        return logits;
    };
}

TEST(GreedyAgreementTest, JudgesTokensAndRelativeErrorStepByStep) {
    struct Case {
        float noise;
        int from;
        int firstDifferentStep;
        bool holds;
    };
    const Case cases[] = {
        {0.0f, 0, -1, true},       // the same decoder
        {5e-4f, 0, -1, true},      // a small error on every step
        {5e-3f, 6, -1, false},     // same tokens, but one step's error too large
        {2.0f, 5, 5, false},       // token 0 wins from step 5 on
    };
    const GreedyRun float32 = greedyRun(countingDecoder(0.0f, 0), 0, 10);
    for (const Case& c : cases) {
        const GreedyAgreement agreement = compareGreedy(float32, greedyRun(countingDecoder(c.noise, c.from), 0, 10));
        EXPECT_EQ(agreement.steps, 10);
        EXPECT_EQ(agreement.firstDifferentStep, c.firstDifferentStep) << agreement.describe();
        EXPECT_EQ(agreement.holds(), c.holds) << agreement.describe();
    }
}

TEST(GreedyAgreementTest, RelativeErrorIsTheNormOfTheDifferenceOverTheReferences) {
    EXPECT_DOUBLE_EQ(relativeRms({3.0f, 4.0f}, {3.0f, 4.5f}), 0.1);
    EXPECT_THROW(relativeRms({1.0f}, {1.0f, 2.0f}), std::invalid_argument);
}

TEST(GreedyAgreementTest, NoStepsNeverHolds) {
    EXPECT_FALSE(compareGreedy({}, {}).holds());
}

}  // namespace
}  // namespace testsupport
