#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AudioCommon/Download/HuggingFaceDownloader.hpp"
#include "Platform/CoreML/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/MLX/MLXArray.hpp"

namespace qwen3asr {

// The Qwen3 text decoder as three compiled Core ML models: token embedding,
// and two stateful stages (embeddings to hidden state, hidden state to
// logits) that keep their key-value caches in Core ML states. Every stage
// call is one fixed batch of B rows against S cache positions: real rows
// right-aligned, padding rows writing to a scratch area at the cache's end,
// masked out of every real row's attention. One sequence at a time, no lock.
class CoreMLTextDecoder {
public:
    static constexpr const char* defaultModelId = "Brennholt/Qwen3-ASR-CoreML";
    static constexpr float maskedOut = -10000.0f;

    using ProgressHandler = std::function<void(double fraction, const std::string& status)>;

    // The three arrays of one batch.
    struct Batch {
        platform::coreml::MLMultiArray inputEmbeds;    // float32 [1, B, H]
        platform::coreml::MLMultiArray positions;      // int32 [B]
        platform::coreml::MLMultiArray attentionMask;  // float32 [1, 1, B, S]
    };

    // Sizes from config.json; each missing or malformed key keeps its default.
    struct Sizes {
        std::int64_t maxSeqLength = 1024;
        std::int64_t vocabSize = 151936;
        std::int64_t hiddenSize = 1024;
        std::int64_t batchSize = 128;
    };

    CoreMLTextDecoder(std::shared_ptr<platform::coreml::MLModel> embeddingModel,
                      std::shared_ptr<platform::coreml::MLModel> decoderPart1Model,
                      std::shared_ptr<platform::coreml::MLModel> decoderPart2Model, const Sizes& sizes);

    // "embedding.mlmodelc", "decoder_part1.mlmodelc", "decoder_part2.mlmodelc"
    // and config.json; a missing model fails with AudioModelError::modelLoadFailed.
    static std::shared_ptr<CoreMLTextDecoder> load(const std::filesystem::path& folder,
                                                   platform::coreml::MLComputeUnits computeUnits);
    static std::shared_ptr<CoreMLTextDecoder> fromPretrained(
        const std::string& modelId = defaultModelId,
        platform::coreml::MLComputeUnits computeUnits = platform::coreml::MLComputeUnits::all,
        const std::optional<std::filesystem::path>& cacheDir = std::nullopt, bool offlineMode = false,
        const ProgressHandler& progressHandler = {},
        const audiocommon::HuggingFaceDownloader::DownloadContext& context = {});
    static Sizes readSizes(const std::filesystem::path& configFile);

    // Prepares the three models on scratch states; the sequence is untouched.
    void warmUp() const;
    // A new sequence: position 0 and empty caches.
    void resetCache();

    platform::coreml::MLMultiArray embed(std::int32_t tokenId) const;
    platform::coreml::MLMultiArray decoderStep(const platform::coreml::MLMultiArray& embedding);
    // `realCount` rows stored contiguously as float32 in `embeddings`.
    platform::coreml::MLMultiArray decoderPrefill(const platform::coreml::MLMultiArray& embeddings,
                                                  std::int64_t realCount);
    // In chunks of at most B; the logits of the last chunk.
    platform::coreml::MLMultiArray decoderPrefillTokens(const std::vector<std::int32_t>& tokens);
    platform::coreml::MLMultiArray decoderPrefill(const std::vector<float>& flatEmbeddings, std::int64_t offset,
                                                  std::int64_t realCount);
    std::int64_t prefillBatchSize() const { return sizes_.batchSize; }
    // Real rows that still fit the cache.
    std::int64_t remainingPositions() const { return usablePositions() - currentPosition_; }
    std::int64_t currentPosition() const { return currentPosition_; }
    const Sizes& sizes() const { return sizes_; }

    // One batch for `realCount` rows (row k at rows[k · H]); advances the
    // position. Refuses, with AudioModelError::inferenceFailed, a count
    // outside 1 … B or rows past the usable cache.
    Batch writeChunk(const float* rows, std::int64_t realCount);

    // The first largest value of the leading row, NaN never winning; 0 when none.
    static std::int32_t argmax(const platform::coreml::MLMultiArray& logits, std::optional<std::int32_t> skipping = {});
    static float logit(const platform::coreml::MLMultiArray& logits, std::int32_t index);
    // Row `sourceRow` of a [..., rows, hidden] array, honouring its strides.
    static void copyRow(const platform::coreml::MLMultiArray& source, std::int64_t sourceRow, std::int64_t hidden,
                        float* destination, std::int64_t destSlot);
    static platform::coreml::MLMultiArray audioEmbeddingToMultiArray(const platform::mlx::MLXArray& embeddings,
                                                                     std::int64_t index);
    static platform::coreml::MLMultiArray audioEmbeddingFromMultiArray(const platform::coreml::MLMultiArray& embeddings,
                                                                       std::int64_t index);

private:
    std::int64_t usablePositions() const { return sizes_.maxSeqLength - sizes_.batchSize + 1; }
    platform::coreml::MLMultiArray runParts(const Batch& batch);

    std::shared_ptr<platform::coreml::MLModel> embeddingModel_, decoderPart1Model_, decoderPart2Model_;
    Sizes sizes_;
    platform::coreml::MLState part1State_, part2State_;
    std::int64_t currentPosition_ = 0;
};

}  // namespace qwen3asr
