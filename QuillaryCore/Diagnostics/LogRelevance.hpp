#pragma once

#include <optional>
#include <string>
#include <vector>

#include "QuillaryCore/Diagnostics/LogLine.hpp"

namespace quillary::LogRelevance {

// The lines of one incident, newest first: every line within `window` seconds
// of `createdAt` (seconds since 1970), plus, when a show slug is given, the
// lines outside the window whose message or a context value mentions it.
std::vector<LogLine> relevantLines(const std::vector<LogLine>& lines, double createdAt,
                                   const std::optional<std::string>& showSlug, double window);

}  // namespace quillary::LogRelevance
