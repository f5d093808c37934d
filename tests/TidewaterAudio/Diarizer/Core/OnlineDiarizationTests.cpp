#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TidewaterAudio/Diarizer/Core/DiarizerManager.hpp"
#include "tests/TestSupport/TempDir.hpp"
#include "tests/TidewaterAudio/Diarizer/Core/DiarizerModelBundles.hpp"
#include "tests/TidewaterAudio/Shared/AudioTestSupport.hpp"

namespace {

namespace fs = std::filesystem;
using tidewater::DiarizerManager;
using tidewater::DiarizerModels;

struct Sentence {
    std::string voice;
    int amplitude;
    std::string text;
};

// Two espeak-ng voices, one loud and one quiet, taking turns: each sentence
// starts one second into its own ten-second chunk.
const std::vector<Sentence> sentences = {
    {"en+m3", 180, "The quick brown fox jumps over the lazy dog"},
    {"en+f4", 25, "She sells sea shells by the sea shore"},
    {"en+m3", 180, "A large fawn jumped quickly over white zinc boxes"},
};

fs::path makeRecording(const fs::path& folder) {
    std::string parts;
    for (std::size_t i = 0; i < sentences.size(); ++i) {
        const fs::path spoken = folder / ("sentence" + std::to_string(i) + ".wav");
        const fs::path placed = folder / ("placed" + std::to_string(i) + ".wav");
        audiotests::run("espeak-ng -v " + sentences[i].voice + " -a " + std::to_string(sentences[i].amplitude) +
                        " -w '" + spoken.string() + "' '" + sentences[i].text + "'");
        audiotests::run("sox '" + spoken.string() + "' -r 16000 -c 1 -b 16 '" + placed.string() +
                        "' pad 1.0 10 trim 0 10");
        parts += " '" + placed.string() + "'";
    }
    const fs::path recording = folder / "recording.wav";
    audiotests::run("sox" + parts + " '" + recording.string() + "'");
    return recording;
}

struct Span {
    double start;
    double end;
};

// Where each chunk's sentence is audible, by a plain level detector.
std::vector<Span> spokenSpans(const std::vector<float>& samples) {
    std::vector<Span> spans;
    for (std::size_t chunk = 0; chunk < sentences.size(); ++chunk) {
        std::size_t first = 0, last = 0;
        bool found = false;
        for (std::size_t i = chunk * 160000; i < (chunk + 1) * 160000 && i < samples.size(); ++i) {
            if (std::fabs(samples[i]) < 0.005f) continue;
            if (!found) first = i;
            found = true;
            last = i;
        }
        spans.push_back({first / 16000.0, last / 16000.0});
    }
    return spans;
}

class OnlineDiarizationTest : public testing::Test {
protected:
    void SetUp() override {
        diarizertests::writeDiarizerBundles(folder / "models");
        samples = audiotests::soxSamples(makeRecording(folder.path()), folder.path());
        ASSERT_EQ(samples.size(), 480000u);
    }

    DiarizerModels models() const {
        return DiarizerModels::load(folder / "models" / "pyannote_segmentation.mlmodelc",
                                    folder / "models" / "wespeaker_v2.mlmodelc");
    }

    testsupport::TempDir folder;
    std::vector<float> samples;
};

TEST_F(OnlineDiarizationTest, TwoVoicesTakingTurnsGetTwoSpeakersAtTheirTimes) {
    DiarizerManager manager;
    manager.initialize(models());
    const auto result = manager.performCompleteDiarization(samples);
    const std::vector<Span> spoken = spokenSpans(samples);
    const std::vector<std::string> expected = {"1", "2", "1"};
    for (std::size_t chunk = 0; chunk < sentences.size(); ++chunk) {
        double first = 1e9, last = -1;
        for (const auto& segment : result.segments) {
            if (segment.startTimeSeconds < chunk * 10.0 || segment.startTimeSeconds >= (chunk + 1) * 10.0) continue;
            EXPECT_EQ(segment.speakerId, expected[chunk]) << "sentence " << chunk;
            first = std::min(first, static_cast<double>(segment.startTimeSeconds));
            last = std::max(last, static_cast<double>(segment.endTimeSeconds));
        }
        EXPECT_NEAR(first, spoken[chunk].start, 0.35) << "sentence " << chunk;
        EXPECT_NEAR(last, spoken[chunk].end, 0.35) << "sentence " << chunk;
    }
    EXPECT_EQ(manager.speakerManager.speakerIds(), (std::vector<std::string>{"1", "2"}));

    // A second run over the same recording finds the same two voices.
    const auto again = manager.performCompleteDiarization(samples);
    ASSERT_EQ(again.segments.size(), result.segments.size());
    for (std::size_t i = 0; i < again.segments.size(); ++i) EXPECT_EQ(again.segments[i].speakerId, result.segments[i].speakerId);
    EXPECT_EQ(manager.speakerManager.speakerCount(), 2u);
}

TEST_F(OnlineDiarizationTest, OneEmbeddingOfASpanThroughTheRealNetworks) {
    DiarizerManager manager;
    manager.initialize(models());
    const std::vector<float> firstSentence(samples.begin(), samples.begin() + 160000);
    const auto embedding = manager.extractSpeakerEmbedding(firstSentence);
    ASSERT_EQ(embedding.size(), 256u);
    EXPECT_NEAR(std::hypot(embedding[0], embedding[1]), 1.0f, 1e-5);
    EXPECT_TRUE(manager.validateEmbedding(embedding));
}

}  // namespace
