#include "Susurrant/Core/PromptTokens.hpp"

namespace susurrant {

std::vector<int> PromptTokens::recentTextTokens(const std::vector<std::int64_t>& tokens, std::size_t limit,
                                                int specialTokenBegin) {
    std::vector<int> kept;
    const std::size_t first = tokens.size() > limit ? tokens.size() - limit : 0;
    for (std::size_t i = first; i < tokens.size(); ++i) {
        if (tokens[i] < specialTokenBegin) kept.push_back(static_cast<int>(tokens[i]));
    }
    return kept;
}

std::vector<int> PromptTokens::previousText(const DecodingOptions& options, const SpecialTokens& special) {
    if (!options.promptTokens) return {};
    std::vector<int> previous = {special.startOfPreviousToken};
    auto kept = recentTextTokens(*options.promptTokens, previousTextLimit, special.specialTokenBegin);
    previous.insert(previous.end(), kept.begin(), kept.end());
    return previous;
}

}  // namespace susurrant
