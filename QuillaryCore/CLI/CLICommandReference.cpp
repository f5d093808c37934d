// The Markdown reference and the help text, both drawn from the catalogue.
#include <algorithm>
#include <cstddef>

#include "Platform/Unicode/Characters.hpp"
#include "QuillaryCore/CLI/CLICommandCatalog.hpp"

namespace quillary::CLICommandCatalog {
namespace {

// The entries of each listed group with entries, groups in display order and
// entries in catalogue order; entries of unlisted groups are left out.
std::vector<std::vector<const CLICommandDoc*>> sections(const std::vector<CLICommandDoc>& entries) {
    std::vector<std::vector<const CLICommandDoc*>> result;
    for (const std::string& group : groups()) {
        std::vector<const CLICommandDoc*> members;
        for (const CLICommandDoc& doc : entries) {
            if (doc.group == group) members.push_back(&doc);
        }
        if (!members.empty()) result.push_back(std::move(members));
    }
    return result;
}

std::string replacingAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// A "|" would end the table cell.
std::string escapedCell(const std::string& text) { return replacingAll(text, "|", "\\|"); }

std::string optionsCell(const std::vector<std::string>& options) {
    if (options.empty()) return "—";
    std::string cell;
    for (const std::string& option : options) {
        if (!cell.empty()) cell += ' ';
        cell += '`' + escapedCell(option) + '`';
    }
    return cell;
}

void appendTableRow(std::string& out, const CLICommandDoc& doc) {
    out += "| `" + escapedCell(doc.command) + "` | " + replacingAll(escapedCell(doc.summary), "\n", " ") + " | " +
           optionsCell(doc.options) + " |\n";
}

void appendExamples(std::string& out, const std::vector<const CLICommandDoc*>& members) {
    std::string block;
    for (const CLICommandDoc* doc : members) {
        if (doc->example) block += "> Example: `" + *doc->example + "`\n>\n";
    }
    if (block.empty()) return;
    block.resize(block.size() - 2);  // no ">" line after the last example
    out += '\n' + block;
}

void appendMarkdownSection(std::string& out, const std::vector<const CLICommandDoc*>& members) {
    out += "\n## " + members.front()->group + "\n\n";
    out += "| Command | Description | Options |\n";
    out += "|---------|-------------|---------|\n";
    for (const CLICommandDoc* doc : members) appendTableRow(out, *doc);
    appendExamples(out, members);
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        if (!text.empty()) text += ' ';
        text += word;
    }
    return text;
}

// The command column: the longest command, at most 34 characters, and two
// blanks; a longer command runs past it, followed by two blanks.
constexpr std::size_t kLongestPaddedCommand = 34;
constexpr std::size_t kColumnGap = 2;

std::size_t commandColumnWidth(const std::vector<CLICommandDoc>& entries) {
    std::size_t longest = 0;
    for (const CLICommandDoc& doc : entries) longest = std::max(longest, platform::unicode::graphemeCount(doc.command));
    return std::min(longest, kLongestPaddedCommand) + kColumnGap;
}

void appendHelpSection(std::string& out, const std::vector<const CLICommandDoc*>& members, std::size_t width) {
    out += '\n' + members.front()->group + ":\n";
    for (const CLICommandDoc* doc : members) {
        const std::size_t length = platform::unicode::graphemeCount(doc->command);
        const std::size_t gap = length < width ? width - length : kColumnGap;
        out += "  " + doc->command + std::string(gap, ' ') + doc->summary + '\n';
        if (!doc->options.empty()) out += std::string(width + 2, ' ') + joined(doc->options) + '\n';
    }
}

}  // namespace

std::string renderMarkdown() { return renderMarkdown(all()); }

std::string renderMarkdown(const std::vector<CLICommandDoc>& entries) {
    std::string out = markdownPreamble() + "\n\n---\n";
    for (const auto& members : sections(entries)) appendMarkdownSection(out, members);
    out += "\n---\n\n" + markdownExamples() + "\n\n---\n\n" + markdownMCP() + '\n';
    return out;
}

std::string renderHelp(std::string_view version) { return renderHelp(version, all()); }

std::string renderHelp(std::string_view version, const std::vector<CLICommandDoc>& entries) {
    std::string out = "quillary " + std::string(version) + " — headless remote-control surface\n\n";
    out += "Every command supports --json. Mutating commands support --dry-run.\n";
    const std::size_t width = commandColumnWidth(entries);
    for (const auto& members : sections(entries)) appendHelpSection(out, members, width);
    out += "\nRun 'quillary-cli docs' for the full reference (docs/CLI.md).\n";
    return out;
}

}  // namespace quillary::CLICommandCatalog
