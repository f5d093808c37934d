#include "TidewaterAudio/Diarizer/Clustering/AHCClustering.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TidewaterAudio/Diarizer/Core/DiarizerError.hpp"
#include "tests/TidewaterAudio/CentroidLinkage/LinkageReference.hpp"
#include "tests/TidewaterAudio/Shared/ToolkitLogRecorder.hpp"

namespace {

using tidewater::AHCClustering;
using Labels = std::vector<std::int64_t>;
using Embeddings = std::vector<std::vector<double>>;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

AHCClustering makeClusterer() {
    return AHCClustering(tidewater::AppLogger("OfflineAHC"),
                         tidewater::Signposter("com.tidewateraudio.diarization", tidewater::Signposter::pointsOfInterest));
}

class AHCClusteringTest : public testing::Test {
protected:
    toolkittests::ToolkitLogRecorder log;
    AHCClustering clusterer = makeClusterer();
};

TEST_F(AHCClusteringTest, WorkedCuts) {
    const struct {
        std::string name;
        Embeddings embeddings;
        double threshold;
        Labels labels;
    } cases[] = {
        {"no embeddings", {}, 0.5, {}},
        {"one embedding", {{0.3, 0.4}}, 0.5, {0}},
        {"embeddings of length 0", {{}, {}, {}}, 0.5, {0, 0, 0}},
        {"identical at threshold 1 merge at height 0", {{1.0, 2.0}, {2.0, 4.0}}, 1.0, {0, 0}},
        {"orthogonal at threshold 0: the cut at sqrt 2 is inclusive", {{1.0, 0.0}, {0.0, 1.0}}, 0.0, {0, 0}},
        {"orthogonal at threshold 0.01 stay apart", {{1.0, 0.0}, {0.0, 1.0}}, 0.01, {0, 1}},
        {"threshold 2 clamps to 1: only equal directions merge", {{1.0, 0.0}, {0.99, 0.01}, {3.0, 0.0}}, 2.0, {0, 1, 0}},
        {"threshold -5 clamps to -1: distance 2 takes every orthogonal vector",
         {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}},
         -5.0,
         {0, 0, 0}},
        {"a NaN threshold merges everything", {{1.0, 0.0}, {-1.0, 0.0}, {0.0, 1.0}}, nan, {0, 0, 0}},
        {"labels follow first appearance", {{1.0, 0.0}, {0.0, 1.0}, {0.98, 0.02}}, 0.9, {0, 1, 0}},
        {"a zero embedding is at distance 1 from a unit one (threshold 0.5 gives 1)", {{0.0, 0.0}, {0.0, 2.0}}, 0.5, {0, 0}},
        {"a zero embedding stays apart just below distance 1", {{0.0, 0.0}, {0.0, 2.0}}, 0.51, {0, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(clusterer.cluster(c.embeddings, c.threshold), c.labels) << c.name;
}

TEST_F(AHCClusteringTest, ThresholdsOutsideTheCosineRangeAreLoggedAtDebugLevel) {
    clusterer.cluster({{1.0, 0.0}, {0.0, 1.0}}, 2.0);
    clusterer.cluster({{1.0, 0.0}, {0.0, 1.0}}, -5.0);
    clusterer.cluster({{1.0, 0.0}, {0.0, 1.0}}, 1.5);
    clusterer.cluster({{1.0, 0.0}, {0.0, 1.0}}, nan);
    clusterer.cluster({{1.0, 0.0}, {0.0, 1.0}}, 1.0);
    EXPECT_THAT(log.messages("OfflineAHC"),
                testing::ElementsAre("Clustering threshold 2.0 outside cosine range; clamping to [-1, 1]",
                                     "Clustering threshold -5.0 outside cosine range; clamping to [-1, 1]",
                                     "Clustering threshold 1.5 outside cosine range; clamping to [-1, 1]"));
    for (const auto& record : log.records()) EXPECT_EQ(record.type, tidewater::UnifiedLog::Type::debug);
}

TEST_F(AHCClusteringTest, AFailedLinkageIsAnErrorNotOneSpeakerPerEmbedding) {
    try {
        clusterer.cluster({{1.0, 0.0}, {nan, 1.0}, {0.0, 1.0}}, 0.5);
        FAIL() << "a NaN embedding was clustered";
    } catch (const tidewater::DiarizerError& error) {
        EXPECT_EQ(error.kind(), tidewater::DiarizerError::Kind::processingFailed);
        EXPECT_THAT(error.what(), testing::HasSubstr("centroid linkage failed with status 5"));
    }
    EXPECT_THAT(log.messages("OfflineAHC"), testing::ElementsAre("centroid linkage failed with status 5"));
    EXPECT_EQ(log.records().at(0).type, tidewater::UnifiedLog::Type::error);
}

TEST_F(AHCClusteringTest, EmbeddingsOfDifferentLengthsAreRefused) {
    EXPECT_THROW(clusterer.cluster({{1.0, 0.0}, {1.0}}, 0.5), tidewater::DiarizerError);
    EXPECT_THROW(clusterer.cluster({{}, {1.0}}, 0.5), tidewater::DiarizerError);
}

TEST_F(AHCClusteringTest, EachRunIsOneSignpostInterval) {
    clusterer.cluster({{1.0, 0.0}, {0.0, 1.0}}, 0.5);
    clusterer.cluster({{1.0, 0.0}}, 0.5);
    const auto events = log.signposts();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, tidewater::SignpostEvent::Type::intervalBegin);
    EXPECT_EQ(events[1].type, tidewater::SignpostEvent::Type::intervalEnd);
    EXPECT_EQ(events[0].id, events[1].id);
    EXPECT_EQ(events[0].name, "Agglomerative Hierarchical Clustering");
    EXPECT_EQ(events[0].subsystem, "com.tidewateraudio.diarization");
}

TEST_F(AHCClusteringTest, CutsLikeScipyFromTheRootDown) {
    const std::vector<double> thresholds = {-0.2, 0.1, 0.3, 0.5, 0.7, 0.9, 0.99};
    std::vector<Embeddings> sets;
    for (std::uint32_t seed = 10; seed < 18; ++seed) sets.push_back(linkagetests::clusteredPoints(seed, 4, 6, 16, 0.4));
    nlohmann::json cases = nlohmann::json::array();
    for (const auto& set : sets) cases.push_back({{"points", set}, {"thresholds", thresholds}, {"normalize", true}});
    const nlohmann::json reference = linkagetests::scipyReference(cases);
    int inversions = 0;
    for (std::size_t s = 0; s < sets.size(); ++s) {
        if (!reference[s]["monotonic"].get<bool>()) ++inversions;
        for (std::size_t t = 0; t < thresholds.size(); ++t) {
            const Labels expected = reference[s]["cuts"][t].get<Labels>();
            EXPECT_TRUE(linkagetests::samePartition(clusterer.cluster(sets[s], thresholds[t]), expected))
                << "set " << s << " threshold " << thresholds[t];
        }
    }
    // The cut must also hold where a lower merge is higher than its parent.
    EXPECT_GT(inversions, 0);
}

}  // namespace
