#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Platform/CoreML/MLDictionaryFeatureProvider.hpp"
#include "TidewaterAudio/Diarizer/Core/ANEMemoryOptimizer.hpp"
#include "TidewaterAudio/Shared/AppLogger.hpp"
#include "TidewaterAudio/Shared/PredictionModel.hpp"

namespace tidewater {

// Runs the segmentation network over one window and turns its powerset class
// scores into 0/1 activity of three local speakers per frame.
class SegmentationProcessor {
public:
    // [batch][frame][speaker], each 0.0 or 1.0.
    using Activity = std::vector<std::vector<std::vector<float>>>;
    struct Result {
        Activity segments;
        platform::coreml::MLDictionaryFeatureProvider featureProvider;
    };

    SegmentationProcessor();

    // The window is the slice's first `chunkSize` samples, zero-padded.
    // Throws DiarizerError::processingFailed when the output lacks a usable
    // "segments" array of [batch, frames, at most 7 classes], and passes
    // prediction and allocation errors unchanged.
    Result getSegments(std::span<const float> audioChunk, const PredictionModel& segmentationModel,
                       std::int64_t chunkSize) const;

    // Class scores [batch][frame][class] to activity; the first maximum wins.
    Activity powersetConversion(const Activity& scores) const;

private:
    Activity powersetConversionOptimized(const Activity& scores) const;
    Activity powersetConversionFallback(const Activity& scores) const;

    AppLogger logger_{"Segmentation"};
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer_;
};

}  // namespace tidewater
