#include "Susurrant/Core/Text/TimestampRulesFilter.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Susurrant/Core/Text/LogitsMasking.hpp"

namespace susurrant {

// A multilingual model's forced tokens end with the task token; a prompt
// of earlier text may come before it, so the whole forced part is searched.
std::optional<int> TimestampRulesFilter::sampleBeginFor(const std::vector<int>& tokens) const {
    if (!isModelMultilingual) return sampleBegin;
    if (tokens.empty()) return std::nullopt;
    const int forced = std::min<int>(static_cast<int>(tokens.size()), std::max(sampleBegin, 3));
    for (int i = 0; i < forced; ++i) {
        if (tokens[i] == specialTokens.transcribeToken || tokens[i] == specialTokens.translateToken) {
            return std::max(i + 1, sampleBegin);
        }
    }
    return std::nullopt;
}

platform::coreml::MLMultiArray& TimestampRulesFilter::filterLogits(platform::coreml::MLMultiArray& logits,
                                                                   const std::vector<int>& tokens) const {
    std::optional<int> begin = sampleBeginFor(tokens);
    const int length = static_cast<int>(tokens.size());
    if (!begin || length < *begin) return logits;
    const int timeBegin = specialTokens.timeTokenBegin;
    forbidToken(logits, specialTokens.noTimestampsToken);
    if (length > *begin) applyPairingRules(logits, tokens, *begin);
    if (length == *begin && maxInitialTimestampIndex) {
        forbidTokens(logits, timeBegin + *maxInitialTimestampIndex + 1, vocabularyWidth(logits));
    }
    if (sumOfProbabilityOverTimestampsIsAboveAnyOtherToken(logits, timeBegin)) forbidTokens(logits, 0, timeBegin);
    return logits;
}

void TimestampRulesFilter::applyPairingRules(platform::coreml::MLMultiArray& logits, const std::vector<int>& tokens,
                                             int begin) const {
    const int timeBegin = specialTokens.timeTokenBegin;
    const int length = static_cast<int>(tokens.size());
    const bool lastWasTimestamp = tokens[length - 1] >= timeBegin;
    const bool penultimateWasTimestamp = length - begin < 2 || tokens[length - 2] >= timeBegin;
    if (lastWasTimestamp) {
        if (penultimateWasTimestamp) {
            forbidTokens(logits, timeBegin, vocabularyWidth(logits));
        } else {
            forbidTokens(logits, 0, specialTokens.endToken);
        }
    }
    for (int i = length - 1; i >= begin; --i) {
        if (tokens[i] < timeBegin) continue;
        const int bound = lastWasTimestamp && !penultimateWasTimestamp ? tokens[i] : tokens[i] + 1;
        forbidTokens(logits, timeBegin, bound);
        break;
    }
}

// Compares log Σ p(timestamps) with log max p(text) over the log-softmax of
// the logits; a NaN on either side makes the rule not hold.
bool TimestampRulesFilter::sumOfProbabilityOverTimestampsIsAboveAnyOtherToken(
    const platform::coreml::MLMultiArray& logits, int timeTokenBegin) {
    const std::int64_t width = vocabularyWidth(logits);
    if (timeTokenBegin <= 0 || timeTokenBegin >= width) return false;
    constexpr float minusInfinity = -std::numeric_limits<float>::infinity();
    float textMax = minusInfinity;
    float timeMax = minusInfinity;
    for (std::int64_t i = 0; i < width; ++i) {
        float value = static_cast<float>(logits.value(i));
        if (std::isnan(value)) return false;
        float& best = i < timeTokenBegin ? textMax : timeMax;
        best = std::max(best, value);
    }
    if (timeMax == minusInfinity) return false;
    double timeSum = 0.0;
    for (std::int64_t i = timeTokenBegin; i < width; ++i) timeSum += std::exp(logits.value(i) - timeMax);
    const double timeLogSumExp = timeMax + std::log(timeSum);
    // Both sides share the log-softmax normaliser, so it cancels.
    return timeLogSumExp > textMax;
}

}  // namespace susurrant
