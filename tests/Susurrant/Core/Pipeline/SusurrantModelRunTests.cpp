#include <cmath>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Concurrency/Cancellation.hpp"
#include "Susurrant/Core/Susurrant.hpp"
#include "Susurrant/Utilities/Constants.hpp"
#include "tests/Susurrant/Core/Audio/TestAudio.hpp"
#include "tests/Susurrant/Core/Pipeline/ModelFolder.hpp"
#include "tests/Susurrant/Support/EnglishWhisperVocabulary.hpp"
#include "tests/Susurrant/Support/WhisperBundles.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace susurrant {
namespace {

namespace fs = std::filesystem;
constexpr double pi = 3.14159265358979323846;

// Random weights give unlikely text: the quality checks would end every
// window at its first token.
DecodingOptions randomWeightOptions(std::int64_t sampleLength) {
    DecodingOptions options;
    options.firstTokenLogProbThreshold.reset();
    options.logProbThreshold.reset();
    options.compressionRatioThreshold.reset();
    options.noSpeechThreshold.reset();
    options.temperatureFallbackCount = 0;
    options.sampleLength = sampleLength;
    return options;
}

std::vector<float> tone(double frequency, double seconds, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> hiss(0.0f, 0.01f);
    std::vector<float> samples(static_cast<std::size_t>(seconds * 16000));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] =
            0.3f * static_cast<float>(std::sin(2 * pi * frequency * static_cast<double>(i) / 16000)) + hiss(random);
    }
    return samples;
}

std::vector<TranscriptionSegment> segmentsOf(const TranscriptionResultList& results) {
    EXPECT_EQ(results.size(), 1u);
    return results.empty() ? std::vector<TranscriptionSegment>{} : results.front()->segments();
}

class SusurrantModelRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        SusurrantConfig config = testing::localConfig(testing::generatedWhisperFolder());
        config.verbose = false;
        pipeline = Susurrant::create(config);
    }
    std::shared_ptr<Susurrant> pipeline;
};

TEST_F(SusurrantModelRunTest, ConcurrentTranscriptionsOnOneObjectGiveWhatSequentialOnesGive) {
    const std::vector<std::vector<float>> arrays = {tone(220, 3, 1), tone(440, 2.5, 2), tone(880, 3.5, 3)};
    const DecodingOptions options = randomWeightOptions(12);
    std::vector<std::vector<TranscriptionSegment>> sequential;
    for (const auto& array : arrays) sequential.push_back(segmentsOf(pipeline->transcribe(array, options)));
    for (const auto& segments : sequential) ASSERT_FALSE(segments.empty());

    DecodingOptions together = options;
    together.concurrentWorkerCount = 3;
    const auto outcomes =
        pipeline->transcribeWithOptions(arrays, std::vector<std::optional<DecodingOptions>>(3, together), std::nullopt);
    ASSERT_EQ(outcomes.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(segmentsOf(outcomes[i].value()), sequential[i]) << i;

    std::vector<std::vector<TranscriptionSegment>> threaded(3);
    {
        std::vector<std::jthread> callers;
        for (std::size_t i = 0; i < 3; ++i) {
            callers.emplace_back([&, i] { threaded[i] = segmentsOf(pipeline->transcribe(arrays[i], options)); });
        }
    }
    EXPECT_EQ(threaded, sequential);
}

TEST_F(SusurrantModelRunTest, ARunEndsWithAFreshProgressAndACancelledOneToo) {
    const std::shared_ptr<Progress> before = pipeline->progress();
    pipeline->transcribe(tone(330, 1.5, 4), randomWeightOptions(8));
    EXPECT_NE(pipeline->progress(), before);
    EXPECT_EQ(before->completedUnitCount(), 1);  // the finished run's unit
    EXPECT_EQ(pipeline->progress()->totalUnitCount(), 0);

    std::stop_source cancel;
    cancel.request_stop();
    const std::shared_ptr<Progress> running = pipeline->progress();
    EXPECT_THROW(pipeline->transcribe(tone(330, 1.5, 4), randomWeightOptions(8), {}, {}, cancel.get_token()),
                 platform::concurrency::CancelledError);
    EXPECT_NE(pipeline->progress(), running);
    EXPECT_EQ(pipeline->progress()->totalUnitCount(), 0);
}

TEST_F(SusurrantModelRunTest, LanguageDetectionAnswersACodeFromTheGeneratedDecoder) {
    // The generated decoder has the English vocabulary, whose language
    // tokens it still scores: let it count as multilingual.
    pipeline->textDecoder()->isModelMultilingual = true;
    const auto [language, probabilities] = pipeline->detectLangauge(tone(200, 1, 5));
    EXPECT_TRUE(Constants::languageCodes().contains(language)) << language;
    EXPECT_TRUE(probabilities.contains(language));

    pipeline->textDecoder()->isModelMultilingual = false;
    EXPECT_THROW(pipeline->detectLangauge(tone(200, 1, 5)), WhisperError);
}

const char* const kSpeech =
    "The river runs past the old mill and under the stone bridge, where the children of the village gather "
    "every summer evening to watch the boats come home. The miller keeps a small garden behind the house, "
    "with beans and onions and a row of tall sunflowers that lean towards the water. In autumn the leaves "
    "turn gold and the path along the bank grows quiet, and only the ducks and the ferryman remain.";

// Ninety seconds of espeak-ng speech through the main class, with Whisper's
// architecture at tiny widths over the real 30-second window.
TEST(SusurrantEndToEndTest, NinetySecondsOfSpeechGiveSegmentsOverTheWholeFile) {
    testsupport::TempDir folder;
    const fs::path models = testing::generateWhisperBundles(folder.path() / "models", "tiny-widths");
    testing::writeEnglishWhisperTokenizer(models);
    const fs::path speech = testaudio::speak(folder.path(), "speech", kSpeech);
    const fs::path recording = folder.path() / "recording.wav";
    testaudio::sox({speech.string(), speech.string(), speech.string(), speech.string(), recording.string(), "pad", "0",
                    "10", "trim", "0", "90"});

    SusurrantConfig config = testing::localConfig(models);
    config.verbose = false;
    config.load = false;
    auto pipeline = Susurrant::create(config);
    std::vector<TranscriptionState> states;
    pipeline->transcriptionStateCallback = [&](TranscriptionState state) { states.push_back(state); };

    DecodingOptions options = randomWeightOptions(32);
    const TranscriptionResultList results = pipeline->transcribe(recording.string(), options);

    EXPECT_EQ(pipeline->modelState(), hollowfen::ModelState::loaded);  // the first transcription loaded them
    const std::vector<TranscriptionSegment> segments = segmentsOf(results);
    ASSERT_FALSE(segments.empty());
    std::set<std::int64_t> seeks;
    for (const auto& segment : segments) {
        seeks.insert(segment.seek);
        EXPECT_LE(segment.start, segment.end);
        EXPECT_GE(segment.start, static_cast<float>(segment.seek) / 16000.0f - 1e-3f);
        EXPECT_LE(segment.end, 90.0f + 1e-3f);
    }
    // Every window of the file was decoded, the last one up to its end.
    EXPECT_TRUE(seeks.contains(0));
    EXPECT_GE(*seeks.rbegin(), 60 * 16000);
    EXPECT_GE(segments.back().end, 60.0f);
    EXPECT_NEAR(results.front()->timings().inputAudioSeconds, 90.0, 0.01);
    EXPECT_GT(results.front()->timings().audioLoading, 0);
    EXPECT_EQ(states.size(), 3u);
}

}  // namespace
}  // namespace susurrant
