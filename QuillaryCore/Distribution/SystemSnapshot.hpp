#pragma once

#include <string>

// A plain-text block about the machine for diagnostic exports. What Linux
// cannot tell is written as "unknown" or left out, never guessed.
namespace quillary::SystemSnapshot {

std::string corePart(const std::string& appVersion);

}  // namespace quillary::SystemSnapshot
