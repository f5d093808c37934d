#pragma once

#include "Susurrant/Core/SpecialTokens.hpp"
#include "Susurrant/Core/Text/LogitsFiltering.hpp"

namespace susurrant {

// Keeps the first sampled token from being a blank or the end.
class SuppressBlankFilter : public LogitsFiltering {
public:
    SuppressBlankFilter(SpecialTokens specialTokens, int sampleBegin)
        : specialTokens(specialTokens), sampleBegin(sampleBegin) {}
    platform::coreml::MLMultiArray& filterLogits(platform::coreml::MLMultiArray& logits,
                                                 const std::vector<int>& tokens) const override;

    const SpecialTokens specialTokens;
    const int sampleBegin;
};

}  // namespace susurrant
