#include <cmath>

#include <gtest/gtest.h>

#include "Platform/MLX/MLX.hpp"
#include "SpeechVAD/Sortformer/SortformerMelExtractor.hpp"
#include "tests/SpeechVAD/NumpyReference.hpp"

namespace speechvad {
namespace {

namespace mlx = platform::mlx;

TEST(SortformerConfigTest, ContextsCountEncoderFrames) {
    SortformerConfig config = SortformerConfig::defaultConfig();
    const auto mel = [&](float frames) { return static_cast<std::int64_t>(frames) * config.subsamplingFactor; };
    EXPECT_EQ(mel(config.chunkLenSeconds), 48);
    EXPECT_EQ(mel(config.leftContextSeconds), 8);
    EXPECT_EQ(mel(config.rightContextSeconds), 56);
    EXPECT_EQ(config.spkcacheLen, 188);
    EXPECT_EQ(config.fifoLen, 40);
    config.onset = 0.7f;
    EXPECT_EQ(SortformerConfig::defaultConfig().onset, 0.5f);
}

TEST(SortformerMelExtractorTest, FrameCounts) {
    SortformerMelExtractor extractor;
    struct Case { std::size_t samples; std::int64_t frames; };
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{100, 1}, Case{159, 1}, Case{160, 2}, Case{160000, 1001}}) {
        MelSpectrogram mel = extractor.extract(std::vector<float>(c.samples, 0.1f));
        EXPECT_EQ(mel.nFrames, c.frames) << c.samples;
        EXPECT_EQ(mel.melSpec.size(), static_cast<std::size_t>(c.frames * 128)) << c.samples;
    }
}

TEST(SortformerMelExtractorTest, SilenceIsTheLogFloor) {
    MelSpectrogram mel = SortformerMelExtractor().extract(std::vector<float>(1600, 0.0f));
    for (float v : mel.melSpec) EXPECT_NEAR(v, std::log(1e-10f), 1e-4f);
}

TEST(SortformerMelExtractorTest, MatchesNumpy) {
    mlx::random::seed(61);
    mlx::MLXArray audio = mlx::random::uniform(-0.5, 0.5, {3000});
    MelSpectrogram mel = SortformerMelExtractor().extract(audio.toVector<float>());
    mlx::MLXArray expected = testing::numpyReference("sortformer_mel", {{"audio", audio}});
    EXPECT_LT(testing::maxDifference(mlx::MLXArray(mel.melSpec, {mel.nFrames, 128}), expected), 2e-3f);
}

TEST(SortformerMelExtractorTest, OneSampleFillsTheWholeFrame) {
    // Every padded position clamps to the one sample: a constant frame, whose
    // energy sits in the lowest bands. The upper bands hold only the window's
    // tiny side lobes, below single-precision FFT noise, so only bands with
    // real energy are compared.
    MelSpectrogram mel = SortformerMelExtractor().extract({1.0f});
    ASSERT_EQ(mel.nFrames, 1);
    std::vector<float> expected =
        testing::numpyReference("sortformer_mel", {{"audio", mlx::MLXArray(std::vector<float>{1.0f}, {1})}}).toVector<float>();
    int compared = 0;
    for (std::size_t b = 0; b < expected.size(); ++b) {
        if (expected[b] <= -5.0f) continue;
        EXPECT_NEAR(mel.melSpec[b], expected[b], 2e-3f) << b;
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace speechvad
