#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "QuillaryCore/CLI/CLICommandDoc.hpp"

// The whole user-visible surface of the companion tool `quillary-cli`: its 49
// commands, their groups and conventions, and the reference texts rendered
// from them. Data only; the tool itself is a separate program.
namespace quillary::CLICommandCatalog {

// Every command, the entries of one group together, the groups in the order
// of groups(). Built once, on first use, from any thread.
const std::vector<CLICommandDoc>& all();
// The eleven group names in display order.
const std::vector<std::string>& groups();
// The first words of the commands, in the order they first appear in all().
const std::vector<std::string>& topLevelCommands();
// The conventions paragraph: one line, four sentences.
const std::string& conventions();

// The fixed parts of the Markdown reference, each without a final line feed.
const std::string& markdownPreamble();
const std::string& markdownExamples();
const std::string& markdownMCP();

// The Markdown reference (docs/CLI.md) of all(), or of the entries given.
std::string renderMarkdown();
std::string renderMarkdown(const std::vector<CLICommandDoc>& entries);
// The plain command list of `help`, headed by the version text as given.
std::string renderHelp(std::string_view version);
std::string renderHelp(std::string_view version, const std::vector<CLICommandDoc>& entries);

}  // namespace quillary::CLICommandCatalog
