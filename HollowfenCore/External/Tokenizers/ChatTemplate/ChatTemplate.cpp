#include "HollowfenCore/External/Tokenizers/ChatTemplate/ChatTemplate.hpp"

#include <fmt/format.h>

#include "HollowfenCore/External/Tokenizers/ChatTemplate/ChatTemplateError.hpp"
#include "HollowfenCore/External/Tokenizers/ChatTemplate/TemplateParser.hpp"
#include "HollowfenCore/External/Tokenizers/ChatTemplate/TemplateRenderer.hpp"
#include "HollowfenCore/External/Tokenizers/Config.hpp"

namespace hollowfen::tokenizers {

ChatTemplate::ChatTemplate(const std::string& source) {
    if (source.size() > maxSourceBytes) {
        throw ChatTemplateError(fmt::format("The chat template is {} bytes long; at most {} are accepted.", source.size(), maxSourceBytes));
    }
    body_ = std::make_shared<const TemplateBody>(TemplateParser::parse(source));
}

std::optional<ChatTemplate> ChatTemplate::fromTokenizerConfig(const nlohmann::json& tokenizerConfig) {
    auto source = Config(tokenizerConfig)["chatTemplate"].string();
    if (!source) return std::nullopt;
    return ChatTemplate(*source);
}

std::string ChatTemplate::render(const nlohmann::ordered_json& context) const {
    if (!context.is_object()) throw ChatTemplateError("The chat template's variables must be a JSON object.");
    TemplateValue variables = TemplateValue::fromJSON(context);
    return TemplateRenderer(variables.asObject(), maxOutputBytes).render(*body_);
}

}  // namespace hollowfen::tokenizers
