#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizerManager.hpp"

#include <cstdlib>
#include <fstream>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Platform/AVAudio/PCM16WAV.hpp"
#include "Platform/Concurrency/Cancellation.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizationError.hpp"
#include "tests/TestSupport/TempDir.hpp"
#include "tests/TidewaterAudio/Diarizer/Offline/OfflineTestSupport.hpp"
#include "tests/TidewaterAudio/Shared/AudioTestSupport.hpp"
#include "tests/TidewaterAudio/Shared/ToolkitLogRecorder.hpp"

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::Pair;
using tidewater::DiarizationResult;
using tidewater::OfflineDiarizationError;
using tidewater::OfflineDiarizerConfig;
using tidewater::OfflineDiarizerManager;

// Soft sound over [0, 6) s and loud sound over [8, 14) s, silence around.
std::vector<float> twoSpeakers() {
    std::vector<float> audio = offlinetests::tone(6, 0.15);
    offlinetests::append(audio, offlinetests::silence(2));
    offlinetests::append(audio, offlinetests::tone(6, 0.5, 180));
    offlinetests::append(audio, offlinetests::silence(2));
    return audio;
}

// Points the temporary folder at a folder of the test's own, for one test.
// The model set is written first: made in here, it would go with the folder.
class TemporaryFolder {
public:
    TemporaryFolder() : previous_(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "") {
        offlinetests::modelSet();
        ::setenv("TMPDIR", folder_.path().c_str(), 1);
    }
    ~TemporaryFolder() {
        if (previous_.empty()) {
            ::unsetenv("TMPDIR");
        } else {
            ::setenv("TMPDIR", previous_.c_str(), 1);
        }
    }
    // The converted samples the diarizer left behind.
    std::vector<fs::path> entries() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder_.path())) {
            if (entry.path().filename().string().starts_with("tidewateraudio-streaming-")) found.push_back(entry.path());
        }
        return found;
    }

private:
    testsupport::TempDir folder_;
    std::string previous_;
};

class OfflineDiarizerManagerTest : public testing::Test {
protected:
    OfflineDiarizerManager& manager(OfflineDiarizerConfig config = {}) {
        manager_ = std::make_unique<OfflineDiarizerManager>(config);
        manager_->initialize(offlinetests::loadModelSet());
        return *manager_;
    }

