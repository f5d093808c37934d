#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Susurrant/Core/DecodingOptions.hpp"
#include "Susurrant/Core/SpecialTokens.hpp"

namespace susurrant {

// The tokens the decoder forces before the start of transcript: the
// previous text, which the decoder sees and predicts from but which is not
// part of the window's result.
struct PromptTokens {
    static constexpr std::size_t previousTextLimit = 111;
    static constexpr std::size_t prefixLimit = 112;

    // The last `limit` tokens, then only those below the special range.
    static std::vector<int> recentTextTokens(const std::vector<std::int64_t>& tokens, std::size_t limit,
                                             int specialTokenBegin);
    // The start-of-previous token and the kept previous text; empty when
    // the options give no prompt.
    static std::vector<int> previousText(const DecodingOptions& options, const SpecialTokens& special);
};

}  // namespace susurrant
