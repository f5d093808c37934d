#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtDecoderState.hpp"

#include "TidewaterAudio/ASR/Parakeet/ASRError.hpp"
#include "TidewaterAudio/Shared/ANEMemoryUtils.hpp"

namespace tidewater {
namespace {

using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;

MLMultiArray zeroedStateArray(std::int64_t layers) {
    auto array = ANEMemoryUtils::createAlignedArray({layers, 1, TdtDecoderState::hiddenSize},
                                                    MLMultiArrayDataType::float32, true);
    for (std::int64_t i = 0; i < array.count(); ++i) array.setValue(i, 0.0);
    return array;
}

void zero(MLMultiArray& array) {
    for (std::int64_t i = 0; i < array.count(); ++i) array.setValue(i, 0.0);
}

}  // namespace

TdtDecoderState::TdtDecoderState(std::int64_t decoderLayers)
    : hiddenState(zeroedStateArray(decoderLayers)), cellState(zeroedStateArray(decoderLayers)) {}

TdtDecoderState TdtDecoderState::make(std::int64_t decoderLayers) {
    try {
        return TdtDecoderState(decoderLayers);
    } catch (const std::exception& error) {
        throw ASRError::processingFailed(std::string("Failed to allocate decoder state: ") + error.what());
    }
}

void TdtDecoderState::reset() {
    zero(hiddenState);
    zero(cellState);
    lastToken.reset();
    predictorOutput.reset();
    timeJump.reset();
}

void TdtDecoderState::update(const platform::coreml::MLFeatureProvider& outputs) {
    if (auto hidden = outputs.featureValue("h_out")) {
        if (auto array = hidden->multiArrayValue()) hiddenState = *array;
    }
    if (auto cell = outputs.featureValue("c_out")) {
        if (auto array = cell->multiArrayValue()) cellState = *array;
    }
}

}  // namespace tidewater
