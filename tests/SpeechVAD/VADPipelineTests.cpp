#include <limits>

#include <gtest/gtest.h>

#include "AudioCommon/Errors/AudioModelError.hpp"
#include "SpeechVAD/Pipeline/VADPipeline.hpp"

namespace speechvad {
namespace {

using Segments = std::vector<SpeechSegment>;

void expectSegments(const Segments& actual, const Segments& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].startTime, expected[i].startTime, 1e-5f) << i;
        EXPECT_NEAR(actual[i].endTime, expected[i].endTime, 1e-5f) << i;
    }
}

VADPipeline framePipeline(float minSpeech, float minSilence) {
    // One frame of 0.032 s per window, like the Silero model's detection.
    return VADPipeline{VADConfig{0.5f, 0.35f, minSpeech, minSilence, 0.032f, 1.0f}, 16000, 1};
}

TEST(VADPipelineTest, WindowPositions) {
    VADPipeline pipeline{VADConfig::defaultConfig(), 16000, 589};
    using Positions = std::vector<std::pair<std::int64_t, std::int64_t>>;
    EXPECT_EQ(pipeline.windowPositions(0), Positions{});
    EXPECT_EQ(pipeline.windowPositions(1000), (Positions{{0, 1000}}));
    EXPECT_EQ(pipeline.windowPositions(160000), (Positions{{0, 160000}}));
    EXPECT_EQ(pipeline.windowPositions(200000),
              (Positions{{0, 160000}, {16000, 176000}, {32000, 192000}, {40000, 200000}}));
    EXPECT_EQ(pipeline.windowPositions(192000), (Positions{{0, 160000}, {16000, 176000}, {32000, 192000}}));
}

TEST(VADPipelineTest, RefusesConfigurationsItCannotPlace) {
    VADPipeline zeroStep{VADConfig{0.5f, 0.3f, 0, 0, 1.0f, 0.0f}, 16000, 10};
    VADPipeline noRate{VADConfig::defaultConfig(), 0, 10};
    VADPipeline infinite{VADConfig{0.5f, 0.3f, 0, 0, std::numeric_limits<float>::infinity(), 0.1f}, 16000, 10};
    for (const VADPipeline& p : {zeroStep, noRate, infinite})
        EXPECT_THROW(p.windowPositions(100000), audiocommon::AudioModelError);
    EXPECT_THROW(VADPipeline(VADConfig::defaultConfig(), 16000, 10).aggregateFrames({{0.5f}}, {{0, 10}, {5, 15}}, 20),
                 audiocommon::AudioModelError);
}

TEST(VADPipelineTest, AggregateAveragesOverlapsAndLeavesUncoveredFramesAtZero) {
    // Frames of 0.125 s (exact in binary); windows of 1 s with 8 frames, every 0.5 s.
    VADPipeline pipeline{VADConfig{0.5f, 0.3f, 0, 0, 1.0f, 0.5f}, 100, 8};
    std::vector<float> first(8, 0.2f), second(8, 0.6f), third(2, 1.0f);
    std::vector<float> frames =
        pipeline.aggregateFrames({first, second, third, {}}, {{0, 100}, {50, 150}, {200, 300}, {250, 350}}, 300);
    ASSERT_EQ(frames.size(), 24u);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(frames[k], 0.2f, 1e-6f) << k;
    for (int k = 4; k < 8; ++k) EXPECT_NEAR(frames[k], 0.4f, 1e-6f) << k;
    for (int k = 8; k < 12; ++k) EXPECT_NEAR(frames[k], 0.6f, 1e-6f) << k;
    for (int k = 12; k < 16; ++k) EXPECT_EQ(frames[k], 0.0f) << k;
    EXPECT_EQ(frames[16], 1.0f);
    EXPECT_EQ(frames[17], 1.0f);
    EXPECT_EQ(frames[23], 0.0f);
    EXPECT_TRUE(pipeline.aggregateFrames({}, {}, 0).empty());
}

TEST(VADPipelineTest, AggregateReachesEveryFrameWhenFramesAreInexact) {
    // 56 frames a second (the segmentation network's rate for 1 s windows):
    // no frame between the windows' starts and ends may stay empty.
    VADPipeline pipeline{VADConfig{0.5f, 0.3f, 0, 0, 1.0f, 0.5f}, 16000, 56};
    auto positions = pipeline.windowPositions(24000);
    std::vector<float> frames = pipeline.aggregateFrames({std::vector<float>(56, 1.0f), std::vector<float>(56, 1.0f)}, positions, 24000);
    ASSERT_EQ(frames.size(), 84u);
    for (std::size_t k = 0; k < frames.size(); ++k) EXPECT_EQ(frames[k], 1.0f) << k;
}

TEST(VADPipelineTest, Binarize) {
    struct Case { std::vector<float> probs; float minSpeech, minSilence; Segments expected; };
    const std::vector<Case> cases = {
        {{0.9f, 0.9f, 0.1f, 0.9f}, 0, 0, {{0, 0.064f}, {0.096f, 0.128f}}},
        {{}, 0, 0, {}},
        // The offset itself keeps speech going; the onset itself starts it.
        {{0.5f, 0.35f, 0.34f}, 0, 0, {{0, 0.064f}}},
        // A value between the thresholds does not start speech.
        {{0.4f, 0.4f}, 0, 0, {}},
        // Short speech goes first, so its gap no longer bridges.
        {{0.9f, 0.9f, 0.9f, 0.1f, 0.9f, 0.1f, 0.9f, 0.9f, 0.9f}, 0.05f, 0.05f, {{0, 0.096f}, {0.192f, 0.288f}}},
        {{0.9f, 0.9f, 0.1f, 0.9f, 0.9f}, 0.05f, 0.05f, {{0, 0.16f}}},
    };
    for (const Case& c : cases) expectSegments(framePipeline(c.minSpeech, c.minSilence).binarize(c.probs), c.expected);
}

TEST(VADPipelineTest, GapEqualToMinimumSilenceKeepsSegmentsApart) {
    VADPipeline pipeline = framePipeline(0, 0.5f);
    expectSegments(pipeline.filterDurations({{0, 1}, {1.5f, 2}, {2.4f, 3}}), {{0, 1}, {1.5f, 3}});
}

}  // namespace
}  // namespace speechvad
