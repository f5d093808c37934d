#include <algorithm>
#include <cstring>

#include "Platform/Concurrency/Cancellation.hpp"
#include "Platform/CoreML/MLDictionaryFeatureProvider.hpp"
#include "TidewaterAudio/ASR/Parakeet/ASRError.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManager.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtDecoderV2.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtDecoderV3.hpp"
#include "TidewaterAudio/Shared/ASRConstants.hpp"
#include "TidewaterAudio/Shared/MLArrayCache.hpp"

namespace tidewater {
namespace {

using platform::coreml::MLDictionaryFeatureProvider;
using platform::coreml::MLFeatureProvider;
using platform::coreml::MLFeatureValue;
using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;

MLMultiArray extractFeatureValue(const MLFeatureProvider& provider, const std::string& key,
                                 const std::string& errorMessage) {
    auto value = provider.featureValue(key);
    auto array = value ? value->multiArrayValue() : std::nullopt;
    if (!array) throw ASRError::processingFailed(errorMessage);
    return *array;
}

std::string joinedSorted(const std::set<std::string>& names) {
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

MLDictionaryFeatureProvider prepareEncoderInput(const PredictionModel& encoder,
                                                const MLDictionaryFeatureProvider& preprocessorOutput,
                                                const MLDictionaryFeatureProvider& originalInput) {
    const auto names = encoder.inputNames();
    const bool complete = std::all_of(names.begin(), names.end(), [&](const std::string& name) {
        return preprocessorOutput.featureValue(name).has_value();
    });
    if (complete) return preprocessorOutput;
    std::map<std::string, MLFeatureValue> features;
    for (const auto& name : names) {
        auto value = preprocessorOutput.featureValue(name);
        if (!value) value = originalInput.featureValue(name);
        if (!value)
            throw ASRError::processingFailed("Missing required encoder input: " + name + ". Available inputs: " +
                                             joinedSorted(preprocessorOutput.featureNames()) +
                                             ", fallback inputs: " + joinedSorted(originalInput.featureNames()));
        features.emplace(name, *value);
    }
    return MLDictionaryFeatureProvider(features);
}

// Gives the pooled input array back whatever way the inference ends.
struct PooledArray {
    MLMultiArray array;
    ~PooledArray() { sharedMLArrayCache().returnArray(array); }
};

}  // namespace

std::pair<TdtHypothesis, std::int64_t> AsrManager::executeMLInferenceWithTimings(const std::vector<float>& samples,
                                                                                 TdtDecoderState& decoderState,
                                                                                 const InferenceRequest& request) {
    const auto n = static_cast<std::int64_t>(samples.size());
    PooledArray signal{sharedMLArrayCache().getArray({1, n}, MLMultiArrayDataType::float32)};
    std::memcpy(signal.array.dataPointer(), samples.data(), samples.size() * sizeof(float));
    MLMultiArray length({1}, MLMultiArrayDataType::int32);
    length.setValue(0, static_cast<double>(request.originalLength.value_or(n)));
    const MLDictionaryFeatureProvider input(
        std::map<std::string, MLMultiArray>{{"audio_signal", signal.array}, {"audio_length", length}});

    const auto models = asrModels();
    if (!models || !models->preprocessor) throw ASRError::notInitialized();
    platform::concurrency::throwIfStopped(request.stop);
    const auto preprocessorOutput = models->preprocessor->prediction(input, predictionOptions_);
    MLDictionaryFeatureProvider encoderOutput = preprocessorOutput;
    if (models->encoder) {
        const auto encoderInput = prepareEncoderInput(*models->encoder, preprocessorOutput, input);
        platform::concurrency::throwIfStopped(request.stop);
        encoderOutput = models->encoder->prediction(encoderInput, predictionOptions_);
    }
    const auto encoderFrames = extractFeatureValue(encoderOutput, "encoder", "Invalid encoder output");
    const auto lengths = extractFeatureValue(encoderOutput, "encoder_length", "Invalid encoder output length");
    const auto encoderSequenceLength = static_cast<std::int64_t>(lengths.value(0));
    const std::int64_t frames =
        request.actualAudioFrames.value_or(ASRConstants::calculateEncoderFrames(request.originalLength.value_or(n)));
    auto hypothesis = tdtDecodeWithTimings(*models, encoderFrames, encoderSequenceLength, frames, decoderState, request);
    return {std::move(hypothesis), encoderSequenceLength};
}

TdtHypothesis AsrManager::tdtDecodeWithTimings(const AsrModels& models, const MLMultiArray& encoderFrames,
                                               std::int64_t encoderSequenceLength, std::int64_t frames,
                                               TdtDecoderState& decoderState, const InferenceRequest& request) {
    if (!models.decoder || !models.joint) throw ASRError::notInitialized();
    ASRConfig adapted = config_;
    const std::int64_t blankId = AsrModelVersions::blankId(models.version);
    if (adapted.tdtConfig().blankId != blankId) {
        TdtConfig tdt = adapted.tdtConfig();
        tdt.blankId = blankId;
        adapted = adapted.withTdtConfig(tdt);
    }
    const std::int64_t hiddenSize = AsrModelVersions::encoderHiddenSize(models.version);
    if (adapted.encoderHiddenSize() != hiddenSize)
        adapted = ASRConfig(adapted.sampleRate(), adapted.tdtConfig(), hiddenSize, adapted.parallelChunkConcurrency(),
                            adapted.streamingEnabled(), adapted.streamingThreshold(), adapted.melChunkContext(),
                            adapted.dualDecodeArbitration());

    TdtDecoderV3::DecodeInput input{encoderFrames,
                                    encoderSequenceLength,
                                    frames,
                                    *models.decoder,
                                    *models.joint,
                                    request.contextFrameAdjustment,
                                    request.isLastChunk,
                                    request.globalFrameOffset,
                                    std::nullopt,
                                    nullptr,
                                    std::nullopt,
                                    std::nullopt,
                                    request.stop};
    switch (models.version) {
    case AsrModelVersion::v3: {
        input.language = request.language;
        input.vocabulary = &models.vocabulary;
        input.emitTokensAfterGlobalFrame = request.emitTokensAfterGlobalFrame;
        input.initialTimeIndexOverride = request.initialTimeIndexOverride;
        return TdtDecoderV3(adapted).decodeWithTimings(input, decoderState);
    }
    case AsrModelVersion::v2:
    case AsrModelVersion::tdtCtc110m: {
        if (request.language)
            logger_.debug(std::string("Ignoring `language` hint: script filtering requires the v3 joint decoder; "
                                      "loaded model is ") +
                          (models.version == AsrModelVersion::v2 ? "v2" : "tdtCtc110m") + ".");
        return TdtDecoderV3(TdtDecoderV2(adapted).config()).decodeWithTimings(input, decoderState);
    }
    case AsrModelVersion::tdtJa:
        if (request.language)
            logger_.debug("Ignoring `language` hint for tdtJa: TokenLanguageFilter currently supports Latin/Cyrillic "
                          "only; Japanese output is always kept.");
        return TdtDecoderV3(adapted).decodeWithTimings(input, decoderState);
    }
    throw ASRError::notInitialized();
}

std::pair<std::vector<float>, std::int64_t> AsrManager::frameAlignedAudio(std::vector<float> samples,
                                                                          bool allowAlignment) {
    const auto n = static_cast<std::int64_t>(samples.size());
    if (allowAlignment) {
        const std::int64_t aligned = ASRConstants::calculateEncoderFrames(n) * ASRConstants::samplesPerEncoderFrame;
        if (aligned > n && aligned <= ASRConstants::maxModelSamples) {
            samples.resize(static_cast<std::size_t>(aligned), 0.0f);
            return {std::move(samples), aligned};
        }
    }
    return {std::move(samples), n};
}

}  // namespace tidewater
