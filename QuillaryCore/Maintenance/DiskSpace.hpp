#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace quillary::DiskSpace {

// Capacity of the volume holding the location; 0 when it cannot be read.
std::int64_t freeBytes(const std::filesystem::path& at);
// The same, none when the capacity cannot be read: unknown is not "no space".
std::optional<std::int64_t> knownFreeBytes(const std::filesystem::path& at);
std::int64_t totalBytes(const std::filesystem::path& at);

}  // namespace quillary::DiskSpace
