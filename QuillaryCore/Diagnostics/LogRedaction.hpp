#pragma once

#include <set>
#include <string>
#include <string_view>

#include "QuillaryCore/Diagnostics/LogLine.hpp"

namespace quillary::LogRedaction {

// Context keys (lower-case) whose values never leave the machine.
const std::set<std::string>& sensitiveKeys();

// Web and file addresses, home paths and e-mail addresses replaced.
std::string scrub(std::string_view text);
std::string scrubSnapshot(std::string_view text);
// A line in the layout of LogLine::formatted, safe to share.
std::string redact(const LogLine& line);

}  // namespace quillary::LogRedaction
