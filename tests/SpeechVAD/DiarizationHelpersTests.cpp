#include <gtest/gtest.h>

#include "AudioCommon/Errors/AudioModelError.hpp"
#include "SpeechVAD/Diarization/DiarizationHelpers.hpp"

namespace speechvad::DiarizationHelpers {
namespace {

using Segments = std::vector<DiarizedSegment>;

std::string describe(const Segments& segments) {
    std::string text;
    for (const DiarizedSegment& s : segments)
        text += (text.empty() ? "" : " ") + std::to_string(s.speakerId) + ":" + std::to_string(s.startTime).substr(0, 4) +
                "-" + std::to_string(s.endTime).substr(0, 4);
    return text;
}

TEST(MergeSegmentsTest, Table) {
    struct Case { const char* name; Segments input; float minSilence; std::string expected; };
    const std::vector<Case> cases = {
        {"empty", {}, 0.5f, ""},
        {"gap equal to the minimum stays apart", {{0, 1, 0}, {1.5f, 2, 0}}, 0.5f, "0:0.00-1.00 0:1.50-2.00"},
        {"smaller gap merges", {{0, 1, 0}, {1.4f, 2, 0}}, 0.5f, "0:0.00-2.00"},
        {"overlap merges at zero", {{0, 1, 0}, {0.8f, 2, 0}}, 0, "0:0.00-2.00"},
        {"contained segment keeps the outer end", {{0, 10, 0}, {2, 3, 0}}, 0.5f, "0:0.00-10.0"},
        {"other speakers never merge", {{1, 2, 1}, {0, 1, 0}, {1, 3, 0}}, 0.5f, "0:0.00-3.00 1:1.00-2.00"},
        {"unsorted input of one speaker", {{3, 4, 2}, {0, 1, 2}, {1.1f, 2, 2}}, 0.5f, "2:0.00-2.00 2:3.00-4.00"},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(mergeSegments(c.input, c.minSilence)), c.expected) << c.name;
}

TEST(CompactSpeakerIdsTest, RenumbersByValueAndKeepsOrder) {
    EXPECT_EQ(describe(compactSpeakerIds({{0, 1, 5}, {1, 2, 2}, {2, 3, 9}, {3, 4, 5}})),
              "1:0.00-1.00 0:1.00-2.00 2:2.00-3.00 1:3.00-4.00");
    EXPECT_TRUE(compactSpeakerIds({}).empty());
}

TEST(ClusteringTest, Table) {
    struct Case {
        const char* name;
        std::vector<ClusterItem> items;
        float threshold;
        std::vector<std::int64_t> expected;
    };
    const std::vector<Case> cases = {
        {"none", {}, 0.5f, {}},
        {"one", {{0, 0, {1, 0}}}, 0.5f, {0}},
        {"same window never merges", {{3, 0, {1, 0}}, {3, 1, {1, 0}}, {3, 2, {1, 0}}}, 1.5f, {0, 1, 2}},
        {"identical embeddings merge", {{0, 0, {1, 2}}, {1, 0, {1, 2}}}, 0.01f, {0, 0}},
        {"distance not below the threshold stays apart", {{0, 0, {1, 0}}, {1, 0, {0, 1}}}, 1.0f, {0, 1}},
        {"zero embedding merges only above two", {{0, 0, {0, 0}}, {1, 0, {1, 0}}}, 2.0f, {0, 1}},
        {"zero embedding above two", {{0, 0, {0, 0}}, {1, 0, {1, 0}}}, 2.01f, {0, 0}},
        // Items 1 and 2 share a window, so whichever joins item 0 first shuts the other out.
        {"equal distances take the lowest pair",
         {{0, 0, {1, 0, 0}}, {1, 0, {0, 1, 0}}, {1, 1, {0, 0, 1}}}, 1.01f, {0, 0, 1}},
        {"two speakers over three windows",
         {{0, 0, {1, 0.1f}}, {0, 1, {0.1f, 1}}, {1, 0, {0.9f, 0.2f}}, {1, 1, {0.2f, 0.9f}}, {2, 0, {0.1f, 1.1f}}},
         0.3f, {0, 1, 0, 1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(constrainedAgglomerativeClustering(c.items, c.threshold).clusterAssignment, c.expected) << c.name;
}

TEST(ClusteringTest, CentroidsAreSizeWeightedMeans) {
    ClusteringResult r = constrainedAgglomerativeClustering(
        {{0, 0, {1, 0}}, {1, 0, {1, 0}}, {2, 0, {0.8f, 0.6f}}, {0, 1, {0, 1}}}, 0.5f);
    EXPECT_EQ(r.clusterAssignment, (std::vector<std::int64_t>{0, 0, 0, 1}));
    ASSERT_EQ(r.centroids.size(), 2u);
    EXPECT_NEAR(r.centroids[0][0], (1 + 1 + 0.8f) / 3, 1e-6f);
    EXPECT_NEAR(r.centroids[0][1], 0.6f / 3, 1e-6f);
    EXPECT_EQ(r.centroids[1], (std::vector<float>{0, 1}));
}

TEST(ClusteringTest, EmbeddingsOfDifferentLengthsAreRefused) {
    EXPECT_THROW(constrainedAgglomerativeClustering({{0, 0, {1, 0}}, {1, 0, {1, 0, 0}}}, 0.5f),
                 audiocommon::AudioModelError);
}

}  // namespace
}  // namespace speechvad::DiarizationHelpers
