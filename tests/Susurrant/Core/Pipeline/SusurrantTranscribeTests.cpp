#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <random>

#include <gtest/gtest.h>

#include "Platform/Concurrency/Cancellation.hpp"
#include "Susurrant/Core/Audio/EnergyVAD.hpp"
#include "Susurrant/Core/Audio/VADAudioChunker.hpp"
#include "Susurrant/Core/Susurrant.hpp"
#include "tests/Susurrant/Core/Audio/TestAudio.hpp"
#include "tests/Susurrant/Support/PackageLog.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace susurrant {
namespace {

namespace fs = std::filesystem;

// A mel stage that reports no window of its own: the default 480000 samples.
class NoWindowFeatureExtractor : public FeatureExtracting {
public:
    std::optional<std::int64_t> melCount() const override { return 80; }
    std::optional<std::int64_t> windowSamples() const override { return std::nullopt; }
    std::optional<platform::coreml::MLMultiArray> logMelSpectrogram(const platform::coreml::MLMultiArray&,
                                                                    std::stop_token) override {
        return std::nullopt;
    }
};

// The main class with every run of a transcribe task scripted: one result
// per array with one segment over the whole array and one word inside it.
// Records each run's order of start and end.
class ScriptedRuns : public Susurrant {
public:
    struct Run {
        std::size_t samples;
        std::optional<DecodingOptions> options;
        int started;
        int ended;
    };

    explicit ScriptedRuns(const SusurrantConfig& config) : Susurrant(config) {}

    std::function<void(const std::vector<float>&)> failWhen;

    TranscriptionResultList runTranscribeTask(const std::vector<float>& audioArray,
                                              const std::optional<DecodingOptions>& decodeOptions,
                                              const TranscriptionCallback& callback,
                                              const SegmentDiscoveryCallback& segmentCallback,
                                              std::stop_token) override {
        const int started = clock_++;
        if (failWhen) failWhen(audioArray);
        const float seconds = static_cast<float>(audioArray.size()) / 16000.0f;
        TranscriptionSegment segment;
        segment.seek = 0;
        segment.start = 0;
        segment.end = seconds;
        segment.text = std::to_string(audioArray.size());
        segment.words = std::vector<WordTiming>{WordTiming{"word", {1}, 0.5f, 1.5f, 0.9f}};
        if (callback) {
            TranscriptionProgress progress;
            progress.text = segment.text;
            progress.temperature = 0.2f;
            callback(progress);
        }
        if (segmentCallback) segmentCallback({segment});
        auto result = std::make_shared<TranscriptionResult>(segment.text, std::vector<TranscriptionSegment>{segment},
                                                            "en", TranscriptionTimings{}, std::nullopt);
        std::lock_guard guard(lock_);
        runs_.push_back({audioArray.size(), decodeOptions, started, clock_++});
        return {result};
    }

