#include "Susurrant/Core/Text/LogitsMasking.hpp"

#include <algorithm>

#include "HollowfenCore/CoreML/MultiArrayHelpers.hpp"

namespace susurrant {

namespace {
const hollowfen::Float16 minusInfinity{0xFC00};
}

std::int64_t vocabularyWidth(const platform::coreml::MLMultiArray& logits) {
    return logits.shape().empty() ? 0 : logits.shape().back();
}

void forbidTokens(platform::coreml::MLMultiArray& logits, std::int64_t begin, std::int64_t end) {
    begin = std::max<std::int64_t>(begin, 0);
    end = std::min(end, vocabularyWidth(logits));
    if (begin >= end) return;
    hollowfen::fillLastDimension(logits, begin, end, minusInfinity);
}

}  // namespace susurrant
