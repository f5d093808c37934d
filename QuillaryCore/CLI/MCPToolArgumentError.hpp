#pragma once

#include <string>

#include "Platform/Errors/Error.hpp"

namespace quillary {

// Why a tool call's arguments cannot become a command line.
class MCPToolArgumentError : public platform::Error {
public:
    enum class Kind { optionLikeValue, wrongType };

    // A value beginning with "--" would be read as an option ("--all").
    static MCPToolArgumentError optionLikeValue(std::string argument);
    // The value's JSON kind is not the argument's type; both are worded for
    // people ("a whole number", "a text").
    static MCPToolArgumentError wrongType(std::string argument, std::string expected, std::string given);

    Kind kind() const { return kind_; }
    // The name of the argument, as the call spells it.
    const std::string& argument() const { return argument_; }
    // The case and the argument: wrongType("limit", expected a whole number, given a text).
    std::string logDescription() const override;

private:
    MCPToolArgumentError(Kind kind, std::string argument, std::string detail, std::string message);
    Kind kind_;
    std::string argument_;
    std::string detail_;
};

}  // namespace quillary
