#pragma once

#include <filesystem>

namespace testsupport {

// Makes a fresh home folder and points HOME, the XDG folders, TMPDIR and the
// session bus at it, so nothing a test does can reach the user's real data,
// cache, settings or keyring. Returns the folder for the caller to remove.
std::filesystem::path installTemporaryHome();

}  // namespace testsupport
