#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AudioCommon/Download/HuggingFaceDownloader.hpp"
#include "AudioCommon/Protocols/SpeechModels.hpp"
#include "AudioCommon/Tokenizer/Qwen3Tokenizer.hpp"
#include "Qwen3ASR/Audio/WhisperFeatureExtractor.hpp"
#include "Qwen3ASR/Decoder/QuantizedTextModel.hpp"
#include "Qwen3ASR/Encoder/Qwen3AudioEncoder.hpp"
#include "Qwen3ASR/Model/Qwen3DecodingOptions.hpp"

namespace qwen3asr {

// The MLX Qwen3 recognizer: log-mel features, the audio encoder, the audio
// rows spliced into a chat prompt, and greedy (or host-sampled) decoding
// with the quantized decoder. Audio of any length is transcribed whole, in
// windows of at most 30 s cut at quiet points, the windows' texts joined.
// One call at a time per model.
class Qwen3ASRModel : public audiocommon::SpeechRecognitionModel, public audiocommon::ModelMemoryManageable {
public:
    static constexpr const char* defaultModelId = "Brennholt/Qwen3-ASR-0.6B-MLX-4bit";
    static constexpr const char* largeModelId = "Brennholt/Qwen3-ASR-1.7B-MLX-8bit";
    static constexpr const char* coreMLModelId = "Brennholt/Qwen3-ASR-CoreML";
    static constexpr double windowSeconds = 30.0;

    using ProgressHandler = std::function<void(double fraction, const std::string& status)>;

    Qwen3ASRModel(const Qwen3AudioEncoderConfig& audioConfig, const TextDecoderConfig& textConfig);

    // Downloads (unless offline with weights present) into `cacheDir`, or the
    // package's cache folder for the id, and loads the weights and the
    // tokenizer. A folder without vocab.json, or without encoder or decoder
    // weights, fails with AudioModelError::modelLoadFailed.
    static std::shared_ptr<Qwen3ASRModel> fromPretrained(
        const std::string& modelId = defaultModelId, const std::optional<std::filesystem::path>& cacheDir = std::nullopt,
        bool offlineMode = false, const ProgressHandler& progressHandler = {},
        const audiocommon::HuggingFaceDownloader::DownloadContext& context = {});

    // Loads a model of the given shape from a folder that holds its files.
    static std::shared_ptr<Qwen3ASRModel> fromFolder(const std::string& modelId, const std::filesystem::path& folder,
                                                     const Qwen3AudioEncoderConfig& audioConfig,
                                                     const TextDecoderConfig& textConfig,
                                                     const ProgressHandler& progressHandler = {});

    std::int64_t inputSampleRate() const override { return 16000; }
    // A language is a name ("English") or a code ("en", "pt-BR"). Failures
    // throw AudioModelError (an unloaded model, no decoder or tokenizer, a
    // window whose text outgrows maxTokens); they never come back as text.
    std::string transcribe(const std::vector<float>& audio, std::int64_t sampleRate,
                           const std::optional<std::string>& language) override;
    std::string transcribe(const std::vector<float>& audio, std::int64_t sampleRate,
                           const std::optional<std::string>& language, std::int64_t maxTokens,
                           const std::optional<std::string>& context);
    std::string transcribe(const std::vector<float>& audio, std::int64_t sampleRate,
                           const Qwen3DecodingOptions& options);

    // The decoding stage on encoder output [1, N, D] with options already in force.
    std::string generateText(const MLXArray& audioEmbeds, const Qwen3DecodingOptions& options) const;
    // The prompt ids around `audioTokens` placeholders; context and language
    // are encoded when given and not empty.
    std::vector<std::int32_t> buildPrompt(std::int64_t audioTokens, const std::optional<std::string>& context,
                                          const std::optional<std::string>& language) const;
    // The text after the first "<asr_text>", horizontal white space trimmed;
    // the text unchanged when the marker is absent.
    static std::string textAfterASRMarker(const std::string& decoded);
    // The n-gram size in force for `seconds` of audio.
    static std::int64_t effectiveNoRepeatNgramSize(const Qwen3DecodingOptions& options, double seconds);

    bool isLoaded() const override { return loaded_; }
    void unload() override;
    std::int64_t memoryFootprint() const override;

    Qwen3AudioEncoder& audioEncoder() const { return *audioEncoder_; }
    const WhisperFeatureExtractor& featureExtractor() const { return featureExtractor_; }
    const std::shared_ptr<QuantizedTextModel>& textDecoder() const { return textDecoder_; }
    void setTextDecoder(std::shared_ptr<QuantizedTextModel> decoder) { textDecoder_ = std::move(decoder); }
    const std::shared_ptr<audiocommon::Qwen3Tokenizer>& tokenizer() const { return tokenizer_; }
    void setTokenizer(std::shared_ptr<audiocommon::Qwen3Tokenizer> tokenizer) { tokenizer_ = std::move(tokenizer); }
    const TextDecoderConfig& textConfig() const { return textConfig_; }

    static std::string sanitizedCacheKey(const std::string& modelId);
    static std::string validatedRemoteFileName(const std::string& name);
    static std::filesystem::path validatedLocalPath(const std::filesystem::path& directory, const std::string& fileName);

private:
    std::string transcribeWindow(const std::vector<float>& samples, const Qwen3DecodingOptions& options) const;
    // The large model's buffer cache at a quarter of the memory, at most 4 GiB.
    void limitCacheForLargeModel();
    void loadFromFolder(const std::string& modelId, const std::filesystem::path& folder,
                        const ProgressHandler& progressHandler);

    std::shared_ptr<Qwen3AudioEncoder> audioEncoder_;
    WhisperFeatureExtractor featureExtractor_;
    std::shared_ptr<QuantizedTextModel> textDecoder_;
    std::shared_ptr<audiocommon::Qwen3Tokenizer> tokenizer_;
    TextDecoderConfig textConfig_;
    bool loaded_ = true;
    std::optional<std::size_t> savedMLXCacheLimit_;
};

}  // namespace qwen3asr
