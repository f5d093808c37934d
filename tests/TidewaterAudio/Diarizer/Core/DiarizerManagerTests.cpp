#include "TidewaterAudio/Diarizer/Core/DiarizerManager.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TidewaterAudio/Diarizer/Core/DiarizerError.hpp"
#include "tests/TidewaterAudio/Diarizer/Core/ScriptedDiarizerModels.hpp"

namespace {

using diarizertests::appendMarker;
using tidewater::DiarizerConfig;
using tidewater::DiarizerError;
using tidewater::DiarizerManager;
using tidewater::TimedSpeakerSegment;

constexpr double step = 0.016875;

struct Turn {
    std::string speaker;
    double start;
    double end;
};

std::vector<Turn> turnsOf(const std::vector<TimedSpeakerSegment>& segments) {
    std::vector<Turn> turns;
    for (const auto& s : segments) turns.push_back({s.speakerId, s.startTimeSeconds, s.endTimeSeconds});
    return turns;
}

void expectTurns(const std::vector<TimedSpeakerSegment>& segments, const std::vector<Turn>& expected) {
    const auto turns = turnsOf(segments);
    ASSERT_EQ(turns.size(), expected.size());
    for (std::size_t i = 0; i < turns.size(); ++i) {
        EXPECT_EQ(turns[i].speaker, expected[i].speaker) << "turn " << i;
        EXPECT_NEAR(turns[i].start, expected[i].start, 1e-4) << "turn " << i;
        EXPECT_NEAR(turns[i].end, expected[i].end, 1e-4) << "turn " << i;
    }
}

// Frames that lie wholly inside [from, to) seconds at 16 kHz.
double firstFrameTime(double from) { return std::ceil(from * 16000 / 270) * step; }
double endFrameTime(double to) { return std::floor(to * 16000 / 270) * step; }

class DiarizerManagerTest : public testing::Test {
protected:
    DiarizerManager makeManager(DiarizerConfig config = DiarizerConfig::defaultConfig(), bool alwaysSpeaking = false) {
        DiarizerManager manager(config);
        segmentation = alwaysSpeaking ? diarizertests::alwaysSpeakingSegmentation() : diarizertests::markerSegmentation();
        embedding = diarizertests::markerEmbedding();
        manager.initialize(diarizertests::scriptedModels(segmentation, embedding));
        return manager;
    }

