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
#include "SpeechVAD/FireRed/KaldiFbankExtractor.hpp"

namespace speechvad {

// Speech of a whole recording from the FireRedVAD network: Kaldi-style
// filter bank frames, one probability per frame from the compiled model (at
// most 6000 frames a prediction), a centred moving average, then a
// threshold with the shortest speech and silence. The four settings are
// plain fields: change them before detecting, not during.
class FireRedVADModel : public audiocommon::VoiceActivityDetectionModel {
public:
    static constexpr const char* defaultModelId = "Brennholt/FireRedVAD-CoreML";
    static constexpr std::int64_t framesPerPrediction = 6000;

    using ProgressHandler = std::function<void(double fraction, const std::string& text)>;

    explicit FireRedVADModel(std::shared_ptr<platform::coreml::MLModel> coremlModel);

    // The given cache folder is the model folder, read as given. Throws the
    // downloader's errors, AudioModelError::modelLoadFailed for a folder
    // without the compiled model, and the load's own error.
    static std::shared_ptr<FireRedVADModel> fromPretrained(
        const std::string& modelId = defaultModelId, const std::optional<std::filesystem::path>& cacheDir = std::nullopt,
        bool offlineMode = false, const ProgressHandler& progressHandler = {},
        const audiocommon::HuggingFaceDownloader::DownloadContext& context = {});
    static std::shared_ptr<FireRedVADModel> fromLocal(const std::filesystem::path& path);

    std::int64_t inputSampleRate() const override { return KaldiFbankExtractor::sampleRate; }
    // Throws AudioModelError (inferenceFailed) when a prediction fails, so a
    // lost block never moves the speech after it.
    std::vector<audiocommon::SpeechSegment> detectSpeech(const std::vector<float>& audio,
                                                         std::int64_t sampleRate) override;
    // 80 log-mel values per frame, frame after frame.
    std::vector<audiocommon::SpeechSegment> detectSpeechFromFeatures(const std::vector<float>& features) const;

    // The mean of the 2·(window / 2) + 1 frames around each one, fewer at the
    // edges; unchanged for a window of 1 or less, or one as long as the input.
    static std::vector<float> smoothProbabilities(const std::vector<float>& probabilities, std::int64_t windowSize);
    // Frames at or above the threshold as segments: short speech dropped
    // first, then gaps below the shortest silence bridged.
    static std::vector<audiocommon::SpeechSegment> extractSegments(const std::vector<float>& probabilities,
                                                                   float threshold, float frameShift,
                                                                   float minSpeechDuration, float minSilenceDuration);

    float speechThreshold = 0.4f;
    std::int64_t smoothWindowSize = 5;
    float minSpeechDuration = 0.2f;
    float minSilenceDuration = 0.2f;

private:
    static std::shared_ptr<FireRedVADModel> load(const std::filesystem::path& bundle);
    std::vector<float> runCoreML(const float* features, std::int64_t numFrames) const;

    std::shared_ptr<platform::coreml::MLModel> coremlModel_;
    KaldiFbankExtractor featureExtractor_;
};

}  // namespace speechvad
