#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AudioCommon/Download/HuggingFaceDownloader.hpp"
#include "Platform/CoreML/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/MLX/MLXArray.hpp"
#include "Qwen3ASR/Audio/MelFeatures.hpp"

namespace qwen3asr {

// The Qwen3 audio encoder as a compiled Core ML model with a fixed input of
// 3000 mel frames: shorter spectrograms are zero-padded, the model is told
// how many frames are real and says how many embedding rows are. Longer
// input is refused, never cut. Immutable; calls may come from any thread.
class CoreMLASREncoder {
public:
    static constexpr std::int64_t paddedMelLength = 3000;
    static constexpr std::int64_t paddedAudioTokens = 390;
    static constexpr const char* defaultModelId = "Brennholt/Qwen3-ASR-CoreML";

    struct EncodedAudio {
        platform::coreml::MLMultiArray embeddings;  // [1, rows, width] as the model returned it
        std::int64_t outputLength = 0;              // leading rows that hold real audio
    };

    using ProgressHandler = std::function<void(double fraction, const std::string& status)>;

    explicit CoreMLASREncoder(std::shared_ptr<platform::coreml::MLModel> model);

    // "encoder.mlmodelc" inside the folder; AudioModelError::modelLoadFailed when it is missing.
    static std::shared_ptr<CoreMLASREncoder> load(const std::filesystem::path& folder,
                                                  platform::coreml::MLComputeUnits computeUnits);
    static std::shared_ptr<CoreMLASREncoder> fromPretrained(
        const std::string& modelId = defaultModelId,
        platform::coreml::MLComputeUnits computeUnits = platform::coreml::MLComputeUnits::all,
        const std::optional<std::filesystem::path>& cacheDir = std::nullopt, bool offlineMode = false,
        const ProgressHandler& progressHandler = {},
        const audiocommon::HuggingFaceDownloader::DownloadContext& context = {});

    // One throw-away prediction on silence, so the first real call is not the slow one.
    void warmUp() const;
    // mel [melBins, frames] to float32 embeddings and the real row count.
    std::pair<platform::mlx::MLXArray, std::int64_t> encode(const platform::mlx::MLXArray& mel) const;
    EncodedAudio encode(const MelFeatures& melFeatures) const;
    EncodedAudio encode(const std::vector<float>& melData, std::int64_t melBins, std::int64_t timeFrames) const;

    static platform::mlx::MLXArray multiArrayToMLXArray(const platform::coreml::MLMultiArray& array);

private:
    EncodedAudio encodeRaw(const float* melData, std::int64_t melBins, std::int64_t realFrames) const;

    std::shared_ptr<platform::coreml::MLModel> model_;
};

}  // namespace qwen3asr
