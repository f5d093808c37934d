#include "QuillaryCore/Navigation/CommandPaletteFilter.hpp"

#include <string>

#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Whitespace.hpp"

namespace quillary::CommandPaletteFilter {
namespace {

bool containsFolded(const std::string& text, const std::string& foldedQuery) {
    return platform::unicode::lowercased(text).find(foldedQuery) != std::string::npos;
}

}  // namespace

std::vector<CommandPaletteEntry> filter(std::string_view query, const std::vector<CommandPaletteEntry>& entries) {
    const std::string trimmed = platform::unicode::trimmingWhitespaceAndNewlines(query);
    if (trimmed.empty()) return entries;
    const std::string folded = platform::unicode::lowercased(trimmed);
    std::vector<CommandPaletteEntry> kept;
    for (const CommandPaletteEntry& entry : entries) {
        if (containsFolded(entry.title, folded) || containsFolded(entry.subtitle, folded) ||
            (!entry.keywords.empty() && containsFolded(entry.keywords, folded))) {
            kept.push_back(entry);
        }
    }
    return kept;
}

}  // namespace quillary::CommandPaletteFilter
