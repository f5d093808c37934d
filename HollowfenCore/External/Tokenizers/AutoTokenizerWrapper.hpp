#pragma once

#include <filesystem>

#include "HollowfenCore/External/Tokenizers/TokenizerFiles.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerWrapper.hpp"

namespace hollowfen::tokenizers {

// Builds a tokenizer from the tokenizer files of a model. Every call builds
// a new tokenizer; nothing is cached between calls.
class AutoTokenizerWrapper {
public:
    // The files of a model repository, as the model-hub client brought them
    // into its local copy: `tokenizer_class` picks the tokenizer class from
    // the class table (Llama's own, or the plain pipeline).
    static TokenizerWrapper fromPretrained(const TokenizerFiles& files, bool strict);
    // A folder on disk: always the plain pipeline, whatever the class names.
    static TokenizerWrapper fromModelFolder(const std::filesystem::path& folder, bool strict);

    // Both throw TokenizerError::missingConfig without a tokenizer
    // configuration, and whatever reading the files or building throws.
};

}  // namespace hollowfen::tokenizers
