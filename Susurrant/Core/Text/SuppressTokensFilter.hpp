#pragma once

#include "Susurrant/Core/Text/LogitsFiltering.hpp"

namespace susurrant {

// Forbids a fixed list of tokens at every step.
class SuppressTokensFilter : public LogitsFiltering {
public:
    explicit SuppressTokensFilter(std::vector<int> suppressTokens) : suppressTokens(std::move(suppressTokens)) {}
    platform::coreml::MLMultiArray& filterLogits(platform::coreml::MLMultiArray& logits,
                                                 const std::vector<int>& tokens) const override;

    const std::vector<int> suppressTokens;
};

}  // namespace susurrant
