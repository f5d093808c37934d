#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtDecoderV3.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Concurrency/Cancellation.hpp"
#include "Platform/CoreML/MLDictionaryFeatureProvider.hpp"
#include "TidewaterAudio/ASR/Parakeet/ASRError.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/EncoderFrameView.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtDurationMapping.hpp"
#include "TidewaterAudio/Shared/ANEMemoryUtils.hpp"

namespace tidewater {
namespace {

using platform::coreml::MLDictionaryFeatureProvider;
using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;
using platform::concurrency::throwIfStopped;

// Punctuation pieces after which the cached projection is not carried on.
bool isPunctuationToken(std::int64_t token) { return token == 7883 || token == 7952 || token == 7948; }

float confidence(float probability) {
    if (!std::isfinite(probability)) return 0;
    return std::max(std::min(probability, 1.0f), 0.0f);
}

// The buffers of one decode, made once and refilled at every step.
struct WorkingBuffers {
    MLMultiArray targets{{1, 1}, MLMultiArrayDataType::int32};
    MLMultiArray targetLength{{1}, MLMultiArrayDataType::int32, 1.0};
    MLMultiArray encoderStep;
    MLMultiArray decoderStep;
    ReusableJointInputProvider provider;
    TdtModelInference::JointBuffers joint;

