#include "TidewaterAudio/Diarizer/Offline/Segmentation/OfflineSegmentationProcessor.hpp"

#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Platform/Concurrency/Cancellation.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizationError.hpp"
#include "TidewaterAudio/Shared/ArrayAudioSampleSource.hpp"
#include "tests/TidewaterAudio/Diarizer/Offline/OfflineTestSupport.hpp"

namespace {

using testing::ElementsAre;
using tidewater::ArrayAudioSampleSource;
using tidewater::OfflineDiarizationError;
using tidewater::OfflineDiarizerConfig;
using tidewater::OfflineSegmentationProcessor;
using tidewater::SegmentationChunk;
using tidewater::SegmentationChunkContinuation;
using tidewater::SegmentationOutput;

class OfflineSegmentationProcessorTest : public testing::Test {
protected:
    SegmentationOutput run(std::vector<float> audio, const OfflineSegmentationProcessor::ChunkHandler& handler = {},
                           std::stop_token stop = {}) {
        const ArrayAudioSampleSource source(std::move(audio));
        return OfflineSegmentationProcessor().process(source, *models.segmentationModel, config, handler, stop);
    }

    tidewater::OfflineDiarizerModels models = offlinetests::loadModelSet();
    OfflineDiarizerConfig config;
};

// The slot pattern of frame f of window k, as seconds on the recording.
std::vector<float> weightsAt(const SegmentationOutput& output, std::size_t window, double seconds) {
    const auto frame = static_cast<std::size_t>((seconds - output.chunkOffsets[window]) / output.frameDuration);
    return output.speakerWeights[window][frame];
}

TEST_F(OfflineSegmentationProcessorTest, DecodesSilenceSoftAndLoudFramesIntoSlotsAndStreamsEveryWindow) {
    std::vector<float> audio = offlinetests::tone(4, 0.15);
    offlinetests::append(audio, offlinetests::silence(2));
    offlinetests::append(audio, offlinetests::tone(4, 0.5));
    std::vector<std::int64_t> handed;
    const SegmentationOutput output = run(audio, [&](const SegmentationChunk& chunk) {
        handed.push_back(chunk.chunkIndex);
        EXPECT_EQ(chunk.speakerWeights.size(), 589u);
        return SegmentationChunkContinuation::proceed;
    });
    EXPECT_EQ(output.numChunks, 5);  // 160000 samples at a 32000 step
    EXPECT_THAT(handed, ElementsAre(0, 1, 2, 3, 4));
    EXPECT_THAT(output.chunkOffsets, ElementsAre(0.0, 2.0, 4.0, 6.0, 8.0));
    EXPECT_EQ(output.numFrames, 589);
    EXPECT_EQ(output.numSpeakers, 3);
    EXPECT_DOUBLE_EQ(output.frameDuration, 10.0 / 589);
    EXPECT_THAT(weightsAt(output, 0, 2.0), ElementsAre(1, 0, 0));
    EXPECT_THAT(weightsAt(output, 0, 5.0), ElementsAre(0, 0, 0));
    EXPECT_THAT(weightsAt(output, 1, 8.0), ElementsAre(0, 1, 0));
    // Past the end of the audio the windows are zero-padded: silence.
    EXPECT_THAT(weightsAt(output, 4, 15.0), ElementsAre(0, 0, 0));
    for (const auto& window : output.logProbs) {
        for (const auto& row : window) {
            double total = 0;
            for (const float value : row) total += std::exp(double(value));
            ASSERT_NEAR(total, 1.0, 1e-5);
        }
    }
}

TEST_F(OfflineSegmentationProcessorTest, ThirtyThreeWindowsRunInTwoBatchesInOrder) {
    std::vector<float> audio = offlinetests::tone(33 * 2, 0.15);
    std::vector<std::int64_t> handed;
    const SegmentationOutput output = run(audio, [&](const SegmentationChunk& chunk) {
        handed.push_back(chunk.chunkIndex);
        return SegmentationChunkContinuation::proceed;
    });
    ASSERT_EQ(output.numChunks, 33);
    ASSERT_EQ(handed.size(), 33u);
    for (std::size_t i = 0; i < handed.size(); ++i) EXPECT_EQ(handed[i], std::int64_t(i));
    EXPECT_DOUBLE_EQ(output.chunkOffsets.back(), 64.0);
    // The last window starts one step before the end: its tail is silence.
    EXPECT_THAT(weightsAt(output, 32, 65.0), ElementsAre(1, 0, 0));
    EXPECT_THAT(weightsAt(output, 32, 67.0), ElementsAre(0, 0, 0));
}

TEST_F(OfflineSegmentationProcessorTest, AShortRecordingIsOneWindowAndAStopAnswerEndsOnlyTheHandOut) {
    int calls = 0;
    const auto stopAtOnce = [&](const SegmentationChunk&) {
        ++calls;
        return SegmentationChunkContinuation::stop;
    };
    EXPECT_THAT(run(offlinetests::tone(1, 0.5), stopAtOnce).chunkOffsets, ElementsAre(0.0));
    calls = 0;
    EXPECT_EQ(run(offlinetests::tone(12, 0.5), stopAtOnce).numChunks, 6);
    EXPECT_EQ(calls, 1);
}

TEST_F(OfflineSegmentationProcessorTest, RefusesEmptyAudioAndStopsWhenAsked) {
    try {
        run({});
        FAIL() << "empty audio was segmented";
    } catch (const OfflineDiarizationError& error) {
        EXPECT_EQ(error.kind(), OfflineDiarizationError::Kind::noSpeechDetected);
    }
    std::stop_source stop;
    int calls = 0;
    EXPECT_THROW(run(offlinetests::tone(80, 0.5),
                     [&](const SegmentationChunk&) {
                         if (++calls == 2) stop.request_stop();
                         return SegmentationChunkContinuation::proceed;
                     },
                     stop.get_token()),
                 platform::concurrency::CancelledError);
    EXPECT_EQ(calls, 32);  // the batch in hand is decoded, the next is not predicted
}

}  // namespace
