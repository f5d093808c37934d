#include <limits>

#include <gtest/gtest.h>

#include "Platform/CoreML/MLModel.hpp"
#include "TidewaterAudio/VAD/VadManager.hpp"
#include "tests/TestSupport/TempDir.hpp"
#include "tests/TidewaterAudio/VAD/VadTestSupport.hpp"

namespace {

using namespace tidewater;
using Range = VadManager::SampleRange;

std::vector<VadResult> resultsOf(const std::vector<float>& probabilities) {
    std::vector<VadResult> results;
    for (float p : probabilities) results.push_back({p, p >= 0.85f, 0, VadState::initial()});
    return results;
}

// Segmentation settings with durations given in samples.
VadSegmentationConfig inSamples(long long minSpeech, long long minSilence, double maxSpeech, long long pad,
                                bool useMaxPossible = true) {
    const auto seconds = [](long long samples) { return static_cast<double>(samples) / 16000.0; };
    return VadSegmentationConfig(seconds(minSpeech), seconds(minSilence), maxSpeech, seconds(pad), 0.3f, std::nullopt,
                                 0.15f, 0.098, useMaxPossible);
}

TEST(VadSpeechSegmentationTest, RangesFromProbabilities) {
    const double inf = std::numeric_limits<double>::infinity();
    // maxSpeech 1.536 s = 24576 samples, less one chunk: regions split past 20480.
    const double split = 1.536;
    struct Case {
        const char* name;
        std::vector<float> probabilities;
        long long audioLength;
        VadSegmentationConfig config;
        std::vector<Range> expected;
    };
    const std::vector<Case> cases = {
        {"defaults: speech, then enough silence",
         {0.9f, 0.9f, 0.1f, 0.1f, 0.1f, 0.1f},
         24576,
         VadSegmentationConfig(),
         {{0, 9792}}},
        {"a region in the last chunk runs to the end",
         {0.1f, 0.1f, 0.9f},
         8192 + 2400,
         VadSegmentationConfig(),
         {{6592, 10592}}},
        {"too little of it is left", {0.1f, 0.1f, 0.9f}, 8192 + 2399, VadSegmentationConfig(), {}},
        {"speech shorter than the minimum", {0.9f, 0.1f, 0.1f, 0.1f, 0.1f}, 20480, inSamples(4097, 12000, 14, 0), {}},
        {"speech exactly the minimum",
         {0.9f, 0.1f, 0.1f, 0.1f, 0.1f},
         20480,
         inSamples(4096, 12000, 14, 0),
         {{0, 4096}}},
        {"between the thresholds neither starts nor ends",
         {0.8f, 0.9f, 0.8f, 0.1f, 0.1f, 0.1f, 0.1f},
         28672,
         VadSegmentationConfig(),
         {{2496, 13888}}},
        {"a pending silence survives a chunk between",
         {0.9f, 0.1f, 0.8f, 0.1f, 0.1f, 0.1f},
         24576,
         VadSegmentationConfig(),
         {{0, 5696}}},
        {"close ranges meet in the middle",
         {0.9f, 0.1f, 0.9f, 0.1f},
         16384,
         inSamples(0, 0, 14, 4800),
         {{0, 6144}, {6144, 16384}}},
        {"split at a qualifying silence",
         {0.9f, 0.9f, 0.1f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f},
         32768,
         inSamples(0, 12000, split, 0),
         {{0, 8192}, {12288, 32768}}},
        {"cut at the current chunk without candidates",
         std::vector<float>(8, 0.9f),
         32768,
         inSamples(0, 12000, split, 0),
         {{0, 24576}, {28672, 32768}}},
        {"the lowest silence qualifies over the longest",
         {0.9f, 0.5f, 0.5f, 0.9f, 0.1f, 0.9f, 0.9f, 0.9f},
         32768,
         inSamples(0, 12000, split, 0),
         {{0, 16384}, {20480, 32768}}},
        {"the longest when none qualifies",
         {0.9f, 0.5f, 0.5f, 0.9f, 0.4f, 0.9f, 0.9f, 0.9f},
         32768,
         inSamples(0, 12000, split, 0),
         {{0, 4096}, {12288, 32768}}},
        {"the latest when none qualifies and the longest is off",
         {0.9f, 0.5f, 0.5f, 0.9f, 0.4f, 0.9f, 0.9f, 0.9f},
         32768,
         inSamples(0, 12000, split, 0, false),
         {{0, 16384}, {20480, 32768}}},
        {"infinite maximum never splits",
         std::vector<float>(80, 0.9f),
         80 * 4096,
         inSamples(0, 12000, inf, 0),
         {{0, 80 * 4096}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ranges =
            VadManager::detectSpeechSampleRanges(c.probabilities, c.audioLength, c.config.thresholds(0.85f), c.config);
        EXPECT_EQ(ranges, c.expected);
    }
}

TEST(VadSpeechSegmentationTest, SegmentsAreRangesInSeconds) {
    VadManager manager(VadConfig{}, std::shared_ptr<platform::coreml::MLModel>{});
    const auto segments =
        manager.segmentSpeech(resultsOf({0.9f, 0.9f, 0.1f, 0.1f, 0.1f, 0.1f}), 24576, VadSegmentationConfig());
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_DOUBLE_EQ(segments[0].startTime, 0.0);
    EXPECT_DOUBLE_EQ(segments[0].endTime, 9792 / 16000.0);
    EXPECT_TRUE(manager.segmentSpeech(resultsOf({0.9f}), 0, VadSegmentationConfig()).empty());
    EXPECT_TRUE(manager.segmentSpeech(std::vector<VadResult>{}, 4096, VadSegmentationConfig()).empty());
}

TEST(VadSpeechSegmentationTest, SegmentsAudioThroughTheModel) {
    testsupport::TempDir folder;
    VadManager manager(VadConfig(), platform::coreml::MLModel::load(vadtests::writeBundle(folder / "model")));
    std::vector<float> audio = vadtests::chunksScoring({0.1f, 0.9f, 0.9f, 0.1f, 0.1f, 0.1f, 0.1f});
    // The sample values show where each slice was cut.
    for (std::size_t i = 0; i < audio.size(); ++i) {
        if (i % 4096 != 4095) audio[i] = static_cast<float>(i) * 1e-6f;
    }
    const auto segments = manager.segmentSpeech(audio, VadSegmentationConfig());
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_DOUBLE_EQ(segments[0].startTime, 2496 / 16000.0);
    EXPECT_DOUBLE_EQ(segments[0].endTime, 13888 / 16000.0);
    const auto pieces = manager.segmentSpeechAudio(audio, VadSegmentationConfig());
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0], std::vector<float>(audio.begin() + 2496, audio.begin() + 13888));
}

}  // namespace
