#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AudioCommon/Protocols/SpeechModels.hpp"
#include "AudioCommon/Tokenizer/Qwen3Tokenizer.hpp"
#include "Qwen3ASR/Audio/WhisperFeatureExtractor.hpp"
#include "Qwen3ASR/CoreML/CoreMLASREncoder.hpp"
#include "Qwen3ASR/CoreML/CoreMLTextDecoder.hpp"

namespace qwen3asr {

class Qwen3ASRModel;

// The Core ML variant of the Qwen3 recognizer: the Core ML encoder and text
// decoder around the same chat prompt, decoded greedily. Audio of any
// length is transcribed in windows of at most 30 s (the encoder's fixed
// input), the windows' texts joined. Failures are thrown, never returned
// as text. One recognition at a time.
class CoreMLASRModel : public audiocommon::SpeechRecognitionModel {
public:
    using ProgressHandler = std::function<void(double fraction, const std::string& status)>;

    CoreMLASRModel(std::shared_ptr<CoreMLASREncoder> encoder, std::shared_ptr<CoreMLTextDecoder> decoder,
                   std::shared_ptr<audiocommon::Qwen3Tokenizer> tokenizer);

    // Three repositories with staged progress; a tokenizer folder without
    // vocab.json fails with AudioModelError::modelLoadFailed.
    static std::shared_ptr<CoreMLASRModel> fromPretrained(
        const std::string& encoderModelId, const std::string& decoderModelId, const std::string& tokenizerModelId,
        platform::coreml::MLComputeUnits encoderComputeUnits, platform::coreml::MLComputeUnits decoderComputeUnits,
        const std::optional<std::filesystem::path>& cacheDir = std::nullopt, bool offlineMode = false,
        const ProgressHandler& progressHandler = {});

    void warmUp() const;
    std::int64_t inputSampleRate() const override { return 16000; }
    std::string transcribe(const std::vector<float>& audio, std::int64_t sampleRate,
                           const std::optional<std::string>& language) override;
    // MLX for the spectrogram and the encoder output; prompt and audio prefilled in batches.
    std::string transcribe(const std::vector<float>& audio, std::int64_t sampleRate,
                           const std::optional<std::string>& language, std::int64_t maxTokens);
    // No MLX array at all: every prompt token and audio row is one decoder step.
    std::string transcribeWithoutMLX(const std::vector<float>& audio, std::int64_t sampleRate,
                                     const std::optional<std::string>& language, std::int64_t maxTokens);
    std::string transcribeBackgroundSafe(const std::vector<float>& audio, std::int64_t sampleRate,
                                         const std::optional<std::string>& language);

    // The prompt after the audio rows: turn closing, assistant turn, language hint, marker.
    std::vector<std::int32_t> promptSuffix(const std::optional<std::string>& language) const;
    static std::vector<std::int32_t> promptPrefix();

    // The Core ML encoder in front of the MLX recognizer's text decoder.
    static std::string transcribeWithCoreMLEncoder(const Qwen3ASRModel& model, const std::vector<float>& audio,
                                                   std::int64_t sampleRate, const std::optional<std::string>& language,
                                                   std::int64_t maxTokens, const CoreMLASREncoder& encoder);

private:
    std::string transcribeWindow(const std::vector<float>& samples, const std::optional<std::string>& language,
                                 std::int64_t maxTokens, bool withMLX);
    std::vector<std::int32_t> generate(platform::coreml::MLMultiArray logits, std::int64_t maxTokens);
    std::string text(const std::vector<std::int32_t>& tokens) const;

    std::shared_ptr<CoreMLASREncoder> encoder_;
    std::shared_ptr<CoreMLTextDecoder> decoder_;
    WhisperFeatureExtractor featureExtractor_;
    std::shared_ptr<audiocommon::Qwen3Tokenizer> tokenizer_;
};

}  // namespace qwen3asr
