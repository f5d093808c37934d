#include "Platform/Files/ContainedPath.hpp"

#include <algorithm>

namespace platform::files {
namespace {

constexpr std::size_t kMaxPathBytes = 1024;

bool safePart(std::string_view part) { return !part.empty() && part != "." && part != ".."; }

}  // namespace

std::optional<std::filesystem::path> containedPath(const std::filesystem::path& folder, std::string_view relative) {
    if (relative.empty() || relative.size() > kMaxPathBytes || relative.front() == '/') return std::nullopt;
    for (unsigned char c : relative) {
        if (c < 0x20 || c == 0x7F || c == '\\') return std::nullopt;
    }
    std::filesystem::path inside = folder;
    std::size_t start = 0;
    while (true) {
        std::size_t slash = relative.find('/', start);
        std::string_view part = relative.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (!safePart(part)) return std::nullopt;
        inside /= std::string(part);
        if (slash == std::string_view::npos) return inside;
        start = slash + 1;
    }
}

bool liesInside(const std::filesystem::path& item, const std::filesystem::path& folder) {
    const auto inner = std::filesystem::weakly_canonical(item);
    const auto outer = std::filesystem::weakly_canonical(folder);
    auto [folderEnd, itemPart] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return folderEnd == outer.end() && itemPart != inner.end();
}

}  // namespace platform::files
