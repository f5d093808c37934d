#include <algorithm>
#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "Susurrant/Core/Audio/AudioProcessor.hpp"
#include "Susurrant/Core/Susurrant.hpp"
#include "Susurrant/Core/Text/GreedyTokenSampler.hpp"
#include "Susurrant/Utilities/ModelUtilities.hpp"
#include "tests/Susurrant/Core/Audio/TestAudio.hpp"
#include "tests/Susurrant/Support/EnglishWhisperVocabulary.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace susurrant {
namespace {

namespace fs = std::filesystem;
using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;

// Every stage of detection, each able to give nothing or to fail.
class DetectionStages : public AudioProcessor, public FeatureExtracting, public AudioEncoding, public TextDecoding {
public:
    bool noSamples = false, noMel = false, noEncoding = false, decoderFails = false;
    std::vector<std::size_t> paddedFrom;  // the length of each array cut or padded
    std::vector<float> lastSamples;
    std::optional<bool> samplerVerbose;

    std::optional<MLMultiArray> padOrTrim(const std::vector<float>& samples, std::int64_t startAt,
                                          std::int64_t toLength) const override {
        auto* self = const_cast<DetectionStages*>(this);
        self->paddedFrom.push_back(samples.size());
        self->lastSamples = samples;
        if (noSamples) return std::nullopt;
        return AudioProcessor::padOrTrim(samples, startAt, toLength);
    }
    std::optional<std::int64_t> melCount() const override { return 80; }
    std::optional<std::int64_t> windowSamples() const override { return std::nullopt; }
    std::optional<MLMultiArray> logMelSpectrogram(const MLMultiArray& audio, std::stop_token) override {
        if (noMel) return std::nullopt;
        return audio;
    }
    std::optional<std::int64_t> embedSize() const override { return 4; }
    std::optional<MLMultiArray> encodeFeatures(const MLMultiArray& features, std::stop_token) override {
        if (noEncoding) return std::nullopt;
        return features;
    }
    bool supportsWordTimestamps() const override { return false; }
    std::optional<std::int64_t> logitsSize() const override { return 51865; }
    std::optional<std::int64_t> kvCacheEmbedDim() const override { return 2; }
    std::optional<std::int64_t> kvCacheMaxSequenceLength() const override { return 4; }
    std::optional<std::int64_t> windowSize() const override { return 4; }
    TextDecoderMLMultiArrayOutputType predictLogits(const TextDecoderMLMultiArrayInputType&,
                                                    std::stop_token) const override {
        return {};
    }
    DecodingInputs prepareDecoderInputs(const std::vector<int>& prompt) const override {
        MLMultiArray one({1}, MLMultiArrayDataType::int32, 0);
        return DecodingInputs{prompt, one, one, one, one, one, one, one};
    }
    DecodingInputs& prefillDecoderInputs(DecodingInputs& inputs, const std::optional<DecodingOptions>&) const override {
        return inputs;
    }
    DecodingResult decodeText(const MLMultiArray&, DecodingInputs&, TokenSampling&, const DecodingOptions&,
                              const TranscriptionCallback&, std::stop_token) override {
        return {};
    }
    DecodingResult detectLanguage(const MLMultiArray&, DecodingInputs& inputs, TokenSampling& sampler,
                                  std::stop_token) override {
        if (decoderFails) throw WhisperError::decodingLogitsFailed("Unable to decode logits from the model output");
        auto& greedy = dynamic_cast<GreedyTokenSampler&>(sampler);
        samplerVerbose = greedy.decodingOptions.verbose;
        EXPECT_EQ(greedy.temperature, 0.0f);
        EXPECT_EQ(inputs.initialPrompt, std::vector<int>{tokenizer->specialTokens().startOfTranscriptToken});
        DecodingResult result;
        result.language = "de";
        result.languageProbs = {{"de", 0.75f}, {"en", 0.25f}};
        return result;
    }
};

// Loading is only counted: the stages need no models.
class CountedLoads : public Susurrant {
public:
    using Susurrant::Susurrant;
    int loads = 0;
    void loadModels(bool) override {
        ++loads;
        changeModelState(ModelState::loaded);
    }
};

class SusurrantLanguageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tokenizerFolder = std::make_unique<testsupport::TempDir>();
        testing::writeEnglishWhisperTokenizer(tokenizerFolder->path());
        tokenizer = ModelUtilities::loadTokenizer(ModelVariant::tinyEn, std::nullopt, {tokenizerFolder->path()});
    }
    static void TearDownTestSuite() {
        tokenizer.reset();
        tokenizerFolder.reset();
    }

    void SetUp() override {
        SusurrantConfig config;
        config.download = false;
        config.verbose = false;
        config.audioProcessor = stages;
        config.featureExtractor = stages;
        config.audioEncoder = stages;
        config.textDecoder = stages;
        pipeline = std::make_unique<CountedLoads>(config);
        stages->isModelMultilingual = true;
        pipeline->setTokenizer(tokenizer);
    }

    std::string failure(WhisperError::Kind kind, const std::function<void()>& call) {
        try {
            call();
        } catch (const WhisperError& error) {
            EXPECT_EQ(error.kind(), kind) << error.what();
            return error.what();
        }
        ADD_FAILURE() << "no WhisperError";
        return {};
    }
    std::string arrayFailure(WhisperError::Kind kind) {
        return failure(kind, [&] { pipeline->detectLangauge(std::vector<float>(16000, 0.1f)); });
    }

    static inline std::unique_ptr<testsupport::TempDir> tokenizerFolder;
    static inline std::shared_ptr<const WhisperTokenizer> tokenizer;
    std::shared_ptr<DetectionStages> stages = std::make_shared<DetectionStages>();
    std::unique_ptr<CountedLoads> pipeline;
    testsupport::TempDir folder;
};

