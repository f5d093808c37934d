#include <gtest/gtest.h>

#include <stdexcept>

#include "AudioCommon/Errors/AudioModelError.hpp"
#include "AudioCommon/Logging/AudioLog.hpp"
#include "AudioCommon/Protocols/SpeechGenerationModel.hpp"
#include "AudioCommon/Protocols/SpeechModels.hpp"

namespace audiocommon {
namespace {

class EchoRecognizer : public SpeechRecognitionModel {
public:
    std::int64_t inputSampleRate() const override { return 16000; }
    std::string transcribe(const std::vector<float>& audio, std::int64_t, const std::optional<std::string>& language) override {
        return std::to_string(audio.size()) + " samples in " + language.value_or("any language");
    }
};

class FixedGenerator : public SpeechGenerationModel {
public:
    explicit FixedGenerator(bool fails) : fails_(fails) {}
    std::int64_t outputSampleRate() const override { return 24000; }
    std::vector<float> generate(const std::string& text, const std::optional<std::string>&) override {
        if (fails_) throw std::runtime_error("no voice for " + text);
        return {0.5f, -0.5f};
    }

private:
    bool fails_;
};

TEST(SpeechRecognitionModelTest, TheDefaultResultCarriesOnlyTheTranscript) {
    EchoRecognizer model;
    TranscriptionResult result = model.transcribeWithLanguage({0, 0, 0}, 16000, "de");
    EXPECT_EQ(result.text, "3 samples in de");
    EXPECT_FALSE(result.language.has_value());
    EXPECT_EQ(result.confidence, 0.0f);
    EXPECT_FALSE(result.words.has_value());
}

TEST(SpeechGenerationModelTest, TheDefaultStreamIsOneFinalChunkOrTheError) {
    FixedGenerator good(false);
    auto stream = good.generateStream("hi", std::nullopt);
    std::optional<AudioChunk> chunk = stream->next();
    ASSERT_TRUE(chunk.has_value());
    EXPECT_EQ(chunk->samples, (std::vector<float>{0.5f, -0.5f}));
    EXPECT_EQ(chunk->sampleRate, 24000);
    EXPECT_EQ(chunk->frameIndex, 0);
    EXPECT_TRUE(chunk->isFinal);
    EXPECT_FALSE(chunk->elapsedTime.has_value());
    EXPECT_TRUE(chunk->textTokens.empty());
    EXPECT_FALSE(stream->next().has_value());

    FixedGenerator bad(true);
    auto failing = bad.generateStream("hi", std::nullopt);
    EXPECT_THROW(failing->next(), std::runtime_error);
}

TEST(SpeechRecordsTest, DurationsAndRoles) {
    EXPECT_FLOAT_EQ((SpeechSegment{2.5f, 1.0f}.duration()), -1.5f);
    EXPECT_FLOAT_EQ((DiarizedSegment{1.0f, 4.0f, 2}.duration()), 3.0f);
    EXPECT_EQ(messageRole(2), MessageRole::assistant);
    EXPECT_EQ(messageRole(0), MessageRole::system);
    EXPECT_FALSE(messageRole(4).has_value());
    EXPECT_FALSE(messageRole(-1).has_value());
    PipelineTool tool("clock", "tells the time", 5, [](const std::string& q) { return "it is " + q; });
    EXPECT_EQ(tool.handler("noon"), "it is noon");
}

TEST(AudioModelErrorTest, DescriptionsWithAndWithoutTheUnderlyingError) {
    auto underlying = std::make_exception_ptr(std::runtime_error("disk full"));
    struct Case { AudioModelError error; std::string text; };
    for (const Case& c : std::vector<Case>{
             {AudioModelError::modelLoadFailed("m", "bad"), "Failed to load model 'm': bad"},
             {AudioModelError::modelLoadFailed("m", "bad", underlying), "Failed to load model 'm': bad (disk full)"},
             {AudioModelError::weightLoadingFailed("/w"), "Failed to load weights from '/w'"},
             {AudioModelError::weightLoadingFailed("/w", underlying), "Failed to load weights from '/w': disk full"},
             {AudioModelError::inferenceFailed("decode", "nan"), "Inference failed during decode: nan"},
             {AudioModelError::invalidConfiguration("vad", "rate"), "Invalid configuration for 'vad': rate"},
             {AudioModelError::voiceNotFound("", "/v"), "Voice preset '' not found at '/v'"},
         }) {
        EXPECT_EQ(std::string(c.error.what()), c.text);
    }
}

TEST(AudioLogTest, EachChannelIsMadeOnceWithItsCategory) {
    std::vector<const Logger*> seen(8);
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = &AudioLog::download(); });
    }
    for (const Logger* logger : seen) EXPECT_EQ(logger, &AudioLog::download());
    EXPECT_EQ(AudioLog::download().subsystem(), "com.sonvale");
    EXPECT_EQ(AudioLog::download().category(), "Download");
    EXPECT_EQ(AudioLog::modelLoading().category(), "ModelLoading");
    EXPECT_EQ(AudioLog::inference().category(), "Inference");
    EXPECT_EQ(AudioLog::pipeline().category(), "Pipeline");
}

}  // namespace
}  // namespace audiocommon
