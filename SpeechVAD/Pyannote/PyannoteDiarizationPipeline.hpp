#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AudioCommon/Download/HuggingFaceDownloader.hpp"
#include "AudioCommon/Protocols/SpeechModels.hpp"
#include "SpeechVAD/Config/SegmentationConfig.hpp"
#include "SpeechVAD/Pyannote/DiarizationConfig.hpp"
#include "SpeechVAD/Segmentation/SegmentationModel.hpp"
#include "SpeechVAD/Silero/SileroVADModel.hpp"
#include "SpeechVAD/WeSpeaker/WeSpeakerModel.hpp"

namespace speechvad {

// Who spoke when in a whole recording: up to three local speakers per
// 10-second window from the segmentation network, a speaker embedding of
// each one's solo speech, and constrained clustering into global speakers;
// optionally a voice-activity model first and as a trim of every segment.
// Runs on the caller's thread; two runs of one pipeline must not overlap.
class PyannoteDiarizationPipeline : public audiocommon::SpeakerExtractionCapable {
public:
    static constexpr const char* vadModelId = "Brennholt/Silero-VAD-v5-MLX";

    using LoadProgress = std::function<void(double fraction, const std::string& text)>;
    // Answers false to stop the run, which then gives the empty result.
    using RunProgress = std::function<bool(float fraction, const std::string& text)>;

    // What a run calls of its models: the program's networks, or stand-ins.
    struct Stages {
        // One window of W samples to the probabilities of local speakers 0, 1 and 2 per frame.
        std::function<std::array<std::vector<float>, 3>(const std::vector<float>& window)> segment;
        // Solo speech of one local speaker at the pipeline's rate to its embedding.
        std::function<std::vector<float>(const std::vector<float>& audio)> embed;
        // Speech of the whole recording at the pipeline's rate; absent: no voice-activity filter.
        std::function<std::vector<audiocommon::SpeechSegment>(const std::vector<float>& audio)> detectSpeech;
    };

    PyannoteDiarizationPipeline(std::shared_ptr<SegmentationModel> segmentationModel, SegmentationConfig segConfig,
                                std::shared_ptr<WeSpeakerModel> embeddingModel,
                                std::shared_ptr<SileroVADModel> vadModel);
    PyannoteDiarizationPipeline(Stages stages, SegmentationConfig segConfig);

    // Failures of a cache folder, a download or a weight file pass on unchanged.
    static std::shared_ptr<PyannoteDiarizationPipeline> fromPretrained(
        const std::string& segModelId, const std::optional<std::string>& embModelId = std::nullopt,
        WeSpeakerEngine embeddingEngine = WeSpeakerEngine::mlx, bool useVADFilter = false,
        const std::optional<std::filesystem::path>& cacheBaseDir = std::nullopt, bool offlineMode = false,
        const LoadProgress& progressHandler = {},
        const audiocommon::HuggingFaceDownloader::DownloadContext& context = {});

    // Empty audio, no detected speech, no usable embedding and a stop all
    // give the empty result; a failed model call is an error.
    DiarizationResult diarize(const std::vector<float>& audio, std::int64_t sampleRate,
                              const DiarizationConfig& config, const RunProgress& progressHandler = {}) const;
    std::vector<audiocommon::DiarizedSegment> diarize(const std::vector<float>& audio,
                                                      std::int64_t sampleRate) override;

    // The segments of the speaker whose centroid is most like the target;
    // throws AudioModelError (invalidConfiguration) for a target whose
    // length is not the speakers' embeddings' length.
    std::vector<audiocommon::SpeechSegment> extractSpeaker(const std::vector<float>& audio, std::int64_t sampleRate,
                                                           const std::vector<float>& targetEmbedding,
                                                           const DiarizationConfig& config) const;
    std::vector<audiocommon::SpeechSegment> extractSpeaker(const std::vector<float>& audio, std::int64_t sampleRate,
                                                           const std::vector<float>& targetEmbedding) override;

    std::int64_t inputSampleRate() const override { return segConfig_.sampleRate; }
    const std::shared_ptr<WeSpeakerModel>& embeddingModel() const { return embeddingModel_; }

private:
    DiarizationResult diarizeSamples(const std::vector<float>& samples, const DiarizationConfig& config,
                                     const std::optional<std::vector<audiocommon::SpeechSegment>>& speechMask,
                                     const RunProgress& progressHandler) const;

    Stages stages_;
    SegmentationConfig segConfig_;
    std::shared_ptr<WeSpeakerModel> embeddingModel_;
};

}  // namespace speechvad
