#include "tests/TestSupport/FrontMatter.hpp"

#include "Platform/YAML/Parser.hpp"

namespace testsupport {

std::optional<platform::yaml::Node> frontMatter(const std::string& markdown) {
    if (!markdown.starts_with("---\n")) return std::nullopt;
    const size_t end = markdown.find("\n---\n", 3);
    if (end == std::string::npos) return std::nullopt;
    return platform::yaml::parse(markdown.substr(4, end - 3));
}

}  // namespace testsupport
