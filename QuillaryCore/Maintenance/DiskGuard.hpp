#pragma once

#include <cstdint>
#include <filesystem>

namespace quillary::DiskGuard {

std::int64_t minBytes(std::int64_t forGb);
// Pause the queue when free space is below the threshold (equal is enough).
bool shouldPause(std::int64_t freeBytes, std::int64_t minFreeGb, bool enabled);
bool shouldPause(const std::filesystem::path& pathToCheck, std::int64_t minFreeGb, bool enabled);
// Free bytes of the volume holding the path (or its parent when the path does
// not exist yet); the largest value when unknown, so it never pauses.
std::int64_t freeBytes(const std::filesystem::path& atPath);

}  // namespace quillary::DiskGuard
