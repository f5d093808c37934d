#include <cmath>

#include <gtest/gtest.h>

#include "AudioCommon/Errors/AudioModelError.hpp"
#include "MLXCommon/Weights/WeightLoadingError.hpp"
#include "Platform/MLX/MLX.hpp"
#include "SpeechVAD/Silero/SileroVADModel.hpp"
#include "SpeechVAD/Silero/SileroWeightLoader.hpp"
#include "tests/SpeechVAD/NumpyReference.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace speechvad {
namespace {

namespace mlx = platform::mlx;
using testing::maxDifference;
using testing::numpyReference;

std::vector<float> noise(std::size_t count, float amplitude) {
    return mlx::random::uniform(-amplitude, amplitude, {static_cast<std::int64_t>(count)}).toVector<float>();
}

std::shared_ptr<SileroVADModel> randomModel(std::uint64_t seed) {
    mlx::random::seed(seed);
    return std::make_shared<SileroVADModel>(std::make_shared<SileroVADNetwork>());
}

TEST(SileroVADNetworkTest, HoldsTheParametersOfTheWeightFile) {
    SileroVADNetwork network;
    const std::map<std::string, mlx::Shape> expected = {
        {"stft.weight", {258, 256, 1}},     {"encoder.0.weight", {128, 3, 129}}, {"encoder.0.bias", {128}},
        {"encoder.1.weight", {64, 3, 128}}, {"encoder.1.bias", {64}},            {"encoder.2.weight", {64, 3, 64}},
        {"encoder.2.bias", {64}},           {"encoder.3.weight", {128, 3, 64}},  {"encoder.3.bias", {128}},
        {"lstm.Wx", {512, 128}},            {"lstm.Wh", {512, 128}},             {"lstm.bias", {512}},
        {"decoder.weight", {1, 1, 128}},    {"decoder.bias", {1}}};
    mlx::WeightMap parameters = network.parameters();
    ASSERT_EQ(parameters.size(), expected.size());
    for (const auto& [key, shape] : expected) EXPECT_EQ(parameters.at(key).shape(), shape) << key;
}

TEST(SileroVADNetworkTest, ChunksWithCarriedStateMatchNumpy) {
    mlx::random::seed(21);
    auto network = std::make_shared<SileroVADNetwork>();
    SileroVADModel model(network);
    std::vector<float> audio = noise(5 * 512, 0.5f);
    mlx::WeightMap inputs = network->parameters();
    inputs["audio"] = mlx::MLXArray(audio, {static_cast<std::int64_t>(audio.size())});
    mlx::MLXArray expected = numpyReference("silero", inputs);
    std::vector<float> probabilities;
    for (std::size_t k = 0; k < 5; ++k)
        probabilities.push_back(model.processChunk({audio.begin() + 512 * k, audio.begin() + 512 * (k + 1)}));
    EXPECT_LT(maxDifference(mlx::MLXArray(probabilities, {5}), expected), 1e-5f);
}

TEST(SileroVADNetworkTest, ForwardGivesStatesShapedForTheNextChunk) {
    mlx::random::seed(4);
    SileroVADNetwork network;
    mlx::MLXArray x = mlx::random::uniform(-1, 1, {3, 576});
    SileroVADNetwork::Output out = network.forward(x, std::nullopt, std::nullopt);
    EXPECT_EQ(out.probabilities.shape(), (mlx::Shape{3}));
    EXPECT_EQ(out.h.shape(), (mlx::Shape{1, 3, 128}));
    EXPECT_EQ(out.c.shape(), (mlx::Shape{1, 3, 128}));
    SileroVADNetwork::Output next = network.forward(x, out.h, out.c);
    EXPECT_GT(maxDifference(next.probabilities, out.probabilities), 0.0f);
}

TEST(ReflectionPadTest, MirrorsTheEndWithoutRepeatingTheLastSample) {
    std::vector<float> values(576);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i);
    mlx::MLXArray x(values, {1, 576, 1});
    std::vector<float> padded = reflectionPadRight(x, 64).toVector<float>();
    ASSERT_EQ(padded.size(), 640u);
    for (int k = 0; k < 64; ++k) EXPECT_EQ(padded[576 + k], static_cast<float>(574 - k)) << k;
    for (std::int64_t padding : {0, -3, 576, 600}) EXPECT_EQ(reflectionPadRight(x, padding).shape(), x.shape()) << padding;
}

TEST(SileroVADModelTest, DetectionProcessesEveryWholeChunkAndPadsTheRest) {
    // Counted through the time line: with onset 0 every chunk is speech, so
    // the one segment ends at chunks × 0.032.
    auto model = randomModel(5);
    VADConfig always{0.0f, -1.0f, 0, 0, 0.032f, 1.0f};
    struct Case { std::size_t samples; int chunks; };
    for (Case c : {Case{1024, 2}, Case{1025, 3}, Case{100, 1}}) {
        auto segments = model->detectSpeech(noise(c.samples, 0.3f), 16000, always);
        ASSERT_EQ(segments.size(), 1u) << c.samples;
        EXPECT_NEAR(segments[0].endTime, c.chunks * 0.032f, 1e-6f) << c.samples;
    }
    EXPECT_TRUE(model->detectSpeech({}, 16000, always).empty());
}

TEST(SileroVADModelTest, PaddedLastChunkIsTheRemainderAndZeros) {
    auto model = randomModel(6);
    std::vector<float> audio = noise(1025, 0.3f);
    VADConfig always{0.0f, -1.0f, 0, 0, 0.032f, 1.0f};
    model->detectSpeech(audio, 16000, always);
    float last = model->processChunk(std::vector<float>(512, 0.0f));
    model->resetState();
    model->processChunk({audio.begin(), audio.begin() + 512});
    model->processChunk({audio.begin() + 512, audio.begin() + 1024});
    std::vector<float> tail(512, 0.0f);
    tail[0] = audio[1024];
    model->processChunk(tail);
    EXPECT_FLOAT_EQ(model->processChunk(std::vector<float>(512, 0.0f)), last);
}

