#include "Platform/YAML/YAMLError.hpp"

#include <fmt/format.h>

namespace platform::yaml {
namespace {

std::string describe(YAMLError::Kind kind, const std::string& problem, std::size_t line, std::size_t column) {
    if (kind == YAMLError::Kind::emit) return fmt::format("The YAML text could not be written: {}", problem);
    if (line == 0) return fmt::format("The file is not valid YAML: {}", problem);
    return fmt::format("The file is not valid YAML: {} (line {}, column {})", problem, line, column);
}

}  // namespace

YAMLError::YAMLError(Kind kind, std::string problem, std::size_t line, std::size_t column)
    : platform::Error(describe(kind, problem, line, column)),
      kind_(kind),
      problem_(std::move(problem)),
      line_(line),
      column_(column) {}

}  // namespace platform::yaml
