#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <mutex>

#include "HollowfenCore/Logging/Logging.hpp"
#include "Platform/Concurrency/Cancellation.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "Susurrant/Core/Text/GreedyTokenSampler.hpp"
#include "Susurrant/Core/Text/SegmentSeeker.hpp"
#include "Susurrant/Core/TranscribeTask.hpp"
#include "Susurrant/Utilities/ModelUtilities.hpp"
#include "Susurrant/Utilities/WhisperError.hpp"
#include "tests/Susurrant/Support/EnglishWhisperVocabulary.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace susurrant {
namespace {

using hollowfen::Logging;
using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;
using platform::unicode::trimmingWhitespace;
namespace vocab = susurrant::testing;

constexpr std::int64_t ts0 = vocab::kTimeBegin;
constexpr int positions = 224;

std::int64_t at(double seconds) { return ts0 + static_cast<std::int64_t>(seconds / 0.02 + 0.5); }

// The window's first sample travels through mel and encoder as the one
// value of their outputs, so the decoder knows which window it decodes.
class PassingStages : public FeatureExtracting, public AudioEncoding {
public:
    std::optional<std::int64_t> windowLength = 480000;
    bool melFails = false;

    std::optional<std::int64_t> melCount() const override { return 80; }
    std::optional<std::int64_t> windowSamples() const override { return windowLength; }
    std::optional<MLMultiArray> logMelSpectrogram(const MLMultiArray& audio, std::stop_token) override {
        if (melFails) return std::nullopt;
        return MLMultiArray({1}, MLMultiArrayDataType::float32, audio.value(0));
    }
    std::optional<std::int64_t> embedSize() const override { return 4; }
    std::optional<MLMultiArray> encodeFeatures(const MLMultiArray& features, std::stop_token) override { return features; }
};

struct Attempt {
    int window;
    float temperature;
    std::int64_t startPosition;
    std::optional<std::string> language;
};

// Decodes from a script keyed by the window's number and the attempt in it;
// moves the inputs' position on like a real window does.
class ScriptedTextDecoder : public TextDecoding {
public:
    using Script = std::function<DecodingResult(int window, int attempt)>;
    Script script;
    std::function<std::optional<DecodingResult>(int window)> languageScript;
    std::vector<Attempt> attempts;
    std::vector<std::optional<bool>> callbackAnswers;
    std::vector<std::int64_t> windowIds;
    int languageDetections = 0;

    bool supportsWordTimestamps() const override { return true; }
    std::optional<std::int64_t> logitsSize() const override { return vocab::kVocabularySize; }
    std::optional<std::int64_t> kvCacheEmbedDim() const override { return 2; }
    std::optional<std::int64_t> kvCacheMaxSequenceLength() const override { return positions; }
    std::optional<std::int64_t> windowSize() const override { return 4; }
    std::optional<std::int64_t> embedSize() const override { return 4; }
    TextDecoderMLMultiArrayOutputType predictLogits(const TextDecoderMLMultiArrayInputType&,
                                                    std::stop_token) const override {
        return {};
    }
    DecodingInputs prepareDecoderInputs(const std::vector<int>& prompt) const override {
        DecodingInputs inputs{prompt,
                              MLMultiArray({1}, MLMultiArrayDataType::int32, 0),
                              MLMultiArray({1}, MLMultiArrayDataType::int32, 0),
                              MLMultiArray({1, 2, 1, positions}, MLMultiArrayDataType::float16, 0),
                              MLMultiArray({1, 2, 1, positions}, MLMultiArrayDataType::float16, 0),
                              MLMultiArray({positions, 4}, MLMultiArrayDataType::float16, 0),
                              MLMultiArray({1, positions}, MLMultiArrayDataType::int32, 0),
                              MLMultiArray({1, positions}, MLMultiArrayDataType::float16, DecodingInputs::hiddenColumn)};
        inputs.kvCacheUpdateMask.setValue(0, 1);
        inputs.decoderKeyPaddingMask.setValue(0, 0);
        return inputs;
    }
    DecodingInputs& prefillDecoderInputs(DecodingInputs& inputs, const std::optional<DecodingOptions>&) const override {
        inputs.initialPrompt = {vocab::kStartOfTranscript, static_cast<int>(ts0)};
        return inputs;
    }
    DecodingResult decodeText(const MLMultiArray& encoderOutput, DecodingInputs& inputs, TokenSampling& sampler,
                              const DecodingOptions& options, const TranscriptionCallback& callback,
                              std::stop_token) override {
        const int window = windowOf(encoderOutput);
        const int attempt = static_cast<int>(std::count_if(attempts.begin(), attempts.end(),
                                                           [&](const Attempt& a) { return a.window == window; }));
        attempts.push_back({window, dynamic_cast<GreedyTokenSampler&>(sampler).temperature,
                            static_cast<std::int64_t>(inputs.cacheLength.value(0)), options.language});
        inputs.cacheLength.setValue(0, 37);
        if (callback) {
            TranscriptionProgress report;
            report.text = "partial";
            callbackAnswers.push_back(callback(report));
        }
        return script(window, attempt);
    }
    DecodingResult detectLanguage(const MLMultiArray& encoderOutput, DecodingInputs&, TokenSampling&,
                                  std::stop_token) override {
        ++languageDetections;
        auto result = languageScript(windowOf(encoderOutput));
        if (!result) throw WhisperError::decodingLogitsFailed("Unable to decode logits from the model output");
        return *result;
    }

