#include <gtest/gtest.h>

#include "Platform/Concurrency/Cancellation.hpp"
#include "Platform/CoreML/MLModel.hpp"
#include "Susurrant/Core/AudioEncoder.hpp"
#include "Susurrant/Core/FeatureExtractor.hpp"
#include "Susurrant/Core/TextDecoder.hpp"
#include "Susurrant/Utilities/Signposter.hpp"
#include "Susurrant/Utilities/WhisperError.hpp"
#include "tests/Platform/CoreML/MILCases.hpp"
#include "tests/Susurrant/Support/WhisperBundles.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace susurrant {
namespace {

using platform::coreml::MLComputeUnits;
using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;

class AudioStagesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<testsupport::TempDir>();
        testing::generateWhisperBundles(folder->path());
    }
    static void TearDownTestSuite() { folder.reset(); }
    static std::filesystem::path bundle(const std::string& name) { return folder->path() / name; }
    static MLMultiArray caseInput(const std::string& bundleName, const std::string& feature) {
        return *coremltests::caseInputs(bundle(bundleName)).featureValue(feature)->multiArrayValue();
    }

    static inline std::unique_ptr<testsupport::TempDir> folder;
};

TEST_F(AudioStagesTest, MelAndEncoderMatchNumpyThroughTheExecutor) {
    FeatureExtractor extractor;
    AudioEncoder encoder;
    extractor.loadModel(bundle("MelSpectrogram.mlmodelc"), MLComputeUnits::cpuOnly, false);
    encoder.loadModel(bundle("AudioEncoder.mlmodelc"), MLComputeUnits::cpuOnly, false);
    EXPECT_EQ(extractor.windowSamples(), 32000);
    EXPECT_EQ(extractor.melCount(), 80);
    EXPECT_EQ(encoder.embedSize(), 32);
    EXPECT_EQ(encoder.sequenceLength(), 100);

    auto mel = extractor.logMelSpectrogram(caseInput("MelSpectrogram.mlmodelc", "audio"));
    ASSERT_TRUE(mel);
    coremltests::checkOutputs(bundle("MelSpectrogram.mlmodelc"),
                              platform::coreml::MLDictionaryFeatureProvider(
                                  std::map<std::string, MLMultiArray>{{"melspectrogram_features", *mel}}));
    auto embeddings = encoder.encodeFeatures(caseInput("AudioEncoder.mlmodelc", "melspectrogram_features"));
    ASSERT_TRUE(embeddings);
    EXPECT_EQ(embeddings->shape(), (std::vector<std::int64_t>{1, 32, 1, 100}));
    coremltests::checkOutputs(bundle("AudioEncoder.mlmodelc"),
                              platform::coreml::MLDictionaryFeatureProvider(
                                  std::map<std::string, MLMultiArray>{{"encoder_output_embeds", *embeddings}}));
}

TEST_F(AudioStagesTest, DecoderStepMatchesNumpyThroughTheExecutor) {
    TextDecoder decoder;
    decoder.loadModel(bundle("TextDecoder.mlmodelc"), MLComputeUnits::cpuOnly, false);
    EXPECT_EQ(decoder.kvCacheEmbedDim(), 64);
    EXPECT_EQ(decoder.kvCacheMaxSequenceLength(), 224);
    EXPECT_EQ(decoder.windowSize(), 100);
    EXPECT_EQ(decoder.embedSize(), 32);
    EXPECT_EQ(decoder.logitsSize(), 51864);
    EXPECT_TRUE(decoder.supportsWordTimestamps());

    const auto folder = bundle("TextDecoder.mlmodelc");
    auto feed = [&](const std::string& name) { return caseInput("TextDecoder.mlmodelc", name); };
    auto output = decoder.predictLogits({feed("input_ids"), feed("cache_length"), feed("key_cache"), feed("value_cache"),
                                         feed("kv_cache_update_mask"), feed("encoder_output_embeds"),
                                         feed("decoder_key_padding_mask")});
    ASSERT_TRUE(output.logits && output.cache && output.cache->alignmentWeights);
    coremltests::checkOutputs(folder, platform::coreml::MLDictionaryFeatureProvider(std::map<std::string, MLMultiArray>{
                                          {"logits", *output.logits},
                                          {"key_cache_updates", *output.cache->keyCache},
                                          {"value_cache_updates", *output.cache->valueCache},
                                          {"alignment_heads_weights", *output.cache->alignmentWeights}}));
}

TEST_F(AudioStagesTest, WithoutModelsNothingIsKnownAndRunsFail) {
    FeatureExtractor extractor;
    AudioEncoder encoder;
    EXPECT_FALSE(extractor.windowSamples());
    EXPECT_FALSE(extractor.melCount());
    EXPECT_FALSE(encoder.embedSize());
    EXPECT_FALSE(encoder.sequenceLength());
    MLMultiArray audio({32000}, MLMultiArrayDataType::float32);
    for (auto run : {std::function<void()>([&] { extractor.logMelSpectrogram(audio); }),
                     std::function<void()>([&] { encoder.encodeFeatures(audio); })}) {
        try {
            run();
            FAIL() << "a stage without a model must fail";
        } catch (const WhisperError& error) {
            EXPECT_EQ(error.kind(), WhisperError::Kind::modelsUnavailable);
            EXPECT_EQ(error.message(), "Models are unavailable");
        }
    }
}

TEST_F(AudioStagesTest, CancelledRunOpensNoIntervalAndFailedRunClosesIt) {
    std::vector<SignpostEvent> events;
    Signposter::setRecorder([&](const SignpostEvent& event) { events.push_back(event); });
    FeatureExtractor extractor;
    extractor.loadModel(bundle("MelSpectrogram.mlmodelc"), MLComputeUnits::cpuOnly, false);
    std::stop_source stop;
    stop.request_stop();
    MLMultiArray audio({32000}, MLMultiArrayDataType::float32);
    EXPECT_THROW(extractor.logMelSpectrogram(audio, stop.get_token()), platform::concurrency::CancelledError);
    EXPECT_TRUE(events.empty());

    MLMultiArray wrongLength({100}, MLMultiArrayDataType::float32);
    EXPECT_ANY_THROW(extractor.logMelSpectrogram(wrongLength));
    Signposter::setRecorder(nullptr);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, SignpostEvent::Type::intervalBegin);
    EXPECT_EQ(events[1].type, SignpostEvent::Type::intervalEnd);
    EXPECT_EQ(events[1].name, "ExtractAudioFeatures");
}

}  // namespace
}  // namespace susurrant
