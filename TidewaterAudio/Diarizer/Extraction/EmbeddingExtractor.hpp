#pragma once

#include <memory>
#include <span>
#include <vector>

#include "Platform/CoreML/MLMultiArray.hpp"
#include "TidewaterAudio/Diarizer/Core/ANEMemoryOptimizer.hpp"
#include "TidewaterAudio/Shared/AppLogger.hpp"
#include "TidewaterAudio/Shared/PredictionModel.hpp"

namespace tidewater {

// Runs the speaker-embedding network: one 256-value voice vector per
// per-frame speaker mask over one ten-second window.
class EmbeddingExtractor {
public:
    static constexpr std::int64_t windowSamples = 160000;
    static constexpr std::int64_t embeddingSize = 256;

    explicit EmbeddingExtractor(std::shared_ptr<PredictionModel> embeddingModel);

    // Masks whose values sum below `minActivityThreshold` get zeros without
    // a prediction. Every mask must be as long as the first. A short window
    // is repeated end to end, and so are the mask frames that cover it.
    // Prediction and allocation errors pass unchanged; an "embedding" output
    // of fewer than 256 values is DiarizerError::processingFailed.
    std::vector<std::vector<float>> getEmbeddings(std::span<const float> audio,
                                                  const std::vector<std::vector<float>>& masks,
                                                  float minActivityThreshold) const;

private:
    void fillWaveformBuffer(std::span<const float> audio, platform::coreml::MLMultiArray& buffer) const;
    void fillMaskRow(const std::vector<float>& mask, std::int64_t coveredFrames,
                     platform::coreml::MLMultiArray& buffer) const;
    std::vector<float> extractEmbeddingOptimized(const platform::coreml::MLMultiArray& output,
                                                 std::int64_t speakerIndex) const;

    std::shared_ptr<PredictionModel> wespeakerModel_;
    AppLogger logger_{"EmbeddingExtractor"};
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer_;
};

}  // namespace tidewater