    // Windows are told apart by their first sample, which the test sets to
    // the window's seek point in seconds.
    std::vector<double> windowStarts;
    int windowOf(const MLMultiArray& encoderOutput) {
        const double first = encoderOutput.value(0);
        auto found = std::find(windowStarts.begin(), windowStarts.end(), first);
        if (found != windowStarts.end()) return static_cast<int>(found - windowStarts.begin());
        windowStarts.push_back(first);
        return static_cast<int>(windowStarts.size()) - 1;
    }
};

// Records each window's seek point, its size and the progress when it began.
class RecordingTask : public TranscribeTask {
public:
    using TranscribeTask::TranscribeTask;
    struct Window {
        int seek;
        int segmentSize;
        std::int64_t completed;
    };
    std::vector<Window> windows;
    std::function<std::vector<TranscriptionSegment>(std::vector<TranscriptionSegment>)> postProcess;

    void windowPreprocess(const MLMultiArray&, int seek, int segmentSize) override {
        windows.push_back({seek, segmentSize, progress->completedUnitCount()});
    }
    std::vector<TranscriptionSegment> windowPostProcess(int seek, int segmentSize,
                                                        std::vector<TranscriptionSegment> segments) override {
        if (postProcess) return postProcess(std::move(segments));
        return TranscribeTask::windowPostProcess(seek, segmentSize, std::move(segments));
    }
};

// Segments and words from the real seeker, word timings from a script.
class ScriptedWordSeeker : public SegmentSeeker {
public:
    std::function<std::optional<std::vector<TranscriptionSegment>>(std::vector<TranscriptionSegment>)> words;
    std::optional<std::vector<TranscriptionSegment>> addWordTimestamps(
        const std::vector<TranscriptionSegment>& segments, const MLMultiArray&, const WhisperTokenizer&, int, int,
        const std::string&, const std::string&, float, const DecodingOptions&, const TranscriptionTimings&) const override {
        return words(segments);
    }
};

DecodingResult resultOf(std::vector<std::int64_t> tokens, const std::string& language = "en") {
    DecodingResult result;
    tokens.insert(tokens.begin(), vocab::kStartOfTranscript);
    tokens.push_back(vocab::kEndOfText);
    result.tokens = tokens;
    for (auto token : tokens) result.tokenLogProbs.push_back({{token, -0.1f}});
    result.avgLogProb = -0.1f;
    result.language = language;
    return result;
}

// Two segments, the last closing at `closing` seconds into the window.
DecodingResult twoSegments(double middle, double closing) {
    return resultOf({at(0), 1000, at(middle), at(middle), 1001, at(closing)});
}

DecodingResult needingFallback(DecodingResult result, const std::string& reason = "compressionRatioThreshold") {
    result.fallback = DecodingFallback{true, reason};
    return result;
}

class TranscribeTaskTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<testsupport::TempDir>();
        vocab::writeEnglishWhisperTokenizer(folder->path());
        tokenizer = ModelUtilities::loadTokenizer(ModelVariant::tinyEn, std::nullopt, {folder->path()});
    }
    static void TearDownTestSuite() {
        tokenizer.reset();
        folder.reset();
    }
    void SetUp() override {
        decoder->tokenizer = tokenizer;
        Logging::updateLogLevel(Logging::LogLevel::info);
        Logging::updateCallback([this](const std::string& line) {
            std::lock_guard lock(linesLock);
            lines.push_back(line);
        });
    }
    void TearDown() override {
        Logging::updateLogLevel(Logging::LogLevel::none);
        Logging::updateCallback(nullptr);
    }

    std::unique_ptr<RecordingTask> makeTask(std::shared_ptr<SegmentSeeking> seeker = std::make_shared<SegmentSeeker>()) {
        return std::make_unique<RecordingTask>(TranscriptionTimings{}, nullptr, nullptr, stages, stages, seeker, decoder,
                                               tokenizer);
    }
    // Each sample holds the second it lies in, so a window's first sample
    // names its start.
    static std::vector<float> audio(double seconds) {
        std::vector<float> samples(static_cast<std::size_t>(seconds * 16000));
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i / 160) / 100.0f;
        return samples;
    }
    std::vector<std::string> linesStartingWith(const std::string& prefix) {
        std::lock_guard lock(linesLock);
        std::vector<std::string> found;
        for (const auto& line : lines) {
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        }
        return found;
    }
    static std::vector<int> seeksOf(const RecordingTask& task) {
        std::vector<int> seeks;
        for (const auto& window : task.windows) seeks.push_back(window.seek);
        return seeks;
    }

    static inline std::unique_ptr<testsupport::TempDir> folder;
    static inline std::shared_ptr<const WhisperTokenizer> tokenizer;
    std::shared_ptr<PassingStages> stages = std::make_shared<PassingStages>();
    std::shared_ptr<ScriptedTextDecoder> decoder = std::make_shared<ScriptedTextDecoder>();
    std::mutex linesLock;
    std::vector<std::string> lines;
};

