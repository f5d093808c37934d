#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "Platform/CoreML/MLMultiArray.hpp"
#include "Susurrant/Core/DecodingInputs.hpp"
#include "Susurrant/Core/DecodingOptions.hpp"
#include "Susurrant/Core/DecodingResult.hpp"
#include "Susurrant/Core/Text/LogitsFiltering.hpp"
#include "Susurrant/Core/Text/TokenSampling.hpp"
#include "Susurrant/Core/TranscriptionProgress.hpp"
#include "Susurrant/Core/WhisperTokenizer.hpp"

namespace susurrant {

struct TextDecoderMLMultiArrayInputType {
    platform::coreml::MLMultiArray inputIds;
    platform::coreml::MLMultiArray cacheLength;
    platform::coreml::MLMultiArray keyCache;
    platform::coreml::MLMultiArray valueCache;
    platform::coreml::MLMultiArray kvCacheUpdateMask;
    platform::coreml::MLMultiArray encoderOutputEmbeds;
    platform::coreml::MLMultiArray decoderKeyPaddingMask;
};

struct TextDecoderMLMultiArrayOutputType {
    std::optional<platform::coreml::MLMultiArray> logits;
    std::optional<DecodingCache> cache;
};

// The decoder stage as the pipeline and the transcribe task hold it; a
// caller may put its own decoder in its place. The pipeline sets the three
// fields once the tokenizer and the model are loaded.
class TextDecoding {
public:
    virtual ~TextDecoding() = default;

    std::shared_ptr<const WhisperTokenizer> tokenizer;
    bool isModelMultilingual = false;
    // The caller's own filters, applied before those the options ask for.
    std::vector<std::shared_ptr<const LogitsFiltering>> logitsFilters;

    virtual bool supportsWordTimestamps() const = 0;
    virtual std::optional<std::int64_t> logitsSize() const = 0;
    virtual std::optional<std::int64_t> kvCacheEmbedDim() const = 0;
    virtual std::optional<std::int64_t> kvCacheMaxSequenceLength() const = 0;
    virtual std::optional<std::int64_t> windowSize() const = 0;
    virtual std::optional<std::int64_t> embedSize() const = 0;

    virtual TextDecoderMLMultiArrayOutputType predictLogits(const TextDecoderMLMultiArrayInputType& input,
                                                            std::stop_token stop = {}) const = 0;
    virtual DecodingInputs prepareDecoderInputs(const std::vector<int>& prompt) const = 0;
    virtual DecodingInputs& prefillDecoderInputs(DecodingInputs& inputs,
                                                 const std::optional<DecodingOptions>& options) const = 0;
    virtual DecodingResult decodeText(const platform::coreml::MLMultiArray& encoderOutput, DecodingInputs& inputs,
                                      TokenSampling& sampler, const DecodingOptions& options,
                                      const TranscriptionCallback& callback = {}, std::stop_token stop = {}) = 0;
    virtual DecodingResult detectLanguage(const platform::coreml::MLMultiArray& encoderOutput, DecodingInputs& inputs,
                                          TokenSampling& sampler, std::stop_token stop = {}) = 0;
};

}  // namespace susurrant
