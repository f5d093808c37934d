#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AudioCommon/Download/HuggingFaceDownloader.hpp"
#include "AudioCommon/Protocols/SpeechModels.hpp"
#include "Platform/CoreML/MLModel.hpp"
#include "SpeechVAD/Config/VADConfig.hpp"
#include "SpeechVAD/Silero/SileroVADNetwork.hpp"

namespace speechvad {

enum class SileroVADEngine { mlx, coreml };

// "mlx" and "coreml"; nothing for any other text.
std::optional<SileroVADEngine> sileroVADEngine(const std::string& rawValue);
std::string rawValue(SileroVADEngine engine);

// Silero VAD v5: one speech probability per 32 ms chunk of 16 kHz audio,
// with the recurrent state and 64 samples of context carried from chunk to
// chunk. Not safe for concurrent use: one caller at a time.
class SileroVADModel : public audiocommon::StreamingVADProvider,
                       public audiocommon::VoiceActivityDetectionModel,
                       public audiocommon::ModelMemoryManageable {
public:
    static constexpr std::int64_t chunkSamples = 512;
    static constexpr std::int64_t contextSize = 64;
    static constexpr std::int64_t sampleRate = 16000;
    static constexpr const char* defaultModelId = "Brennholt/Silero-VAD-v5-MLX";
    static constexpr const char* defaultCoreMLModelId = "Brennholt/Silero-VAD-v5-CoreML";

    using ProgressHandler = std::function<void(double fraction, const std::string& text)>;

    explicit SileroVADModel(std::shared_ptr<SileroVADNetwork> network);
    explicit SileroVADModel(std::shared_ptr<platform::coreml::MLModel> coremlModel);

    // The given cache folder is the model folder, read as given; without
    // one, the package's cache rule picks it. A missing or broken compiled
    // model fails with AudioModelError::modelLoadFailed.
    static std::shared_ptr<SileroVADModel> fromPretrained(
        const std::optional<std::string>& modelId = std::nullopt, SileroVADEngine engine = SileroVADEngine::mlx,
        const std::optional<std::filesystem::path>& cacheDir = std::nullopt, bool offlineMode = false,
        const ProgressHandler& progressHandler = {},
        const audiocommon::HuggingFaceDownloader::DownloadContext& context = {});

    std::int64_t inputSampleRate() const override { return sampleRate; }
    std::int64_t chunkSize() const override { return chunkSamples; }
    SileroVADEngine engine() const { return engine_; }

    // Exactly 512 samples; throws AudioModelError::inferenceFailed for another
    // length or on an unloaded model, and the compiled model's own error, so
    // a failed step is never a probability.
    float processChunk(const std::vector<float>& chunk) override;
    void resetState() override;

    // Segments with the onset, offset and minimum durations of `config`; any
    // rate is resampled to 16 kHz first, so times are on the input's time line.
    std::vector<audiocommon::SpeechSegment> detectSpeech(const std::vector<float>& audio, std::int64_t sampleRate,
                                                         const VADConfig& config);
    std::vector<audiocommon::SpeechSegment> detectSpeech(const std::vector<float>& audio,
                                                         std::int64_t sampleRate) override;

    bool isLoaded() const override { return loaded_; }
    void unload() override;
    std::int64_t memoryFootprint() const override;

private:
    SileroVADEngine engine_ = SileroVADEngine::mlx;
    bool loaded_ = true;
    std::shared_ptr<SileroVADNetwork> network_;
    float processChunkCoreML(const std::vector<float>& input);

    std::shared_ptr<platform::coreml::MLModel> coremlModel_;
    std::optional<MLXArray> h_, c_;
    // The compiled model's state, 16-bit as it takes and gives it.
    std::optional<platform::coreml::MLMultiArray> coremlH_, coremlC_;
    std::array<float, contextSize> context_{};
};

}  // namespace speechvad
