#pragma once

#include <vector>

#include "Platform/CoreML/MLMultiArray.hpp"

namespace susurrant {

// The decoder's running tensors for one transcription, changed in place step
// by step. Caches and the padding mask have the element type the decoder
// model declares (16- or 32-bit floats).
struct DecodingInputs {
    std::vector<int> initialPrompt;
    platform::coreml::MLMultiArray inputIds;               // [1] int32
    platform::coreml::MLMultiArray cacheLength;            // [1] int32
    platform::coreml::MLMultiArray keyCache;               // [1, E, 1, S]
    platform::coreml::MLMultiArray valueCache;             // [1, E, 1, S]
    platform::coreml::MLMultiArray alignmentWeights;       // [S, W]
    platform::coreml::MLMultiArray kvCacheUpdateMask;      // [1, S] int32, one-hot
    platform::coreml::MLMultiArray decoderKeyPaddingMask;  // [1, S], 0 or -10000

    static constexpr double hiddenColumn = -10000.0;

    // Back to position 0 with the masks of fresh inputs over the first
    // `maxTokenContext` columns (cut to the real width); the tensors keep the
    // previous window's data, hidden by the mask.
    void reset(int maxTokenContext);
    // The cache columns, S.
    std::int64_t maxSequenceLength() const { return kvCacheUpdateMask.shape().back(); }
};

}  // namespace susurrant
