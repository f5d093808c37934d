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
#include "MLXCommon/Module/Linear.hpp"
#include "Qwen3ASR/Alignment/TextPreprocessor.hpp"
#include "Qwen3ASR/Audio/WhisperFeatureExtractor.hpp"
#include "Qwen3ASR/Config/Qwen3ASRConfig.hpp"
#include "Qwen3ASR/Decoder/TextModel.hpp"
#include "Qwen3ASR/Encoder/Qwen3AudioEncoder.hpp"

namespace qwen3asr {

// Word times for a known transcript: one forward pass of encoder and decoder
// over the audio and the slotted words, a classification head predicting one
// 80 ms time class per slot, made monotonic. No locks; one call at a time.
class Qwen3ForcedAligner : public audiocommon::ForcedAlignmentModel {
public:
    static constexpr std::int64_t classCount = 5000;
    // Audio handed to one pass of alignLong, below the 399.92 s a pass can express.
    static constexpr double passSeconds = 300.0;

    using ProgressHandler = std::function<void(double fraction, const std::string& status)>;
    using MessageHandler = std::function<void(const std::string& message)>;

    Qwen3ForcedAligner(const Qwen3AudioEncoderConfig& audioConfig, const TextDecoderConfig& textConfig,
                       std::int64_t classifyNum, bool useFloatTextDecoder);

    // A folder without vocab.json fails with AudioModelError::modelLoadFailed.
    static std::shared_ptr<Qwen3ForcedAligner> fromFolder(const std::string& modelId, const std::filesystem::path& folder,
                                                          const Qwen3AudioEncoderConfig& audioConfig,
                                                          const TextDecoderConfig& textConfig, bool useFloatTextDecoder);
    static std::shared_ptr<Qwen3ForcedAligner> fromPretrained(
        const std::string& modelId, const std::optional<std::filesystem::path>& cacheDir = std::nullopt,
        bool offlineMode = false, const ProgressHandler& progressHandler = {},
        const audiocommon::HuggingFaceDownloader::DownloadContext& context = {});

    // A language name or code; "English" when absent. Throws
    // AudioModelError::inferenceFailed without a tokenizer.
    std::vector<audiocommon::AlignedWord> align(const std::vector<float>& audio, const std::string& text,
                                                std::int64_t sampleRate,
                                                const std::optional<std::string>& language) override;
    // Long audio in passes of at most passSeconds, each cut where the start
    // times of the trailing words stop advancing; the words are split once,
    // so every script cuts at its own word boundaries. Words no pass could
    // place keep times spread evenly over the audio after the last placed word.
    std::vector<audiocommon::AlignedWord> alignLong(const std::vector<float>& audio, const std::string& text,
                                                    std::int64_t sampleRate, const std::string& language,
                                                    const MessageHandler& progressHandler = {});
    // One pass over 16 kHz samples and already slotted words.
    virtual std::vector<audiocommon::AlignedWord> alignSlotted(const std::vector<float>& samples,
                                                               const SlottedText& slotted) const;

    static std::vector<audiocommon::AlignedWord> offsetWords(const std::vector<audiocommon::AlignedWord>& words,
                                                             float offset);
    static std::size_t findTrailingPlateauStart(const std::vector<audiocommon::AlignedWord>& words, float tolerance,
                                                std::size_t minSize);
    // The prompt ids around `audioTokens` placeholders, the transcript's ids last.
    static std::vector<std::int32_t> buildPrompt(std::int64_t audioTokens, const std::vector<int>& transcript);

    Qwen3AudioEncoder& audioEncoder() const { return *audioEncoder_; }
    TextModel& textDecoder() const { return *textDecoder_; }
    mlxcommon::Linear& classifyHead() const { return *classifyHead_; }
    const Qwen3ASRConfig& config() const { return config_; }
    const std::shared_ptr<audiocommon::Qwen3Tokenizer>& tokenizer() const { return tokenizer_; }
    void setTokenizer(std::shared_ptr<audiocommon::Qwen3Tokenizer> tokenizer) { tokenizer_ = std::move(tokenizer); }

private:
    SlottedText prepare(const std::string& text, const std::string& language) const;
    std::vector<float> at16kHz(const std::vector<float>& audio, std::int64_t sampleRate) const;

    std::shared_ptr<Qwen3AudioEncoder> audioEncoder_;
    std::shared_ptr<TextModel> textDecoder_;
    std::shared_ptr<mlxcommon::Linear> classifyHead_;
    WhisperFeatureExtractor featureExtractor_;
    std::shared_ptr<audiocommon::Qwen3Tokenizer> tokenizer_;
    Qwen3ASRConfig config_;
};

}  // namespace qwen3asr
