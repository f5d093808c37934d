#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "QuillaryCore/CLI/CLICommandDoc.hpp"

// The companion tool's catalogue seen as MCP tools: their names, their listing
// with an input schema, and a tool call turned back into the command line.
namespace quillary::MCPToolMapping {

struct Tool {
    // Unique among the tools listed together.
    std::string name;
    CLICommandDoc doc;

    // The tool's entry in a tools listing: "name", "description", "inputSchema".
    nlohmann::json listEntry() const;
};

// The command words up to the first placeholder or flag ("sources",
// "add-podcast" for "sources add-podcast <feed-url>").
std::vector<std::string> basePath(const CLICommandDoc& doc);
// Those words joined by "_"; dashes inside words stay.
std::string baseName(const CLICommandDoc& doc);
// The base name, else the base name and the command's first "--" word
// ("retry_all"), else the base name with "_2", "_3"…: the first one not taken.
std::string uniqueName(const CLICommandDoc& doc, const std::set<std::string>& taken);

// One tool per entry, in order, each named against the names before it.
std::vector<Tool> tools(const std::vector<CLICommandDoc>& docs);
// The same tools by name; a later tool wins a shared name.
std::map<std::string, Tool> toolsByName(const std::vector<CLICommandDoc>& docs);

// The summary, with " (mutating)" for a command that changes stored data.
std::string description(const CLICommandDoc& doc);
// A JSON Schema object: one property per argument, "dry_run" for a mutating
// command, and the required arguments in argument order.
nlohmann::json inputSchema(const CLICommandDoc& doc);

// The command line (without the program name) for a tool call's arguments
// object: the base path, the arguments in catalogue order, "--json", and
// "--dry-run" when a mutating tool's "dry_run" counts as true. A switch counts
// as true for true, a non-zero number or the text "true"; anything else leaves
// it off. Throws MCPToolArgumentError when a text, whole-number or positional
// value has the wrong JSON kind or begins with "--" (which the tool would
// read as an option); a single leading "-" is a value like any other.
std::vector<std::string> argv(const CLICommandDoc& doc, const nlohmann::json& arguments);

}  // namespace quillary::MCPToolMapping
