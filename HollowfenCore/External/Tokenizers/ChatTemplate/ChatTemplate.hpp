#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "HollowfenCore/External/Tokenizers/ChatTemplate/TemplateSyntax.hpp"

namespace hollowfen::tokenizers {

// The chat template of a tokenizer configuration, parsed once and rendered
// with a conversation: `messages`, `add_generation_prompt`, `tools` and any
// further variables the template reads.
class ChatTemplate {
public:
    // Throws ChatTemplateError when the template cannot be parsed.
    explicit ChatTemplate(const std::string& source);
    // The `chat_template` string of a tokenizer configuration, if it has one.
    static std::optional<ChatTemplate> fromTokenizerConfig(const nlohmann::json& tokenizerConfig);

    // `context` is a JSON object of the template's variables; its key order
    // is kept, as tojson prints it. Throws
    // ChatTemplateError for a template that raises an exception or cannot be
    // evaluated, or output beyond the bound.
    std::string render(const nlohmann::ordered_json& context) const;

    static constexpr std::size_t maxSourceBytes = 1024 * 1024;
    static constexpr std::size_t maxOutputBytes = 16 * 1024 * 1024;

private:
    std::shared_ptr<const TemplateBody> body_;
};

}  // namespace hollowfen::tokenizers