TEST(SileroVADModelTest, ResetReturnsToZeroStateAndContext) {
    auto model = randomModel(8);
    std::vector<float> first = noise(512, 0.5f), second = noise(512, 0.5f);
    float fresh = model->processChunk(first);
    float continued = model->processChunk(second);
    model->resetState();
    EXPECT_FLOAT_EQ(model->processChunk(first), fresh);
    EXPECT_FLOAT_EQ(model->processChunk(second), continued);
    EXPECT_NE(fresh, model->processChunk(first));
}

TEST(SileroVADModelTest, RepeatedDetectionGivesTheSameSegments) {
    auto model = randomModel(9);
    std::vector<float> audio = noise(16000, 0.4f);
    VADConfig config{0.5f, 0.45f, 0, 0, 0.032f, 1.0f};
    auto once = model->detectSpeech(audio, 16000, config);
    auto twice = model->detectSpeech(audio, 16000, config);
    ASSERT_EQ(once.size(), twice.size());
    for (std::size_t i = 0; i < once.size(); ++i) {
        EXPECT_EQ(once[i].startTime, twice[i].startTime);
        EXPECT_EQ(once[i].endTime, twice[i].endTime);
    }
}

TEST(SileroVADModelTest, OtherRatesAreResampledOntoTheirOwnTimeLine) {
    auto model = randomModel(10);
    VADConfig always{0.0f, -1.0f, 0, 0, 0.032f, 1.0f};
    struct Case { std::int64_t rate; std::size_t samples; };
    for (Case c : {Case{8000, 8000}, Case{44100, 44100}}) {
        auto segments = model->detectSpeech(noise(c.samples, 0.3f), c.rate, always);
        ASSERT_EQ(segments.size(), 1u);
        EXPECT_NEAR(segments[0].endTime, 1.0f, 0.04f) << c.rate;
    }
}

TEST(SileroVADModelTest, FailedStepsAreErrorsNotProbabilities) {
    auto model = randomModel(11);
    EXPECT_THROW(model->processChunk(std::vector<float>(511, 0.0f)), audiocommon::AudioModelError);
    EXPECT_GT(model->memoryFootprint(), 0);
    model->unload();
    EXPECT_FALSE(model->isLoaded());
    EXPECT_EQ(model->memoryFootprint(), 0);
    EXPECT_THROW(model->processChunk(std::vector<float>(512, 0.0f)), audiocommon::AudioModelError);
}

TEST(SileroWeightLoaderTest, LoadsTheFileAndRefusesKeysAndShapesThatDoNotFit) {
    testsupport::TempDir folder;
    SileroVADNetwork network;
    EXPECT_THROW(SileroWeightLoader::loadWeights(network, folder.path()), mlxcommon::WeightLoadingError);

    mlx::random::seed(12);
    SileroVADNetwork source;
    mlx::saveSafetensors(folder / "model.safetensors", source.parameters());
    SileroWeightLoader::loadWeights(network, folder.path());
    EXPECT_EQ(network.parameters().at("lstm.Wh").toVector<float>(), source.parameters().at("lstm.Wh").toVector<float>());

    mlx::saveSafetensors(folder / "model.safetensors", {{"lstm.extra", mlx::zeros({2})}});
    EXPECT_THROW(SileroWeightLoader::loadWeights(network, folder.path()), mlx::MLXError);
    mlx::saveSafetensors(folder / "model.safetensors", {{"lstm.Wh", mlx::zeros({512, 64})}});
    EXPECT_THROW(SileroWeightLoader::loadWeights(network, folder.path()), mlxcommon::WeightLoadingError);
}

TEST(SileroVADModelTest, LoadsFromTheGivenFolderWithProgress) {
    testsupport::TempDir folder;
    mlx::random::seed(13);
    SileroVADNetwork source;
    mlx::saveSafetensors(folder / "model.safetensors", source.parameters());
    std::vector<std::pair<double, std::string>> reports;
    auto model = SileroVADModel::fromPretrained(std::nullopt, SileroVADEngine::mlx, folder.path(), true,
                                                [&](double f, const std::string& text) { reports.emplace_back(f, text); });
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front(), (std::pair<double, std::string>{0.0, "Downloading model..."}));
    EXPECT_EQ(reports[reports.size() - 2], (std::pair<double, std::string>{0.8, "Loading model..."}));
    EXPECT_EQ(reports.back(), (std::pair<double, std::string>{1.0, "Ready"}));
    EXPECT_EQ(model->engine(), SileroVADEngine::mlx);
    EXPECT_TRUE(model->isLoaded());

    std::vector<float> chunk = noise(512, 0.5f);
    SileroVADModel expected(std::shared_ptr<SileroVADNetwork>(&source, [](SileroVADNetwork*) {}));
    EXPECT_FLOAT_EQ(model->processChunk(chunk), expected.processChunk(chunk));
}

TEST(SileroVADEngineTest, RawValues) {
    EXPECT_EQ(sileroVADEngine("mlx"), SileroVADEngine::mlx);
    EXPECT_EQ(sileroVADEngine("coreml"), SileroVADEngine::coreml);
    EXPECT_EQ(sileroVADEngine("MLX"), std::nullopt);
    EXPECT_EQ(rawValue(SileroVADEngine::coreml), "coreml");
}

}  // namespace
}  // namespace speechvad
