#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/CoreML/MLModel.hpp"
#include "SpeechVAD/Sortformer/SortformerConfig.hpp"

namespace speechvad {

// One chunk's model output, row-major: prediction frames of cache, FIFO and
// chunk in that order, and the chunk's encoder input embeddings.
struct SortformerOutput {
    std::vector<float> speakerPreds;
    std::int64_t predsFrames = 0;
    std::int64_t numSpeakers = 4;
    std::vector<float> encoderEmbs;
    std::int64_t encoderEmbFrames = 0;
    std::int64_t embDim = 512;
    std::int64_t validEmbFrames = 0;
};

// What the diarizer asks of its model: one chunk with both memories.
class SortformerPredicting {
public:
    virtual ~SortformerPredicting() = default;
    virtual SortformerOutput predict(const std::vector<float>& chunk, std::int64_t chunkLength,
                                     const std::vector<float>& spkcache, std::int64_t spkcacheLength,
                                     const std::vector<float>& fifo, std::int64_t fifoLength) const = 0;
};

// The compiled Sortformer model: inputs packed into its fixed shapes
// (shorter lists zero-filled, longer ones cut), outputs unpacked.
class SortformerCoreMLModel : public SortformerPredicting {
public:
    static constexpr std::int64_t chunkFrames = 112;
    static constexpr std::int64_t spkcacheFrames = 188;
    static constexpr std::int64_t fifoFrames = 40;
    static constexpr std::int64_t featureDim = 512;

    SortformerCoreMLModel(std::shared_ptr<platform::coreml::MLModel> model,
                          const SortformerConfig& config = SortformerConfig::defaultConfig());

    // Throws the model's own error, or AudioModelError (inferenceFailed)
    // when an output is missing or is not an array.
    SortformerOutput predict(const std::vector<float>& chunk, std::int64_t chunkLength,
                             const std::vector<float>& spkcache, std::int64_t spkcacheLength,
                             const std::vector<float>& fifo, std::int64_t fifoLength) const override;

private:
    std::shared_ptr<platform::coreml::MLModel> model_;
    SortformerConfig config_;
};

}  // namespace speechvad
