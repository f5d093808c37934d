#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HollowfenCore/Logging/Logging.hpp"
#include "Susurrant/Core/Audio/AudioProcessor.hpp"
#include "Susurrant/Core/Audio/EnergyVAD.hpp"
#include "Susurrant/Core/Audio/VADAudioChunker.hpp"
#include "Susurrant/Utilities/WhisperError.hpp"
#include "tests/Susurrant/Core/Audio/TestAudio.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace susurrant {
namespace {

// Judges frames from a fixed list and counts its calls.
class ScriptedVAD : public VoiceActivityDetector {
public:
    explicit ScriptedVAD(std::vector<bool> flags) : VoiceActivityDetector(16000, 1600, 0), flags_(std::move(flags)) {}
    std::vector<bool> voiceActivity(const std::vector<float>&) const override {
        ++calls;
        return flags_;
    }
    mutable int calls = 0;

private:
    std::vector<bool> flags_;
};

// Speech with pauses, 40 s at 16 kHz, made by espeak-ng and sox.
const std::vector<float>& fortySecondsOfSpeech() {
    static const std::vector<float> samples = [] {
        testsupport::TempDir folder;
        std::vector<std::string> parts;
        const char* sentences[] = {"The river flows past the old mill and into the valley below.",
                                   "Fishermen wait on the banks for the morning light.",
                                   "Later the water turns grey and the wind picks up across the lake.",
                                   "At night the town is quiet and only the current can be heard."};
        int n = 0;
        for (const char* sentence : sentences) {
            auto spoken = testaudio::speak(folder.path(), "part" + std::to_string(n), sentence);
            auto padded = folder / ("padded" + std::to_string(n++) + ".wav");
            testaudio::sox({spoken.string(), "-r", "16000", "-c", "1", padded.string(), "pad", "0", "2.5"});
            parts.push_back(padded.string());
        }
        auto joined = folder / "joined.wav";
        std::vector<std::string> args = parts;
        args.insert(args.end(), {joined.string(), "pad", "0", "40", "trim", "0", "40"});
        testaudio::sox(args);
        return testaudio::samplesBySox(joined, folder.path());
    }();
    return samples;
}

TEST(EnergyVADTest, FramesOfSpeechAgainstNumpy) {
    testsupport::TempDir folder;
    std::vector<float> samples(fortySecondsOfSpeech().begin(), fortySecondsOfSpeech().begin() + 20000);
    auto flags = EnergyVAD().voiceActivity(samples);
    ASSERT_EQ(flags.size(), 13u);
    testaudio::writeRawFloats(folder / "first.raw", samples);
    std::string reference = testaudio::numpy(
        "print(''.join('1' if np.sqrt(np.mean(x[i:i+1600].astype(np.float64)**2)) > 0.02 else '0'"
        " for i in range(0, len(x), 1600)))",
        folder / "first.raw");
    std::string ours;
    for (bool flag : flags) ours += flag ? '1' : '0';
    EXPECT_EQ(ours + "\n", reference);
}

TEST(EnergyVADTest, SecondsAndIndices) {
    auto vad = EnergyVAD::withSeconds(16000, 0.1f, 0.025f, 0.02f);
    EXPECT_EQ(vad.frameLengthSamples(), 1600);
    EXPECT_EQ(vad.frameOverlapSamples(), 400);
    EXPECT_EQ(vad.voiceActivityIndexToAudioSampleIndex(3), 4800);
    EXPECT_FLOAT_EQ(vad.voiceActivityIndexToSeconds(3), 0.3f);
    EXPECT_THROW(EnergyVAD(16000, 0, 0, 0.02f), std::invalid_argument);
}

TEST(EnergyVADTest, ActiveChunksAndLongestSilence) {
    std::vector<float> samples(5000, 0.0f);
    for (int i = 0; i < 3200; ++i) samples[i] = 0.5f;
    for (int i = 4800; i < 5000; ++i) samples[i] = 0.5f;
    using Ranges = std::vector<std::pair<std::int64_t, std::int64_t>>;
    EXPECT_EQ(AudioProcessor::calculateNonSilentChunks(samples), (Ranges{{0, 3200}, {4800, 5000}}));
    EnergyVAD vad;
    EXPECT_EQ(vad.findLongestSilence({false, true, false}), (std::pair<std::int64_t, std::int64_t>{0, 1}));
    EXPECT_EQ(vad.findLongestSilence({true, false, false, true, false}), (std::pair<std::int64_t, std::int64_t>{1, 3}));
    EXPECT_FALSE(vad.findLongestSilence({true, true}));
    EXPECT_FALSE(vad.findLongestSilence({}));
}

TEST(VADAudioChunkerTest, ShortAudioIsOneChunkWithoutDetection) {
    auto vad = std::make_shared<ScriptedVAD>(std::vector<bool>{});
    VADAudioChunker chunker(16000, vad);
    std::vector<float> audio(480000, 0.1f);
    auto chunks = chunker.chunkAll(audio, 480000, std::nullopt);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].seekOffsetIndex, 0);
    EXPECT_EQ(chunks[0].audioSamples.size(), 480000u);
    EXPECT_EQ(vad->calls, 0);
}

