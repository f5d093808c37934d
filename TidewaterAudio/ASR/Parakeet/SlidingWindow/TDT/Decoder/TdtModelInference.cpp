#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtModelInference.hpp"

#include <limits>

#include "TidewaterAudio/ASR/Parakeet/ASRError.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/ShapeText.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtDecoderState.hpp"
#include "TidewaterAudio/Shared/ANEMemoryUtils.hpp"

namespace tidewater {
namespace {

using platform::coreml::MLFeatureProvider;
using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;

constexpr std::int64_t projectionSize = TdtDecoderState::hiddenSize;

bool fitsInt32(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

MLMultiArray requiredOutput(const MLFeatureProvider& outputs, const std::string& name) {
    auto value = outputs.featureValue(name);
    auto array = value ? value->multiArrayValue() : std::nullopt;
    if (!array) throw ASRError::processingFailed("Joint decision output missing " + name);
    return *array;
}

int typeCode(MLMultiArrayDataType type) {
    switch (type) {
    case MLMultiArrayDataType::float16: return 65552;
    case MLMultiArrayDataType::float32: return 65568;
    case MLMultiArrayDataType::float64: return 65600;
    case MLMultiArrayDataType::int32: return 131104;
    }
    return 0;
}

// Read through the array's strides, so padded outputs read correctly too.
template <typename Element>
std::optional<std::vector<Element>> extractArray(const MLFeatureProvider& outputs, const std::string& key,
                                                 MLMultiArrayDataType expected, const char* expectedName) {
    auto value = outputs.featureValue(key);
    auto array = value ? value->multiArrayValue() : std::nullopt;
    if (!array) return std::nullopt;
    if (array->dataType() != expected)
        throw ASRError::processingFailed(std::string("Expected ") + expectedName + " for " + key + ", got " +
                                         std::to_string(typeCode(array->dataType())));
    std::vector<Element> values;
    for (std::int64_t i = 0; i < array->count(); ++i) values.push_back(static_cast<Element>(array->value(i)));
    return values;
}

}  // namespace

TdtJointDecision TdtModelInference::runJointPrepared(const EncoderFrameView& encoderFrames, std::int64_t timeIndex,
                                                     const PredictionModel& model, const JointBuffers& buffers,
                                                     bool needsTopK) {
    encoderFrames.copyFrame(timeIndex, static_cast<float*>(buffers.encoderStep.dataPointer()),
                            buffers.encoderStep.strides()[1]);
    return runJoint(model, buffers, needsTopK);
}

TdtJointDecision TdtModelInference::runJoint(const PredictionModel& model, const JointBuffers& buffers,
                                             bool needsTopK) {
    predictionOptions_.outputBackings = {{"token_id", buffers.tokenIdBacking},
                                         {"token_prob", buffers.tokenProbBacking},
                                         {"duration", buffers.durationBacking}};
    const auto outputs = model.prediction(buffers.inputProvider, predictionOptions_);
    const auto tokenId = requiredOutput(outputs, "token_id");
    const auto tokenProb = requiredOutput(outputs, "token_prob");
    const auto duration = requiredOutput(outputs, "duration");
    if (tokenId.count() != 1 || tokenProb.count() != 1 || duration.count() != 1)
        throw ASRError::processingFailed("Joint decision returned unexpected tensor shapes");
    TdtJointDecision decision{static_cast<std::int64_t>(tokenId.value(0)), static_cast<float>(tokenProb.value(0)),
                              static_cast<std::int64_t>(duration.value(0)), std::nullopt, std::nullopt};
    if (!needsTopK) return decision;
    auto ids = extractArray<std::int64_t>(outputs, "top_k_ids", MLMultiArrayDataType::int32, "Int32");
    auto logits = extractArray<float>(outputs, "top_k_logits", MLMultiArrayDataType::float32, "Float32");
    if (!ids && !logits) return decision;
    if (!ids || !logits)
        throw ASRError::processingFailed(
            "Joint decision top-K outputs must be present as a pair (top_k_ids + top_k_logits)");
    if (ids->size() != logits->size())
        throw ASRError::processingFailed("Joint decision top-K length mismatch: " + std::to_string(ids->size()) +
                                         " vs " + std::to_string(logits->size()));
    decision.topKIds = std::move(ids);
    decision.topKLogits = std::move(logits);
    return decision;
}

MLMultiArray TdtModelInference::normalizeDecoderProjection(const MLMultiArray& projection,
                                                           std::optional<MLMultiArray> destination) {
    const auto& shape = projection.shape();
    if (shape.size() != 3) throw ASRError::processingFailed("Invalid decoder projection rank: " + shapeText(shape));
    if (shape[0] != 1)
        throw ASRError::processingFailed("Unsupported decoder batch dimension: " + std::to_string(shape[0]));
    if (projection.dataType() != MLMultiArrayDataType::float32)
        throw ASRError::processingFailed(std::string("Unsupported decoder projection type: ") +
                                         platform::coreml::dataTypeName(projection.dataType()));
    std::size_t hiddenAxis;
    std::size_t timeAxis;
    if (shape[2] == projectionSize) {
        hiddenAxis = 2;
        timeAxis = 1;
    } else if (shape[1] == projectionSize) {
        hiddenAxis = 1;
        timeAxis = 2;
    } else {
        throw ASRError::processingFailed("Decoder projection hidden size mismatch: " + shapeText(shape));
    }
    if (shape[timeAxis] != 1)
        throw ASRError::processingFailed("Decoder projection time axis must be 1: " + shapeText(shape));
    if (destination) {
        const auto& d = destination->shape();
        if (destination->dataType() != MLMultiArrayDataType::float32 || d != std::vector<std::int64_t>{1, 640, 1}) {
            std::string dims;
            for (std::size_t i = 0; i < d.size(); ++i) dims += (i ? "x" : "") + std::to_string(d[i]);
            throw ASRError::processingFailed("Prepared decoder step shape mismatch: " + dims);
        }
    } else {
        destination = ANEMemoryUtils::createAlignedArray({1, projectionSize, 1}, MLMultiArrayDataType::float32, true);
    }
    const std::int64_t destinationStride = destination->strides()[1];
    const std::int64_t sourceStride = projection.strides()[hiddenAxis];
    if (!fitsInt32(destinationStride)) throw ASRError::processingFailed("Decoder destination stride exceeds supported range");
    if (!fitsInt32(sourceStride)) throw ASRError::processingFailed("Decoder projection stride exceeds supported range");
    const auto* source = static_cast<const float*>(projection.dataPointer());
    auto* target = static_cast<float*>(destination->dataPointer());
    for (std::int64_t i = 0; i < projectionSize; ++i) target[i * destinationStride] = source[i * sourceStride];
    return *destination;
}

}  // namespace tidewater
