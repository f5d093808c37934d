#pragma once

#include <filesystem>

#include <string>

#include "HollowfenCore/External/Tokenizers/TokenizerFiles.hpp"
#include "HollowfenCore/Hub/HubApiWrapper.hpp"
#include "HollowfenCore/Tokenizers/TokenizerWrapper.hpp"

namespace hollowfen::tokenizers {

// Builds a tokenizer from the tokenizer files of a model. Every call builds
// a new tokenizer; nothing is cached between calls.
class AutoTokenizerWrapper {
public:
    // The files of a model repository, as the model-hub client brought them
    // into its local copy: `tokenizer_class` picks the tokenizer class from
    // the class table (Llama's own, or the plain pipeline).
    static TokenizerWrapper fromPretrained(const TokenizerFiles& files, bool strict);
    // A repository on the hub at revision "main": its tokenizer files are
    // brought into the local copy (which the client falls back to when the
    // hub cannot be reached) and read from there as above.
    static TokenizerWrapper fromPretrained(const std::string& repoId, const HubApiWrapper& hubApi, bool strict);
    // A folder on disk: always the plain pipeline, whatever the class names.
    static TokenizerWrapper fromModelFolder(const std::filesystem::path& folder, bool strict);

    // All throw TokenizerError::missingConfig without a tokenizer
    // configuration, HubError::configurationMissing without tokenizer.json,
    // and whatever fetching, reading the files or building throws.
};

}  // namespace hollowfen::tokenizers
