#include "Susurrant/Core/Text/LanguageLogitsFilter.hpp"

#include "Susurrant/Core/Text/LogitsMasking.hpp"

namespace susurrant {

LanguageLogitsFilter::LanguageLogitsFilter(std::set<int> allLanguageTokens, int logitsDim, int sampleBegin)
    : allLanguageTokens(std::move(allLanguageTokens)), logitsDim(logitsDim), sampleBegin(sampleBegin),
      nonLanguageTokenIndexes(getNonLanguageTokenIndexes(logitsDim, this->allLanguageTokens)) {}

std::vector<int> LanguageLogitsFilter::getNonLanguageTokenIndexes(int logitsDim, const std::set<int>& allLanguageTokens) {
    std::vector<int> indexes;
    for (int token = 0; token < logitsDim; ++token) {
        if (!allLanguageTokens.contains(token)) indexes.push_back(token);
    }
    return indexes;
}

platform::coreml::MLMultiArray& LanguageLogitsFilter::filterLogits(platform::coreml::MLMultiArray& logits,
                                                                   const std::vector<int>& tokens) const {
    if (static_cast<int>(tokens.size()) < sampleBegin) return logits;
    for (int token : nonLanguageTokenIndexes) forbidToken(logits, token);
    return logits;
}

}  // namespace susurrant
