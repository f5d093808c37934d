#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillary {

// Hints for one transcription: a prompt that may bias decoding, the proper
// nouns expected in the episode, and the language hint.
struct TranscriptionContext {
    std::optional<std::string> prompt;
    std::vector<std::string> glossary;
    std::optional<std::string> language;

    bool operator==(const TranscriptionContext&) const = default;
};

}  // namespace quillary
