#pragma once

#include <optional>
#include <string>

#include "Platform/YAML/Node.hpp"

namespace testsupport {

// The front matter of a Markdown text as a YAML reader sees it: the mapping
// between the opening "---" line and the closing one; none without both.
std::optional<platform::yaml::Node> frontMatter(const std::string& markdown);

}  // namespace testsupport
