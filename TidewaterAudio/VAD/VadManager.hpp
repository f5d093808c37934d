#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "Platform/AVAudio/AVAudioPCMBuffer.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLModel.hpp"
#include "TidewaterAudio/Diarizer/Core/ANEMemoryOptimizer.hpp"
#include "TidewaterAudio/Shared/AppLogger.hpp"
#include "TidewaterAudio/Shared/AudioConverter.hpp"
#include "TidewaterAudio/Shared/Download/DownloadProgress.hpp"
#include "TidewaterAudio/VAD/VadTypes.hpp"

namespace tidewater {

// Chunk-level voice activity from the Silero VAD bundle: one speech
// probability per 4096 samples (256 ms at 16 kHz), with the recurrent state
// carried from chunk to chunk. Safe from any thread; calls run one at a time.
class VadManager {
public:
    static constexpr int chunkSize = 4096;
    static constexpr int sampleRate = 16000;

    // Loads the bundle through the model hub from the default base folder
    // (the data folder + "TidewaterAudio") or the one given; its errors pass
    // through unchanged.
    explicit VadManager(VadConfig config = {}, const DownloadProgressHandler& progressHandler = {});
    VadManager(VadConfig config, const std::filesystem::path& modelDirectory,
               const DownloadProgressHandler& progressHandler = {});
    VadManager(VadConfig config, std::shared_ptr<platform::coreml::MLModel> vadModel);

    bool isAvailable() const { return vadModel_ != nullptr; }
    const VadConfig& config() const { return config_; }
    const VadConfig& currentConfig() const { return config_; }
    static std::filesystem::path getDefaultBaseDirectory();

    // Throws VadError.
    VadResult processChunk(std::span<const float> chunk, const std::optional<VadState>& inputState = std::nullopt);
    // 16 kHz mono samples, one result per 4096-sample chunk.
    std::vector<VadResult> process(std::span<const float> samples);
    // Converted to 16 kHz mono first; conversion errors pass through.
    std::vector<VadResult> process(const std::filesystem::path& url);
    std::vector<VadResult> process(const platform::avaudio::AVAudioPCMBuffer& buffer);

    // Speech regions of a whole recording.
    std::vector<VadSegment> segmentSpeech(std::span<const float> samples, const VadSegmentationConfig& config);
    std::vector<VadSegment> segmentSpeech(const std::vector<VadResult>& results, long long totalSamples,
                                          const VadSegmentationConfig& config) const;
    std::vector<std::vector<float>> segmentSpeechAudio(std::span<const float> samples,
                                                       const VadSegmentationConfig& config);

    // Live detection; the caller keeps the state between chunks.
    VadStreamState makeStreamState() const { return VadStreamState::initial(); }
    VadStreamResult processStreamingChunk(std::span<const float> chunk, const VadStreamState& state,
                                          const VadSegmentationConfig& config, bool returnSeconds = false,
                                          int timeResolution = 1);

    struct SampleRange {
        long long start;
        long long end;
        bool operator==(const SampleRange&) const = default;
    };
    static std::vector<SampleRange> detectSpeechSampleRanges(const std::vector<float>& probabilities,
                                                             long long audioLengthSamples,
                                                             VadSegmentationConfig::Thresholds thresholds,
                                                             const VadSegmentationConfig& config);

private:
    struct Inference {
        float probability;
        std::vector<float> hiddenState;
        std::vector<float> cellState;
    };

    void loadUnifiedModel(const std::filesystem::path& baseDirectory, const DownloadProgressHandler& progressHandler);
    Inference processUnifiedModel(std::span<const float> chunk, const VadState& state);
    Inference runModel(std::span<const float> chunk, const VadState& state);
    std::vector<VadResult> processAudioSamples(std::span<const float> samples);
    static std::optional<platform::coreml::MLMultiArray> featureValue(const platform::coreml::MLFeatureProvider& in,
                                                                      const std::string& name);

    AppLogger logger_{"VadManager"};
    VadConfig config_;
    AudioConverter audioConverter_;
    std::mutex mutex_;
    ANEMemoryOptimizer memoryOptimizer_;
    std::shared_ptr<platform::coreml::MLModel> vadModel_;
};

}  // namespace tidewater
