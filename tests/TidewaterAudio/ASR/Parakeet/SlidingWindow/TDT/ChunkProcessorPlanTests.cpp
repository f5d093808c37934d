#include <gtest/gtest.h>

#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/ChunkProcessor.hpp"
#include "TidewaterAudio/Shared/ArrayAudioSampleSource.hpp"

namespace tidewater {
namespace {

ChunkProcessor processor(std::vector<float> samples, std::int64_t warmupFrames = 0) {
    const auto count = static_cast<std::int64_t>(samples.size());
    return ChunkProcessor(std::make_shared<ArrayAudioSampleSource>(std::move(samples)), count, 2.0, 1280, warmupFrames);
}

std::vector<std::int64_t> starts(const std::vector<ChunkStartDecision>& plan) {
    std::vector<std::int64_t> result;
    for (const auto& decision : plan) result.push_back(decision.start);
    return result;
}

TEST(ChunkPlanTest, Layouts) {
    auto chunks = processor(std::vector<float>(10), 3);
    auto mel = chunks.chunkLayout(true, AsrModelVersion::v3);
    EXPECT_EQ(std::vector<std::int64_t>({mel.chunkSamples, mel.strideSamples, mel.melContextSamples,
                                         mel.warmupPrefixSamples}),
              std::vector<std::int64_t>({238080, 206080, 1280, 0}));
    auto noMel = chunks.chunkLayout(false, AsrModelVersion::v3);
    EXPECT_EQ(std::vector<std::int64_t>({noMel.chunkSamples, noMel.strideSamples, noMel.melContextSamples,
                                         noMel.warmupPrefixSamples}),
              std::vector<std::int64_t>({239360, 207360, 0, 3 * 1280}));
    EXPECT_EQ(chunks.chunkLayout(false, AsrModelVersion::v2).warmupPrefixSamples, 0);
}

TEST(ChunkPlanTest, RegularGrid) {
    EXPECT_EQ(starts(processor(std::vector<float>(500000)).regularChunkStarts(206080)),
              (std::vector<std::int64_t>{0, 206080, 412160}));
    for (std::int64_t total : {1, 206080}) {
        auto chunks = processor(std::vector<float>(static_cast<std::size_t>(total), 0.5f));
        EXPECT_EQ(starts(chunks.regularChunkStarts(206080)), std::vector<std::int64_t>{0});
        EXPECT_EQ(starts(chunks.silenceAlignedChunkStarts(238080, 206080, false)), std::vector<std::int64_t>{0});
    }
}

TEST(ChunkPlanTest, ConstantLevelFallsBackToTheGrid) {
    auto chunks = processor(std::vector<float>(500000, 0.5f));
    auto plan = chunks.silenceAlignedChunkStarts(238080, 206080, true);
    EXPECT_EQ(starts(plan), (std::vector<std::int64_t>{0, 206080, 412160}));
    for (const auto& decision : plan) EXPECT_FALSE(decision.useWarmupPrefix);
}

TEST(ChunkPlanTest, DigitalSilenceTakesTheEarliestCandidate) {
    auto chunks = processor(std::vector<float>(500000, 0.0f));
    auto plan = chunks.silenceAlignedChunkStarts(238080, 206080, true);
    // Frame 161 − 50 = 111 is the earliest candidate; the next search starts
    // from frame 322 − 50 = 272.
    EXPECT_EQ(starts(plan), (std::vector<std::int64_t>{0, 111 * 1280, 272 * 1280}));
    for (const auto& decision : plan) EXPECT_FALSE(decision.useWarmupPrefix);
}

TEST(ChunkPlanTest, QuietPauseAttractsTheSeamAndWarmupFollowsSpeech) {
    // Sound everywhere but a pause around frame 170; speech resumes right
    // after the pause, so the chunk starting there wants a warm-up prefix.
    std::vector<float> samples(400000, 0.2f);
    for (std::int64_t i = 169 * 1280; i < 171 * 1280; ++i) samples[static_cast<std::size_t>(i)] = 0;
    auto plan = processor(samples).silenceAlignedChunkStarts(238080, 206080, true);
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[1].start, 170 * 1280);
    EXPECT_TRUE(plan[1].useWarmupPrefix);
}

TEST(ChunkPlanTest, EqualQuietFramesPreferTheEarliest) {
    std::vector<float> samples(300000, 0.3f);
    for (std::int64_t frame : {150, 170})
        for (std::int64_t i = (frame - 1) * 1280; i < (frame + 1) * 1280; ++i) samples[static_cast<std::size_t>(i)] = 0;
    EXPECT_EQ(processor(samples).silenceAlignedChunkStarts(238080, 206080, false)[1].start, 150 * 1280);
}

}  // namespace
}  // namespace tidewater
