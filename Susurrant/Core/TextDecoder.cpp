#include "Susurrant/Core/TextDecoder.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "HollowfenCore/CoreML/AsyncPrediction.hpp"
#include "HollowfenCore/Logging/Logging.hpp"
#include "HollowfenCore/Models/ModelUtilities.hpp"
#include "Platform/Concurrency/Cancellation.hpp"
#include "Susurrant/Core/Models/TextDecoderInput.hpp"
#include "Susurrant/Core/Models/TextDecoderOutput.hpp"
#include "Susurrant/Core/PromptTokens.hpp"
#include "Susurrant/Utilities/WhisperError.hpp"

namespace susurrant {

using hollowfen::ModelUtilities;
using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;

namespace {

// The element type the model declares for an input, or `fallback`.
MLMultiArrayDataType declaredType(const platform::coreml::MLModel* model, const std::string& name,
                                  MLMultiArrayDataType fallback) {
    if (!model) return fallback;
    const auto& inputs = model->modelDescription().inputDescriptionsByName;
    auto found = inputs.find(name);
    if (found == inputs.end() || !found->second.multiArrayConstraint) return fallback;
    return found->second.multiArrayConstraint->dataType;
}

// Same-typed elements are copied as raw bytes; others convert.
void copyElement(MLMultiArray& target, std::int64_t targetOffset, const MLMultiArray& source, std::int64_t sourceOffset) {
    if (target.dataType() == source.dataType()) {
        const std::size_t size = platform::coreml::elementSize(source.dataType());
        std::memcpy(static_cast<char*>(target.dataPointer()) + targetOffset * static_cast<std::int64_t>(size),
                    static_cast<const char*>(source.dataPointer()) + sourceOffset * static_cast<std::int64_t>(size), size);
        return;
    }
    MLMultiArray targetView(target.dataPointer(), {target.count()}, target.dataType(), {1});
    MLMultiArray sourceView(source.dataPointer(), {source.count()}, source.dataType(), {1});
    targetView.setValue(targetOffset, sourceView.value(sourceOffset));
}

}  // namespace

bool TextDecoder::supportsWordTimestamps() const {
    return ModelUtilities::getModelOutputDimension(model.get(), "alignment_heads_weights", 0).has_value();
}
std::optional<std::int64_t> TextDecoder::logitsSize() const {
    return ModelUtilities::getModelOutputDimension(model.get(), "logits", 2);
}
std::optional<std::int64_t> TextDecoder::kvCacheEmbedDim() const {
    return ModelUtilities::getModelInputDimension(model.get(), "key_cache", 1);
}
std::optional<std::int64_t> TextDecoder::kvCacheMaxSequenceLength() const {
    return ModelUtilities::getModelInputDimension(model.get(), "key_cache", 3);
}
std::optional<std::int64_t> TextDecoder::windowSize() const {
    return ModelUtilities::getModelInputDimension(model.get(), "encoder_output_embeds", 3);
}
std::optional<std::int64_t> TextDecoder::embedSize() const {
    return ModelUtilities::getModelInputDimension(model.get(), "encoder_output_embeds", 1);
}

void TextDecoder::unloadModel() {
    model = nullptr;
    languageLogitsFilter = nullptr;
}

DecodingInputs TextDecoder::prepareDecoderInputs(const std::vector<int>& prompt) const {
    auto embedDim = kvCacheEmbedDim();
    if (!embedDim) throw WhisperError::prepareDecoderInputsFailed("Unable to determine kvCacheEmbedDim");
    auto positions = kvCacheMaxSequenceLength();
    if (!positions) throw WhisperError::prepareDecoderInputsFailed("Unable to determine kvCacheMaxSequenceLength");
    auto frames = windowSize();
    if (!frames) throw WhisperError::prepareDecoderInputsFailed("Unable to determine encoderOutputDim");
    const auto cacheType = declaredType(model.get(), "key_cache", MLMultiArrayDataType::float16);
    const auto maskType = declaredType(model.get(), "decoder_key_padding_mask", MLMultiArrayDataType::float16);
    DecodingInputs inputs{
        prompt,
        MLMultiArray({1}, MLMultiArrayDataType::int32, 0),
        MLMultiArray({1}, MLMultiArrayDataType::int32, 0),
        MLMultiArray({1, *embedDim, 1, *positions}, cacheType, 0),
        MLMultiArray({1, *embedDim, 1, *positions}, cacheType, 0),
        MLMultiArray({*positions, *frames}, MLMultiArrayDataType::float16, 0),
        MLMultiArray({1, *positions}, MLMultiArrayDataType::int32, 0),
        MLMultiArray({1, *positions}, maskType, DecodingInputs::hiddenColumn),
    };
    inputs.kvCacheUpdateMask.setValue(0, 1);
    inputs.decoderKeyPaddingMask.setValue(0, 0);
    return inputs;
}

std::vector<int> TextDecoder::forcedTokens(const DecodingOptions& options) const {
    const SpecialTokens& special = tokenizer->specialTokens();
    std::vector<int> tokens = {special.startOfTranscriptToken};
    if (isModelMultilingual) {
        const std::string language = options.language.value_or("en");
        tokens.push_back(tokenizer->convertTokenToId("<|" + language + "|>").value_or(special.englishToken));
        const std::string task = options.task == DecodingTask::translate ? "<|translate|>" : "<|transcribe|>";
        tokens.push_back(tokenizer->convertTokenToId(task).value_or(special.transcribeToken));
    }
    tokens.push_back(options.withoutTimestamps ? special.noTimestampsToken : special.timeTokenBegin);
    const std::vector<int> previous = PromptTokens::previousText(options, special);
    tokens.insert(tokens.begin(), previous.begin(), previous.end());
    if (options.prefixTokens) {
        auto kept = PromptTokens::recentTextTokens(*options.prefixTokens, PromptTokens::prefixLimit,
                                                   special.specialTokenBegin);
        tokens.insert(tokens.end(), kept.begin(), kept.end());
    }
    return tokens;
}

DecodingInputs& TextDecoder::prefillDecoderInputs(DecodingInputs& inputs,
                                                  const std::optional<DecodingOptions>& options) const {
    if (!tokenizer) throw WhisperError::tokenizerUnavailable("Tokenizer is unavailable");
    inputs.initialPrompt = options ? forcedTokens(*options)
                                   : std::vector<int>{tokenizer->specialTokens().startOfTranscriptToken};
    inputs.kvCacheUpdateMask.setValue(0, 1);
    inputs.decoderKeyPaddingMask.setValue(0, 0);
    return inputs;
}

TextDecoderMLMultiArrayOutputType TextDecoder::predictLogits(const TextDecoderMLMultiArrayInputType& input,
                                                             std::stop_token stop) const {
    auto decoderModel = model;
    if (!decoderModel) return {};
    TextDecoderInput features(input.inputIds, input.cacheLength, input.keyCache, input.valueCache,
                              input.kvCacheUpdateMask, input.encoderOutputEmbeds, input.decoderKeyPaddingMask);
    platform::concurrency::throwIfStopped(stop);
    TextDecoderOutput output(hollowfen::asyncPrediction(*decoderModel, features));
    return {output.logits(),
            DecodingCache{output.key_cache_updates(), output.value_cache_updates(), output.alignment_heads_weights()}};
}

void TextDecoder::updateKVCache(MLMultiArray& keyTensor, const MLMultiArray& keySlice, MLMultiArray& valueTensor,
                                const MLMultiArray& valueSlice, std::int64_t insertAtIndex) {
    if (keyTensor.shape().size() != 4 || keySlice.shape().size() != 4 || valueTensor.shape() != keyTensor.shape() ||
        valueSlice.shape() != keySlice.shape() || valueSlice.strides() != keySlice.strides()) {
        throw WhisperError::decodingFailed("The decoder's cache updates do not match its caches; check the model files.");
    }
    const std::int64_t rows = std::min(keyTensor.shape()[1], keySlice.shape()[1]);
    const std::int64_t newPositions = keySlice.shape()[3];
    if (insertAtIndex < 0 || insertAtIndex + newPositions > keyTensor.shape()[3]) {
        throw WhisperError::decodingFailed(fmt::format("Cache position {} lies beyond the {} cache columns.",
                                                       insertAtIndex + newPositions - 1, keyTensor.shape()[3]));
    }
    const auto& kS = keyTensor.strides();
    const auto& vS = valueTensor.strides();
    const auto& sS = keySlice.strides();
    for (std::int64_t a = 0; a < rows; ++a) {
        for (std::int64_t i = 0; i < newPositions; ++i) {
            const std::int64_t m = insertAtIndex + i;
            copyElement(keyTensor, a * kS[1] + m * kS[3], keySlice, a * sS[1] + i * sS[3]);
            copyElement(valueTensor, a * vS[1] + m * vS[3], valueSlice, a * sS[1] + i * sS[3]);
        }
    }
}

void TextDecoder::updateAlignmentWeights(MLMultiArray& alignmentTensor, const MLMultiArray& alignmentSlice,
                                         std::int64_t insertAtIndex) {
    if (alignmentTensor.shape().size() != 2 || alignmentSlice.shape().size() != 2) {
        throw WhisperError::decodingFailed("The decoder's alignment weights are not two-dimensional; check the model files.");
    }
    const std::int64_t row = insertAtIndex + 1;
    if (insertAtIndex < 0 || row >= alignmentTensor.shape()[0]) {
        throw WhisperError::decodingFailed(fmt::format("Alignment row {} lies beyond the {} rows.", row,
                                                       alignmentTensor.shape()[0]));
    }
    const std::int64_t columns = std::min(alignmentTensor.shape()[1], alignmentSlice.shape()[1]);
    const auto& tS = alignmentTensor.strides();
    const auto& sS = alignmentSlice.strides();
    for (std::int64_t i = 0; i < columns; ++i) copyElement(alignmentTensor, row * tS[0] + i * tS[1], alignmentSlice, i * sS[1]);
}

void TextDecoder::debugCaches(const DecodingInputs& inputs, int, int prefillSize) const {
    using hollowfen::Logging;
    Logging::debug("--------------- DECODER INPUTS DEBUG ---------------");
    Logging::debug(fmt::format("Cache Length: {:2.0f} Input Token: {:4.0f}", inputs.cacheLength.value(0),
                               inputs.inputIds.value(0)));
    Logging::debug("Key Cache | Val Cache | Align Cache | Update Mask | Decoder Mask | Position");
    const std::int64_t rows = std::min<std::int64_t>({prefillSize + 4, 224, inputs.keyCache.count(),
                                                      inputs.kvCacheUpdateMask.count()});
    for (std::int64_t i = 0; i < rows; ++i) {
        const std::int64_t alignmentIndex = i * 1500;
        const double alignment = alignmentIndex < inputs.alignmentWeights.count() ? inputs.alignmentWeights.value(alignmentIndex) : 0.0;
        Logging::debug(fmt::format("{:9.6f} | {:9.6f} | {:9.6f} | {:11.0f} | {:12.0f} | {}", inputs.keyCache.value(i),
                                   inputs.valueCache.value(i), alignment, inputs.kvCacheUpdateMask.value(i),
                                   inputs.decoderKeyPaddingMask.value(i), i));
    }
}

}  // namespace susurrant
