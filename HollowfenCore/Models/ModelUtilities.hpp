#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "Platform/CoreML/MLModel.hpp"

namespace hollowfen {

// Where a model is loaded from. None of these fail: missing files, folders
// that cannot be listed and absent features give the fallbacks described.
struct ModelUtilities {
    // <name>.mlmodelc, unless only <name>.mlpackage exists: then the model
    // description file inside the package.
    static std::filesystem::path detectModelURL(const std::filesystem::path& folder, const std::string& name);
    // With `recursive`, the first <name>.mlmodelc anywhere below the folder
    // (packages not considered), else the direct compiled location.
    static std::filesystem::path detectModelURL(const std::filesystem::path& folder, const std::string& name,
                                                bool recursive);
    // The first compiled model in the folder, else the first package's model
    // description file, else nothing.
    static std::optional<std::filesystem::path> detectModelURL(const std::filesystem::path& folder);

    static std::optional<std::int64_t> getModelInputDimension(const platform::coreml::MLModel* model,
                                                              const std::string& name, std::size_t position);
    static std::optional<std::int64_t> getModelOutputDimension(const platform::coreml::MLModel* model,
                                                               const std::string& name, std::size_t position);
};

}  // namespace hollowfen