    explicit WorkingBuffers(std::int64_t hiddenSize)
        : encoderStep(ANEMemoryUtils::createAlignedArray({1, hiddenSize, 1}, MLMultiArrayDataType::float32, true)),
          decoderStep(ANEMemoryUtils::createAlignedArray({1, TdtDecoderState::hiddenSize, 1},
                                                         MLMultiArrayDataType::float32, true)),
          provider(encoderStep, decoderStep),
          joint{encoderStep, provider, MLMultiArray({1, 1, 1}, MLMultiArrayDataType::int32),
                MLMultiArray({1, 1, 1}, MLMultiArrayDataType::float32),
                MLMultiArray({1, 1, 1}, MLMultiArrayDataType::int32)} {}
};

void zero(MLMultiArray& array) {
    for (std::int64_t i = 0; i < array.count(); ++i) array.setValue(i, 0.0);
}

std::int64_t startFrame(const TdtDecoderV3::DecodeInput& input, const TdtDecoderState& state) {
    if (input.initialTimeIndexOverride) return *input.initialTimeIndexOverride;
    if (!state.timeJump) return input.contextFrameAdjustment;
    if (*state.timeJump == 0 && input.contextFrameAdjustment == 0) return 25;
    return std::max<std::int64_t>(0, *state.timeJump + input.contextFrameAdjustment);
}

}  // namespace

TdtHypothesis TdtDecoderV3::decodeWithTimings(const DecodeInput& input, TdtDecoderState& state) {
    const TdtConfig& tdt = config_.tdtConfig();
    const std::int64_t blank = tdt.blankId;
    TdtHypothesis hypothesis;
    hypothesis.decState = state;
    if (input.encoderSequenceLength < 2) return hypothesis;
    const EncoderFrameView frames(input.encoderOutput, input.encoderSequenceLength, config_.encoderHiddenSize());
    const std::int64_t effective = std::min(input.actualAudioFrames, input.encoderSequenceLength);
    const std::int64_t lastFrame = effective - 1;
    std::int64_t t = startFrame(input, state);
    if (t >= effective) return hypothesis;

    TdtDecoderState& snapshot = *hypothesis.decState;
    WorkingBuffers buffers(config_.encoderHiddenSize());
    const bool needsTopK = input.language.has_value();
    auto& options = modelInference_.predictionOptions();

    auto predict = [&](std::int64_t token) {
        buffers.targets.setValue(0, static_cast<double>(token));
        MLDictionaryFeatureProvider inputs(std::map<std::string, MLMultiArray>{{"targets", buffers.targets},
                                                                               {"target_length", buffers.targetLength},
                                                                               {"h_in", state.hiddenState},
                                                                               {"c_in", state.cellState}});
        options.outputBackings = {{"h_out", state.hiddenState}, {"c_out", state.cellState}};
        const auto outputs = input.decoderModel.prediction(inputs, options);
        state.update(outputs);
        auto value = outputs.featureValue("decoder");
        auto projection = value ? value->multiArrayValue() : std::nullopt;
        if (!projection) throw ASRError::processingFailed("Invalid decoder output");
        return *projection;
    };
    auto prepareProjection = [&](std::int64_t label) {
        const MLMultiArray projection = state.predictorOutput ? *state.predictorOutput : predict(label);
        TdtModelInference::normalizeDecoderProjection(projection, buffers.decoderStep);
    };
    auto filter = [&](TdtJointDecision& decision, float& score) {
        tokenLanguageFilter(decision.token, score, decision.topKIds, decision.topKLogits, input.language,
                            input.vocabulary, blank);
        if (input.language && Languages::script(*input.language) == Script::latin &&
            *input.language != Language::english && decision.topKIds && decision.topKLogits && input.vocabulary)
            applyEnglishBlocklist(decision.token, score, *decision.topKIds, *decision.topKLogits, *input.vocabulary,
                                  blank);
    };
    auto emit = [&](std::int64_t token, std::int64_t frame, float score, std::int64_t duration) {
        const std::int64_t global = frame + input.globalFrameOffset;
        if (!input.emitTokensAfterGlobalFrame || global >= *input.emitTokensAfterGlobalFrame) {
            hypothesis.ySequence.push_back(token);
            hypothesis.score += score;
            hypothesis.timestamps.push_back(global);
            hypothesis.tokenConfidences.push_back(score);
            hypothesis.tokenDurations.push_back(duration);
        }
        hypothesis.lastToken = token;
        state.predictorOutput = predict(token);
    };

    std::optional<std::int64_t> currentLast = state.lastToken;
    if (!state.lastToken && !state.predictorOutput) {
        zero(state.hiddenState);
        zero(state.cellState);
        state.predictorOutput = predict(blank);
        snapshot.hiddenState = state.hiddenState;
        snapshot.cellState = state.cellState;
    }

    std::int64_t emitted = 0;
    std::int64_t lastEmissionFrame = -1;
    std::int64_t emissionsAtFrame = 0;
    while (t < effective) {
        throwIfStopped(input.stop);
        prepareProjection(currentLast.value_or(blank));
        auto decision = modelInference_.runJointPrepared(frames, std::min(lastFrame, t), input.jointModel,
                                                         buffers.joint, needsTopK);
        float score = confidence(decision.probability);
        filter(decision, score);
        std::int64_t duration = TdtDurationMapping::mapDurationBin(decision.durationBin, tdt.durationBins);
        if (decision.token != blank && duration == 0)
            duration = (t == lastEmissionFrame && emissionsAtFrame > 0) ? 1 : 0;
        std::int64_t skip = decision.token == blank ? std::max<std::int64_t>(duration, 1) : duration;
        std::int64_t next = t + skip;
        while (next < effective && decision.token == blank) {
            throwIfStopped(input.stop);
            t = next;
            decision = modelInference_.runJointPrepared(frames, std::min(lastFrame, t), input.jointModel,
                                                        buffers.joint, needsTopK);
            score = confidence(decision.probability);
            filter(decision, score);
            duration = TdtDurationMapping::mapDurationBin(decision.durationBin, tdt.durationBins);
            skip = decision.token == blank ? std::max<std::int64_t>(duration, 1) : duration;
            next = t + skip;
        }
        if (next < effective && decision.token != blank) {
            if (++emitted > tdt.maxTokensPerChunk) {
                t = next;
                break;
            }
            emit(decision.token, t, score, skip);
            bool stayAtFrame = false;
            if (t == lastEmissionFrame) {
                stayAtFrame = ++emissionsAtFrame < tdt.maxSymbolsPerStep;
            } else if (tdt.maxSymbolsPerStep > 1) {
                emissionsAtFrame = 1;
                lastEmissionFrame = t;
                stayAtFrame = true;
            }
            if (!stayAtFrame) {
                emissionsAtFrame = 0;
                lastEmissionFrame = -1;
                next = std::min(lastFrame, next + 1);
            }
            currentLast = decision.token;
        }
        t = next;
    }

    if (input.isLastChunk && tdt.maxSymbolsPerStep >= 1) {
        std::int64_t blanksInRow = 0;
        std::int64_t u = t;
        const std::int64_t lastViewFrame = frames.count() - 1;
        for (std::int64_t i = 0; i < tdt.maxSymbolsPerStep && blanksInRow < tdt.consecutiveBlankLimit; ++i) {
            throwIfStopped(input.stop);
            prepareProjection(currentLast.value_or(blank));
            const std::int64_t candidates[3] = {std::min(lastViewFrame, u), std::min(lastViewFrame, lastFrame),
                                                std::min(lastViewFrame, std::max<std::int64_t>(effective - 2, 0))};
            auto decision = modelInference_.runJointPrepared(frames, candidates[i % 3], input.jointModel,
                                                             buffers.joint, needsTopK);
            const std::int64_t duration = TdtDurationMapping::mapDurationBin(decision.durationBin, tdt.durationBins);
            if (decision.token == blank) {
                ++blanksInRow;
            } else {
                emit(decision.token, std::min(lastFrame, u), confidence(decision.probability), duration);
                blanksInRow = 0;
                currentLast = decision.token;
            }
            u = std::min(effective, u + std::max<std::int64_t>(duration, 1));
        }
    }

    state.hiddenState = snapshot.hiddenState;
    state.cellState = snapshot.cellState;
    state.predictorOutput = snapshot.predictorOutput;
    state.lastToken = currentLast;
    if (currentLast && isPunctuationToken(*currentLast)) state.predictorOutput.reset();
    state.timeJump = input.isLastChunk ? std::nullopt : std::optional<std::int64_t>(t - effective);
    return hypothesis;
}

}  // namespace tidewater
