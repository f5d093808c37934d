#pragma once

#include <string>

#include "Platform/YAML/Node.hpp"

namespace platform::yaml {

// Writes one document in block style: mapping keys in the node's order, two
// spaces of indentation, no line folding, UTF-8 left as it is, empty lists
// and mappings as [] and {}. Each scalar is written so that it reads back as
// the same value (ScalarResolution.hpp). Throws YAMLError when libyaml
// refuses the tree.
std::string emit(const Node& root);

}  // namespace platform::yaml
