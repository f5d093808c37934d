#include <cmath>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizationError.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizerManager.hpp"
#include "tests/TestSupport/TempDir.hpp"
#include "tests/TidewaterAudio/Shared/ToolkitLogRecorder.hpp"

namespace {

using testing::ElementsAre;
using tidewater::OfflineDiarizationError;
using tidewater::OfflineDiarizerManager;
using tidewater::TimedEmbedding;
using tidewater::VBxOutput;
using Manager = OfflineDiarizerManager;

auto row(double a, double b) { return ElementsAre(testing::DoubleNear(a, 1e-12), testing::DoubleNear(b, 1e-12)); }

TimedEmbedding embedding(std::vector<float> values, std::int64_t chunk = 0, std::int64_t slot = 0) {
    TimedEmbedding e;
    e.chunkIndex = chunk;
    e.speakerIndex = slot;
    e.startFrame = 1;
    e.endFrame = 5;
    e.startTime = 0.5;
    e.endTime = 1.5;
    e.embedding256 = std::move(values);
    e.rho128 = {0.25, -1};
    return e;
}

TEST(OfflineClusteringStepsTest, TrainingSkipsEmbeddingsWithNonFiniteValuesUnlessAllHaveThem) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_THAT(Manager::selectTrainingEmbeddings({embedding({1}), embedding({nan}), embedding({}), embedding({1, inf})}),
                ElementsAre(0, 2));
    EXPECT_THAT(Manager::selectTrainingEmbeddings({embedding({nan}), embedding({inf})}), ElementsAre(0, 1));
}

TEST(OfflineClusteringStepsTest, CentroidsComeFromActiveVBxSpeakersOrElseFromTheLabels) {
    const Manager::Vectors training = {{1, 0}, {0, 1}, {3, 3}};
    VBxOutput vbx;
    vbx.gamma = {{0.5, 0.0, 0.5}, {1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}};
    vbx.pi = {0.6, 0.0, 0.4};
    EXPECT_THAT(Manager::computeCentroids(training, vbx, {0, 0, 1}),
                ElementsAre(row(1.0 / 3, 2.0 / 3), row(7.0 / 3, 2.0)));
    vbx.pi = {0.5, 0.5, 0.0};
    EXPECT_THAT(Manager::computeCentroids(training, vbx, {0, 0, 1}), ElementsAre(row(1.0 / 3, 2.0 / 3),
                                                                                row(0.0, 0.0)));
    VBxOutput empty;
    EXPECT_THAT(Manager::computeCentroids(training, empty, {2, 0, 2}),
                ElementsAre(row(0.0, 1.0), row(2.0, 1.5)));
    VBxOutput adjusted = vbx;
    adjusted.wasAdjusted = true;
    adjusted.centroids = {{9, 9}};
    EXPECT_THAT(Manager::computeCentroids(training, adjusted, {0, 0, 1}), ElementsAre(row(9.0, 9.0)));
    EXPECT_TRUE(Manager::computeCentroids({}, vbx, {}).empty());
    EXPECT_THAT(Manager::computeFallbackCentroids(training), ElementsAre(row(4.0 / 3, 4.0 / 3)));
}

TEST(OfflineClusteringStepsTest, AssignmentPicksTheMostSimilarCentroidWithTiesToTheLowerIndex) {
    const Manager::Vectors centroids = {{1, 0}, {1, 1}, {0, 1}, {2, 2}};
    EXPECT_THAT(Manager::assignEmbeddings({{5, 4}, {0, 3}, {0, 0}, {1, 0}}, centroids), ElementsAre(1, 2, 0, 0));
    EXPECT_THAT(Manager::assignEmbeddings({{5, 4}, {0, 3}}, {}), ElementsAre(0, 0));
}

TEST(OfflineClusteringStepsTest, ChunkAssignmentsIgnoreEverythingOutOfRange) {
    tidewater::SegmentationOutput segmentation;
    segmentation.numChunks = 2;
    segmentation.numSpeakers = 3;
    const auto table = Manager::buildChunkAssignments(
        segmentation, {embedding({}, 0, 1), embedding({}, 2, 0), embedding({}, 1, -1), embedding({}, 1, 2), embedding({}, 1, 0)},
        {1, 0, 0, 3, 2}, 3);
    EXPECT_THAT(table, ElementsAre(ElementsAre(-2, 1, -2), ElementsAre(2, -2, -2)));
}

TEST(OfflineClusteringStepsTest, PublicChunkEmbeddingsNameTheirSpeakers) {
    toolkittests::ToolkitLogRecorder log;
    const tidewater::AppLogger logger("OfflineDiarizer");
    const auto chunks = Manager::buildPublicChunkEmbeddings({embedding({1}), embedding({2}, 3, 1)}, {0, 9}, logger);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].speakerId, "S1");
    EXPECT_EQ(chunks[1].speakerId, "S10");
    EXPECT_EQ(chunks[1].chunkIndex, 3);
    EXPECT_EQ(chunks[1].rho128, (std::vector<double>{0.25, -1}));
    EXPECT_TRUE(Manager::buildPublicChunkEmbeddings({embedding({1})}, {}, logger).empty());
    EXPECT_THAT(log.messages("OfflineDiarizer"),
                testing::Contains("buildPublicChunkEmbeddings: timedEmbeddings.count (1) != assignments.count (0); "
                                  "chunkEmbeddings will be empty"));
}

TEST(OfflineClusteringStepsTest, ExportWritesOneRecordPerEmbeddingAndRefusesNaN) {
    const testsupport::TempDir folder;
    const std::string path = (folder / "embeddings.json").string();
    testsupport::writeFile(path, std::string(4096, 'x'));
    const Manager manager;
    manager.exportEmbeddings({embedding({0.5f}), embedding({1.5f}, 1, 2)}, {4}, path);
    const auto written = nlohmann::ordered_json::parse(testsupport::readFile(path));
    ASSERT_EQ(written.size(), 2u);
    std::vector<std::string> keys;
    for (const auto& [key, value] : written[0].items()) keys.push_back(key);
    EXPECT_THAT(keys, ElementsAre("chunkIndex", "speakerIndex", "startFrame", "endFrame", "startTime", "endTime",
                                  "embedding256", "rho128", "cluster"));
    EXPECT_EQ(written[0]["cluster"], 4);
    EXPECT_EQ(written[1]["cluster"], -1);
    EXPECT_EQ(written[1]["speakerIndex"], 2);
    EXPECT_THROW(manager.exportEmbeddings({embedding({std::nanf("")})}, {0}, path), OfflineDiarizationError);
    EXPECT_THROW(manager.exportEmbeddings({embedding({1})}, {0}, (folder / "missing/e.json").string()),
                 OfflineDiarizationError);
}

}  // namespace