TEST(VADAudioChunkerTest, CutFallsInTheQuietOfTheSecondHalf) {
    const auto& audio = fortySecondsOfSpeech();
    ASSERT_EQ(audio.size(), 640000u);
    hollowfen::Logging::updateLogLevel(hollowfen::Logging::LogLevel::debug);
    std::vector<std::string> lines;
    hollowfen::Logging::updateCallback([&](const std::string& line) { lines.push_back(line); });
    auto chunks = VADAudioChunker().chunkAll(audio, 480000, std::nullopt);
    hollowfen::Logging::updateLogLevel(hollowfen::Logging::LogLevel::none);
    hollowfen::Logging::updateCallback(nullptr);

    ASSERT_EQ(chunks.size(), 2u);
    auto cut = chunks[1].seekOffsetIndex;
    EXPECT_GE(cut, 240000);
    EXPECT_LE(cut, 480000);
    EXPECT_EQ(chunks[0].audioSamples.size(), static_cast<std::size_t>(cut));
    EXPECT_EQ(cut + static_cast<std::int64_t>(chunks[1].audioSamples.size()), 640000);
    // The frame at the cut is quiet.
    std::vector<float> atCut(audio.begin() + cut, audio.begin() + cut + 1600);
    EXPECT_LE(AudioProcessor::calculateAverageEnergy(atCut), 0.02f);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("Found chunk from 0.00 to ", 0), 0u);
}

// Tones with quiet stretches from sox: 0–18 s tone, 18–22 s quiet, 22–49 s
// tone, 49–50.3 s quiet.
std::vector<float> tonesWithPauses(const testsupport::TempDir& folder) {
    auto first = folder / "first.wav";
    auto second = folder / "second.wav";
    auto joined = folder / "tones.wav";
    testaudio::sox({"-n", "-r", "16000", "-c", "1", first.string(), "synth", "18", "sine", "440", "vol", "0.5", "pad", "0", "4"});
    testaudio::sox({"-n", "-r", "16000", "-c", "1", second.string(), "synth", "27", "sine", "300", "vol", "0.5", "pad", "0", "1.3"});
    testaudio::sox({first.string(), second.string(), joined.string()});
    return testaudio::samplesBySox(joined, folder.path());
}

// The mend: what is left after the last cut is kept, however short.
TEST(VADAudioChunkerTest, ARemainderShorterThanThePaddingIsKept) {
    testsupport::TempDir folder;
    auto audio = tonesWithPauses(folder);
    ASSERT_EQ(audio.size(), 804800u);
    // Cuts in the middle of each pause: 20 s, then 49.5 s (the pause as far
    // as the second window reaches), leaving 0.8 s.
    auto chunks = VADAudioChunker().chunkAll(audio, 480000, std::nullopt);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].seekOffsetIndex, 0);
    EXPECT_EQ(chunks[1].seekOffsetIndex, 320000);
    EXPECT_EQ(chunks[2].seekOffsetIndex, 792000);
    EXPECT_EQ(chunks[2].audioSamples.size(), 12800u);
    EXPECT_EQ(chunks[2].audioSamples, std::vector<float>(audio.begin() + 792000, audio.end()));

    // A whole clip shorter than the padding becomes a chunk of its own.
    DecodingOptions options;
    options.clipTimestamps = {10.0f, 10.5f};
    auto clipped = VADAudioChunker().chunkAll(audio, 480000, options);
    ASSERT_EQ(clipped.size(), 1u);
    EXPECT_EQ(clipped[0].seekOffsetIndex, 160000);
    EXPECT_EQ(clipped[0].audioSamples.size(), 8000u);
}

