#pragma once

#include <cstddef>
#include <cstdint>

namespace hollowfen::tokenizers {

// Tokenizer files come from model repositories and are not pinned, so every
// reader bounds what it accepts. The bounds sit well above the largest
// published tokenizers.
struct TokenizerLimits {
    static constexpr std::uintmax_t maxTokenizerFileBytes = 128u * 1024 * 1024;
    static constexpr std::uintmax_t maxConfigFileBytes = 16u * 1024 * 1024;
    static constexpr std::size_t maxJSONDepth = 64;
    static constexpr std::size_t maxVocabularyEntries = 4u * 1024 * 1024;
    static constexpr std::size_t maxMerges = 4u * 1024 * 1024;
    static constexpr std::size_t maxAddedTokens = 200'000;
    static constexpr std::size_t maxTokenBytes = 16 * 1024;
    static constexpr std::size_t maxPatternBytes = 16 * 1024;
    static constexpr std::size_t maxComponents = 1024;
    static constexpr std::int64_t maxTokenId = INT32_MAX;
};

}  // namespace hollowfen::tokenizers