    std::vector<Run> runs() const {
        std::lock_guard guard(lock_);
        return runs_;
    }

private:
    std::atomic<int> clock_{0};
    mutable std::mutex lock_;
    std::vector<Run> runs_;
};

SusurrantConfig scriptedConfig() {
    SusurrantConfig config;
    config.download = false;
    config.verbose = false;  // a PackageLog made afterwards listens at debug level
    config.featureExtractor = std::make_shared<NoWindowFeatureExtractor>();
    return config;
}

DecodingOptions withWorkers(std::int64_t workers) {
    DecodingOptions options;
    options.concurrentWorkerCount = workers;
    return options;
}

std::vector<float> noise(std::size_t samples, float amplitude, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    std::vector<float> out(samples);
    for (float& x : out) x = uniform(random);
    return out;
}

// Speech-loud noise with a quiet stretch from 20 s to 30 s and from 45 s to 50 s.
std::vector<float> recordingWithPauses() {
    std::vector<float> audio = noise(60 * 16000, 0.3f, 7);
    for (std::size_t i = 20 * 16000; i < 30 * 16000; ++i) audio[i] = 0;
    for (std::size_t i = 45 * 16000; i < 50 * 16000; ++i) audio[i] = 0;
    return audio;
}

std::string failureText(const Outcome<TranscriptionResultList>& outcome) { return outcome.errorDescription(); }

TEST(SusurrantTranscribeTest, OneWindowIsNeverChunkedAndOneSampleMoreIs) {
    ScriptedRuns pipeline(scriptedConfig());
    DecodingOptions options;
    options.chunkingStrategy = ChunkingStrategy::vad;

    EXPECT_EQ(pipeline.transcribe(noise(480000, 0.3f, 1), options).size(), 1u);
    ASSERT_EQ(pipeline.runs().size(), 1u);
    EXPECT_EQ(pipeline.runs()[0].samples, 480000u);

    EXPECT_GT(pipeline.transcribe(recordingWithPauses(), options).size(), 1u);
    for (std::optional<ChunkingStrategy> strategy :
         {std::optional<ChunkingStrategy>{}, std::optional(ChunkingStrategy::none)}) {
        ScriptedRuns plain(scriptedConfig());
        DecodingOptions unchunked;
        unchunked.chunkingStrategy = strategy;
        EXPECT_EQ(plain.transcribe(recordingWithPauses(), unchunked).size(), 1u);
        EXPECT_EQ(plain.transcribe(recordingWithPauses()).size(), 1u);
        EXPECT_EQ(plain.runs().size(), 2u);
    }
}

TEST(SusurrantTranscribeTest, ChunkResultsMoveOntoTheRecordingsTimeLine) {
    ScriptedRuns pipeline(scriptedConfig());
    testing::PackageLog log;
    DecodingOptions options;
    options.chunkingStrategy = ChunkingStrategy::vad;
    options.clipTimestamps = {3.0f};
    const std::vector<float> audio = recordingWithPauses();
    const std::vector<AudioChunk> chunks =
        VADAudioChunker(16000, std::make_shared<EnergyVAD>()).chunkAll(audio, 480000, options);
    ASSERT_GE(chunks.size(), 2u);

    const TranscriptionResultList results = pipeline.transcribe(audio, options);

    ASSERT_EQ(results.size(), chunks.size());
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        SCOPED_TRACE(i);
        const float shift = static_cast<float>(chunks[i].seekOffsetIndex) / 16000.0f;
        const TranscriptionSegment segment = results[i]->segments().at(0);
        EXPECT_EQ(results[i]->seekTime(), shift);
        EXPECT_EQ(segment.seek, chunks[i].seekOffsetIndex);
        EXPECT_FLOAT_EQ(segment.start, shift);
        EXPECT_FLOAT_EQ(segment.end, shift + static_cast<float>(chunks[i].audioSamples.size()) / 16000.0f);
        EXPECT_FLOAT_EQ(segment.words->at(0).start, shift + 0.5f);
        EXPECT_FLOAT_EQ(segment.words->at(0).end, shift + 1.5f);
    }
    for (const auto& run : pipeline.runs()) EXPECT_TRUE(run.options->clipTimestamps.empty());
    EXPECT_TRUE(log.mentions("Found " + std::to_string(chunks.size()) + " VAD chunks"));
    EXPECT_EQ(pipeline.progress()->totalUnitCount(), static_cast<std::int64_t>(chunks.size()));
}

TEST(SusurrantTranscribeTest, AFailedChunkIsLeftOutAndEveryChunkFailingIsAnError) {
    DecodingOptions options;
    options.chunkingStrategy = ChunkingStrategy::vad;
    const std::vector<float> audio = recordingWithPauses();
    const std::size_t chunkCount =
        VADAudioChunker(16000, std::make_shared<EnergyVAD>()).chunkAll(audio, 480000, options).size();

    ScriptedRuns some(scriptedConfig());
    testing::PackageLog log;
    // The first chunk starts at sample 0 with loud noise; fail a later one.
    some.failWhen = [](const std::vector<float>& chunk) {
        if (chunk.size() < 480000 && chunk.back() == 0.0f) throw WhisperError::decodingFailed("chunk broke");
    };
    const TranscriptionResultList kept = some.transcribe(audio, options);
    EXPECT_LT(kept.size(), chunkCount);
    EXPECT_FALSE(kept.empty());
    EXPECT_EQ(log.containing(": chunk broke").size(), chunkCount - kept.size());

    ScriptedRuns none(scriptedConfig());
    none.failWhen = [](const std::vector<float>&) { throw WhisperError::decodingFailed("every chunk broke"); };
    try {
        none.transcribe(audio, options);
        FAIL() << "no error";
    } catch (const WhisperError& error) {
        EXPECT_EQ(error.kind(), WhisperError::Kind::decodingFailed);
        EXPECT_STREQ(error.what(), "every chunk broke");
    }
}

