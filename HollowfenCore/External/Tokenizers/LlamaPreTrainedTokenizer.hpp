#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "HollowfenCore/External/Tokenizers/PreTrainedTokenizer.hpp"

namespace hollowfen::tokenizers {

// The pipeline for configurations of the Llama tokenizer class: outside
// legacy mode a fixed Metaspace pre-tokenizer replaces the data's normalizer
// and pre-tokenizer, and a template post-processor is generated from the
// begin and end token settings unless the data has a template.
class LlamaPreTrainedTokenizer : public PreTrainedTokenizer {
public:
    // Throws TokenizerError::mismatchedConfig for add_bos_token or
    // add_eos_token without its token, and whatever the pipeline throws.
    LlamaPreTrainedTokenizer(const nlohmann::json& tokenizerConfig, const nlohmann::json& tokenizerData, bool strict);

    std::vector<std::string> tokenize(std::string_view text) const override;
    bool isLegacy() const { return isLegacy_; }

    // A TemplateProcessing entry from the begin and end token settings; none
    // when the given entry already builds a template.
    static std::optional<nlohmann::json> maybeUpdatePostProcessor(const nlohmann::json& tokenizerConfig,
                                                                  const nlohmann::json* processorConfig);

private:
    static nlohmann::json adjustedData(const nlohmann::json& tokenizerConfig, const nlohmann::json& tokenizerData);

    bool isLegacy_;
};

}  // namespace hollowfen::tokenizers
