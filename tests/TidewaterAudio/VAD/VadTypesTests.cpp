#include <cmath>
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

#include "TidewaterAudio/VAD/VadTypes.hpp"

namespace {

using namespace tidewater;

TEST(VadTypesTest, ThresholdPairs) {
    struct Case {
        const char* name;
        std::optional<float> negative;
        float speech;
        float silence;
    };
    const std::vector<Case> cases = {
        {"defaults", std::nullopt, 0.85f, 0.70000005f},
        {"negative 0.4", 0.4f, 0.55f, 0.4f},
        {"speech capped at 1", 0.9f, 1.0f, 0.9f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VadSegmentationConfig config;
        config.negativeThreshold = c.negative;
        const auto pair = config.thresholds(VadConfig().defaultThreshold);
        EXPECT_EQ(pair.speech, c.speech);
        EXPECT_EQ(pair.silence, c.silence);
    }
    // Exactly 0.7 lies below the default silence threshold.
    EXPECT_LT(0.7f, VadSegmentationConfig().thresholds(0.85f).silence);
    EXPECT_EQ(VadSegmentationConfig().effectiveNegativeThreshold(0.1f), 0.01f);
}

TEST(VadTypesTest, SegmentationLimitsAreChecked) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_NO_THROW(VadSegmentationConfig(0, 0, inf, 0, 0, 1.0f, 0, 0));
    EXPECT_THROW(VadSegmentationConfig(-0.1), std::invalid_argument);
    EXPECT_THROW(VadSegmentationConfig(0.15, -1), std::invalid_argument);
    EXPECT_THROW(VadSegmentationConfig(0.15, 0.75, 0), std::invalid_argument);
    EXPECT_THROW(VadSegmentationConfig(0.15, 0.75, 14, -0.1), std::invalid_argument);
    EXPECT_THROW(VadSegmentationConfig(0.15, 0.75, 14, 0.1, 1.5f), std::invalid_argument);
    EXPECT_THROW(VadSegmentationConfig(0.15, 0.75, 14, 0.1, 0.3f, 1.2f), std::invalid_argument);
    EXPECT_THROW(VadSegmentationConfig(0.15, 0.75, 14, 0.1, 0.3f, std::nullopt, -0.1f), std::invalid_argument);
    EXPECT_THROW(VadSegmentationConfig(0.15, 0.75, 14, 0.1, 0.3f, std::nullopt, 0.15f, -1), std::invalid_argument);
}

TEST(VadTypesTest, SegmentSamplesTruncateEachEnd) {
    EXPECT_EQ((VadSegment{1.0, 2.5}.sampleCount(16000)), 24000);
    EXPECT_EQ((VadSegment{1001 / 16000.0, 1.0}.startSample(16000)), 1000);
    EXPECT_DOUBLE_EQ((VadSegment{1.0, 2.5}.duration()), 1.5);
    EXPECT_THROW((VadSegment{0, std::numeric_limits<double>::infinity()}.endSample(16000)), std::invalid_argument);
}

TEST(VadTypesTest, InitialStates) {
    const VadState state = VadState::initial();
    EXPECT_EQ(state.hiddenState, std::vector<float>(128, 0.0f));
    EXPECT_EQ(state.cellState, std::vector<float>(128, 0.0f));
    EXPECT_EQ(state.context, std::vector<float>(64, 0.0f));
    const VadStreamState stream = VadStreamState::initial();
    EXPECT_FALSE(stream.triggered);
    EXPECT_FALSE(stream.tempEndSample);
    EXPECT_EQ(stream.processedSamples, 0);
}

TEST(VadTypesTest, ErrorTexts) {
    EXPECT_STREQ(VadError::modelProcessingFailed("x").what(), "Model processing failed: x");
    EXPECT_STREQ(VadError::notInitialized().what(), "VAD system not initialized");
    EXPECT_STREQ(VadError::modelLoadingFailed().what(), "Failed to load VAD model");
}

}  // namespace