TEST(SusurrantTranscribeTest, BatchesRunInOrderAsLargeAsTheLargestWorkerCount) {
    ScriptedRuns pipeline(scriptedConfig());
    std::vector<std::vector<float>> arrays;
    for (std::size_t i = 1; i <= 5; ++i) arrays.push_back(std::vector<float>(i * 1000, 0.1f));
    std::mutex lock;
    std::vector<std::pair<std::int64_t, std::string>> reports;
    auto callback = [&](const TranscriptionProgress& progress) -> std::optional<bool> {
        std::lock_guard guard(lock);
        reports.emplace_back(progress.windowId, progress.text);
        EXPECT_EQ(progress.temperature, 0.2f);  // every other field is kept
        return std::nullopt;
    };
    std::vector<std::optional<DecodingOptions>> options(5, withWorkers(2));
    options[4]->language = "fifth";

    const auto outcomes = pipeline.transcribeWithOptions(arrays, options, std::nullopt, callback);

    ASSERT_EQ(outcomes.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(outcomes[i].value().at(0)->text(), std::to_string((i + 1) * 1000));
    // Batches of two, two and one: a batch starts once the one before has ended.
    auto runs = pipeline.runs();
    std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.samples < b.samples; });
    for (std::size_t later = 2; later < 5; ++later) {
        const std::size_t batchStart = later / 2 * 2;
        for (std::size_t earlier = batchStart - 2; earlier < batchStart; ++earlier) {
            EXPECT_GT(runs[later].started, runs[earlier].ended) << later << " after " << earlier;
        }
    }
    EXPECT_EQ(runs[4].options->language, "fifth");
    std::sort(reports.begin(), reports.end());
    EXPECT_EQ(reports.back(), (std::pair<std::int64_t, std::string>{4, "5000"}));
}

TEST(SusurrantTranscribeTest, WorkerCountsOfNoneOrZeroRunEveryArrayInOneBatch) {
    for (const auto& options :
         {std::vector<std::optional<DecodingOptions>>(4),
          std::vector<std::optional<DecodingOptions>>(4, withWorkers(0)),
          std::vector<std::optional<DecodingOptions>>{withWorkers(2), withWorkers(8), std::nullopt, withWorkers(1)}}) {
        ScriptedRuns pipeline(scriptedConfig());
        // Every array waits until all four are running: one batch or a hang.
        std::mutex lock;
        std::condition_variable allThere;
        int arrived = 0;
        pipeline.failWhen = [&](const std::vector<float>&) {
            std::unique_lock guard(lock);
            ++arrived;
            allThere.notify_all();
            allThere.wait(guard, [&] { return arrived == 4; });
        };
        const auto outcomes =
            pipeline.transcribeWithOptions(std::vector<std::vector<float>>(4, std::vector<float>(100)), options,
                                           std::nullopt);
        ASSERT_EQ(outcomes.size(), 4u);
        for (const auto& outcome : outcomes) EXPECT_TRUE(outcome.isSuccess());
    }
}

TEST(SusurrantTranscribeTest, SeekOffsetsMoveTheDiscoveredSegmentsOnly) {
    ScriptedRuns pipeline(scriptedConfig());
    std::mutex lock;
    std::vector<std::pair<std::int64_t, float>> discovered;
    pipeline.segmentDiscoveryCallback = [&](const std::vector<TranscriptionSegment>& segments) {
        std::lock_guard guard(lock);
        for (const auto& segment : segments) discovered.emplace_back(segment.seek, segment.start);
    };
    const auto outcomes =
        pipeline.transcribeWithOptions({std::vector<float>(100), std::vector<float>(200)},
                                       {withWorkers(1), withWorkers(1)}, std::vector<std::int64_t>{16000, 480000});
    std::sort(discovered.begin(), discovered.end());
    EXPECT_EQ(discovered, (std::vector<std::pair<std::int64_t, float>>{{16000, 0.0f}, {480000, 0.0f}}));
    EXPECT_EQ(outcomes[1].value().at(0)->segments().at(0).seek, 0);  // results are not moved here
}

