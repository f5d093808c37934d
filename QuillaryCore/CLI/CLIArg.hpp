#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillary {

// The value kind of one argument of a companion-tool command.
enum class CLIArgType { string, integer, boolean };

// "string", "integer" or "boolean": also the JSON Schema type of the argument.
std::string_view rawValue(CLIArgType type);
// The type named by its raw text; any other text names none.
std::optional<CLIArgType> cliArgType(std::string_view raw);

// One argument of a companion-tool command, as the reference lists it and an
// MCP tool call names it.
struct CLIArg {
    // The option without its leading "--", or the positional without its
    // angle brackets, exactly as a tool call spells it ("feed-url", "guid…").
    std::string name;
    CLIArgType type = CLIArgType::string;
    bool required = false;
    // One sentence, for people and the MCP input schema.
    std::string description;
    // An option written with two leading dashes; false for a positional.
    bool isFlag = false;

    bool operator==(const CLIArg&) const = default;
};

}  // namespace quillary
