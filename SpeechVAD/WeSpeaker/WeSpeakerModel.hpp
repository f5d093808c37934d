#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AudioCommon/Download/HuggingFaceDownloader.hpp"
#include "AudioCommon/Protocols/SpeechModels.hpp"
#include "SpeechVAD/WeSpeaker/MelFeatureExtractor.hpp"
#include "SpeechVAD/WeSpeaker/WeSpeakerNetwork.hpp"

namespace speechvad {

enum class WeSpeakerEngine { mlx, coreml };

// 256-value speaker embeddings of unit length. Only the MLX engine is built.
class WeSpeakerModel : public audiocommon::SpeakerEmbeddingModel, public audiocommon::ModelMemoryManageable {
public:
    static constexpr const char* defaultModelId = "Brennholt/WeSpeaker-ResNet34-LM-MLX";
    static constexpr const char* defaultCoreMLModelId = "Brennholt/WeSpeaker-ResNet34-LM-CoreML";

    using ProgressHandler = std::function<void(double fraction, const std::string& text)>;

    explicit WeSpeakerModel(std::shared_ptr<WeSpeakerNetwork> network);

    // The given cache folder is the model folder, read as given. Asking for
    // the Core ML engine fails with AudioModelError::modelLoadFailed.
    static std::shared_ptr<WeSpeakerModel> fromPretrained(
        const std::optional<std::string>& modelId = std::nullopt, WeSpeakerEngine engine = WeSpeakerEngine::mlx,
        const std::optional<std::filesystem::path>& cacheDir = std::nullopt, bool offlineMode = false,
        const ProgressHandler& progressHandler = {},
        const audiocommon::HuggingFaceDownloader::DownloadContext& context = {});

    std::int64_t inputSampleRate() const override { return 16000; }
    std::int64_t embeddingDimension() const override { return 256; }
    WeSpeakerEngine engine() const { return WeSpeakerEngine::mlx; }

    // Throws AudioModelError for empty audio or an unloaded model: a failed
    // embedding is an error, never a vector that would pass for a speaker.
    std::vector<float> embed(const std::vector<float>& audio, std::int64_t sampleRate) override;

    // 0 for empty lists, lists of different lengths or a zero norm.
    static float cosineSimilarity(const std::vector<float>& a, const std::vector<float>& b);

    bool isLoaded() const override { return loaded_; }
    void unload() override;
    std::int64_t memoryFootprint() const override;

private:
    std::shared_ptr<WeSpeakerNetwork> network_;
    MelFeatureExtractor melExtractor_;
    bool loaded_ = true;
};

}  // namespace speechvad
