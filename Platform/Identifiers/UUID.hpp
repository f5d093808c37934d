#pragma once

#include <string>

namespace platform::identifiers {

// A new random (version 4) UUID in its standard upper-case hyphenated form,
// e.g. "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
std::string newUUIDString();

}  // namespace platform::identifiers
