#include "Susurrant/Core/Text/SuppressBlankFilter.hpp"

#include "Susurrant/Core/Text/LogitsMasking.hpp"

namespace susurrant {

platform::coreml::MLMultiArray& SuppressBlankFilter::filterLogits(platform::coreml::MLMultiArray& logits,
                                                                  const std::vector<int>& tokens) const {
    if (static_cast<int>(tokens.size()) != sampleBegin) return logits;
    forbidToken(logits, specialTokens.whitespaceToken);
    forbidToken(logits, specialTokens.endToken);
    return logits;
}

}  // namespace susurrant
