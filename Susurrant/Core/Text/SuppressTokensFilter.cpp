#include "Susurrant/Core/Text/SuppressTokensFilter.hpp"

#include "Susurrant/Core/Text/LogitsMasking.hpp"

namespace susurrant {

platform::coreml::MLMultiArray& SuppressTokensFilter::filterLogits(platform::coreml::MLMultiArray& logits,
                                                                   const std::vector<int>&) const {
    for (int token : suppressTokens) forbidToken(logits, token);
    return logits;
}

}  // namespace susurrant
