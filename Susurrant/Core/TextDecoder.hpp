#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "HollowfenCore/Concurrency/EarlyStopActor.hpp"
#include "Susurrant/Core/Text/LanguageLogitsFilter.hpp"
#include "Susurrant/Core/TextDecoding.hpp"
#include "Susurrant/Core/WhisperMLModel.hpp"

namespace susurrant {

// The decoder stage: its model's dimensions, the running inputs of a
// transcription and one model step at a time.
class TextDecoder : public TextDecoding, public WhisperMLModel {
public:
    hollowfen::EarlyStopActor earlyStopActor;

    // Read from the model description on every call; none without a model.
    bool supportsWordTimestamps() const override;
    std::optional<std::int64_t> logitsSize() const override;
    std::optional<std::int64_t> kvCacheEmbedDim() const override;
    std::optional<std::int64_t> kvCacheMaxSequenceLength() const override;
    std::optional<std::int64_t> windowSize() const override;
    std::optional<std::int64_t> embedSize() const override;

    void unloadModel() override;

    // Fresh inputs sized by the model: position 0, caches zero, only column
    // 0 open. Throws WhisperError::prepareDecoderInputsFailed naming the
    // dimension the model does not describe.
    DecodingInputs prepareDecoderInputs(const std::vector<int>& prompt) const override;
    // The forced tokens of every window: the previous text (up to 111
    // tokens), start of transcript, language and task for a multilingual
    // model, the timestamp choice, and up to 112 prefix tokens.
    DecodingInputs& prefillDecoderInputs(DecodingInputs& inputs, const std::optional<DecodingOptions>& options) const override;

    // One model step. Without a model both parts of the answer are none.
    TextDecoderMLMultiArrayOutputType predictLogits(const TextDecoderMLMultiArrayInputType& input,
                                                    std::stop_token stop = {}) const override;

    // Writes the newest positions' keys and values into column
    // `insertAtIndex` on; throws WhisperError::decodingFailed when they would
    // not fit the caches.
    static void updateKVCache(platform::coreml::MLMultiArray& keyTensor, const platform::coreml::MLMultiArray& keySlice,
                              platform::coreml::MLMultiArray& valueTensor, const platform::coreml::MLMultiArray& valueSlice,
                              std::int64_t insertAtIndex);
    // Stores one step's alignment weights in row `insertAtIndex` + 1, the
    // row of the token that step predicts.
    static void updateAlignmentWeights(platform::coreml::MLMultiArray& alignmentTensor,
                                       const platform::coreml::MLMultiArray& alignmentSlice, std::int64_t insertAtIndex);

    void debugCaches(const DecodingInputs& decoderInputs, int tokenIndex, int prefillSize) const;

    // One window: the forced prompt fed token by token, then predictions
    // until the end token, the token limit, a too unlikely first token or a
    // callback's stop; the result carries the window's segment, its quality
    // figures and the fallback verdict. The callback runs between steps on
    // the decoding thread.
    DecodingResult decodeText(const platform::coreml::MLMultiArray& encoderOutput, DecodingInputs& inputs,
                              TokenSampling& sampler, const DecodingOptions& options,
                              const TranscriptionCallback& callback = {}, std::stop_token stop = {}) override;
    // One step after the start of transcript with only language tokens
    // allowed; the result holds the language and its log-probability.
    DecodingResult detectLanguage(const platform::coreml::MLMultiArray& encoderOutput, DecodingInputs& inputs,
                                  TokenSampling& sampler, std::stop_token stop = {}) override;
    // The caller's filters, then blank and token suppression, then the
    // timestamp rules; blank suppression acts at the first sampled position.
    std::vector<std::shared_ptr<const LogitsFiltering>> createLogitsFilters(const DecodingOptions& options,
                                                                            int initialPromptIndex) const;

    std::shared_ptr<LanguageLogitsFilter> languageLogitsFilter;

private:
    DecodingResult windowResult(const SamplingResult& final, TokenSampling& sampler, const DecodingOptions& options,
                                bool firstTokenTooUnlikely, float noSpeechProb) const;
    std::vector<int> forcedTokens(const DecodingOptions& options) const;
};

}  // namespace susurrant
