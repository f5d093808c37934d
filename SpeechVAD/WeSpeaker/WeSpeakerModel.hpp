#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AudioCommon/Download/HuggingFaceDownloader.hpp"
#include "AudioCommon/Protocols/SpeechModels.hpp"
#include "Platform/CoreML/MLModel.hpp"
#include "SpeechVAD/WeSpeaker/MelFeatureExtractor.hpp"
#include "SpeechVAD/WeSpeaker/WeSpeakerNetwork.hpp"

namespace speechvad {

enum class WeSpeakerEngine { mlx, coreml };

// 256-value speaker embeddings of unit length, from the MLX network or the
// compiled model.
class WeSpeakerModel : public audiocommon::SpeakerEmbeddingModel, public audiocommon::ModelMemoryManageable {
public:
    static constexpr const char* defaultModelId = "Brennholt/WeSpeaker-ResNet34-LM-MLX";
    static constexpr const char* defaultCoreMLModelId = "Brennholt/WeSpeaker-ResNet34-LM-CoreML";

    using ProgressHandler = std::function<void(double fraction, const std::string& text)>;

    explicit WeSpeakerModel(std::shared_ptr<WeSpeakerNetwork> network);
    explicit WeSpeakerModel(std::shared_ptr<platform::coreml::MLModel> coremlModel);

    // The given cache folder is the model folder, read as given. A missing
    // or broken compiled model fails with AudioModelError::modelLoadFailed.
    static std::shared_ptr<WeSpeakerModel> fromPretrained(
        const std::optional<std::string>& modelId = std::nullopt, WeSpeakerEngine engine = WeSpeakerEngine::mlx,
        const std::optional<std::filesystem::path>& cacheDir = std::nullopt, bool offlineMode = false,
        const ProgressHandler& progressHandler = {},
        const audiocommon::HuggingFaceDownloader::DownloadContext& context = {});

    std::int64_t inputSampleRate() const override { return 16000; }
    std::int64_t embeddingDimension() const override { return 256; }
    WeSpeakerEngine engine() const { return engine_; }

    // Throws AudioModelError for empty audio, an unloaded model or a missing
    // output, and the compiled model's own error: a failed embedding is an
    // error, never a vector that would pass for a speaker.
    std::vector<float> embed(const std::vector<float>& audio, std::int64_t sampleRate) override;

    // 0 for empty lists, lists of different lengths or a zero norm.
    static float cosineSimilarity(const std::vector<float>& a, const std::vector<float>& b);

    bool isLoaded() const override { return loaded_; }
    void unload() override;
    std::int64_t memoryFootprint() const override;

private:
    std::vector<float> embedCoreML(const MelFeatures& features) const;

    WeSpeakerEngine engine_ = WeSpeakerEngine::mlx;
    std::shared_ptr<WeSpeakerNetwork> network_;
    std::shared_ptr<platform::coreml::MLModel> coremlModel_;
    MelFeatureExtractor melExtractor_;
    bool loaded_ = true;
};

}  // namespace speechvad
