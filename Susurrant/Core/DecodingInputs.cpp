#include "Susurrant/Core/DecodingInputs.hpp"

#include <algorithm>

namespace susurrant {

void DecodingInputs::reset(int maxTokenContext) {
    cacheLength.setValue(0, 0);
    decoderKeyPaddingMask.setValue(0, 0);
    kvCacheUpdateMask.setValue(0, 1);
    const std::int64_t end = std::min<std::int64_t>(maxTokenContext, maxSequenceLength());
    for (std::int64_t i = 1; i < end; ++i) {
        decoderKeyPaddingMask.setValue(i, hiddenColumn);
        kvCacheUpdateMask.setValue(i, 0);
    }
}

}  // namespace susurrant
