#include "QuillaryCore/Maintenance/DiskSpace.hpp"

#include <limits>

namespace quillary::DiskSpace {
namespace {

std::int64_t orZero(std::uintmax_t value, const std::error_code& error) {
    if (error || value == static_cast<std::uintmax_t>(-1) ||
        value > static_cast<std::uintmax_t>(std::numeric_limits<std::int64_t>::max())) {
        return 0;
    }
    return static_cast<std::int64_t>(value);
}

}  // namespace

std::int64_t freeBytes(const std::filesystem::path& at) {
    std::error_code error;
    const auto space = std::filesystem::space(at, error);
    return orZero(space.available, error);
}

std::optional<std::int64_t> knownFreeBytes(const std::filesystem::path& at) {
    std::error_code error;
    const auto space = std::filesystem::space(at, error);
    if (error || space.available == static_cast<std::uintmax_t>(-1)) return std::nullopt;
    return orZero(space.available, error);
}

std::int64_t totalBytes(const std::filesystem::path& at) {
    std::error_code error;
    const auto space = std::filesystem::space(at, error);
    return orZero(space.capacity, error);
}

}  // namespace quillary::DiskSpace