    fs::path wavFile(const std::vector<float>& samples) {
        const fs::path path = files / "recording.wav";
        const auto bytes = platform::avaudio::pcm16WAVBytes(samples, 1, 16000);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    std::unique_ptr<OfflineDiarizerManager> manager_;
    testsupport::TempDir files;
};

void expectTurn(const tidewater::TimedSpeakerSegment& segment, const std::string& speaker, double start, double end) {
    EXPECT_EQ(segment.speakerId, speaker);
    EXPECT_NEAR(segment.startTimeSeconds, start, 0.2) << speaker;
    EXPECT_NEAR(segment.endTimeSeconds, end, 0.2) << speaker;
}

TEST_F(OfflineDiarizerManagerTest, TwoScriptedSpeakersComeOutAsS1AndS2AtTheirTimes) {
    const DiarizationResult result = manager().process(twoSpeakers());
    ASSERT_EQ(result.segments.size(), 2u);
    expectTurn(result.segments[0], "S1", 0, 6);
    expectTurn(result.segments[1], "S2", 8, 14);
    EXPECT_GT(result.segments[0].qualityScore, 0.9f);
    ASSERT_TRUE(result.speakerDatabase);
    EXPECT_THAT(*result.speakerDatabase, ElementsAre(Pair("S1", testing::SizeIs(256)), Pair("S2", testing::SizeIs(256))));
    EXPECT_FALSE(result.chunkEmbeddings);
    ASSERT_TRUE(result.timings);
    EXPECT_GE(result.timings->postProcessingSeconds, 0);
    EXPECT_EQ(result.timings->audioLoadingSeconds, 0);
}

TEST_F(OfflineDiarizerManagerTest, SpeakerBoundsAndChunkEmbeddingsAndExport) {
    OfflineDiarizerConfig config = OfflineDiarizerConfig().withSpeakers(1);
    config.exposeChunkEmbeddings = true;
    config.exportSettings.embeddingsPath = (files / "embeddings.json").string();
    const DiarizationResult result = manager(config).process(twoSpeakers());
    for (const auto& segment : result.segments) EXPECT_EQ(segment.speakerId, "S1");
    ASSERT_TRUE(result.chunkEmbeddings);
    EXPECT_FALSE(result.chunkEmbeddings->empty());
    const auto exported = nlohmann::json::parse(testsupport::readFile(files / "embeddings.json"));
    EXPECT_EQ(exported.size(), result.chunkEmbeddings->size());
}

TEST_F(OfflineDiarizerManagerTest, ProgressCountsWindowsAgainstTheEstimate) {
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    std::mutex lock;
    const auto record = [&](std::int64_t done, std::int64_t total) {
        std::lock_guard guard(lock);
        reports.emplace_back(done, total);
    };
    manager().process(offlinetests::tone(1520000.0 / 16000, 0.15), record);
    ASSERT_EQ(reports.size(), 48u);
    for (std::size_t i = 0; i < reports.size(); ++i) EXPECT_EQ(reports[i], std::make_pair(std::int64_t(i + 1), std::int64_t(48)));
    reports.clear();
    EXPECT_THROW(manager().process(offlinetests::tone(1, 0.5), record), OfflineDiarizationError);
    EXPECT_THAT(reports, ElementsAre(std::make_pair(std::int64_t(1), std::int64_t(1))));
}

TEST_F(OfflineDiarizerManagerTest, ASingleEmbeddingIsSpeakerS1) {
    // 2.5 s of sound: the first window embeds it, the second holds too little.
    const DiarizationResult single = manager().process(offlinetests::tone(2.5, 0.5));
    ASSERT_EQ(single.segments.size(), 1u);
    expectTurn(single.segments[0], "S1", 0, 2.5);
}

TEST_F(OfflineDiarizerManagerTest, SilenceHasNoSpeech) {
    try {
        manager().process(offlinetests::silence(12));
        FAIL() << "silence was diarized";
    } catch (const OfflineDiarizationError& error) {
        EXPECT_EQ(error.kind(), OfflineDiarizationError::Kind::noSpeechDetected);
    }
}

TEST_F(OfflineDiarizerManagerTest, AnInvalidConfigurationFailsBeforeAnyModelIsPrepared) {
    OfflineDiarizerConfig config;
    config.segmentation.stepRatio = 0;
    OfflineDiarizerManager unprepared(config);
    try {
        unprepared.process(twoSpeakers());
        FAIL() << "an invalid configuration ran";
    } catch (const OfflineDiarizationError& error) {
        EXPECT_EQ(error.kind(), OfflineDiarizationError::Kind::invalidConfiguration);
    }
    EXPECT_FALSE(unprepared.isPrepared());
}

TEST_F(OfflineDiarizerManagerTest, TheTemporaryFileGoesAfterSuccessFailureAndCancellation) {
    const TemporaryFolder temporary;
    const fs::path recording = wavFile(twoSpeakers());
    const DiarizationResult result = manager().process(recording);
    EXPECT_EQ(result.segments.size(), 2u);
    EXPECT_GT(result.timings->audioLoadingSeconds, 0);
    EXPECT_TRUE(temporary.entries().empty());

    OfflineDiarizerConfig unwritable;
    unwritable.exportSettings.embeddingsPath = (files / "no/such/folder/e.json").string();
    EXPECT_THROW(manager(unwritable).process(recording), OfflineDiarizationError);
    EXPECT_TRUE(temporary.entries().empty());

    std::stop_source stop;
    std::atomic<int> reports = 0;
    EXPECT_THROW(manager().process(wavFile(offlinetests::tone(120, 0.15)),
                                   [&](std::int64_t, std::int64_t) {
                                       if (++reports == 1) stop.request_stop();
                                   },
                                   stop.get_token()),
                 platform::concurrency::CancelledError);
    EXPECT_LT(reports.load(), 60) << "segmentation went on after the stop request";
    EXPECT_TRUE(temporary.entries().empty());
}

TEST_F(OfflineDiarizerManagerTest, TwoEspeakVoicesGiveWellFormedTurns) {
    const fs::path first = files / "first.wav", second = files / "second.wav", pause = files / "pause.wav";
    audiotests::run(fmt::format("espeak-ng -v en-us -p 30 -w '{}' 'Welcome back to the show. Today we talk about rivers "
                                "and the towns that grew along them.'",
                                first.string()));
    audiotests::run(fmt::format("espeak-ng -v en-gb+f3 -p 80 -a 60 -w '{}' 'Thanks for having me. I spent ten years "
                                "walking the old towpaths and writing it all down.'",
                                second.string()));
    audiotests::run(fmt::format("sox -n -r 22050 -c 1 '{}' trim 0 1.5", pause.string()));
    const fs::path both = files / "both.wav";
    audiotests::run(fmt::format("sox '{}' '{}' '{}' '{}' '{}'", first.string(), pause.string(), second.string(),
                                pause.string(), both.string()));
    const DiarizationResult result = manager().process(both);
    const double duration = double(audiotests::soxSamples(both, files.path()).size()) / 22050.0;
    ASSERT_FALSE(result.segments.empty());
    float previousEnd = 0;
    for (const auto& segment : result.segments) {
        EXPECT_THAT(segment.speakerId, testing::MatchesRegex("S[1-9][0-9]*"));
        EXPECT_GE(segment.startTimeSeconds, previousEnd) << "turns overlap or are out of order";
        EXPECT_GE(segment.endTimeSeconds - segment.startTimeSeconds, 1.0f);
        EXPECT_LE(segment.endTimeSeconds, duration + 0.1);
        EXPECT_GE(segment.qualityScore, 0.0f);
        EXPECT_LE(segment.qualityScore, 1.0f);
        EXPECT_TRUE(result.speakerDatabase->contains(segment.speakerId));
        previousEnd = segment.endTimeSeconds;
    }
}

}  // namespace
