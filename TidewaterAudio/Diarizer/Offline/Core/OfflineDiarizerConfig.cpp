#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizerConfig.hpp"

#include <cmath>
#include <limits>

#include "TidewaterAudio/Shared/FloatText.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizationError.hpp"

namespace tidewater {
namespace {

constexpr double squareRootOfTwo = 1.4142135623730951;

std::int64_t truncated(double product) {
    // 2^63 itself is out of range; every double below it converts exactly.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(product) || product >= limit || product < -limit) return 0;
    return static_cast<std::int64_t>(product);
}

// Comparisons written so that NaN fails each of them.
bool within(double value, double low, double high, bool lowOpen) {
    return (lowOpen ? value > low : value >= low) && value <= high;
}

void require(bool holds, const std::string& message) {
    if (!holds) throw OfflineDiarizationError::invalidConfiguration(message);
}

}  // namespace

OfflineDiarizerConfig OfflineDiarizerConfig::fromFlat(const Flat& flat) {
    OfflineDiarizerConfig config;
    config.clustering.threshold = flat.clusteringThreshold;
    config.clustering.warmStartFa = flat.Fa;
    config.clustering.warmStartFb = flat.Fb;
    config.segmentation.windowDurationSeconds = flat.windowDuration;
    config.segmentation.sampleRate = flat.sampleRate;
    config.segmentation.stepRatio = flat.segmentationStepRatio;
    config.embedding.batchSize = flat.embeddingBatchSize;
    config.embedding.excludeOverlap = flat.embeddingExcludeOverlap;
    config.embedding.skipStrategy = flat.embeddingSkipStrategy;
    config.embedding.minSegmentDurationSeconds = flat.minSegmentDuration;
    config.postProcessing.minGapDurationSeconds = flat.minGapDuration;
    config.postProcessing.exclusiveSegments = flat.exclusiveSegments;
    config.segmentation.speechOnsetThreshold = flat.speechOnsetThreshold;
    config.segmentation.speechOffsetThreshold = flat.speechOffsetThreshold;
    config.segmentation.minDurationOn = flat.segmentationMinDurationOn;
    config.segmentation.minDurationOff = flat.segmentationMinDurationOff;
    config.vbx.maxIterations = flat.maxVBxIterations;
    config.vbx.convergenceTolerance = flat.convergenceTolerance;
    config.exportSettings.embeddingsPath = flat.embeddingExportPath;
    return config;
}

OfflineDiarizerConfig OfflineDiarizerConfig::withSpeakers(std::optional<std::int64_t> min,
                                                          std::optional<std::int64_t> max) const {
    OfflineDiarizerConfig copy = *this;
    copy.clustering.minSpeakers = min;
    copy.clustering.maxSpeakers = max;
    copy.clustering.numSpeakers.reset();
    return copy;
}

OfflineDiarizerConfig OfflineDiarizerConfig::withSpeakers(std::int64_t exactly) const {
    OfflineDiarizerConfig copy = *this;
    copy.clustering.numSpeakers = exactly;
    copy.clustering.minSpeakers.reset();
    copy.clustering.maxSpeakers.reset();
    return copy;
}

void OfflineDiarizerConfig::validate() const {
    const auto infinity = std::numeric_limits<double>::infinity();
    require(within(clustering.threshold, 0, squareRootOfTwo, true),
            "clustering.threshold must be within (0, sqrt(2)], got " + shortestText(clustering.threshold));
    require(clustering.warmStartFa > 0 && clustering.warmStartFb > 0,
            "clustering warm-start Fa/Fb must be positive (Fa=" + shortestText(clustering.warmStartFa) +
                ", Fb=" + shortestText(clustering.warmStartFb) + ")");
    require(segmentation.windowDurationSeconds > 0, "segmentation.windowDurationSeconds must be positive, got " +
                                                        shortestText(segmentation.windowDurationSeconds));
    require(segmentation.sampleRate >= 1, "sampleRate must be positive");
    require(within(segmentation.stepRatio, 0, 1, true),
            "segmentation.stepRatio must be within (0, 1], got " + shortestText(segmentation.stepRatio));
    if (embedding.batchSize < 1) throw OfflineDiarizationError::invalidBatchSize("embeddingBatchSize must be > 0");
    if (embedding.batchSize > 32) {
        throw OfflineDiarizationError::invalidBatchSize("embeddingBatchSize must be <= 32 to fit PLDA batch limits");
    }
    require(vbx.maxIterations >= 1, "maxVBxIterations must be > 0, got " + std::to_string(vbx.maxIterations));
    require(vbx.convergenceTolerance > 0, "convergenceTolerance must be positive");
    require(within(embedding.minSegmentDurationSeconds, 0, infinity, false), "embedding.minSegmentDuration must be >= 0");
    require(within(postProcessing.minGapDurationSeconds, 0, infinity, false), "minGapDuration must be >= 0");
    require(within(zeroVoteReembed.minDurationSeconds, 0, infinity, false),
            "zeroVoteReembed.minDurationSeconds must be >= 0, got " + shortestText(zeroVoteReembed.minDurationSeconds));
    require(within(segmentation.minDurationOn, 0, infinity, false), "segmentation.minDurationOn must be >= 0");
    require(within(segmentation.minDurationOff, 0, infinity, false), "segmentation.minDurationOff must be >= 0");
    require(within(segmentation.speechOnsetThreshold, 0, 1, false),
            "speechOnsetThreshold must be within [0, 1], got " + shortestText(segmentation.speechOnsetThreshold));
    require(within(segmentation.speechOffsetThreshold, 0, segmentation.speechOnsetThreshold, false),
            "speechOffsetThreshold must be within [0, speechOnsetThreshold], got " +
                shortestText(segmentation.speechOffsetThreshold));
}

std::int64_t OfflineDiarizerConfig::samplesPerWindow() const {
    return truncated(segmentation.windowDurationSeconds * static_cast<double>(segmentation.sampleRate));
}

std::int64_t OfflineDiarizerConfig::samplesPerStep() const {
    const std::int64_t step = truncated(segmentation.stepRatio * static_cast<double>(samplesPerWindow()));
    return step < 1 ? 1 : step;
}

}  // namespace tidewater
