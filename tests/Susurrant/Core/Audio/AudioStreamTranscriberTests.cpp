#include <atomic>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "Susurrant/Core/Audio/AudioStreamTranscriber.hpp"
#include "Susurrant/Utilities/ModelUtilities.hpp"
#include "Susurrant/Utilities/WhisperError.hpp"
#include "tests/AudioCommon/Audio/FakeAudioDevice.hpp"
#include "tests/Susurrant/Support/EnglishWhisperVocabulary.hpp"
#include "tests/Susurrant/Support/PackageLog.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace susurrant {
namespace {

using audiocommon::testing::FakeAudioDevice;
using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;
using State = AudioStreamTranscriber::State;

TranscriptionSegment segment(float start, float end) {
    TranscriptionSegment s;
    s.start = start;
    s.end = end;
    s.text = std::to_string(start);
    return s;
}

// Every stage of a pass, scripted: one window per pass whose segments come
// from `segmentsOfPass`, and a decoder that can fail.
class StreamStages : public FeatureExtracting, public AudioEncoding, public TextDecoding, public SegmentSeeking {
public:
    std::function<std::vector<TranscriptionSegment>(int pass)> segmentsOfPass;
    bool decoderFails = false;
    // Set: decoding waits until the test has spoken all it means to.
    std::optional<std::shared_future<void>> gate;
    std::vector<std::vector<float>> clipTimes;
    int passes = 0;

    std::optional<std::int64_t> melCount() const override { return 80; }
    std::optional<std::int64_t> windowSamples() const override { return 16000 * 30; }
    std::optional<MLMultiArray> logMelSpectrogram(const MLMultiArray& audio, std::stop_token) override { return audio; }
    std::optional<std::int64_t> embedSize() const override { return 4; }
    std::optional<MLMultiArray> encodeFeatures(const MLMultiArray& features, std::stop_token) override {
        return features;
    }
    bool supportsWordTimestamps() const override { return false; }
    std::optional<std::int64_t> logitsSize() const override { return 51864; }
    std::optional<std::int64_t> kvCacheEmbedDim() const override { return 2; }
    std::optional<std::int64_t> kvCacheMaxSequenceLength() const override { return 224; }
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
    DecodingResult decodeText(const MLMultiArray&, DecodingInputs&, TokenSampling&, const DecodingOptions& options,
                              const TranscriptionCallback& callback, std::stop_token) override {
        if (gate) gate->wait();
        if (decoderFails) throw WhisperError::decodingFailed("the decoder broke");
        clipTimes.push_back(options.clipTimestamps);
        if (callback) {
            TranscriptionProgress progress;
            progress.text = "heard";
            callback(progress);
        }
        DecodingResult result;
        result.language = "en";
        return result;
    }
    DecodingResult detectLanguage(const MLMultiArray&, DecodingInputs&, TokenSampling&, std::stop_token) override {
        return {};
    }
    std::pair<int, std::optional<std::vector<TranscriptionSegment>>> findSeekPointAndSegments(
        const DecodingResult&, const DecodingOptions&, int, int currentSeek, int segmentSize, int, int,
        const WhisperTokenizer&) const override {
        auto* self = const_cast<StreamStages*>(this);
        return {currentSeek + segmentSize, segmentsOfPass(self->passes++)};
    }
    std::optional<std::vector<TranscriptionSegment>> addWordTimestamps(
        const std::vector<TranscriptionSegment>& segments, const MLMultiArray&, const WhisperTokenizer&, int, int,
        const std::string&, const std::string&, float, const DecodingOptions&,
        const TranscriptionTimings&) const override {
        return segments;
    }
};

class AudioStreamTranscriberTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<testsupport::TempDir>();
        testing::writeEnglishWhisperTokenizer(folder->path());
        tokenizer = ModelUtilities::loadTokenizer(ModelVariant::tinyEn, std::nullopt, {folder->path()});
    }
    static void TearDownTestSuite() {
        tokenizer.reset();
        folder.reset();
    }
    void SetUp() override { device->input = {16000, 1}; }

    // The transcriber with a callback that records every state and tells
    // when capture is waiting for audio; `onChange` may act on a change.
    std::unique_ptr<AudioStreamTranscriber> transcriber(std::function<void(const State&)> onChange = {}) {
        DecodingOptions options;
        options.temperatureFallbackCount = 0;
        return std::make_unique<AudioStreamTranscriber>(
            stages, stages, stages, stages, tokenizer, processor, options, 2, 0.3f, 10, false,
            [this, onChange](const State&, const State& now) {
                if (now.currentText == AudioStreamTranscriber::waitingText && !waiting.exchange(true))
                    listening.set_value();
                if (onChange) onChange(now);
            });
    }
    // Two seconds of audio in blocks of 0.1 s, once capture listens.
    void speakTwoSeconds() {
        listening.get_future().wait();
        for (int i = 0; i < 20; ++i) device->deliver(std::vector<float>(1600, 0.2f));
    }

    static inline std::unique_ptr<testsupport::TempDir> folder;
    static inline std::shared_ptr<const WhisperTokenizer> tokenizer;
    std::shared_ptr<StreamStages> stages = std::make_shared<StreamStages>();
    std::shared_ptr<FakeAudioDevice> device = std::make_shared<FakeAudioDevice>();
    std::shared_ptr<AudioProcessor> processor = std::make_shared<AudioProcessor>(device);
    std::atomic<bool> waiting{false};
    std::promise<void> listening;
};

