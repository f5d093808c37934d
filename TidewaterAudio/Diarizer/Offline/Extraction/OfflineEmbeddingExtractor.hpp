#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Platform/CoreML/MLModel.hpp"
#include "Platform/CoreML/MLModelDescription.hpp"
#include "TidewaterAudio/Diarizer/Core/ANEMemoryOptimizer.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizerConfig.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/SegmentationChunkStream.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/SegmentationOutput.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/TimedEmbedding.hpp"
#include "TidewaterAudio/Diarizer/Offline/Extraction/PLDATransform.hpp"
#include "TidewaterAudio/Shared/AppLogger.hpp"
#include "TidewaterAudio/Shared/AudioSampleSource.hpp"

namespace tidewater {

// The embedding stage: FBANK features per window, one speaker embedding per
// sufficiently active local speaker, PLDA features in batches. Copies share
// the loaded models and the scratch pool; extractions must not overlap.
class OfflineEmbeddingExtractor {
public:
    // Throws processingFailed naming the feature a model lacks.
    OfflineEmbeddingExtractor(std::shared_ptr<platform::coreml::MLModel> fbankModel,
                              std::shared_ptr<platform::coreml::MLModel> embeddingModel, PLDATransform pldaTransform,
                              OfflineDiarizerConfig config);

    // Embeddings in stream order, slots ascending within a window.
    std::vector<TimedEmbedding> extractEmbeddings(const AudioSampleSource& audioSource,
                                                  SegmentationChunkStream& segmentationStream,
                                                  std::stop_token stop = {}) const;
    std::vector<TimedEmbedding> extractEmbeddings(const std::vector<float>& audio,
                                                  const SegmentationOutput& segmentation,
                                                  std::stop_token stop = {}) const;
    // The raw embedding of one span, cut to one window; no PLDA.
    std::vector<float> embedSpan(const AudioSampleSource& audioSource, double startSeconds, double endSeconds) const;

    const std::vector<std::int64_t>& fbankInputShape() const { return fbankInputShape_; }
    const std::vector<std::int64_t>& weightInputShape() const { return weightInputShape_; }
    std::int64_t audioSampleCount() const { return audioSampleCount_; }
    std::int64_t weightFrameCount() const { return weightFrameCount_; }
    std::int64_t modelBatchLimit() const { return modelBatchLimit_; }

    using Constraint = std::optional<platform::coreml::MLMultiArrayConstraint>;
    static std::int64_t resolveElementCount(const Constraint& constraint, std::int64_t fallback);
    static std::int64_t dimensionHint(const Constraint& constraint);
    static std::vector<std::int64_t> sanitizedShape(const std::vector<std::int64_t>& shape,
                                                    const std::vector<std::int64_t>& fallback);
    static std::vector<std::int64_t> sanitizedShape(const Constraint& constraint,
                                                    const std::vector<std::int64_t>& fallback);

    platform::coreml::MLMultiArray prepareFbankInput(const float* chunk, std::int64_t length) const;
    std::vector<platform::coreml::MLMultiArray> runFbankBatch(
        const std::vector<platform::coreml::MLMultiArray>& audioArrays) const;
    platform::coreml::MLMultiArray runFbankModel(const platform::coreml::MLMultiArray& audioArray) const;
    platform::coreml::MLMultiArray prepareWeightsInput(const std::vector<float>& weights) const;
    std::vector<float> runEmbeddingModel(const platform::coreml::MLMultiArray& fbankFeatures,
                                         const platform::coreml::MLMultiArray& weightsArray) const;

    // Window length in samples: window seconds × rate, truncated.
    std::int64_t windowSamples() const;
    const PLDATransform& pldaTransform() const { return pldaTransform_; }
    const OfflineDiarizerConfig& config() const { return config_; }
    const AppLogger& logger() const { return logger_; }
    ANEMemoryOptimizer& memoryOptimizer() const { return *memoryOptimizer_; }

private:
    platform::coreml::MLMultiArray preparedInput(const std::vector<std::int64_t>& shape, const float* values,
                                                 std::int64_t count) const;

    std::shared_ptr<platform::coreml::MLModel> fbankModel_;
    std::shared_ptr<platform::coreml::MLModel> embeddingModel_;
    PLDATransform pldaTransform_;
    OfflineDiarizerConfig config_;
    AppLogger logger_{"OfflineEmbedding"};
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer_;
    std::vector<std::int64_t> fbankInputShape_;
    std::vector<std::int64_t> weightInputShape_;
    std::int64_t audioSampleCount_ = 1;
    std::int64_t weightFrameCount_ = 1;
    std::int64_t modelBatchLimit_ = 1;
};

}  // namespace tidewater
