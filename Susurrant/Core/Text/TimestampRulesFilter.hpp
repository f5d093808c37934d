#pragma once

#include <optional>

#include "Susurrant/Core/SpecialTokens.hpp"
#include "Susurrant/Core/Text/LogitsFiltering.hpp"

namespace susurrant {

// Keeps timestamps paired and non-decreasing, limits the first one, and
// makes a timestamp come next when their total probability beats every
// text token.
class TimestampRulesFilter : public LogitsFiltering {
public:
    TimestampRulesFilter(SpecialTokens specialTokens, int sampleBegin, std::optional<int> maxInitialTimestampIndex,
                         bool isModelMultilingual)
        : specialTokens(specialTokens), sampleBegin(sampleBegin), maxInitialTimestampIndex(maxInitialTimestampIndex),
          isModelMultilingual(isModelMultilingual) {}
    platform::coreml::MLMultiArray& filterLogits(platform::coreml::MLMultiArray& logits,
                                                 const std::vector<int>& tokens) const override;

    const SpecialTokens specialTokens;
    const int sampleBegin;
    const std::optional<int> maxInitialTimestampIndex;
    const bool isModelMultilingual;

private:
    std::optional<int> sampleBeginFor(const std::vector<int>& tokens) const;
    void applyPairingRules(platform::coreml::MLMultiArray& logits, const std::vector<int>& tokens, int begin) const;
    static bool sumOfProbabilityOverTimestampsIsAboveAnyOtherToken(const platform::coreml::MLMultiArray& logits,
                                                                   int timeTokenBegin);
};

}  // namespace susurrant
