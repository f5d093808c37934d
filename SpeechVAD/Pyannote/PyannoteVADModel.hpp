#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "AudioCommon/Download/HuggingFaceDownloader.hpp"
#include "AudioCommon/Protocols/SpeechModels.hpp"
#include "SpeechVAD/Config/VADConfig.hpp"
#include "SpeechVAD/Segmentation/SegmentationModel.hpp"

namespace speechvad {

// Speech of a whole recording from the segmentation network: overlapping
// windows, each frame's probability that anyone speaks averaged over the
// windows, then the VAD pipeline's hysteresis and duration limits.
class PyannoteVADModel : public audiocommon::VoiceActivityDetectionModel, public audiocommon::ModelMemoryManageable {
public:
    static constexpr const char* defaultModelId = "Brennholt/Pyannote-Segmentation-MLX";

    using ProgressHandler = std::function<void(double fraction, const std::string& text)>;

    PyannoteVADModel(std::shared_ptr<SegmentationModel> model, const VADConfig& vadConfig);

    // The given cache folder is the model folder, read as given.
    static std::shared_ptr<PyannoteVADModel> fromPretrained(
        const std::string& modelId = defaultModelId, const VADConfig& vadConfig = VADConfig::defaultConfig(),
        const std::optional<std::filesystem::path>& cacheDir = std::nullopt, bool offlineMode = false,
        const ProgressHandler& progressHandler = {},
        const audiocommon::HuggingFaceDownloader::DownloadContext& context = {});

    std::int64_t inputSampleRate() const override { return segConfig().sampleRate; }
    // Any rate is resampled first, so times are on the input's time line.
    std::vector<audiocommon::SpeechSegment> detectSpeech(const std::vector<float>& audio,
                                                         std::int64_t sampleRate) override;

    const VADConfig& vadConfig() const { return vadConfig_; }
    const SegmentationConfig& segConfig() const { return model_->config(); }

    bool isLoaded() const override { return loaded_; }
    void unload() override;
    std::int64_t memoryFootprint() const override;

private:
    // Speech probability of every output frame of one window of `window` samples.
    std::vector<float> windowProbabilities(const std::vector<float>& audio, std::int64_t start, std::int64_t end,
                                           std::int64_t window) const;

    std::shared_ptr<SegmentationModel> model_;
    VADConfig vadConfig_;
    bool loaded_ = true;
};

// Output frames of the segmentation network for a window of `samples`:
// 589 for 10 s at 16 kHz.
std::int64_t segmentationFrames(std::int64_t samples);

}  // namespace speechvad
