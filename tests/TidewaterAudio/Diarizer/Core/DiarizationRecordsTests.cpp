#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "TidewaterAudio/Diarizer/Core/DiarizationResult.hpp"
#include "TidewaterAudio/Diarizer/Core/DiarizerConfig.hpp"
#include "TidewaterAudio/Diarizer/Core/DiarizerError.hpp"

namespace tidewater {
namespace {

TEST(DiarizerConfigTest, Defaults) {
    const auto& config = DiarizerConfig::defaultConfig();
    EXPECT_EQ(config.clusteringThreshold, 0.7f);
    EXPECT_EQ(config.minSpeechDuration, 1.0f);
    EXPECT_EQ(config.minEmbeddingUpdateDuration, 2.0f);
    EXPECT_EQ(config.minSilenceGap, 0.5f);
    EXPECT_EQ(config.numClusters, -1);
    EXPECT_EQ(config.minActiveFramesCount, 10.0f);
    EXPECT_FALSE(config.debugMode);
    EXPECT_EQ(config.chunkDuration, 10.0f);
    EXPECT_EQ(config.chunkOverlap, 0.0f);
}

TEST(PipelineTimingsTest, TotalsPercentagesAndBottleneck) {
    PipelineTimings timings(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(timings.totalInferenceSeconds, 12);
    EXPECT_EQ(timings.totalProcessingSeconds, 21);
    EXPECT_DOUBLE_EQ(timings.stagePercentages().at("Post Processing"), 6.0 / 21.0 * 100);
    EXPECT_EQ(timings.stagePercentages().size(), 6u);
    EXPECT_EQ(timings.bottleneckStage(), "Post Processing");

    const double nan = std::nan("");
    const std::vector<std::pair<PipelineTimings, std::string>> cases = {
        {PipelineTimings(0, 0, 0, 0, 0, 0), "Model Compilation"},
        {PipelineTimings(1, 1, 9, 1, 9, 1), "Segmentation"},
        {PipelineTimings(nan, 5, 6, 7, 8, 9), "Model Compilation"},
        {PipelineTimings(1, nan, 2, 1, 1, 1), "Segmentation"},
    };
    for (const auto& [t, stage] : cases) EXPECT_EQ(t.bottleneckStage(), stage);
    EXPECT_TRUE(PipelineTimings(0, 0, 0, 0, 0, 0).stagePercentages().empty());
}

TEST(PipelineTimingsTest, JSONKeepsDecodedTotals) {
    auto json = nlohmann::json::parse(PipelineTimings(1, 2, 3, 4, 5, 6).toJSON().dump());
    json["totalProcessingSeconds"] = 99;
    EXPECT_EQ(PipelineTimings::fromJSON(json).totalProcessingSeconds, 99);
    json.erase("segmentationSeconds");
    EXPECT_THROW(PipelineTimings::fromJSON(json), nlohmann::json::exception);
}

TEST(ChunkEmbeddingTest, JSONKeys) {
    ChunkEmbedding embedding{"S1", 2, 1, 0.5, 1.5, {0.1f, 0.2f}, {0.3}};
    auto json = embedding.toJSON();
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"speakerId", "chunkIndex", "speakerIndex", "startTimeSeconds",
                                              "endTimeSeconds", "embedding256", "rho128"}));
    auto back = ChunkEmbedding::fromJSON(nlohmann::json::parse(json.dump()));
    EXPECT_EQ(back.embedding256, embedding.embedding256);
    auto missing = nlohmann::json::parse(json.dump());
    missing.erase("rho128");
    EXPECT_THROW(ChunkEmbedding::fromJSON(missing), nlohmann::json::exception);
}

TEST(TimedSpeakerSegmentTest, FreshIdentityAndDuration) {
    TimedSpeakerSegment a("S1", {}, 1.5f, 4.0f, 0.9f);
    TimedSpeakerSegment b("S1", {}, 1.5f, 4.0f, 0.9f);
    EXPECT_NE(a.id(), b.id());
    EXPECT_EQ(a.durationSeconds(), 2.5f);
    EXPECT_LT(TimedSpeakerSegment("S2", {}, 3, 1, 0).durationSeconds(), 0);
}

TEST(DiarizerErrorTest, Descriptions) {
    using Kind = DiarizerError::Kind;
    const std::vector<std::pair<Kind, std::string>> cases = {
        {Kind::notInitialized, "Diarization system not initialized. Call initialize() first."},
        {Kind::modelDownloadFailed, "Failed to download required models."},
        {Kind::modelCompilationFailed, "Failed to compile CoreML models."},
        {Kind::embeddingExtractionFailed, "Failed to extract speaker embedding from audio."},
        {Kind::invalidAudioData, "Invalid audio data provided."},
        {Kind::memoryAllocationFailed, "Failed to allocate ANE-aligned memory."},
        {Kind::invalidArrayBounds, "Array bounds exceeded for zero-copy view."},
    };
    for (const auto& [kind, text] : cases) EXPECT_EQ(DiarizerError(kind).what(), text);
    EXPECT_EQ(std::string(DiarizerError::processingFailed("").what()), "Processing failed: ");
}

}  // namespace
}  // namespace tidewater
