#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "TidewaterAudio/Diarizer/Segmentation/AudioValidation.hpp"

namespace {

using tidewater::AudioValidation;

TEST(AudioValidationTest, ReportsIssuesInOrder) {
    struct Case {
        const char* name;
        std::vector<float> samples;
        float duration;
        std::vector<std::string> issues;
    };
    const std::string tooShort = "Audio too short (minimum 1 second)";
    const std::string quiet = "Audio too quiet or silent";
    const std::vector<Case> cases = {
        {"one loud second", std::vector<float>(16000, 0.5f), 1.0f, {}},
        {"a sample short", std::vector<float>(15999, 0.5f), 15999.0f / 16000.0f, {tooShort}},
        {"quiet", std::vector<float>(32000, 0.005f), 2.0f, {quiet}},
        {"empty", {}, 0.0f, {tooShort, "No audio data", quiet}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = AudioValidation().validateAudio(c.samples);
        EXPECT_EQ(result.isValid, c.issues.empty());
        EXPECT_FLOAT_EQ(result.durationSeconds, c.duration);
        EXPECT_EQ(result.issues, c.issues);
    }
}

TEST(AudioValidationTest, EmbeddingNeedsAFiniteNormAboveATenth) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<std::pair<std::vector<float>, bool>> cases = {
        {{}, false},          {{0.1f, 0.0f, 0.0f}, false}, {{0.2f, 0.0f, 0.0f}, true},
        {{1.0f, nan}, false}, {{inf, 0.0f}, false},        {{0.08f, 0.08f}, true},
    };
    for (const auto& [embedding, usable] : cases) {
        EXPECT_EQ(AudioValidation().validateEmbedding(embedding), usable) << ::testing::PrintToString(embedding);
    }
}

}  // namespace
