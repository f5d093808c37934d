#include <cmath>
#include <fstream>

#include <gtest/gtest.h>

#include "AudioCommon/Errors/AudioModelError.hpp"
#include "SpeechVAD/Silero/SileroVADModel.hpp"
#include "SpeechVAD/WeSpeaker/WeSpeakerModel.hpp"
#include "tests/SpeechVAD/GeneratedCoreMLModel.hpp"

namespace speechvad {
namespace {

std::vector<float> readFloats(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::vector<float> values;
    float value;
    while (stream.read(reinterpret_cast<char*>(&value), sizeof value)) values.push_back(value);
    return values;
}

TEST(CompiledSileroTest, ChunksCarryTheirContextAndStateThroughTheCompiledModel) {
    testing::GeneratedCoreMLModel generated("silero");
    std::vector<std::string> texts;
    auto model = SileroVADModel::fromPretrained(std::nullopt, SileroVADEngine::coreml, generated.folder.path(), true,
                                                [&](double, const std::string& text) { texts.push_back(text); });
    EXPECT_EQ(model->engine(), SileroVADEngine::coreml);
    EXPECT_EQ(texts.back(), "Ready");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Loading CoreML model..."), texts.end());

    const std::vector<float> chunks = readFloats(generated.folder / "silero_chunks.bin");
    const std::vector<float> expected = readFloats(generated.folder / "silero_expected.bin");
    ASSERT_EQ(chunks.size(), 3u * 512);
    for (int pass = 0; pass < 2; ++pass) {  // a reset starts the same way again
        model->resetState();
        for (std::size_t i = 0; i < 3; ++i) {
            const std::vector<float> chunk(chunks.begin() + static_cast<std::ptrdiff_t>(i * 512),
                                           chunks.begin() + static_cast<std::ptrdiff_t>((i + 1) * 512));
            EXPECT_NEAR(model->processChunk(chunk), expected[i], 2e-3) << "pass " << pass << " chunk " << i;
        }
    }
    EXPECT_EQ(model->memoryFootprint(), 0);
    model->unload();
    EXPECT_THROW(model->processChunk(std::vector<float>(512, 0.0f)), audiocommon::AudioModelError);
}

TEST(CompiledWeSpeakerTest, EmbedsPaddedFramesAsAUnitVector) {
    testing::GeneratedCoreMLModel generated("wespeaker");
    auto model = WeSpeakerModel::fromPretrained(std::nullopt, WeSpeakerEngine::coreml, generated.folder.path(), true);
    EXPECT_EQ(model->engine(), WeSpeakerEngine::coreml);
    const std::vector<float> weight = readFloats(generated.folder / "wespeaker_weight.bin");  // 256 × 80

    std::vector<float> audio(16000);
    for (std::size_t i = 0; i < audio.size(); ++i) audio[i] = 0.3f * std::sin(0.05f * static_cast<float>(i));
    // 101 frames go to the model as 200, the rest zeros, so the mean squared
    // frame is the sum of squares over 200.
    const MelFeatures mel = MelFeatureExtractor().extractRaw(audio);
    ASSERT_EQ(mel.nFrames, 101);
    std::vector<double> expected(256, 0.0);
    for (std::size_t out = 0; out < 256; ++out) {
        for (std::int64_t frame = 0; frame < mel.nFrames; ++frame) {
            for (std::size_t band = 0; band < 80; ++band) {
                const double value = mel.melSpec[static_cast<std::size_t>(frame) * 80 + band];
                expected[out] += weight[out * 80 + band] * value * value / 200.0;
            }
        }
    }
    double norm = 0;
    for (double v : expected) norm += v * v;
    const std::vector<float> embedding = model->embed(audio, 16000);
    ASSERT_EQ(embedding.size(), 256u);
    double length = 0;
    for (std::size_t i = 0; i < 256; ++i) {
        EXPECT_NEAR(embedding[i], expected[i] / std::sqrt(norm), 5e-3) << i;
        length += static_cast<double>(embedding[i]) * embedding[i];
    }
    EXPECT_NEAR(length, 1.0, 1e-3);
}

TEST(CompiledEngineTest, AFolderWithoutTheCompiledModelIsAClearError) {
    testsupport::TempDir folder;
    std::ofstream(folder / "model.safetensors") << "x";  // weights of the other engine
    const auto expectNotFound = [&](const std::function<void()>& load, const std::string& bundle) {
        try {
            load();
            ADD_FAILURE() << "no error for " << bundle;
        } catch (const audiocommon::AudioModelError& error) {
            EXPECT_NE(std::string(error.what()).find("CoreML model not found at " + (folder / bundle).string()),
                      std::string::npos)
                << error.what();
        }
    };
    expectNotFound([&] { SileroVADModel::fromPretrained(std::nullopt, SileroVADEngine::coreml, folder.path(), true); },
                   "silero_vad.mlmodelc");
    expectNotFound([&] { WeSpeakerModel::fromPretrained(std::nullopt, WeSpeakerEngine::coreml, folder.path(), true); },
                   "wespeaker.mlmodelc");
}

}  // namespace
}  // namespace speechvad
