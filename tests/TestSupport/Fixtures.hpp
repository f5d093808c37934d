#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// A file under tests/fixtures/ of the source tree.
std::filesystem::path fixturePath(const std::string& relative);

}  // namespace testsupport
