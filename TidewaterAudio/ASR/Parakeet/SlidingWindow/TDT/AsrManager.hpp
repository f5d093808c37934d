#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

#include "Platform/CoreML/MLPredictionOptions.hpp"
#include "TidewaterAudio/ASR/Parakeet/ASRConfig.hpp"
#include "TidewaterAudio/ASR/Parakeet/ASRResult.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/AsrModels.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtDecoderState.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtHypothesis.hpp"
#include "TidewaterAudio/Shared/AppLogger.hpp"
#include "TidewaterAudio/Shared/AudioConverter.hpp"
#include "TidewaterAudio/Shared/AudioSampleSource.hpp"
#include "TidewaterAudio/Shared/Language.hpp"
#include "TidewaterAudio/Shared/ProgressEmitter.hpp"

namespace tidewater {

// The batch transcriber of the Parakeet models. Its state sits behind one
// mutex; a transcription takes a copy of the models it needs, so one
// manager may serve several callers.
class AsrManager {
public:
    using Vocabulary = AsrModels::Vocabulary;

    explicit AsrManager(ASRConfig config, std::optional<AsrModels> models = std::nullopt);

    void loadModels(const AsrModels& models);
    bool isAvailable() const;
    std::int64_t decoderLayerCount() const;
    std::optional<AsrModelVersion> modelVersion() const;
    std::optional<AsrModels> asrModels() const;
    const ASRConfig& config() const { return config_; }
    std::int64_t parallelChunkConcurrency() const { return std::max<std::int64_t>(config_.parallelChunkConcurrency(), 1); }
    bool melChunkContext() const { return config_.melChunkContext(); }
    bool dualDecodeArbitration() const { return config_.dualDecodeArbitration(); }
    Vocabulary vocabulary() const;
    std::unique_ptr<AsrManager> makeWorkerClone() const;
    std::shared_ptr<ProgressStream> transcriptionProgressStream();
    ProgressEmitter& progressEmitter() { return progressEmitter_; }
    void reset();
    void cleanup();

    // Transcription. Up to 240000 samples run in one model pass with the
    // caller's decoder state; longer audio goes to the chunk processor.
    ASRResult transcribe(const std::vector<float>& samples, TdtDecoderState& decoderState,
                         std::optional<Language> language = std::nullopt, std::stop_token stop = {});
    ASRResult transcribe(const std::filesystem::path& url, TdtDecoderState& decoderState,
                         std::optional<Language> language = std::nullopt, std::stop_token stop = {});
    ASRResult transcribeDiskBacked(const std::filesystem::path& url, TdtDecoderState& decoderState,
                                   std::optional<Language> language = std::nullopt, std::stop_token stop = {});

    // One window through the preprocessor, encoder and decoder.
    struct InferenceRequest {
        std::optional<std::int64_t> originalLength;
        std::optional<std::int64_t> actualAudioFrames;
        std::int64_t contextFrameAdjustment = 0;
        bool isLastChunk = false;
        std::int64_t globalFrameOffset = 0;
        std::optional<Language> language;
        std::optional<std::int64_t> emitTokensAfterGlobalFrame;
        std::optional<std::int64_t> initialTimeIndexOverride;
        std::stop_token stop;
    };
    std::pair<TdtHypothesis, std::int64_t> executeMLInferenceWithTimings(const std::vector<float>& samples,
                                                                         TdtDecoderState& decoderState,
                                                                         const InferenceRequest& request);

    // Token post-processing.
    std::string convertTokensToText(const std::vector<std::int64_t>& tokenIds) const;
    static std::string normalizedTimingToken(const std::string& piece);
    std::vector<TokenTiming> createTokenTimings(const std::vector<std::int64_t>& tokenIds,
                                                const std::vector<std::int64_t>& timestamps,
                                                const std::vector<float>& confidences,
                                                const std::vector<std::int64_t>& tokenDurations) const;
    float calculateConfidence(std::int64_t tokenCount, bool isEmpty, const std::vector<float>& tokenConfidences) const;
    std::pair<std::vector<std::int64_t>, std::int64_t> removeDuplicateTokenSequence(
        const std::vector<std::int64_t>& previous, const std::vector<std::int64_t>& current,
        std::int64_t maxOverlap) const;

    static std::pair<std::vector<float>, std::int64_t> frameAlignedAudio(std::vector<float> samples,
                                                                         bool allowAlignment);

private:
    ASRResult transcribeWithState(const std::vector<float>& samples, TdtDecoderState& decoderState,
                                  std::optional<Language> language, std::stop_token stop);
    ASRResult transcribeInChunks(std::shared_ptr<const AudioSampleSource> source, std::int64_t totalSamples,
                                 std::optional<Language> language, std::stop_token stop);
    TdtHypothesis tdtDecodeWithTimings(const AsrModels& models, const platform::coreml::MLMultiArray& encoderFrames,
                                       std::int64_t encoderSequenceLength, std::int64_t frames,
                                       TdtDecoderState& decoderState, const InferenceRequest& request);

    AppLogger logger_{"ASR"};
    ASRConfig config_;
    AudioConverter audioConverter_;
    mutable std::mutex mutex_;
    std::optional<AsrModels> asrModels_;
    Vocabulary vocabulary_;
    ProgressEmitter progressEmitter_;
    platform::coreml::MLPredictionOptions predictionOptions_;
};

}  // namespace tidewater