    std::shared_ptr<diarizertests::ScriptedModel> segmentation;
    std::shared_ptr<diarizertests::ScriptedModel> embedding;
};

TEST_F(DiarizerManagerTest, ConstructionSetsTheDatabaseFromTheConfiguration) {
    const DiarizerManager manager;
    EXPECT_FALSE(manager.isAvailable());
    EXPECT_EQ(manager.segmentationModel(), nullptr);
    EXPECT_FLOAT_EQ(manager.speakerManager.speakerThreshold, 0.84f);
    EXPECT_FLOAT_EQ(manager.speakerManager.embeddingThreshold, 0.56f);
    EXPECT_EQ(manager.speakerManager.nextSpeakerId(), 1);
    EXPECT_EQ(manager.speakerManager.speakerCount(), 0u);
}

TEST_F(DiarizerManagerTest, AManagerWithoutModelsRefusesToRun) {
    DiarizerManager manager;
    const std::vector<float> audio(16000, 0.0f);
    try {
        manager.performCompleteDiarization(audio);
        FAIL() << "ran without models";
    } catch (const DiarizerError& error) {
        EXPECT_EQ(error.kind(), DiarizerError::Kind::notInitialized);
    }
    DiarizerManager ready = makeManager();
    ready.cleanup();
    EXPECT_FALSE(ready.isAvailable());
    EXPECT_THROW(ready.performCompleteDiarization(audio), DiarizerError);
}

TEST_F(DiarizerManagerTest, TwentyFiveSecondsMakeThreeChunksAndFourReports) {
    DiarizerManager manager = makeManager();
    std::vector<float> audio;
    appendMarker(audio, 25.0, 0.0f);
    std::vector<double> progress;
    const auto result = manager.performCompleteDiarization(audio, 16000, 0.0, [&](double p) { progress.push_back(p); });
    EXPECT_THAT(progress, testing::ElementsAre(0.4, 0.8, 1.0, 1.0));
    ASSERT_EQ(segmentation->calls.size(), 3u);
    EXPECT_EQ(segmentation->calls[2].at("audio").size(), 160000u);
    EXPECT_TRUE(result.segments.empty());
    EXPECT_FALSE(result.timings);
    EXPECT_FALSE(result.speakerDatabase);
}

TEST_F(DiarizerManagerTest, ChunksStartAtWholeStepsAndTheLastIsZeroPadded) {
    DiarizerManager manager = makeManager();
    std::vector<float> audio;
    appendMarker(audio, 10.0, 0.5f);
    appendMarker(audio, 10.0, 0.25f);
    appendMarker(audio, 5.0, 0.125f);
    manager.performCompleteDiarization(audio);
    ASSERT_EQ(segmentation->calls.size(), 3u);
    EXPECT_EQ(segmentation->calls[0].at("audio")[159999], 0.5f);
    EXPECT_EQ(segmentation->calls[1].at("audio")[0], 0.25f);
    const auto& last = segmentation->calls[2].at("audio");
    EXPECT_EQ(last[79999], 0.125f);
    EXPECT_EQ(last[80000], 0.0f);
    EXPECT_EQ(last[159999], 0.0f);
}

TEST_F(DiarizerManagerTest, NothingToDoOrNowhereToGo) {
    std::vector<double> progress;
    DiarizerManager empty = makeManager();
    EXPECT_TRUE(empty.performCompleteDiarization({}, 16000, 0.0, [&](double p) { progress.push_back(p); }).segments.empty());
    EXPECT_THAT(progress, testing::ElementsAre(1.0));
    EXPECT_TRUE(segmentation->calls.empty());

    DiarizerConfig backwards;
    backwards.chunkOverlap = 12.0f;
    DiarizerManager negative = makeManager(backwards);
    std::vector<float> audio(32000, 0.5f);
    EXPECT_TRUE(negative.performCompleteDiarization(audio).segments.empty());
    EXPECT_TRUE(segmentation->calls.empty());

    const struct {
        std::string name;
        float duration, overlap;
        std::int64_t rate;
    } refused[] = {{"no step", 10.0f, 10.2f, 16000},
                   {"infinite chunk", INFINITY, 0.0f, 16000},
                   {"NaN overlap", 10.0f, NAN, 16000},
                   {"no sample rate", 10.0f, 0.0f, 0}};
    for (const auto& c : refused) {
        DiarizerConfig config;
        config.chunkDuration = c.duration;
        config.chunkOverlap = c.overlap;
        DiarizerManager manager = makeManager(config);
        EXPECT_THROW(manager.performCompleteDiarization(audio, c.rate), DiarizerError) << c.name;
    }
}

TEST_F(DiarizerManagerTest, TwoVoicesGetTheirOwnSpeakersAndTurnTimes) {
    DiarizerManager manager = makeManager();
    std::vector<float> audio;
    appendMarker(audio, 1.0, 0.0f);
    appendMarker(audio, 3.0, 0.5f);   // voice A, 1 – 4 s
    appendMarker(audio, 1.0, 0.0f);
    appendMarker(audio, 3.0, 0.25f);  // voice B, 5 – 8 s
    appendMarker(audio, 4.0, 0.0f);
    appendMarker(audio, 2.5, 0.125f);  // voice B again, now local speaker 0, 12 – 14.5 s
    appendMarker(audio, 0.5, 0.0f);
    appendMarker(audio, 3.0, 0.375f);  // voice A, now local speaker 1, 15 – 18 s
    const auto result = manager.performCompleteDiarization(audio, 16000, 30.0);
    expectTurns(result.segments, {{"1", 30 + firstFrameTime(1), 30 + endFrameTime(4)},
                                  {"2", 30 + firstFrameTime(5), 30 + endFrameTime(8)},
                                  {"2", 40 + firstFrameTime(2), 40 + endFrameTime(4.5)},
                                  {"1", 40 + firstFrameTime(5), 40 + endFrameTime(8)}});
    EXPECT_EQ(manager.speakerManager.speakerIds(), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(result.segments[0].embedding, diarizertests::voice(0));
}

TEST_F(DiarizerManagerTest, TheSameVoiceKeepsItsIdAcrossRuns) {
    DiarizerManager manager = makeManager();
    std::vector<float> first, second;
    // Local speaker 0 is tracked first, so voice A becomes 1 though B talks first.
    appendMarker(first, 3.0, 0.25f);
    appendMarker(first, 3.0, 0.5f);
    appendMarker(second, 2.0, 0.0f);
    appendMarker(second, 3.0, 0.375f);
    appendMarker(second, 3.0, 0.125f);
    const auto one = manager.performCompleteDiarization(first);
    const auto two = manager.performCompleteDiarization(second);
    ASSERT_EQ(one.segments.size(), 2u);
    EXPECT_EQ(one.segments[0].speakerId, "2");
    EXPECT_EQ(one.segments[1].speakerId, "1");
    ASSERT_EQ(two.segments.size(), 2u);
    EXPECT_EQ(two.segments[0].speakerId, "1");
    EXPECT_EQ(two.segments[1].speakerId, "2");
    EXPECT_EQ(manager.speakerManager.speakerCount(), 2u);
}

TEST_F(DiarizerManagerTest, OverlappedFramesAreLeftOutOfEveryMask) {
    DiarizerManager manager = makeManager();
    std::vector<float> audio;
    diarizertests::appendFrames(audio, 150, 0.5f);
    diarizertests::appendFrames(audio, 150, 0.75f);
    diarizertests::appendFrames(audio, 150, 0.25f);
    const auto result = manager.performCompleteDiarization(audio);
    ASSERT_EQ(embedding->calls.size(), 2u);
    const auto& maskA = embedding->calls[0].at("mask");
    EXPECT_EQ(maskA[149], 1.0f);
    EXPECT_EQ(maskA[150], 0.0f);
    EXPECT_EQ(embedding->calls[1].at("mask")[300], 1.0f);
    // Each speaker's turn runs through the overlap.
    expectTurns(result.segments, {{"1", 0.0, 300 * step}, {"2", 150 * step, 450 * step}});
}

TEST_F(DiarizerManagerTest, ShortOrBarelyActiveSpeakersGetNoSegment) {
    DiarizerConfig config;
    config.minSpeechDuration = 2.0f;
    DiarizerManager strict = makeManager(config);
    std::vector<float> audio;
    appendMarker(audio, 100 * 270 / 16000.0, 0.0f);
    appendMarker(audio, 100 * 270 / 16000.0, 0.5f);  // frames 100 – 199: 1.6875 to 3.375 s
    appendMarker(audio, 2.0, 0.0f);
    EXPECT_TRUE(strict.performCompleteDiarization(audio).segments.empty());
    DiarizerManager lenient = makeManager();
    expectTurns(lenient.performCompleteDiarization(audio).segments, {{"1", 1.6875, 3.375}});

    // Exactly minActiveFramesCount active frames: no id, so no segment.
    DiarizerConfig tiny;
    tiny.minSpeechDuration = 0.1f;
    tiny.minActiveFramesCount = 10.0f;
    DiarizerManager edge = makeManager(tiny);
    std::vector<float> ten;
    appendMarker(ten, 10 * 270 / 16000.0, 0.5f);
    appendMarker(ten, 1.0, 0.0f);
    EXPECT_TRUE(edge.performCompleteDiarization(ten).segments.empty());
    std::vector<float> eleven;
    appendMarker(eleven, 11 * 270 / 16000.0, 0.5f);
    appendMarker(eleven, 1.0, 0.0f);
    EXPECT_EQ(edge.performCompleteDiarization(eleven).segments.size(), 1u);
}

TEST_F(DiarizerManagerTest, SegmentsEndWithTheRecording) {
    DiarizerManager manager = makeManager(DiarizerConfig::defaultConfig(), true);
    manager.initialize(diarizertests::scriptedModels(segmentation, diarizertests::constantEmbedding()));
    std::vector<float> audio;
    appendMarker(audio, 12.5, 0.5f);
    const auto result = manager.performCompleteDiarization(audio, 16000, 5.0);
    expectTurns(result.segments, {{"1", 5.0, 5.0 + 589 * step}, {"1", 15.0, 17.5}});
}

TEST_F(DiarizerManagerTest, OverlappingChunksDoNotRepeatASpeaker) {
    DiarizerConfig config;
    config.chunkOverlap = 5.0f;
    DiarizerManager manager = makeManager(config, true);
    manager.initialize(diarizertests::scriptedModels(segmentation, diarizertests::constantEmbedding()));
    std::vector<float> audio;
    appendMarker(audio, 20.0, 0.5f);
    const auto result = manager.performCompleteDiarization(audio);
    EXPECT_EQ(segmentation->calls.size(), 4u);
    expectTurns(result.segments, {{"1", 0.0, 20.0}});
}

TEST_F(DiarizerManagerTest, EightKilohertzChunksArePaddedToTheSegmentationWindow) {
    DiarizerManager manager = makeManager();
    std::vector<float> audio;
    appendMarker(audio, 2.0, 0.0f, 8000);
    appendMarker(audio, 12.0, 0.5f, 8000);
    const auto result = manager.performCompleteDiarization(audio, 8000);
    ASSERT_EQ(segmentation->calls.size(), 2u);
    const auto& first = segmentation->calls[0].at("audio");
    EXPECT_EQ(first[79999], 0.5f);
    EXPECT_EQ(first[80000], 0.0f);
    // Frame times still advance by 0.016875 s: 80000 samples of 270 are
    // 296 frames, read as 4.995 s, in each chunk of 10 s.
    ASSERT_FALSE(result.segments.empty());
    EXPECT_NEAR(result.segments[0].startTimeSeconds, std::ceil(16000 / 270.0) * step, 1e-4);
    EXPECT_NEAR(result.segments[0].endTimeSeconds, std::floor(80000 / 270.0) * step, 1e-4);
}

TEST_F(DiarizerManagerTest, DebugRunsReportTheDatabaseAndTimings) {
    DiarizerConfig config;
    config.debugMode = true;
    DiarizerManager manager = makeManager(config);
    std::vector<float> audio;
    appendMarker(audio, 3.0, 0.5f);
    const auto result = manager.performCompleteDiarization(audio);
    ASSERT_TRUE(result.speakerDatabase && result.timings);
    EXPECT_EQ(result.speakerDatabase->at("1"), diarizertests::voice(0));
    EXPECT_DOUBLE_EQ(result.timings->modelCompilationSeconds, 0.25);
    EXPECT_DOUBLE_EQ(result.timings->audioLoadingSeconds, 0.0);
}

TEST_F(DiarizerManagerTest, KnownSpeakersKeepTheirIds) {
    DiarizerManager manager = makeManager();
    tidewater::Speaker alice("alice", "Alice", diarizertests::voice(1), 10.0f);
    manager.initializeKnownSpeakers({alice});
    std::vector<float> audio;
    appendMarker(audio, 3.0, 0.25f);
    appendMarker(audio, 3.0, 0.5f);
    const auto result = manager.performCompleteDiarization(audio);
    ASSERT_EQ(result.segments.size(), 2u);
    EXPECT_EQ(result.segments[0].speakerId, "alice");
    EXPECT_EQ(result.segments[1].speakerId, "1");
}

TEST_F(DiarizerManagerTest, OneEmbeddingForASpan) {
    DiarizerManager manager = makeManager();
    std::vector<float> audio;
    appendMarker(audio, 4.0, 0.25f);
    EXPECT_EQ(manager.extractSpeakerEmbedding(audio), diarizertests::voice(1));
    ASSERT_EQ(embedding->calls.size(), 1u);
    EXPECT_EQ(embedding->calls[0].at("mask")[588], 1.0f);

    segmentation->description.outputDescriptionsByName.clear();
    try {
        manager.extractSpeakerEmbedding(audio);
        FAIL() << "no frame count";
    } catch (const DiarizerError& error) {
        EXPECT_THAT(error.what(), testing::HasSubstr("Cannot determine segmentation frame count from model output shape"));
    }
    EXPECT_THROW(DiarizerManager().extractSpeakerEmbedding(audio), DiarizerError);
}

TEST_F(DiarizerManagerTest, AFailingChunkEndsTheRunButKeepsEarlierSpeakers) {
    DiarizerManager manager(DiarizerConfig::defaultConfig());
    const auto marker = diarizertests::markerSegmentationScript();
    auto failing = std::make_shared<diarizertests::ScriptedModel>([marker](const diarizertests::Inputs& inputs) {
        if (inputs.at("audio")[0] == 0.25f) return std::map<std::string, platform::coreml::MLMultiArray>{};
        return marker(inputs);
    });
    manager.initialize(diarizertests::scriptedModels(failing, diarizertests::markerEmbedding()));
    std::vector<float> audio;
    appendMarker(audio, 10.0, 0.5f);
    appendMarker(audio, 10.0, 0.25f);
    try {
        manager.performCompleteDiarization(audio);
        FAIL() << "a chunk without segments passed";
    } catch (const DiarizerError& error) {
        EXPECT_THAT(error.what(), testing::HasSubstr("Missing segments output from segmentation model"));
    }
    EXPECT_EQ(manager.speakerManager.speakerIds(), (std::vector<std::string>{"1"}));
}

}  // namespace
