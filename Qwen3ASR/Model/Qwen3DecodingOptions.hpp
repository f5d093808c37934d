#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qwen3asr {

// How the recognizer decodes: the token budget of one window, the prompt's
// language and context, and the host-side sampling rules (off at their defaults).
struct Qwen3DecodingOptions {
    std::int64_t maxTokens = 448;
    std::optional<std::string> language;
    std::optional<std::string> context;
    float repetitionPenalty = 1.0f;
    std::int64_t noRepeatNgramSize = 0;
    float temperature = 0;
    double longInputThresholdSeconds = 15.0;
    std::int64_t longInputNoRepeatNgramSize = 3;
};

}  // namespace qwen3asr
