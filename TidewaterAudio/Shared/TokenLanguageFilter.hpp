#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TidewaterAudio/Shared/Language.hpp"

namespace tidewater::TokenLanguageFilter {

// The piece without its word marks "▁".
std::string cleaned(const std::string& piece);
// True when every scalar of the text lies in the script's ranges.
bool matches(const std::string& text, Script script);

struct Candidate {
    std::int64_t tokenId;
    float probability;
};
// The top-K candidate with the highest logit whose text fits the script,
// with its softmax probability over the list.
std::optional<Candidate> filterTopK(const std::vector<std::int64_t>& topKIds, const std::vector<float>& topKLogits,
                                    const std::map<std::int64_t, std::string>& vocabulary, Script preferredScript);

}  // namespace tidewater::TokenLanguageFilter
