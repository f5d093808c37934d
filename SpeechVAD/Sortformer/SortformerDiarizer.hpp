#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AudioCommon/Download/HuggingFaceDownloader.hpp"
#include "AudioCommon/Protocols/SpeechModels.hpp"
#include "SpeechVAD/Pyannote/DiarizationConfig.hpp"
#include "SpeechVAD/Sortformer/SortformerConfig.hpp"
#include "SpeechVAD/Sortformer/SortformerCoreMLModel.hpp"
#include "SpeechVAD/Sortformer/SortformerMelExtractor.hpp"

namespace speechvad {

// Up to four speakers of a mono recording, chunk by chunk as a streaming
// model sees it: each chunk of mel frames goes to the model with a speaker
// cache and a FIFO of earlier encoder embeddings, which keep the speakers'
// numbers stable across chunks. One diarization at a time per instance.
class SortformerDiarizer : public audiocommon::SpeakerDiarizationModel {
public:
    static constexpr const char* defaultModelId = "Brennholt/Sortformer-Diarization-CoreML";
    static constexpr float frameDuration = 0.08f;

    using LoadProgress = std::function<void(double fraction, const std::string& text)>;
    // Answers false to stop the run, which then gives the empty result.
    using RunProgress = std::function<bool(float fraction, const std::string& text)>;

    SortformerDiarizer(std::shared_ptr<SortformerPredicting> model,
                       const SortformerConfig& config = SortformerConfig::defaultConfig());

    // The given cache folder is the model folder, read as given. Throws the
    // downloader's errors, or AudioModelError::modelLoadFailed when the
    // compiled model is missing or will not load.
    static std::shared_ptr<SortformerDiarizer> fromPretrained(
        const std::string& modelId = defaultModelId, const std::optional<std::filesystem::path>& cacheDir = std::nullopt,
        bool offlineMode = false, const LoadProgress& progressHandler = {},
        const audiocommon::HuggingFaceDownloader::DownloadContext& context = {});

    DiarizationResult diarize(const std::vector<float>& audio, std::int64_t sampleRate,
                              const DiarizationConfig& config, const RunProgress& progressHandler = {});
    std::vector<audiocommon::DiarizedSegment> diarize(const std::vector<float>& audio,
                                                      std::int64_t sampleRate) override;
    std::int64_t inputSampleRate() const override { return config_.sampleRate; }
    void resetState();

    // Per-frame speaker activity (`maxSpeakers` values a frame) to segments:
    // values outside 0 … 1 through the logistic first, hysteresis, the
    // shortest speech, ends cut at the audio's end, gaps merged, speakers renumbered.
    static std::vector<audiocommon::DiarizedSegment> binarizeCorePredictions(const std::vector<float>& predictions,
                                                                             std::int64_t maxSpeakers,
                                                                             float audioDuration,
                                                                             const DiarizationConfig& config);

    // The memories as the last chunk left them; valid rows first.
    const std::vector<float>& spkcache() const { return spkcache_; }
    std::int64_t spkcacheLength() const { return spkcacheLength_; }
    const std::vector<float>& fifo() const { return fifo_; }
    std::int64_t fifoLength() const { return fifoLength_; }

private:
    struct Chunk;

    std::vector<float> chunkWindow(const MelSpectrogram& mel, const Chunk& chunk) const;
    std::vector<float> corePredictions(const SortformerOutput& output, const Chunk& chunk) const;
    void updateState(const SortformerOutput& output);

    std::shared_ptr<SortformerPredicting> model_;
    SortformerMelExtractor melExtractor_;
    SortformerConfig config_;
    std::vector<float> spkcache_;
    std::int64_t spkcacheLength_ = 0;
    std::vector<float> fifo_;
    std::int64_t fifoLength_ = 0;
};

}  // namespace speechvad
