#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "AudioCommon/Errors/AudioModelError.hpp"
#include "Qwen3ASR/Audio/WhisperFeatureExtractor.hpp"
#include "tests/Qwen3ASR/TinyModels.hpp"

namespace qwen3asr {
namespace {

namespace mlx = platform::mlx;

std::vector<float> speechLike(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / 16000.0f;
        samples[i] = 0.3f * std::sin(2.0f * 3.14159265f * 220.0f * t) * (0.5f + 0.5f * std::sin(6.0f * t)) + noise(random);
    }
    return samples;
}

TEST(WhisperFeatureExtractorTest, MatchesTheNumpyRecipe) {
    WhisperFeatureExtractor extractor;
    for (std::size_t count : {std::size_t{16000}, std::size_t{3333}, std::size_t{150}}) {
        const std::vector<float> samples = speechLike(count, static_cast<unsigned>(count));
        mlx::MLXArray features = extractor.extractFeatures(samples);
        mlx::MLXArray expected = testing::numpyReference("mel", {{"samples", mlx::MLXArray(samples, {std::int64_t(count)})}});
        ASSERT_EQ(features.shape(), expected.shape()) << count;
        if (features.size() > 0) {
            EXPECT_LT(testing::maxDifference(features, expected), 2e-4f) << count;
        }
    }
}

TEST(WhisperFeatureExtractorTest, SilenceIsTheFloorEverywhere) {
    WhisperFeatureExtractor extractor;
    for (float v : extractor.extractFeatures(std::vector<float>(8000, 0.0f)).toVector<float>()) ASSERT_EQ(v, -1.5f);
}

TEST(WhisperFeatureExtractorTest, FrameCountsFollowTheHop) {
    WhisperFeatureExtractor extractor;
    const std::vector<std::pair<std::size_t, std::int64_t>> cases = {{16000, 100}, {16159, 100}, {16160, 101},
                                                                      {159, 0},     {1, 0},       {160, 1}};
    for (const auto& [count, frames] : cases) {
        mlx::MLXArray features = extractor.extractFeatures(std::vector<float>(count, 0.1f));
        EXPECT_EQ(features.shape(), (mlx::Shape{128, frames})) << count;
        EXPECT_EQ(extractor.extractFeaturesRaw(std::vector<float>(count, 0.1f)).timeFrames, frames) << count;
    }
}

TEST(WhisperFeatureExtractorTest, RawFeaturesAreTheSameValuesMelBinMajor) {
    WhisperFeatureExtractor extractor;
    const std::vector<float> samples = speechLike(4000, 7);
    const std::vector<float> array = extractor.extractFeatures(samples).toVector<float>();
    MelFeatures raw = extractor.extractFeaturesRaw(samples);
    ASSERT_EQ(raw.melBins, 128);
    ASSERT_EQ(raw.timeFrames, 25);
    EXPECT_EQ(raw.data, array);
}

TEST(WhisperFeatureExtractorTest, OtherRatesAreResampledFirst) {
    WhisperFeatureExtractor extractor;
    const std::vector<float> samples = speechLike(16000, 3);
    EXPECT_EQ(extractor.process(samples, 16000).toVector<float>(), extractor.extractFeatures(samples).toVector<float>());
    EXPECT_EQ(extractor.process(std::vector<float>(44100, 0.0f), 44100).shape(), (mlx::Shape{128, 100}));
}

TEST(WhisperFeatureExtractorTest, MoreThanTwentyMinutesIsRefusedNotCut) {
    WhisperFeatureExtractor extractor;
    EXPECT_THROW(extractor.extractFeaturesRaw(std::vector<float>(19'200'160, 0.0f)), audiocommon::AudioModelError);
    EXPECT_EQ(extractor.extractFeaturesRaw(std::vector<float>(19'200'000, 0.0f)).timeFrames, 120000);
    EXPECT_THROW(extractor.extractFeatures({}), audiocommon::AudioModelError);
}

TEST(WhisperFeatureExtractorTest, FilterBankIsSlaneyNormalised) {
    WhisperFeatureExtractor extractor;
    const std::vector<float>& bank = extractor.melFilterbank();
    ASSERT_EQ(bank.size(), 128u * 257u);
    EXPECT_EQ(bank[0], 0.0f);  // bin 0 at 0 Hz is each triangle's foot
    EXPECT_FLOAT_EQ(extractor.hannWindow()[200], 1.0f);
    EXPECT_FLOAT_EQ(extractor.hannWindow()[0], 0.0f);
}

}  // namespace
}  // namespace qwen3asr
