#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Platform/CoreML/Float16.hpp"
#include "Susurrant/Core/Text/BeamSearchTokenSampler.hpp"
#include "Susurrant/Core/Text/GreedyTokenSampler.hpp"
#include "Susurrant/Utilities/WhisperError.hpp"
#include "tests/Susurrant/Support/NumpyReference.hpp"

namespace susurrant {
namespace {

using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;

constexpr float minusInfinity = -std::numeric_limits<float>::infinity();
constexpr int eot = 7;

MLMultiArray halfLogits(const std::vector<float>& values) {
    MLMultiArray logits({1, 1, static_cast<std::int64_t>(values.size())}, MLMultiArrayDataType::float16);
    for (std::size_t i = 0; i < values.size(); ++i) logits.setValue(static_cast<std::int64_t>(i), values[i]);
    return logits;
}

DecodingOptions withTopK(std::int64_t topK) {
    DecodingOptions options;
    options.topK = topK;
    return options;
}

TEST(GreedyTokenSampler, ZeroTemperatureTakesTheArgMax) {
    const std::vector<float> values = {0.5f, 3.0f, -1.0f, 2.0f, 0.0f, 1.0f, -2.0f, 2.5f};
    GreedyTokenSampler sampler(0.0f, eot, {});
    SamplingResult result = sampler.update({1, 2, 3}, halfLogits(values), {-0.1f, -0.2f});
    EXPECT_EQ(result.tokens, (std::vector<int>{1, 2, 3, 1}));
    ASSERT_EQ(result.logProbs.size(), 3u);
    EXPECT_FALSE(result.completed);
    auto reference = testing::numpyValues("x = " + testing::numpyArray(values) +
                                          "\nprint(np.log(np.exp(x - x.max()) / np.exp(x - x.max()).sum())[1])");
    ASSERT_EQ(reference.size(), 1u);
    EXPECT_NEAR(result.logProbs.back(), reference[0], 1e-5);

    std::vector<float> endWins(values);
    endWins[eot] = 9.0f;
    EXPECT_TRUE(sampler.update({}, halfLogits(endWins), {}).completed);
}

TEST(GreedyTokenSampler, TopOneAtATemperatureTakesTheMostLikely) {
    const std::vector<float> values = {0.5f, 1.0f, -1.0f, 2.0f, 0.0f, 1.5f, -2.0f, 0.25f};
    GreedyTokenSampler sampler(0.6f, eot, withTopK(1));
    auto reference = testing::numpyValues(
        "x = " + testing::numpyArray(values) +
        " * np.float32(np.float16(1) / np.float16(0.6))\np = np.exp(x - x.max()); p /= p.sum(); print(np.log(p[3]))");
    ASSERT_EQ(reference.size(), 1u);
    for (int draw = 0; draw < 20; ++draw) {
        SamplingResult result = sampler.update({}, halfLogits(values), {});
        ASSERT_EQ(result.tokens, std::vector<int>{3});
        EXPECT_NEAR(result.logProbs[0], reference[0], 1e-4);
    }
}

TEST(GreedyTokenSampler, DrawsStayAmongTheTopK) {
    const std::vector<float> values = {5.0f, 4.9f, -3.0f, 4.8f, -3.0f, -3.0f, -3.0f, -3.0f};
    GreedyTokenSampler sampler(1.0f, eot, withTopK(3));
    std::set<int> seen;
    for (int draw = 0; draw < 200; ++draw) seen.insert(sampler.update({}, halfLogits(values), {}).tokens[0]);
    EXPECT_EQ(seen, (std::set<int>{0, 1, 3}));
}

TEST(GreedyTokenSampler, OnlyAllowedTokenHasLogProbabilityZero) {
    std::vector<float> values(8, minusInfinity);
    values[5] = -3.0f;
    for (float temperature : {0.0f, 0.4f, 1.0f}) {
        GreedyTokenSampler sampler(temperature, eot, withTopK(5));
        SamplingResult result = sampler.update({}, halfLogits(values), {});
        EXPECT_EQ(result.tokens, std::vector<int>{5}) << temperature;
        EXPECT_EQ(result.logProbs[0], 0.0f) << temperature;
    }
}

TEST(GreedyTokenSampler, FinalizeEndsWithTheEndToken) {
    GreedyTokenSampler sampler(0.0f, eot, {});
    struct Case {
        std::vector<int> tokens;
        std::vector<float> logProbs;
        std::vector<int> expectedTokens;
        std::vector<float> expectedLogProbs;
    };
    const std::vector<Case> cases = {
        {{}, {}, {eot}, {0.0f}},
        {{1, eot}, {-0.5f, -0.1f}, {1, eot}, {-0.5f, -0.1f}},
        {{1, 2}, {-0.5f, -0.1f}, {1, 2, eot}, {-0.5f, -0.1f, 0.0f}},
    };
    for (const Case& c : cases) {
        SamplingResult result = sampler.finalize(c.tokens, c.logProbs);
        EXPECT_EQ(result.tokens, c.expectedTokens);
        EXPECT_EQ(result.logProbs, c.expectedLogProbs);
        EXPECT_TRUE(result.completed);
    }
}

TEST(BeamSearchTokenSampler, CandidatesAndRefusals) {
    BeamSearchTokenSampler sampler(5, eot, 1.0f);
    EXPECT_EQ(sampler.maxCandidates, 5);
    EXPECT_THROW(sampler.update({}, halfLogits({0.0f}), {}), WhisperError);
    EXPECT_THROW(sampler.finalize({}, {}), WhisperError);
    try {
        BeamSearchTokenSampler invalid(5, eot, 0.1f);
        FAIL() << "beam size 5 with patience 0.1 leaves no candidates";
    } catch (const WhisperError& error) {
        EXPECT_EQ(error.message().rfind("Invalid beam size 5 or patience 0.1", 0), 0u) << error.message();
    }
}

}  // namespace
}  // namespace susurrant