TEST_F(TranscribeTaskTest, FortyFiveSecondsInWindowsUpToTheLastSecond) {
    // Window closings at 28 s, 10 s, 6.5 s and, in the last half second, 0.5 s.
    const std::vector<double> middles = {14.0, 5.0, 3.0, 0.3}, closings = {28.0, 10.0, 6.5, 0.5};
    decoder->script = [&](int window, int) { return twoSegments(middles[window], closings[window]); };
    auto task = makeTask();
    std::vector<std::size_t> discovered;
    task->segmentDiscoveryCallback = [&](const std::vector<TranscriptionSegment>& s) { discovered.push_back(s.size()); };

    auto result = task->run(audio(45.0));

    EXPECT_EQ(seeksOf(*task), (std::vector<int>{0, 448000, 608000, 712000}));
    std::vector<int> sizes, completed;
    for (const auto& window : task->windows) {
        sizes.push_back(window.segmentSize);
        completed.push_back(static_cast<int>(window.completed));
    }
    EXPECT_EQ(sizes, (std::vector<int>{480000, 272000, 112000, 8000}));
    EXPECT_EQ(completed, (std::vector<int>{0, 448000, 608000, 712000}));
    EXPECT_EQ(task->progress->totalUnitCount(), 720000);
    EXPECT_EQ(task->progress->completedUnitCount(), 720000);
    EXPECT_EQ(discovered, (std::vector<std::size_t>(4, 2)));

    const auto segments = result->segments();
    ASSERT_EQ(segments.size(), 8u);
    for (std::size_t i = 0; i < segments.size(); ++i) EXPECT_EQ(segments[i].id, static_cast<std::int64_t>(i));
    EXPECT_FLOAT_EQ(segments.front().start, 0.0f);
    EXPECT_NEAR(segments[3].end, 38.0f, 1e-4);
    EXPECT_NEAR(segments.back().start, 44.8f, 1e-4);
    EXPECT_NEAR(segments.back().end, 45.0f, 1e-4);
    EXPECT_EQ(result->language(), "en");
    EXPECT_EQ(result->text(), trimmingWhitespace(tokenizer->decode({1000, 1001, 1000, 1001, 1000, 1001, 1000, 1001})));
    const auto timings = result->timings();
    EXPECT_EQ(timings.totalDecodingWindows, 4);
    EXPECT_EQ(timings.totalAudioProcessingRuns, 4);
    EXPECT_EQ(timings.totalEncodingRuns, 4);
    EXPECT_NEAR(timings.inputAudioSeconds, 45.0, 1e-9);
    EXPECT_EQ(linesStartingWith("Decoding 44.50s - 45.00s").size(), 1u);
}

