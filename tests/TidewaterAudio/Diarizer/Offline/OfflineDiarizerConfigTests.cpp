#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizerConfig.hpp"

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizationError.hpp"

namespace {

using tidewater::OfflineDiarizationError;
using tidewater::OfflineDiarizerConfig;
using Kind = OfflineDiarizationError::Kind;

struct Violation {
    const char* name;
    std::function<void(OfflineDiarizerConfig&)> change;
    Kind kind;
    std::string description;
};

std::optional<OfflineDiarizationError> validationError(const OfflineDiarizerConfig& config) {
    try {
        config.validate();
        return std::nullopt;
    } catch (const OfflineDiarizationError& error) {
        return error;
    }
}

TEST(OfflineDiarizerConfigTest, DefaultsPassAndDeriveTheWindowAndStep) {
    const OfflineDiarizerConfig config = OfflineDiarizerConfig::defaultConfig();
    EXPECT_FALSE(validationError(config));
    EXPECT_EQ(config.samplesPerWindow(), 160000);
    EXPECT_EQ(config.samplesPerStep(), 32000);
    EXPECT_EQ(config.embedding.batchSize, 32);
    EXPECT_EQ(config.clustering.threshold, 0.6);
    EXPECT_FALSE(config.exposeChunkEmbeddings);
}

TEST(OfflineDiarizerConfigTest, EachCheckReportsItsOwnCaseAndText) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Violation> violations = {
        {"threshold above sqrt 2", [](auto& c) { c.clustering.threshold = std::nextafter(1.4142135623730951, 2.0); },
         Kind::invalidConfiguration,
         "Invalid configuration: clustering.threshold must be within (0, sqrt(2)], got 1.4142135623730954"},
        {"threshold 0", [](auto& c) { c.clustering.threshold = 0; }, Kind::invalidConfiguration,
         "Invalid configuration: clustering.threshold must be within (0, sqrt(2)], got 0.0"},
        {"threshold NaN", [nan](auto& c) { c.clustering.threshold = nan; }, Kind::invalidConfiguration,
         "Invalid configuration: clustering.threshold must be within (0, sqrt(2)], got nan"},
        {"Fb 0", [](auto& c) { c.clustering.warmStartFb = 0; }, Kind::invalidConfiguration,
         "Invalid configuration: clustering warm-start Fa/Fb must be positive (Fa=0.07, Fb=0.0)"},
        {"window 0", [](auto& c) { c.segmentation.windowDurationSeconds = 0; }, Kind::invalidConfiguration,
         "Invalid configuration: segmentation.windowDurationSeconds must be positive, got 0.0"},
        {"rate 0", [](auto& c) { c.segmentation.sampleRate = 0; }, Kind::invalidConfiguration,
         "Invalid configuration: sampleRate must be positive"},
        {"step 0", [](auto& c) { c.segmentation.stepRatio = 0; }, Kind::invalidConfiguration,
         "Invalid configuration: segmentation.stepRatio must be within (0, 1], got 0.0"},
        {"batch 0", [](auto& c) { c.embedding.batchSize = 0; }, Kind::invalidBatchSize,
         "Invalid batch size: embeddingBatchSize must be > 0"},
        {"batch 33", [](auto& c) { c.embedding.batchSize = 33; }, Kind::invalidBatchSize,
         "Invalid batch size: embeddingBatchSize must be <= 32 to fit PLDA batch limits"},
        {"iterations 0", [](auto& c) { c.vbx.maxIterations = 0; }, Kind::invalidConfiguration,
         "Invalid configuration: maxVBxIterations must be > 0, got 0"},
        {"tolerance NaN", [nan](auto& c) { c.vbx.convergenceTolerance = nan; }, Kind::invalidConfiguration,
         "Invalid configuration: convergenceTolerance must be positive"},
        {"segment duration", [](auto& c) { c.embedding.minSegmentDurationSeconds = -1; }, Kind::invalidConfiguration,
         "Invalid configuration: embedding.minSegmentDuration must be >= 0"},
        {"gap", [](auto& c) { c.postProcessing.minGapDurationSeconds = -0.5; }, Kind::invalidConfiguration,
         "Invalid configuration: minGapDuration must be >= 0"},
        {"re-embed duration", [](auto& c) { c.zeroVoteReembed.minDurationSeconds = -0.00001; },
         Kind::invalidConfiguration, "Invalid configuration: zeroVoteReembed.minDurationSeconds must be >= 0, got -1e-05"},
        {"duration on", [](auto& c) { c.segmentation.minDurationOn = -1; }, Kind::invalidConfiguration,
         "Invalid configuration: segmentation.minDurationOn must be >= 0"},
        {"duration off NaN", [nan](auto& c) { c.segmentation.minDurationOff = nan; }, Kind::invalidConfiguration,
         "Invalid configuration: segmentation.minDurationOff must be >= 0"},
        {"onset above 1", [](auto& c) { c.segmentation.speechOnsetThreshold = 1.5f; }, Kind::invalidConfiguration,
         "Invalid configuration: speechOnsetThreshold must be within [0, 1], got 1.5"},
        {"offset above onset", [](auto& c) { c.segmentation.speechOffsetThreshold = 0.6f; },
         Kind::invalidConfiguration,
         "Invalid configuration: speechOffsetThreshold must be within [0, speechOnsetThreshold], got 0.6"},
        {"first of several", [](auto& c) {
             c.clustering.threshold = 0;
             c.segmentation.sampleRate = 0;
         },
         Kind::invalidConfiguration, "Invalid configuration: clustering.threshold must be within (0, sqrt(2)], got 0.0"},
    };
    for (const Violation& violation : violations) {
        OfflineDiarizerConfig config;
        violation.change(config);
        const auto error = validationError(config);
        ASSERT_TRUE(error) << violation.name;
        EXPECT_EQ(error->kind(), violation.kind) << violation.name;
        EXPECT_EQ(std::string(error->what()), violation.description) << violation.name;
    }
}

