#pragma once

#include <string>

#include "Platform/Errors/Error.hpp"

namespace platform::yaml {

// The text is not YAML we can read, or a node tree could not be written out.
class YAMLError : public platform::Error {
public:
    enum class Kind { parse, emit };

    YAMLError(Kind kind, std::string problem, std::size_t line = 0, std::size_t column = 0);

    Kind kind() const { return kind_; }
    const std::string& problem() const { return problem_; }
    // One-based; 0 when the problem has no position.
    std::size_t line() const { return line_; }
    std::size_t column() const { return column_; }

private:
    Kind kind_;
    std::string problem_;
    std::size_t line_;
    std::size_t column_;
};

}  // namespace platform::yaml
