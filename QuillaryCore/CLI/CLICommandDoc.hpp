#pragma once

#include <optional>
#include <string>
#include <vector>

#include "QuillaryCore/CLI/CLIArg.hpp"

namespace quillary {

// One command of the companion tool as its catalogue describes it.
struct CLICommandDoc {
    // One of the catalogue's group names.
    std::string group;
    // The command words, then the positional placeholders in angle brackets
    // ("settings set <key> <value>"); "retry --all" names a fixed flag instead.
    std::string command;
    std::string summary;
    // The human option synopsis, one item per option ("--limit N").
    std::vector<std::string> options;
    // One complete command line.
    std::optional<std::string> example;
    // The machine-readable arguments, in the order a call's vector takes them.
    std::vector<CLIArg> arguments;
    // The command changes stored data: its MCP tool offers a dry run.
    bool mutating = false;

    bool operator==(const CLICommandDoc&) const = default;
};

}  // namespace quillary