TEST(VADAudioChunkerTest, TheTailAfterALateCutIsItsOwnChunk) {
    // The second half's quiet frames 96…99 put the cut at 16000 × 10 + 98 ×
    // 1600 = 316800, leaving 13200 samples, under the one-second padding.
    std::vector<bool> flags(100, true);
    for (int i = 96; i < 100; ++i) flags[i] = false;
    auto vad = std::make_shared<ScriptedVAD>(flags);
    std::vector<float> audio(330000, 0.1f);
    auto chunks = VADAudioChunker(16000, vad).chunkAll(audio, 320000, std::nullopt);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].audioSamples.size(), 316800u);
    EXPECT_EQ(chunks[1].seekOffsetIndex, 316800);
    EXPECT_EQ(chunks[1].audioSamples.size(), 13200u);
    EXPECT_EQ(vad->calls, 1);
}

TEST(VADAudioChunkerTest, ClipsBeyondTheAudio) {
    std::vector<float> audio(16000 * 35, 0.1f);
    DecodingOptions pastTheEnd;
    pastTheEnd.clipTimestamps = {40.0f, 50.0f};
    try {
        VADAudioChunker().chunkAll(audio, 480000, pastTheEnd);
        ADD_FAILURE() << "no error";
    } catch (const WhisperError& error) {
        EXPECT_EQ(error.kind(), WhisperError::Kind::audioProcessingFailed);
        EXPECT_EQ(error.message(), "startIndex is outside the buffer size");
    }
    DecodingOptions startOnly;
    startOnly.clipTimestamps = {40.0f};
    EXPECT_TRUE(VADAudioChunker().chunkAll(audio, 480000, startOnly).empty());
    // A clip running past the end stops at the last sample.
    DecodingOptions longClip;
    longClip.clipTimestamps = {20.0f, 60.0f};
    auto chunks = VADAudioChunker().chunkAll(audio, 480000, longClip);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].seekOffsetIndex, 320000);
    EXPECT_EQ(chunks[0].audioSamples.size(), 240000u);
}

std::shared_ptr<TranscriptionResult> resultWithSegment(float start) {
    TranscriptionSegment segment;
    segment.seek = 0;
    segment.start = start;
    segment.end = start + 1;
    segment.words = std::vector<WordTiming>{{" a", {1}, start, start + 0.5f, 1}};
    return std::make_shared<TranscriptionResult>("a", std::vector<TranscriptionSegment>{segment}, "en",
                                                 TranscriptionTimings{}, std::nullopt);
}

TEST(VADAudioChunkerTest, ResultsMoveOntoTheRecordingsTimeLine) {
    std::vector<AudioChunk> chunks{{0, {}}, {480000, {}}, {960000, {}}};
    auto first = resultWithSegment(1.0f);
    auto third = resultWithSegment(2.0f);
    using Outcomes = Outcome<TranscriptionResultList>;
    std::vector<Outcomes> outcomes{Outcomes::success({first}),
                                   Outcomes::failure(std::make_exception_ptr(WhisperError::transcriptionFailed("Mel output is nil"))),
                                   Outcomes::success({third})};
    auto placed = AudioChunking::updateSeekOffsetsForResults(outcomes, chunks);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0], first);
    EXPECT_EQ(placed[1], third);
    EXPECT_EQ(first->seekTime(), 0.0f);
    EXPECT_EQ(third->seekTime(), 60.0f);
    auto moved = third->segments().front();
    EXPECT_EQ(moved.seek, 960000);
    EXPECT_EQ(moved.start, 62.0f);
    EXPECT_EQ(moved.words->front().end, 62.5f);
}

}  // namespace
}  // namespace susurrant

namespace susurrant {
namespace {

// A failed chunk's error may quote what was decoded; its line is debug only.
TEST(VADAudioChunkerTest, AFailedChunkIsLoggedAtDebugOnly) {
    std::vector<AudioChunk> chunks{{0, {}}};
    using Outcomes = Outcome<TranscriptionResultList>;
    std::vector<Outcomes> failed{Outcomes::failure(std::make_exception_ptr(WhisperError::decodingFailed("stuck on: lemon lemon")))};
    std::vector<std::string> lines;
    hollowfen::Logging::updateCallback([&](const std::string& line) { lines.push_back(line); });
    hollowfen::Logging::updateLogLevel(hollowfen::Logging::LogLevel::info);
    EXPECT_TRUE(AudioChunking::updateSeekOffsetsForResults(failed, chunks).empty());
    EXPECT_TRUE(lines.empty());
    hollowfen::Logging::updateLogLevel(hollowfen::Logging::LogLevel::debug);
    AudioChunking::updateSeekOffsetsForResults(failed, chunks);
    hollowfen::Logging::updateLogLevel(hollowfen::Logging::LogLevel::none);
    hollowfen::Logging::updateCallback(nullptr);
    EXPECT_EQ(lines, std::vector<std::string>{"Error transcribing chunk 0: stuck on: lemon lemon"});
}

}  // namespace
}  // namespace susurrant
