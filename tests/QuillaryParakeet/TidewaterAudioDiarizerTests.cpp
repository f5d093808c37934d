#include "QuillaryParakeet/TidewaterAudioDiarizer.hpp"

#include <fstream>
#include <mutex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Platform/AVAudio/PCM16WAV.hpp"
#include "Platform/Concurrency/Cancellation.hpp"
#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizerModels.hpp"
#include "TidewaterAudio/Shared/Download/ModelHub.hpp"
#include "tests/TestSupport/LogLines.hpp"
#include "tests/TestSupport/TempDir.hpp"
#include "tests/TidewaterAudio/Diarizer/Offline/OfflineTestSupport.hpp"

namespace {

namespace fs = std::filesystem;
using quillary::SpeakerSegment;
using quillary::parakeet::TidewaterAudioDiarizer;

tidewater::TimedSpeakerSegment turn(const std::string& label, float start = 0, float end = 1) {
    return tidewater::TimedSpeakerSegment(label, {}, start, end, 1.0f);
}

std::vector<int> speakersOf(const std::vector<std::string>& labels) {
    std::vector<tidewater::TimedSpeakerSegment> segments;
    for (const auto& label : labels) segments.push_back(turn(label));
    std::vector<int> speakers;
    for (const SpeakerSegment& segment : TidewaterAudioDiarizer::map(segments)) speakers.push_back(segment.speaker);
    return speakers;
}

struct SpeakerCase {
    std::vector<std::string> labels;
    std::vector<int> speakers;
};

class SpeakerMapTest : public testing::TestWithParam<SpeakerCase> {};

TEST_P(SpeakerMapTest, EachLabelHasItsOwnSpeaker) { EXPECT_EQ(speakersOf(GetParam().labels), GetParam().speakers); }

INSTANTIATE_TEST_SUITE_P(
    Labels, SpeakerMapTest,
    testing::Values(
        // The toolkit's own labels count from 1.
        SpeakerCase{{"S1", "S2", "S10"}, {0, 1, 9}}, SpeakerCase{{"S2", "S1", "S2"}, {1, 0, 1}},
        // Alone, labels without a usable number are the first speaker.
        SpeakerCase{{"S0"}, {0}}, SpeakerCase{{"-3"}, {0}}, SpeakerCase{{"speaker_2"}, {0}}, SpeakerCase{{""}, {0}},
        SpeakerCase{{"S99999999999999999999"}, {0}}, SpeakerCase{{"S 2"}, {0}}, SpeakerCase{{"+3"}, {2}},
        // Beside numbered labels they take the lowest numbers left free.
        SpeakerCase{{"S0", "S1"}, {1, 0}}, SpeakerCase{{"S1", "S0", "", "S3"}, {0, 1, 3, 2}},
        SpeakerCase{{"speaker_2", "-3", "S2"}, {0, 2, 1}},
        // Two spellings of one number are still two speakers.
        SpeakerCase{{"S2", "2", "+2"}, {1, 0, 2}}));

TEST(SpeakerMapTest, TimesAreWidenedAndOrderKept) {
    const auto mapped = TidewaterAudioDiarizer::map({turn("S2", 0.25f, 1.5f), turn("S1", 1.5f, 2.75f)});
    EXPECT_EQ(mapped, (std::vector<SpeakerSegment>{{1, 0.25, 1.5}, {0, 1.5, 2.75}}));
    EXPECT_TRUE(TidewaterAudioDiarizer::map({}).empty());
}

TEST(DiarizerProgressTest, WindowsDoneOverTheEstimate) {
    EXPECT_DOUBLE_EQ(TidewaterAudioDiarizer::progressFraction(1, 4), 0.25);
    EXPECT_DOUBLE_EQ(TidewaterAudioDiarizer::progressFraction(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(TidewaterAudioDiarizer::progressFraction(3, 0), 3.0);
}

// The toolkit's default cache holds the generated random-weight model set,
// so the adapter's own manager prepares it without the hub.
class TidewaterAudioDiarizerTest : public testing::Test {
protected:
    TidewaterAudioDiarizerTest() : wasOffline_(tidewater::ModelHub::offlineMode()) {
        offlinetests::copyModelSet(
            tidewater::OfflineDiarizerModels::repositoryFolder(tidewater::OfflineDiarizerModels::defaultModelsDirectory()));
        tidewater::ModelHub::setOfflineMode(true);
        quillary::LogStore::shared().clear();
    }
    ~TidewaterAudioDiarizerTest() override { tidewater::ModelHub::setOfflineMode(wasOffline_); }

    fs::path wavFile(const std::vector<float>& samples) {
        const fs::path path = files / "episode.wav";
        const auto bytes = platform::avaudio::pcm16WAVBytes(samples, 1, 16000);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    // Soft sound over [0, 6) s and loud sound over [8, 14) s: the tiny
    // segmentation model hears two speakers.
    fs::path twoSpeakers() {
        std::vector<float> audio = offlinetests::tone(6, 0.15);
        offlinetests::append(audio, offlinetests::silence(2));
        offlinetests::append(audio, offlinetests::tone(6, 0.5, 180));
        offlinetests::append(audio, offlinetests::silence(2));
        return wavFile(audio);
    }

    testsupport::TempDir files;
    bool wasOffline_;
};

TEST_F(TidewaterAudioDiarizerTest, TwoSpeakersBecomeZeroAndOneWithRisingProgress) {
    std::mutex lock;
    std::vector<double> reports;
    TidewaterAudioDiarizer diarizer;
    const auto segments = diarizer.diarize(
        twoSpeakers(),
        [&](double fraction) {
            std::lock_guard guard(lock);
            reports.push_back(fraction);
        },
        {});
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].speaker, 0);
    EXPECT_NEAR(segments[0].start, 0, 0.2);
    EXPECT_NEAR(segments[0].end, 6, 0.2);
    EXPECT_EQ(segments[1].speaker, 1);
    EXPECT_NEAR(segments[1].start, 8, 0.2);
    EXPECT_NEAR(segments[1].end, 14, 0.2);

    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_GT(reports.front(), 0);
    EXPECT_DOUBLE_EQ(reports.back(), 1.0);

    const auto lines = testsupport::logLines("Diarize");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].message, "Diarization started");
    EXPECT_EQ(lines[0].context, (quillary::LogContext{{"file", "episode.wav"}}));
    EXPECT_EQ(lines[1].message, "Diarization finished");
    EXPECT_EQ(lines[1].context, (quillary::LogContext{{"segments", "2"}}));
}

TEST_F(TidewaterAudioDiarizerTest, RunsWithoutAProgressCallback) {
    EXPECT_EQ(TidewaterAudioDiarizer().diarize(twoSpeakers(), {}, {}).size(), 2u);
}

TEST_F(TidewaterAudioDiarizerTest, ToolkitErrorsAndCancellationPassThroughUnlogged) {
    TidewaterAudioDiarizer diarizer;
    EXPECT_THROW(diarizer.diarize(wavFile(offlinetests::silence(12)), {}, {}), std::exception);
    EXPECT_THROW(diarizer.diarize(files / "missing.wav", {}, {}), std::exception);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(diarizer.diarize(twoSpeakers(), {}, stop.get_token()), platform::concurrency::CancelledError);
    for (const auto& line : testsupport::logLines("Diarize")) EXPECT_EQ(line.message, "Diarization started");
}

}  // namespace
