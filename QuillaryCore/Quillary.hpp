#pragma once

#include <string>

// The version texts of the application. A release build passes them as
// QUILLARY_VERSION and QUILLARY_BUILD; without them the fallbacks stand.
namespace quillary::Quillary {

std::string version();
std::string build();
// The version, with the build in parentheses unless it is "0": "2.1.0 (57)".
std::string versionDisplay();
std::string versionDisplay(const std::string& version, const std::string& build);

}  // namespace quillary::Quillary
