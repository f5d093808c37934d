#include "tests/Susurrant/Support/GreedyTextDecoding.hpp"

#include <vector>

#include "Susurrant/Core/DecodingInputs.hpp"

namespace susurrant::testing {

testsupport::GreedyRun greedyTextDecoding(const TextDecoder& decoder, const platform::coreml::MLMultiArray& encoderOutput,
                                          std::int32_t firstToken, int steps) {
    DecodingInputs inputs = decoder.prepareDecoderInputs({firstToken});
    return testsupport::greedyRun(
        [&](std::int32_t tokenId, int position) {
            inputs.inputIds.setValue(0, tokenId);
            inputs.cacheLength.setValue(0, position);
            const TextDecoderMLMultiArrayOutputType output =
                decoder.predictLogits({inputs.inputIds, inputs.cacheLength, inputs.keyCache, inputs.valueCache,
                                       inputs.kvCacheUpdateMask, encoderOutput, inputs.decoderKeyPaddingMask});
            TextDecoder::updateKVCache(inputs.keyCache, *output.cache->keyCache, inputs.valueCache,
                                       *output.cache->valueCache, position);
            if (position + 1 < inputs.maxSequenceLength()) {
                inputs.decoderKeyPaddingMask.setValue(position + 1, 0);
                inputs.kvCacheUpdateMask.setValue(position, 0);
                inputs.kvCacheUpdateMask.setValue(position + 1, 1);
            }
            // The logits may come in the model's half precision.
            std::vector<float> logits(static_cast<std::size_t>(output.logits->count()));
            for (std::size_t i = 0; i < logits.size(); ++i) {
                logits[i] = static_cast<float>(output.logits->value(static_cast<std::int64_t>(i)));
            }
            return logits;
        },
        firstToken, steps);
}

}  // namespace susurrant::testing
