#pragma once

#include <filesystem>
#include <string_view>

namespace quillary::FileBackup {

// Copies a file that is about to be replaced beside itself, as
// "<name without extension>.<label>-<Unix seconds>.bak", so that what the
// user had is not lost; a backup made in the same second is kept as it is.
// Returns the backup's path. Throws platform::files::FileError (copy).
std::filesystem::path copyAside(const std::filesystem::path& url, std::string_view label);

}  // namespace quillary::FileBackup