TEST_F(SusurrantLanguageTest, TheAnswerIsTheDecodersLanguageAndItsProbabilities) {
    const auto [language, probabilities] = pipeline->detectLangauge(std::vector<float>(16000, 0.1f));
    EXPECT_EQ(language, "de");
    EXPECT_EQ(probabilities.at("en"), 0.25f);
    EXPECT_EQ(pipeline->loads, 1);
    EXPECT_EQ(stages->paddedFrom, std::vector<std::size_t>{16000});
    EXPECT_EQ(stages->samplerVerbose, false);  // logging off
    EXPECT_EQ(pipeline->currentTimings(), TranscriptionTimings{});

    hollowfen::Logging::updateLogLevel(hollowfen::Logging::LogLevel::error);
    pipeline->detectLangauge(std::vector<float>(100, 0.1f));
    hollowfen::Logging::updateLogLevel(hollowfen::Logging::LogLevel::none);
    EXPECT_EQ(stages->samplerVerbose, true);
    EXPECT_EQ(pipeline->loads, 1);  // loaded already
}

TEST_F(SusurrantLanguageTest, EachFailureInItsOrder) {
    stages->isModelMultilingual = false;
    pipeline->setTokenizer(nullptr);
    stages->noSamples = true;
    // Not multilingual comes before the missing tokenizer.
    EXPECT_EQ(arrayFailure(WhisperError::Kind::decodingFailed), "Language detection not supported for this model");
    stages->isModelMultilingual = true;
    EXPECT_EQ(arrayFailure(WhisperError::Kind::tokenizerUnavailable), "Tokenizer is unavailable");
    pipeline->setTokenizer(tokenizer);
    EXPECT_EQ(arrayFailure(WhisperError::Kind::transcriptionFailed), "Audio samples are nil");
    stages->noSamples = false;
    stages->noMel = true;
    EXPECT_EQ(arrayFailure(WhisperError::Kind::transcriptionFailed), "Mel output is nil");
    stages->noMel = false;
    stages->noEncoding = true;
    EXPECT_EQ(arrayFailure(WhisperError::Kind::transcriptionFailed), "Encoder output is nil");
    stages->noEncoding = false;
    stages->decoderFails = true;
    EXPECT_EQ(arrayFailure(WhisperError::Kind::decodingFailed), "Language detection failed");
}

TEST_F(SusurrantLanguageTest, APathWithoutAFileFailsBeforeAnyModelIsLoaded) {
    const std::string missing = (folder.path() / "missing.wav").string();
    EXPECT_EQ(failure(WhisperError::Kind::loadAudioFailed, [&] { pipeline->detectLanguage(missing); }),
              "Resource path does not exist " + missing);
    EXPECT_EQ(pipeline->loads, 0);
}

TEST_F(SusurrantLanguageTest, OnlyTheFirstThirtySecondsOfAFileAreRead) {
    const fs::path longFile = folder.path() / "long.wav";
    testaudio::sox({"-n", "-r", "16000", "-c", "1", longFile.string(), "synth", "120", "sine", "300"});
    pipeline->detectLanguage(longFile.string());
    const fs::path shortFile = folder.path() / "short.wav";
    testaudio::sox({"-n", "-r", "16000", "-c", "1", shortFile.string(), "synth", "10", "sine", "300"});
    pipeline->detectLanguage(shortFile.string());
    EXPECT_EQ(stages->paddedFrom, (std::vector<std::size_t>{480000, 160000}));
}

TEST_F(SusurrantLanguageTest, AFilesChannelsAreSummedWhateverTheClassSays) {
    const fs::path left = folder.path() / "left.wav", inverted = folder.path() / "inverted.wav";
    const fs::path stereo = folder.path() / "stereo.wav";
    testaudio::sox({"-n", "-r", "16000", "-c", "1", left.string(), "synth", "1", "sine", "300"});
    testaudio::sox({left.string(), inverted.string(), "vol", "-1"});
    testaudio::sox({"-M", left.string(), inverted.string(), stereo.string()});
    pipeline->setAudioInputConfig(AudioInputConfig{ChannelMode::specificChannel(0)});
    pipeline->detectLanguage(stereo.string());
    ASSERT_EQ(stages->paddedFrom, std::vector<std::size_t>{16000});
    // The channels cancel: what reached the window is silence.
    float loudest = 0;
    for (float sample : stages->lastSamples) loudest = std::max(loudest, std::abs(sample));
    EXPECT_LT(loudest, 1e-3f);
}

}  // namespace
}  // namespace susurrant