TEST_F(TranscribeTaskTest, ShortAudioAndTheLastStretch) {
    decoder->script = [](int, int) { return twoSegments(0.3, 0.5); };
    struct Case {
        double seconds;
        std::vector<int> seeks;
    };
    for (const Case& c : std::vector<Case>{{0.0, {}}, {0.5, {0}}, {1.0, {0}}, {1.5, {0, 8000}}}) {
        decoder->attempts.clear();
        decoder->windowStarts.clear();
        auto task = makeTask();
        auto result = task->run(audio(c.seconds));
        EXPECT_EQ(seeksOf(*task), c.seeks) << c.seconds;
        EXPECT_EQ(task->progress->completedUnitCount(), task->progress->totalUnitCount());
        if (c.seeks.empty()) {
            EXPECT_EQ(result->text(), "");
            EXPECT_TRUE(result->segments().empty());
            EXPECT_EQ(result->language(), "en");
        }
    }
}

TEST_F(TranscribeTaskTest, TemperatureFallbackAttemptsAndCounts) {
    struct Case {
        const char* name;
        std::int64_t fallbackCount;
        std::vector<int> retriesPerWindow;  // attempts asking for a fallback before one that is accepted
        std::size_t attempts;
        std::size_t fallbackLines;
        double totalFallbacks;
    };
    const std::vector<Case> cases = {
        {"every attempt fails", 5, {6}, 6, 6, 5},
        {"a single attempt", 0, {1}, 1, 1, 0},
        {"retries add up over windows", 5, {2, 1}, 5, 3, 3},
    };
    for (const Case& c : cases) {
        decoder->attempts.clear();
        decoder->windowStarts.clear();
        lines.clear();
        decoder->script = [&](int window, int attempt) {
            auto result = twoSegments(5.0, 28.0);
            return attempt < c.retriesPerWindow[window] ? needingFallback(result) : result;
        };
        DecodingOptions options;
        options.temperatureFallbackCount = c.fallbackCount;
        auto task = makeTask();
        task->run(audio(c.retriesPerWindow.size() == 1 ? 20.0 : 40.0), options);

        ASSERT_EQ(decoder->attempts.size(), c.attempts) << c.name;
        for (const auto& attempt : decoder->attempts) EXPECT_EQ(attempt.startPosition, 0) << c.name;
        const auto fallbackLines = linesStartingWith("Fallback #");
        ASSERT_EQ(fallbackLines.size(), c.fallbackLines) << c.name;
        for (std::size_t i = 0; i < fallbackLines.size() && c.retriesPerWindow.size() == 1; ++i) {
            EXPECT_EQ(fallbackLines[i], "Fallback #" + std::to_string(i + 1) + " (compressionRatioThreshold)");
        }
        EXPECT_EQ(task->timings.totalDecodingFallbacks, c.totalFallbacks) << c.name;
    }
    const std::vector<float> expected = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
    decoder->attempts.clear();
    decoder->windowStarts.clear();
    decoder->script = [](int, int) { return needingFallback(twoSegments(5.0, 28.0)); };
    makeTask()->run(audio(10.0));
    ASSERT_EQ(decoder->attempts.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(decoder->attempts[i].temperature, expected[i], 1e-3);
    EXPECT_EQ(TranscribeTask::fallbackTemperatures({}), (std::vector<float>{0.0f, 0.199951171875f, 0.39990234375f,
                                                                            0.599609375f, 0.7998046875f, 1.0f}));
}

TEST_F(TranscribeTaskTest, MaxWindowSeekBoundsEveryStep) {
    decoder->script = [](int, int) { return twoSegments(10.0, 28.0); };
    DecodingOptions options;
    options.maxWindowSeek = 160000;
    auto task = makeTask();
    auto result = task->run(audio(40.0), options);
    EXPECT_EQ(seeksOf(*task), (std::vector<int>{0, 160000, 320000, 480000}));
    EXPECT_EQ(task->progress->completedUnitCount(), 640000);

    options.maxWindowSeek = 0;
    EXPECT_THROW(makeTask()->run(audio(5.0), options), WhisperError);
}

TEST_F(TranscribeTaskTest, SkippedWindowsMoveOnWithoutCountsAndTheNextStartsAfresh) {
    decoder->script = [](int window, int) {
        auto result = twoSegments(2.0, 5.0);
        if (window == 0) {
            result.noSpeechProb = 0.9f;
            result.avgLogProb = -2.0f;
            result.fallback = DecodingFallback{false, "silence"};
        }
        return result;
    };
    auto task = makeTask();
    auto result = task->run(audio(35.0));
    EXPECT_EQ(seeksOf(*task), (std::vector<int>{0, 480000}));
    EXPECT_EQ(decoder->attempts.size(), 2u);
    EXPECT_EQ(decoder->attempts[1].startPosition, 0);
    EXPECT_EQ(task->timings.totalDecodingWindows, 1);
    ASSERT_EQ(result->segments().size(), 2u);
    EXPECT_EQ(result->segments()[0].id, 0);
    EXPECT_NEAR(result->segments()[0].start, 30.0f, 1e-4);
}

TEST_F(TranscribeTaskTest, AStalledSeekPointMovesOnByTheWindow) {
    decoder->script = [](int, int) { return resultOf({at(0), 1000, at(0), at(0), 1001, at(0)}); };
    auto task = makeTask();
    task->run(audio(50.0));
    EXPECT_EQ(seeksOf(*task), (std::vector<int>{0, 480000}));
}

TEST_F(TranscribeTaskTest, CallbackWindowNumbersAndAnswers) {
    decoder->script = [](int window, int attempt) {
        auto result = twoSegments(5.0, 28.0);
        return window == 1 && attempt == 0 ? needingFallback(result) : result;
    };
    auto task = makeTask();
    std::vector<std::int64_t> ids;
    task->run(audio(70.0), DecodingOptions{}, [&](const TranscriptionProgress& report) -> std::optional<bool> {
        ids.push_back(report.windowId);
        return report.windowId != 1;
    });
    EXPECT_EQ(ids, (std::vector<std::int64_t>{0, 1, 1, 2}));
    EXPECT_EQ(decoder->callbackAnswers,
              (std::vector<std::optional<bool>>{true, false, false, true}));

    decoder->callbackAnswers.clear();
    decoder->windowStarts.clear();
    makeTask()->run(audio(5.0));
    EXPECT_EQ(decoder->callbackAnswers, (std::vector<std::optional<bool>>{std::nullopt}));
}

TEST_F(TranscribeTaskTest, CancellationAndStageFailuresEndTheRun) {
    decoder->script = [](int, int) { return twoSegments(5.0, 28.0); };
    std::stop_source stop;
    auto task = makeTask();
    task->segmentDiscoveryCallback = [&](const std::vector<TranscriptionSegment>&) { stop.request_stop(); };
    EXPECT_THROW(task->run(audio(60.0), std::nullopt, {}, stop.get_token()), platform::concurrency::CancelledError);
    EXPECT_EQ(task->windows.size(), 2u);
    EXPECT_EQ(task->progress->completedUnitCount(), 448000);

    stages->melFails = true;
    try {
        makeTask()->run(audio(5.0));
        FAIL() << "expected a failure";
    } catch (const WhisperError& error) {
        EXPECT_EQ(error.kind(), WhisperError::Kind::transcriptionFailed);
        EXPECT_EQ(error.message(), "Mel output is nil");
    }
}

TEST_F(TranscribeTaskTest, LanguageDetectionPerAttempt) {
    decoder->isModelMultilingual = true;
    const std::vector<std::optional<std::string>> detected = {"de", std::nullopt};
    decoder->languageScript = [&](int window) -> std::optional<DecodingResult> {
        if (!detected[window]) return std::nullopt;
        DecodingResult language;
        language.language = *detected[window];
        return language;
    };
    decoder->script = [](int window, int attempt) {
        auto result = twoSegments(5.0, 28.0);
        result.language = "fr";
        return window == 0 && attempt == 0 ? needingFallback(result) : result;
    };
    DecodingOptions options;
    options.detectLanguage = true;
    auto task = makeTask();
    auto result = task->run(audio(40.0), options);
    EXPECT_EQ(decoder->languageDetections, 3);
    ASSERT_EQ(decoder->attempts.size(), 3u);
    EXPECT_EQ(decoder->attempts[0].language, "de");
    EXPECT_EQ(decoder->attempts[2].language, std::nullopt);
    EXPECT_EQ(result->language(), "fr");

    options.language = "it";
    decoder->languageDetections = 0;
    decoder->windowStarts.clear();
    EXPECT_EQ(makeTask()->run(audio(5.0), options)->language(), "fr");
    EXPECT_EQ(decoder->languageDetections, 0);
}

TEST_F(TranscribeTaskTest, WordTimingsKeepTimedSegmentsAndMoveTheSeekPoint) {
    decoder->script = [](int, int) {
        auto result = twoSegments(5.0, 10.0);
        result.cache = DecodingCache{std::nullopt, std::nullopt, MLMultiArray({positions, 4}, MLMultiArrayDataType::float16, 0)};
        return result;
    };
    auto seeker = std::make_shared<ScriptedWordSeeker>();
    seeker->words = [](std::vector<TranscriptionSegment> segments) -> std::optional<std::vector<TranscriptionSegment>> {
        if (segments.front().seek > 0) return std::nullopt;
        segments[0].end = segments[0].start;  // no longer timed: dropped
        segments[1].end = 12.5f;
        return segments;
    };
    DecodingOptions options;
    options.wordTimestamps = true;
    auto task = makeTask(seeker);
    auto result = task->run(audio(20.0), options);
    EXPECT_EQ(seeksOf(*task), (std::vector<int>{0, 200000}));
    ASSERT_EQ(result->segments().size(), 1u);
    EXPECT_FLOAT_EQ(result->segments()[0].end, 12.5f);
    EXPECT_EQ(task->timings.totalTimestampAlignmentRuns, 2);
    EXPECT_EQ(task->timings.totalDecodingWindows, 1);
}

TEST_F(TranscribeTaskTest, PostProcessedSegmentsAreWhatTheRunKeeps) {
    decoder->script = [](int, int) { return twoSegments(5.0, 10.0); };
    auto task = makeTask();
    task->postProcess = [](std::vector<TranscriptionSegment> segments) {
        segments.pop_back();
        return segments;
    };
    auto result = task->run(audio(9.0));
    ASSERT_EQ(result->segments().size(), 1u);
    EXPECT_EQ(result->text(), trimmingWhitespace(tokenizer->decode({1000})));
}

}  // namespace
}  // namespace susurrant
