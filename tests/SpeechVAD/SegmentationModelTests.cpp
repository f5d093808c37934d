#include <gtest/gtest.h>

#include "MLXCommon/Weights/WeightLoadingError.hpp"
#include "Platform/MLX/MLX.hpp"
#include "SpeechVAD/Layers/MaxPool1d.hpp"
#include "SpeechVAD/Segmentation/PowersetDecoder.hpp"
#include "SpeechVAD/Segmentation/SegmentationModel.hpp"
#include "SpeechVAD/Segmentation/SegmentationWeightLoader.hpp"
#include "tests/SpeechVAD/NumpyReference.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace speechvad {
namespace {

namespace mlx = platform::mlx;
using testing::maxDifference;
using testing::numpyReference;

// Norms and linear layers start at ones and zeros; random values make every
// layer matter in the comparison.
void randomize(SegmentationModel& model) {
    mlx::WeightMap weights;
    for (const auto& [key, value] : model.parameters()) weights[key] = mlx::random::uniform(-0.3, 0.3, value.shape());
    model.update(weights);
}

TEST(SegmentationModelTest, MatchesNumpyWithRandomWeights) {
    mlx::random::seed(41);
    SegmentationModel model;
    randomize(model);
    mlx::MLXArray audio = mlx::random::uniform(-0.5, 0.5, {2, 1, 4000});
    mlx::WeightMap inputs = model.parameters();
    inputs["audio"] = mlx::squeeze(audio, {1});
    mlx::MLXArray expected = numpyReference("segmentation", inputs);
    mlx::MLXArray probabilities = model(audio);
    EXPECT_EQ(probabilities.shape(), (mlx::Shape{2, 12, 7}));
    EXPECT_LT(maxDifference(probabilities, expected), 1e-4f);
    std::vector<float> sums = mlx::sum(probabilities, -1).toVector<float>();
    for (float s : sums) EXPECT_NEAR(s, 1.0f, 1e-5f);
}

TEST(SegmentationModelTest, FrameCounts) {
    mlx::random::seed(42);
    SegmentationModel model;
    struct Case { std::int64_t samples, frames; };
    for (Case c : {Case{160000, 589}, Case{80000, 293}, Case{16000, 56}})
        EXPECT_EQ(model(mlx::zeros({1, 1, c.samples})).dim(1), c.frames) << c.samples;
}

TEST(SegmentationModelTest, HoldsTheParametersOfTheWeightFile) {
    SegmentationModel model;
    mlx::WeightMap p = model.parameters();
    const std::map<std::string, mlx::Shape> expected = {
        {"sincnet.wav_norm.weight", {1}},    {"sincnet.conv.0.weight", {80, 251, 1}}, {"sincnet.conv.1.weight", {60, 5, 80}},
        {"sincnet.conv.2.bias", {60}},       {"sincnet.norm.0.bias", {80}},           {"lstm_fwd.layers.0.Wx", {512, 60}},
        {"lstm_bwd.layers.3.Wx", {512, 256}}, {"linear.0.weight", {128, 256}},        {"linear.1.weight", {128, 128}},
        {"classifier.weight", {7, 128}},     {"classifier.bias", {7}}};
    for (const auto& [key, shape] : expected) EXPECT_EQ(p.at(key).shape(), shape) << key;
    EXPECT_EQ(p.size(), 2u + 6u + 6u + 2u * 4u * 3u + 4u + 2u);
}

TEST(MaxPool1dTest, DropsTheShortTail) {
    std::vector<float> values{3, 1, 2, 0, 5, 4, 7, 8, 6, 9};
    mlx::MLXArray pooled = maxPool1d(mlx::MLXArray(values, {1, 10, 1}), 3, 3);
    EXPECT_EQ(pooled.toVector<float>(), (std::vector<float>{3, 5, 8}));
}

TEST(PowersetDecoderTest, SpeakerAndSpeechProbabilities) {
    struct Case { std::vector<float> classes; std::vector<float> speakers; float speech; };
    const std::vector<Case> cases = {
        {{1, 0, 0, 0, 0, 0, 0}, {0, 0, 0}, 0},
        {{0, 0, 0, 0, 0, 1, 0}, {1, 0, 1}, 1},
        {{0.1f, 0.1f, 0.1f, 0.1f, 0.2f, 0.2f, 0.2f}, {0.5f, 0.5f, 0.5f}, 0.9f},
    };
    for (const Case& c : cases) {
        mlx::MLXArray p(c.classes, {1, 1, 7});
        std::vector<float> speakers = PowersetDecoder::speakerProbabilities(p).toVector<float>();
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(speakers[k], c.speakers[k], 1e-6f);
        EXPECT_NEAR(SegmentationModel::speechProbability(p).toVector<float>().at(0), c.speech, 1e-6f);
    }
}

TEST(SegmentationWeightLoaderTest, LoadsRefusesAndKeepsMissingParameters) {
    testsupport::TempDir folder;
    SegmentationModel model;
    EXPECT_THROW(SegmentationWeightLoader::loadWeights(model, folder.path()), mlxcommon::WeightLoadingError);
    mlx::random::seed(43);
    SegmentationModel source;
    randomize(source);
    mlx::WeightMap weights = source.parameters();
    weights.erase("classifier.bias");
    mlx::saveSafetensors(folder / "model.safetensors", weights);
    SegmentationWeightLoader::loadWeights(model, folder.path());
    EXPECT_EQ(model.parameters().at("linear.1.weight").toVector<float>(), weights.at("linear.1.weight").toVector<float>());
    EXPECT_EQ(model.parameters().at("classifier.bias").toVector<float>(), std::vector<float>(7, 0.0f));
    weights["classifier.extra"] = mlx::zeros({1});
    mlx::saveSafetensors(folder / "model.safetensors", weights);
    EXPECT_THROW(SegmentationWeightLoader::loadWeights(model, folder.path()), mlx::MLXError);
}

}  // namespace
}  // namespace speechvad
