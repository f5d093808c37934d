#pragma once

#include <string>

namespace platform::system {

// The human-readable operating-system version, for example
// "Debian GNU/Linux 12 (bookworm) (Kernel 6.1.0-18-amd64)".
std::string operatingSystemVersion();

}  // namespace platform::system
