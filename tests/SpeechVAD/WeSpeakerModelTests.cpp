#include <cmath>

#include <gtest/gtest.h>

#include "AudioCommon/Errors/AudioModelError.hpp"
#include "Platform/MLX/MLX.hpp"
#include "SpeechVAD/WeSpeaker/WeSpeakerModel.hpp"
#include "tests/SpeechVAD/NumpyReference.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace speechvad {
namespace {

namespace mlx = platform::mlx;

// The embedding layer starts at zeros, to be replaced by loaded weights;
// random values stand in for them.
std::shared_ptr<WeSpeakerNetwork> randomNetwork(std::uint64_t seed) {
    mlx::random::seed(seed);
    auto network = std::make_shared<WeSpeakerNetwork>();
    network->update({{"embedding.weight", mlx::random::uniform(-0.02, 0.02, {256, 5120})},
                     {"embedding.bias", mlx::random::uniform(-0.02, 0.02, {256})}});
    return network;
}

TEST(MelFeatureExtractorTest, HundredAndOneFramesASecond) {
    MelFeatureExtractor extractor;
    struct Case { std::size_t samples; std::int64_t frames; };
    for (Case c : {Case{16000, 101}, Case{8000, 51}, Case{159, 1}, Case{1, 1}}) {
        MelFeatures mel = extractor.extractRaw(std::vector<float>(c.samples, 0.1f));
        EXPECT_EQ(mel.nFrames, c.frames) << c.samples;
        EXPECT_EQ(mel.melSpec.size(), static_cast<std::size_t>(c.frames * 80)) << c.samples;
    }
    EXPECT_THROW(extractor.extractRaw({}), audiocommon::AudioModelError);
}

TEST(MelFeatureExtractorTest, MatchesNumpy) {
    mlx::random::seed(81);
    mlx::MLXArray audio = mlx::random::uniform(-0.5, 0.5, {3000});
    MelFeatures mel = MelFeatureExtractor().extractRaw(audio.toVector<float>());
    mlx::MLXArray expected = testing::numpyReference("wespeaker_mel", {{"audio", audio}});
    EXPECT_LT(testing::maxDifference(mlx::MLXArray(mel.melSpec, {mel.nFrames, 80}), expected), 3e-3f);
}

TEST(WeSpeakerNetworkTest, MatchesTorchAndHasUnitLength) {
    auto shared = randomNetwork(82);
    const WeSpeakerNetwork& network = *shared;
    mlx::MLXArray x = mlx::random::uniform(-1, 1, {1, 20, 80, 1});
    mlx::WeightMap inputs = network.parameters();
    inputs["x"] = x;
    mlx::MLXArray e = network(x);
    EXPECT_EQ(e.shape(), (mlx::Shape{1, 256}));
    EXPECT_LT(testing::maxDifference(e, testing::numpyReference("wespeaker_network", inputs)), 1e-4f);
    float norm = 0;
    for (float v : e.toVector<float>()) norm += v * v;
    EXPECT_NEAR(norm, 1.0f, 1e-5f);
    EXPECT_EQ(inputs.count("layer2.0.shortcut.weight"), 1u);
    EXPECT_EQ(inputs.count("layer2.1.shortcut.weight"), 0u);
    EXPECT_EQ(inputs.at("embedding.weight").shape(), (mlx::Shape{256, 5120}));
}

TEST(WeSpeakerModelTest, EmbedsAnyRateAsAUnitVector) {
    WeSpeakerModel model(randomNetwork(83));
    struct Case { std::int64_t rate; std::size_t samples; };
    for (Case c : {Case{16000, 8000}, Case{8000, 4000}}) {
        std::vector<float> e = model.embed(mlx::random::uniform(-0.3, 0.3, {static_cast<std::int64_t>(c.samples)}).toVector<float>(), c.rate);
        ASSERT_EQ(e.size(), 256u);
        EXPECT_NEAR(WeSpeakerModel::cosineSimilarity(e, e), 1.0f, 1e-5f) << c.rate;
    }
}

TEST(WeSpeakerModelTest, CosineSimilarity) {
    struct Case { std::vector<float> a, b; float expected; };
    const std::vector<Case> cases = {
        {{1, 0}, {0, 1}, 0}, {{1, 2, 3}, {1, 2, 3}, 1}, {{1, 2, 3}, {1, 2, 3, 4}, 0}, {{0, 0}, {1, 1}, 0}, {{}, {}, 0},
        {{1, 0}, {-1, 0}, -1}};
    for (const Case& c : cases) EXPECT_NEAR(WeSpeakerModel::cosineSimilarity(c.a, c.b), c.expected, 1e-6f);
}

TEST(WeSpeakerModelTest, FailedEmbeddingsAreErrors) {
    WeSpeakerModel model(std::make_shared<WeSpeakerNetwork>());
    EXPECT_THROW(model.embed({}, 16000), audiocommon::AudioModelError);
    EXPECT_GT(model.memoryFootprint(), 0);
    model.unload();
    model.unload();
    EXPECT_FALSE(model.isLoaded());
    EXPECT_EQ(model.memoryFootprint(), 0);
    EXPECT_THROW(model.embed(std::vector<float>(8000, 0.1f), 16000), audiocommon::AudioModelError);
}

TEST(WeSpeakerModelTest, LoadsFromTheGivenFolder) {
    testsupport::TempDir folder;
    auto source = randomNetwork(84);
    mlx::saveSafetensors(folder / "model.safetensors", source->parameters());
    std::vector<std::string> texts;
    auto model = WeSpeakerModel::fromPretrained(std::nullopt, WeSpeakerEngine::mlx, folder.path(), true,
                                                [&](double, const std::string& text) { texts.push_back(text); });
    EXPECT_EQ(texts.front(), "Downloading speaker embedding model...");
    EXPECT_EQ(texts.back(), "Ready");
    std::vector<float> audio(4000, 0.05f);
    for (std::size_t i = 0; i < audio.size(); ++i) audio[i] *= std::sin(0.01f * static_cast<float>(i * i % 977));
    WeSpeakerModel reference(source);
    EXPECT_NEAR(WeSpeakerModel::cosineSimilarity(model->embed(audio, 16000), reference.embed(audio, 16000)), 1.0f, 1e-5f);
}

}  // namespace
}  // namespace speechvad
