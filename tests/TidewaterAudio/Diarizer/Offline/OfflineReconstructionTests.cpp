#include "TidewaterAudio/Diarizer/Offline/Utils/OfflineReconstruction.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TidewaterAudio/Diarizer/Offline/Utils/ZeroVoteReembedder.hpp"

namespace {

using testing::ElementsAre;
using tidewater::OfflineDiarizerConfig;
using tidewater::OfflineReconstruction;
using tidewater::SegmentationOutput;
using tidewater::TimedSpeakerSegment;

// Windows of 10 frames of 1 s; each window lists, per frame, its slot weights.
SegmentationOutput windows(std::vector<std::vector<std::vector<float>>> weights, std::vector<double> offsets) {
    SegmentationOutput output;
    output.numChunks = static_cast<std::int64_t>(weights.size());
    output.speakerWeights = std::move(weights);
    output.numFrames = 10;
    output.numSpeakers = 3;
    output.chunkOffsets = std::move(offsets);
    output.frameDuration = 1.0;
    return output;
}

std::vector<std::vector<float>> slotActive(std::size_t slot, std::size_t from, std::size_t to) {
    std::vector<std::vector<float>> frames(10, std::vector<float>(3, 0.0f));
    for (std::size_t f = from; f < to; ++f) frames[f][slot] = 1.0f;
    return frames;
}

const std::vector<std::vector<double>> threeCentroids = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

struct Turn {
    std::string speaker;
    float start;
    float end;
    float quality;
    bool operator==(const Turn&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Turn& turn) {
    return out << turn.speaker << " " << turn.start << "-" << turn.end << " q" << turn.quality;
}

std::vector<Turn> turns(const std::vector<TimedSpeakerSegment>& segments) {
    std::vector<Turn> result;
    for (const auto& s : segments) result.push_back({s.speakerId, s.startTimeSeconds, s.endTimeSeconds, s.qualityScore});
    return result;
}

OfflineReconstruction reconstruction(OfflineDiarizerConfig config = {}) {
    return OfflineReconstruction(config, tidewater::AppLogger("OfflineReconstruction"));
}

TEST(OfflineReconstructionTest, OverlappingWindowsVotingForOneClusterGiveOneFullQualityTurn) {
    // 80 % overlap: window 1 starts 2 s after window 0; both hear slot 0
    // (cluster 2) over seconds 4 to 6.
    const auto segmentation = windows({slotActive(0, 4, 6), slotActive(0, 2, 4)}, {0.0, 2.0});
    const auto segments = reconstruction().buildSegments(segmentation, {{2, -2, -2}, {2, -2, -2}}, threeCentroids);
    EXPECT_THAT(turns(segments), ElementsAre(Turn{"S3", 4, 6, 1.0f}));
    EXPECT_EQ(segments[0].embedding, (std::vector<float>{0, 0, 1}));
}

TEST(OfflineReconstructionTest, UnclusteredSpeechGoesToTheLowestClusterUnlessReembedded) {
    const auto segmentation = windows({slotActive(0, 1, 5)}, {0.0});
    const std::vector<std::vector<std::int64_t>> none = {{-2, -2, -2}};
    EXPECT_THAT(turns(reconstruction().buildSegments(segmentation, none, threeCentroids)),
                ElementsAre(Turn{"S1", 1, 5, 0.0f}));
    OfflineDiarizerConfig repairing;
    repairing.zeroVoteReembed.enabled = true;
    std::vector<std::pair<double, double>> spans;
    const auto embedder = [&](double start, double end) -> std::optional<std::vector<float>> {
        spans.emplace_back(start, end);
        return std::vector<float>{0.1f, 0.2f, 0.9f};
    };
    EXPECT_THAT(turns(reconstruction(repairing).buildSegments(segmentation, none, threeCentroids, embedder)),
                ElementsAre(Turn{"S3", 1, 5, 0.0f}));
    EXPECT_THAT(spans, ElementsAre(std::pair<double, double>{1.0, 5.0}));
    // A failed embedding keeps the tie-break cluster.
    const auto failing = [](double, double) -> std::optional<std::vector<float>> { return std::nullopt; };
    EXPECT_THAT(turns(reconstruction(repairing).buildSegments(segmentation, none, threeCentroids, failing)),
                ElementsAre(Turn{"S1", 1, 5, 0.0f}));
}

TEST(OfflineReconstructionTest, SpeakerCountRoundsHalvesToEven) {
    OfflineDiarizerConfig overlapping;
    overlapping.postProcessing.exclusiveSegments = false;
    const auto active = [](std::vector<std::size_t> slots) {
        std::vector<std::vector<float>> frames(10, std::vector<float>(3, 0.0f));
        for (std::size_t f = 0; f < 4; ++f) {
            for (const std::size_t slot : slots) frames[f][slot] = 1.0f;
        }
        return frames;
    };
    // Two and one local speakers: 1.5 rounds to 2, both clusters speak.
    EXPECT_THAT(turns(reconstruction(overlapping)
                          .buildSegments(windows({active({0, 1}), active({0})}, {0.0, 0.0}), {{0, 1, -2}, {0, -2, -2}},
                                         threeCentroids)),
                ElementsAre(Turn{"S1", 0, 4, 1.0f}, Turn{"S2", 0, 4, 1.0f}));
    // Three and two: 2.5 rounds to 2, so the least-voted cluster stays out.
    EXPECT_THAT(turns(reconstruction(overlapping)
                          .buildSegments(windows({active({0, 1, 2}), active({0, 1})}, {0.0, 0.0}), {{0, 1, 2}, {0, 1, -2}},
                                         threeCentroids)),
                ElementsAre(Turn{"S1", 0, 4, 1.0f}, Turn{"S2", 0, 4, 1.0f}));
    // With exclusive turns the later of two simultaneous turns is dropped.
    EXPECT_THAT(turns(reconstruction().buildSegments(windows({active({0, 1}), active({0})}, {0.0, 0.0}),
                                                     {{0, 1, -2}, {0, -2, -2}}, threeCentroids)),
                ElementsAre(Turn{"S1", 0, 4, 1.0f}));
}

TEST(OfflineReconstructionTest, WithoutCentroidsEverySpeechFrameIsS1) {
    const auto segments = reconstruction().buildSegments(windows({slotActive(2, 3, 8)}, {0.0}), {{-2, -2, 0}}, {});
    ASSERT_THAT(turns(segments), ElementsAre(Turn{"S1", 3, 8, 1.0f}));
    EXPECT_TRUE(segments[0].embedding.empty());
    EXPECT_TRUE(reconstruction().buildSegments(windows({}, {}), {}, threeCentroids).empty());
}

TimedSpeakerSegment segment(const std::string& speaker, float start, float end, float quality = 1.0f) {
    return TimedSpeakerSegment(speaker, {1, 2}, start, end, quality);
}

TEST(OfflineReconstructionTest, MergingJoinsOnlyNeighboursOfOneSpeakerAcrossSmallGaps) {
    const auto merged = reconstruction().mergeSegments(
        {segment("S1", 0, 2, 1.0f), segment("S1", 2.05f, 3, 0.5f), segment("S2", 3, 4), segment("S1", 4, 5),
         segment("S1", 5.5f, 7), segment("S2", 7.5f, 9), segment("S2", 8, 8.5f)},
        0.1);
    const float quality = float((2.0 * 1.0 + double(3.0f - 2.05f) * 0.5) / (2.0 + double(3.0f - 2.05f)));
    EXPECT_THAT(turns(merged), ElementsAre(Turn{"S1", 0, 3, quality}, Turn{"S2", 3, 4, 1.0f}, Turn{"S1", 4, 5, 1.0f},
                                           Turn{"S1", 5.5f, 7, 1.0f}, Turn{"S2", 7.5f, 9, 1.0f}));
}

TEST(OfflineReconstructionTest, SanitizingDropsShortTurnsAndTrimsOverlaps) {
    const auto kept = reconstruction().sanitize({segment("S2", 1, 2.5f), segment("S1", 0, 3), segment("S3", 0.5f, 1.2f),
                                                 segment("S2", 2.5f, 3.4f), segment("S1", 2, 6, 0.8f)});
    // S3 is too short; S2 1-2.5 lies inside S1 0-3; S2 2.5-3.4 is too short;
    // S1 2-6 keeps 3-6 with its quality scaled by 3/4.
    EXPECT_THAT(turns(kept), ElementsAre(Turn{"S1", 0, 3, 1.0f}, Turn{"S1", 3, 6, 0.8f * 0.75f}));
}

TEST(OfflineReconstructionTest, SpeakerDatabaseIsTheMeanOfEachSpeakersTurns) {
    const auto database = OfflineReconstruction::buildSpeakerDatabase(
        {TimedSpeakerSegment("S1", {1, 2}, 0, 1, 1), TimedSpeakerSegment("S2", {5, 5}, 1, 2, 1),
         TimedSpeakerSegment("S1", {2, 4}, 2, 3, 1), TimedSpeakerSegment("S1", {3, 6}, 3, 9, 1)});
    EXPECT_THAT(database.at("S1"), ElementsAre(2, 4));
    EXPECT_THAT(database.at("S2"), ElementsAre(5, 5));
    EXPECT_EQ(OfflineReconstruction::speakerId(9), "S10");
}

TEST(ZeroVoteReembedderTest, RunsAndAssignments) {
    using namespace tidewater::ZeroVoteReembedder;
    const std::vector<std::vector<double>> sums = {{0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 0}};
    EXPECT_THAT(detectRuns({1, 1, 1, 1, 2, 1}, sums, 0.5, 0.5),
                ElementsAre(std::pair<std::int64_t, std::int64_t>{0, 2}, std::pair<std::int64_t, std::int64_t>{3, 4},
                            std::pair<std::int64_t, std::int64_t>{5, 6}));
    EXPECT_THAT(detectRuns({1, 1, 1, 1, 2, 1}, sums, 0.5, 1.0), ElementsAre(std::pair<std::int64_t, std::int64_t>{0, 2}));
    EXPECT_TRUE(detectRuns({1}, {{0}}, 0, 0).empty());
    const auto picked = assignment({1, 1}, {{1, 0}, {0, 1}, {1, 1}});
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->clusterIndex, 2);
    EXPECT_EQ(assignment({1, 0}, {{1, 0}, {1, 0}})->clusterIndex, 0);
    EXPECT_FALSE(assignment({1, std::nan("")}, {{1, 0}}));
    EXPECT_FALSE(assignment({1, 0}, {{1, 0, 0}}));
    EXPECT_FALSE(assignment({1, 0}, {{0, 0}}));
}

}  // namespace
