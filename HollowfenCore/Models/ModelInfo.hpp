#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "Platform/CoreML/MLModelConfiguration.hpp"

namespace hollowfen {

// One model of a repository; its files lie in the folders name/version/variant
// (absent parts skipped).
struct ModelInfo {
    std::optional<std::string> version;
    std::optional<std::string> variant;
    std::string name;
    platform::coreml::MLComputeUnits computeUnits = platform::coreml::MLComputeUnits::all;

    // name/version/variant/* with "*" for an absent part.
    std::string downloadPattern() const;
    // The present parts joined with "/".
    std::string description() const;
    std::string debugDescription() const;
    std::filesystem::path modelURL(const std::filesystem::path& baseURL) const;
    // The folder above the nearest component named `name`, searching upwards
    // from `url` itself; nothing when fewer than two components remain.
    std::optional<std::filesystem::path> findBaseFolder(const std::filesystem::path& url) const;
};

}  // namespace hollowfen