TEST_F(AudioStreamTranscriberTest, AFailingPassEndsTheLoopAndStopsCapture) {
    testing::PackageLog log;
    stages->decoderFails = true;
    std::promise<void> spoken;
    stages->gate = spoken.get_future().share();
    auto stream = transcriber();
    std::jthread loop([&] { stream->startStreamTranscription(); });
    speakTwoSeconds();
    spoken.set_value();
    loop.join();
    EXPECT_TRUE(log.mentions("Error: the decoder broke"));
    EXPECT_FALSE(device->running);
    EXPECT_FALSE(processor->isRecording());
    EXPECT_FALSE(stream->state().isRecording);
}

TEST_F(AudioStreamTranscriberTest, APassConfirmsAllButTheNewestSegments) {
    stages->segmentsOfPass = [](int pass) {
        if (pass == 0)
            return std::vector<TranscriptionSegment>{segment(0, 0.2f), segment(0.2f, 0.4f), segment(0.4f, 0.6f),
                                                     segment(0.6f, 0.8f), segment(0.8f, 1.0f)};
        return std::vector<TranscriptionSegment>{segment(0.6f, 0.8f)};
    };
    std::promise<void> confirmed;
    std::atomic<bool> told{false};
    auto stream = transcriber([&](const State& now) {
        if (!now.confirmedSegments.empty() && !told.exchange(true)) confirmed.set_value();
    });
    std::jthread loop([&] { stream->startStreamTranscription(); });
    speakTwoSeconds();
    // What came after the pass is under a second: no second pass starts.
    confirmed.get_future().wait();
    stream->stopStreamTranscription();
    loop.join();

    const State state = stream->state();
    EXPECT_EQ(state.confirmedSegments,
              (std::vector<TranscriptionSegment>{segment(0, 0.2f), segment(0.2f, 0.4f), segment(0.4f, 0.6f)}));
    EXPECT_EQ(state.unconfirmedSegments, (std::vector<TranscriptionSegment>{segment(0.6f, 0.8f), segment(0.8f, 1.0f)}));
    EXPECT_FLOAT_EQ(state.lastConfirmedSegmentEndSeconds, 0.6f);
    EXPECT_GE(state.lastBufferSize, 16000);
    EXPECT_EQ(stages->clipTimes.front(), std::vector<float>{0.0f});  // the first pass starts at the beginning
    EXPECT_FALSE(state.bufferEnergy.empty());
    EXPECT_FALSE(device->running);
}

TEST_F(AudioStreamTranscriberTest, ACaptureThatCannotStartIsPassedOnAndNothingKeepsRunning) {
    device->hasInput = false;
    auto stream = transcriber();
    EXPECT_THROW(stream->startStreamTranscription(), platform::audiodevice::AudioDeviceError);
    EXPECT_FALSE(stream->state().isRecording);
    EXPECT_FALSE(device->running);
}

TEST(AudioStreamEarlyStopTest, RepetitiveOrUnlikelyTextStopsTheWindow) {
    DecodingOptions options;
    TranscriptionProgress progress;
    progress.tokens = std::vector<std::int64_t>(10, 7);
    // Ten tokens and a window of ten: no compression check.
    EXPECT_EQ(AudioStreamTranscriber::shouldStopEarly(progress, options, 10), std::nullopt);
    progress.tokens.push_back(7);
    EXPECT_EQ(AudioStreamTranscriber::shouldStopEarly(progress, options, 10), false);
    std::vector<std::int64_t> varied;
    for (std::int64_t i = 0; i < 11; ++i) varied.push_back(1000 + i * 37);
    progress.tokens = varied;
    EXPECT_EQ(AudioStreamTranscriber::shouldStopEarly(progress, options, 10), std::nullopt);
    options.compressionRatioThreshold.reset();  // any compression at all then stops
    EXPECT_EQ(AudioStreamTranscriber::shouldStopEarly(progress, options, 10), false);

    DecodingOptions likely;
    TranscriptionProgress unlikely;
    unlikely.avgLogprob = -1.5f;
    EXPECT_EQ(AudioStreamTranscriber::shouldStopEarly(unlikely, likely, 10), false);
    unlikely.avgLogprob = -0.5f;
    EXPECT_EQ(AudioStreamTranscriber::shouldStopEarly(unlikely, likely, 10), std::nullopt);
}

}  // namespace
}  // namespace susurrant
