#pragma once

#include <string_view>
#include <vector>

#include "QuillaryCore/Navigation/CommandPaletteEntry.hpp"

// The palette's narrowing of its commands while the user types.
namespace quillary::CommandPaletteFilter {

// Every entry, in order, for a query that is blank once trimmed; otherwise
// the entries whose title, subtitle or keywords contain the trimmed query,
// ignoring letter case only (accents must match, no locale). The query is
// one piece: inner blanks must match too. Never reorders.
std::vector<CommandPaletteEntry> filter(std::string_view query, const std::vector<CommandPaletteEntry>& entries);

}  // namespace quillary::CommandPaletteFilter
