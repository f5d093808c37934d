#pragma once

#include <string_view>

#include "HollowfenCore/External/Tokenizers/ChatTemplate/TemplateSyntax.hpp"

namespace hollowfen::tokenizers {

// Parses the subset of the Jinja template language that chat templates use:
// text, {{ }}, {% if / elif / else / for / set / break / continue %},
// comments, `-` whitespace control, and the environment's trim_blocks and
// lstrip_blocks. Throws ChatTemplateError naming the offending tag.
class TemplateParser {
public:
    static TemplateBody parse(std::string_view source);
};

}  // namespace hollowfen::tokenizers
