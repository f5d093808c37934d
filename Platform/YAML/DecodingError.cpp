#include "Platform/YAML/DecodingError.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace platform::yaml {

std::string codingPathText(const CodingPath& path) {
    if (path.empty()) return "(top level)";
    return fmt::format("{}", fmt::join(path, "."));
}

DecodingError::DecodingError(Kind kind, CodingPath codingPath, std::string description)
    : platform::Error(fmt::format("{} (at {})", description, codingPathText(codingPath))),
      kind_(kind),
      codingPath_(std::move(codingPath)),
      description_(std::move(description)) {}

}  // namespace platform::yaml
