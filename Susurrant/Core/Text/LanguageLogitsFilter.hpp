#pragma once

#include <set>

#include "Susurrant/Core/Text/LogitsFiltering.hpp"

namespace susurrant {

// Leaves only language tokens possible, for language detection.
class LanguageLogitsFilter : public LogitsFiltering {
public:
    LanguageLogitsFilter(std::set<int> allLanguageTokens, int logitsDim, int sampleBegin);
    platform::coreml::MLMultiArray& filterLogits(platform::coreml::MLMultiArray& logits,
                                                 const std::vector<int>& tokens) const override;

    static std::vector<int> getNonLanguageTokenIndexes(int logitsDim, const std::set<int>& allLanguageTokens);

    const std::set<int> allLanguageTokens;
    const int logitsDim;
    const int sampleBegin;
    const std::vector<int> nonLanguageTokenIndexes;
};

}  // namespace susurrant