TEST(SusurrantTranscribeTest, UnbalancedListsGiveOneFailureAndNothingRuns) {
    ScriptedRuns pipeline(scriptedConfig());
    const std::vector<std::vector<float>> two(2, std::vector<float>(100));
    auto outcomes = pipeline.transcribeWithOptions(two, {withWorkers(1)}, std::nullopt);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(failureText(outcomes[0]), "The number of audio arrays and decoding options must be balanced.");
    outcomes = pipeline.transcribeWithOptions(two, {withWorkers(1), withWorkers(1)}, std::vector<std::int64_t>{0});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(failureText(outcomes[0]), "The number of audio arrays and seek offset indexes must be balanced.");
    EXPECT_TRUE(pipeline.transcribeWithOptions({}, {}, std::nullopt).empty());
    EXPECT_TRUE(pipeline.runs().empty());
}

TEST(SusurrantTranscribeTest, OneFailedArrayLeavesTheOthers) {
    ScriptedRuns pipeline(scriptedConfig());
    pipeline.failWhen = [](const std::vector<float>& array) {
        if (array.size() == 200) throw WhisperError::transcriptionFailed("this one");
    };
    const auto results =
        pipeline.transcribe(std::vector<std::vector<float>>{std::vector<float>(100), std::vector<float>(200),
                                                            std::vector<float>(300)},
                            std::optional<DecodingOptions>{});
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0].has_value());
    EXPECT_FALSE(results[1].has_value());
    EXPECT_TRUE(results[2].has_value());
}

class SusurrantFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        speech = testaudio::speak(folder.path(), "speech", "one two three");
        pipeline.transcriptionStateCallback = [this](TranscriptionState state) { states.push_back(state); };
    }
    testsupport::TempDir folder;
    fs::path speech;
    ScriptedRuns pipeline{scriptedConfig()};
    std::vector<TranscriptionState> states;
};

TEST_F(SusurrantFileTest, AFileReportsConvertingTranscribingAndFinished) {
    const auto results = pipeline.transcribe(speech.string());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(states,
              (std::vector<TranscriptionState>{TranscriptionState::convertingAudio, TranscriptionState::transcribing,
                                               TranscriptionState::finished}));
    EXPECT_GT(pipeline.currentTimings().audioLoading, 0);
}

TEST_F(SusurrantFileTest, AMissingFileReportsOnlyConverting) {
    const std::string missing = (folder.path() / "missing.wav").string();
    try {
        pipeline.transcribe(missing);
        FAIL() << "no error";
    } catch (const WhisperError& error) {
        EXPECT_EQ(error.kind(), WhisperError::Kind::loadAudioFailed);
        EXPECT_EQ(std::string(error.what()), "Resource path does not exist " + missing);
    }
    EXPECT_EQ(states, std::vector<TranscriptionState>{TranscriptionState::convertingAudio});
    EXPECT_GT(pipeline.currentTimings().audioLoading, 0);
}

TEST_F(SusurrantFileTest, AFailedTranscriptionStillReportsFinished) {
    pipeline.failWhen = [](const std::vector<float>&) { throw WhisperError::decodingFailed("broken"); };
    EXPECT_THROW(pipeline.transcribe(speech.string()), WhisperError);
    EXPECT_EQ(states.back(), TranscriptionState::finished);
    EXPECT_EQ(states.size(), 3u);
}

TEST_F(SusurrantFileTest, ABatchOfPathsKeepsAMissingFilesErrorInItsPlace) {
    const std::vector<std::string> paths = {speech.string(), (folder.path() / "missing.wav").string(), speech.string()};
    const auto outcomes = pipeline.transcribeWithResults(paths, std::nullopt);
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_TRUE(outcomes[0].isSuccess());
    EXPECT_EQ(failureText(outcomes[1]), "Resource path does not exist " + paths[1]);
    EXPECT_TRUE(outcomes[2].isSuccess());
    EXPECT_EQ(states,
              (std::vector<TranscriptionState>{TranscriptionState::convertingAudio, TranscriptionState::transcribing,
                                               TranscriptionState::finished}));
    const auto optional = pipeline.transcribe(paths, std::nullopt);
    EXPECT_TRUE(optional[0] && !optional[1] && optional[2]);
}

}  // namespace
}  // namespace susurrant
