#pragma once

#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>

namespace hollowfen::tokenizers {

// The tokenizer files of one model folder (a local repository copy or any
// folder), read with bounded sizes and nesting: `tokenizer_config.json`
// completed with the chat template and the class name implied by
// `config.json`, and `tokenizer.json`.
struct TokenizerFiles {
    std::optional<nlohmann::json> tokenizerConfig;
    nlohmann::json tokenizerData;

    // Throws HubError::configurationMissing for a missing `tokenizer.json`
    // ("Required configuration file missing: tokenizer.json"), and
    // TokenizerDataError for a file beyond the bounds or one that is not
    // valid JSON.
    static TokenizerFiles read(const std::filesystem::path& folder);

    // A JSON document from text; throws TokenizerDataError naming `fileName`
    // when it is not valid JSON or nests deeper than the bound.
    static nlohmann::json parse(const std::string& text, const std::string& fileName);
};

}  // namespace hollowfen::tokenizers
