#pragma once

#include <cstdint>
#include <filesystem>

namespace quillary::DiskSpace {

// Capacity of the volume holding the location; 0 when it cannot be read.
std::int64_t freeBytes(const std::filesystem::path& at);
std::int64_t totalBytes(const std::filesystem::path& at);

}  // namespace quillary::DiskSpace
