#include <gtest/gtest.h>

#include "AudioCommon/Errors/AudioModelError.hpp"
#include "Platform/MLX/MLX.hpp"
#include "SpeechVAD/Pyannote/PyannoteVADModel.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace speechvad {
namespace {

namespace mlx = platform::mlx;

// A network whose classifier ignores its input: class 0 (nobody speaks)
// gets `silenceLogit`, the others 0.
std::shared_ptr<SegmentationModel> constantNetwork(float silenceLogit) {
    mlx::random::seed(51);
    auto model = std::make_shared<SegmentationModel>();
    std::vector<float> bias(7, 0.0f);
    bias[0] = silenceLogit;
    model->update({{"classifier.weight", mlx::zeros({7, 128})}, {"classifier.bias", mlx::MLXArray(bias, {7})}});
    return model;
}

// One-second windows every half second keep the network small.
VADConfig shortWindows() { return VADConfig{0.5f, 0.3f, 0.1f, 0.1f, 1.0f, 0.5f}; }

TEST(PyannoteVADModelTest, FramesPerWindow) {
    struct Case { std::int64_t samples, frames; };
    for (Case c : {Case{160000, 589}, Case{80000, 293}, Case{16000, 56}}) EXPECT_EQ(segmentationFrames(c.samples), c.frames);
}

TEST(PyannoteVADModelTest, SpeechEverywhereGivesOneSegmentOverTheAudio) {
    struct Case { std::int64_t rate; std::size_t samples; float seconds; };
    for (Case c : {Case{16000, 24000, 1.5f}, Case{8000, 12000, 1.5f}, Case{16000, 10000, 0.625f}}) {
        PyannoteVADModel model(constantNetwork(-8.0f), shortWindows());
        auto segments = model.detectSpeech(std::vector<float>(c.samples, 0.01f), c.rate);
        ASSERT_EQ(segments.size(), 1u) << c.rate << " " << c.samples;
        EXPECT_EQ(segments[0].startTime, 0.0f);
        EXPECT_NEAR(segments[0].endTime, c.seconds, 1.0f / 56) << c.rate << " " << c.samples;
    }
}

TEST(PyannoteVADModelTest, SilenceEverywhereAndNoAudioGiveNothing) {
    PyannoteVADModel model(constantNetwork(8.0f), shortWindows());
    EXPECT_TRUE(model.detectSpeech(std::vector<float>(24000, 0.01f), 16000).empty());
    EXPECT_TRUE(model.detectSpeech({}, 16000).empty());
}

TEST(PyannoteVADModelTest, UnloadReleasesTheWeightsOnce) {
    PyannoteVADModel model(constantNetwork(0), VADConfig::defaultConfig());
    EXPECT_EQ(model.inputSampleRate(), 16000);
    EXPECT_GT(model.memoryFootprint(), 0);
    model.unload();
    model.unload();
    EXPECT_FALSE(model.isLoaded());
    EXPECT_EQ(model.memoryFootprint(), 0);
    EXPECT_THROW(model.detectSpeech(std::vector<float>(100, 0), 16000), audiocommon::AudioModelError);
}

TEST(PyannoteVADModelTest, LoadsFromTheGivenFolder) {
    testsupport::TempDir folder;
    mlx::saveSafetensors(folder / "model.safetensors", constantNetwork(-8.0f)->parameters());
    std::vector<std::string> texts;
    auto model = PyannoteVADModel::fromPretrained(PyannoteVADModel::defaultModelId, shortWindows(), folder.path(), true,
                                                  [&](double, const std::string& text) { texts.push_back(text); });
    EXPECT_EQ(texts.front(), "Downloading model...");
    EXPECT_EQ(texts.back(), "Ready");
    EXPECT_EQ(model->vadConfig().windowDuration, 1.0f);
    EXPECT_EQ(model->detectSpeech(std::vector<float>(16000, 0.01f), 16000).size(), 1u);
}

}  // namespace
}  // namespace speechvad