TEST(OfflineDiarizerConfigTest, BoundaryValuesPass) {
    const std::vector<std::function<void(OfflineDiarizerConfig&)>> boundaries = {
        [](auto& c) { c.clustering.threshold = 1.4142135623730951; },
        [](auto& c) { c.segmentation.stepRatio = 1; },
        [](auto& c) { c.embedding.batchSize = 32; },
        [](auto& c) { c.segmentation.speechOffsetThreshold = c.segmentation.speechOnsetThreshold; },
        [](auto& c) { c.embedding.minSegmentDurationSeconds = 0; },
    };
    for (const auto& change : boundaries) {
        OfflineDiarizerConfig config;
        change(config);
        EXPECT_FALSE(validationError(config));
    }
}

TEST(OfflineDiarizerConfigTest, StepIsAtLeastOneSampleAndOverflowDoesNotWrap) {
    OfflineDiarizerConfig config;
    config.segmentation.windowDurationSeconds = 0.00001;
    EXPECT_EQ(config.samplesPerWindow(), 0);
    EXPECT_EQ(config.samplesPerStep(), 1);
    config.segmentation.windowDurationSeconds = 1e300;
    EXPECT_EQ(config.samplesPerWindow(), 0);
    EXPECT_EQ(config.samplesPerStep(), 1);
}

TEST(OfflineDiarizerConfigTest, SpeakerCountsReplaceEachOther) {
    const OfflineDiarizerConfig exact = OfflineDiarizerConfig().withSpeakers(std::nullopt, 4).withSpeakers(3);
    EXPECT_EQ(exact.clustering.numSpeakers, 3);
    EXPECT_FALSE(exact.clustering.minSpeakers);
    EXPECT_FALSE(exact.clustering.maxSpeakers);
    const OfflineDiarizerConfig bounded = exact.withSpeakers(2, std::nullopt);
    EXPECT_EQ(bounded.clustering.minSpeakers, 2);
    EXPECT_FALSE(bounded.clustering.maxSpeakers);
    EXPECT_FALSE(bounded.clustering.numSpeakers);
}

TEST(OfflineDiarizerConfigTest, FlatValuesLandInTheirSections) {
    OfflineDiarizerConfig::Flat flat{0.5, 0.1, 0.9, 8.0, 8000, 0.5, 16, false,
                                     OfflineDiarizerConfig::EmbeddingSkipStrategy::maskSimilarity(0.9f), 0.5, 0.2,
                                     false, 0.6f, 0.4f, 0.1, 0.2, 5, 0.01, std::string("/tmp/e.json")};
    OfflineDiarizerConfig config = OfflineDiarizerConfig::fromFlat(flat);
    EXPECT_EQ(config.clustering.warmStartFb, 0.9);
    EXPECT_EQ(config.segmentation.sampleRate, 8000);
    EXPECT_EQ(config.embedding.skipStrategy.kind, OfflineDiarizerConfig::EmbeddingSkipStrategy::Kind::maskSimilarity);
    EXPECT_EQ(config.segmentation.speechOffsetThreshold, 0.4f);
    EXPECT_EQ(config.segmentation.minDurationOff, 0.2);
    EXPECT_EQ(config.exportSettings.embeddingsPath, "/tmp/e.json");
    EXPECT_FALSE(config.zeroVoteReembed.enabled);
    config.maxVBxIterations() = 7;
    EXPECT_EQ(config.vbx.maxIterations, 7);
}

TEST(OfflineDiarizationErrorTest, DescriptionsCarryTheirPrefixes) {
    EXPECT_STREQ(OfflineDiarizationError::modelNotLoaded("FBank").what(), "Model not loaded: FBank");
    EXPECT_STREQ(OfflineDiarizationError::processingFailed("x").what(), "Processing failed: x");
    EXPECT_STREQ(OfflineDiarizationError::exportFailed("y").what(), "Failed to export data: y");
    EXPECT_STREQ(OfflineDiarizationError::noSpeechDetected().what(), "No speech detected in audio");
}

}  // namespace
