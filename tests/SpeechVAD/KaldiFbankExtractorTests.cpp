#include <cmath>

#include <gtest/gtest.h>

#include "Platform/MLX/MLX.hpp"
#include "SpeechVAD/FireRed/KaldiFbankExtractor.hpp"
#include "tests/SpeechVAD/NumpyReference.hpp"

namespace speechvad {
namespace {

namespace mlx = platform::mlx;

TEST(KaldiFbankExtractorTest, FrameCounts) {
    KaldiFbankExtractor extractor;
    struct Case { std::size_t samples, frames; };
    for (Case c : {Case{0, 0}, Case{240, 0}, Case{399, 0}, Case{400, 1}, Case{559, 1}, Case{560, 2}, Case{16000, 98}})
        EXPECT_EQ(extractor.extract(std::vector<float>(c.samples, 0.1f)).size(), c.frames * 80) << c.samples;
}

TEST(KaldiFbankExtractorTest, MatchesNumpyOnNoise) {
    mlx::random::seed(71);
    mlx::MLXArray audio = mlx::random::uniform(-0.3, 0.3, {2000});
    std::vector<float> features = KaldiFbankExtractor().extract(audio.toVector<float>());
    mlx::MLXArray expected = testing::numpyReference("kaldi_fbank", {{"audio", audio}});
    ASSERT_EQ(expected.shape(), (mlx::Shape{11, 80}));
    EXPECT_LT(testing::maxDifference(mlx::MLXArray(features, {11, 80}), expected), 2e-3f);
}

TEST(KaldiFbankExtractorTest, ConstantFramesHitTheFloor) {
    // The mean removal leaves nothing of a constant signal.
    for (float v : KaldiFbankExtractor().extract(std::vector<float>(400, 0.25f))) EXPECT_NEAR(v, -15.942385f, 1e-5f);
}

}  // namespace
}  // namespace speechvad
