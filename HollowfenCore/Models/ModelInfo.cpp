#include "HollowfenCore/Models/ModelInfo.hpp"

#include <fmt/format.h>

#include "HollowfenCore/CoreML/ComputeUnitsText.hpp"

namespace hollowfen {

std::string ModelInfo::downloadPattern() const {
    return fmt::format("{}/{}/{}/*", name, version.value_or("*"), variant.value_or("*"));
}

std::string ModelInfo::description() const {
    std::string text = name;
    if (version) text += "/" + *version;
    if (variant) text += "/" + *variant;
    return text;
}

std::string ModelInfo::debugDescription() const {
    return fmt::format("ModelInfo(name: {}, version: {}, variant: {}, computeUnit: {})", name,
                       version.value_or("nil"), variant.value_or("nil"), computeUnitsDescription(computeUnits));
}

std::filesystem::path ModelInfo::modelURL(const std::filesystem::path& baseURL) const {
    std::filesystem::path url = baseURL / name;
    if (version) url /= *version;
    if (variant) url /= *variant;
    return url;
}

std::optional<std::filesystem::path> ModelInfo::findBaseFolder(const std::filesystem::path& url) const {
    std::filesystem::path current = url;
    while (std::distance(current.begin(), current.end()) >= 2) {
        if (current.filename() == name) return current.parent_path();
        current = current.parent_path();
    }
    return std::nullopt;
}

}  // namespace hollowfen
