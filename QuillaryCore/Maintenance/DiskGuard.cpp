#include "QuillaryCore/Maintenance/DiskGuard.hpp"

#include <limits>

namespace quillary::DiskGuard {

constexpr std::int64_t kBytesPerGb = 1'000'000'000;

std::int64_t minBytes(std::int64_t forGb) { return forGb * kBytesPerGb; }

bool shouldPause(std::int64_t freeBytes, std::int64_t minFreeGb, bool enabled) {
    if (!enabled || minFreeGb < 1) return false;
    return freeBytes < minBytes(minFreeGb);
}

bool shouldPause(const std::filesystem::path& pathToCheck, std::int64_t minFreeGb, bool enabled) {
    if (!enabled || minFreeGb < 1) return false;
    return shouldPause(freeBytes(pathToCheck), minFreeGb, enabled);
}

std::int64_t freeBytes(const std::filesystem::path& atPath) {
    std::error_code error;
    std::filesystem::path probe = std::filesystem::exists(atPath, error) ? atPath : atPath.parent_path();
    const auto space = std::filesystem::space(probe, error);
    if (error || space.free > static_cast<std::uintmax_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(space.free);
}

}  // namespace quillary::DiskGuard
