#pragma once

#include <optional>
#include <string_view>

#include "Platform/YAML/Node.hpp"

namespace platform::yaml {

// Reads a YAML text of at most one document (UTF-8, a byte-order mark
// allowed). Gives none for a text without a document (empty or only
// comments). Aliases are expanded into copies of their anchored node.
// Throws YAMLError for text that is not valid YAML or not valid UTF-8, for
// more than one document, for a mapping key that is not a scalar, for a key
// given twice in one mapping and for documents nested or expanded beyond
// what a configuration file needs.
std::optional<Node> parse(std::string_view text);

}  // namespace platform::yaml
