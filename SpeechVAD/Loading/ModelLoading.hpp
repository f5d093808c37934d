#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "Platform/CoreML/MLModel.hpp"

// What every model of the package does on its way from a folder to memory.
namespace speechvad::ModelLoading {

// A fraction of the load and what it is doing; every model's handler has this shape.
using ProgressHandler = std::function<void(double fraction, const std::string& text)>;

// Calls the handler, when there is one.
void report(const ProgressHandler& handler, double fraction, const std::string& text);

// The compiled model's folder; throws AudioModelError::modelLoadFailed
// ("CoreML model not found at …") when there is nothing at that path.
const std::filesystem::path& requireCompiledModel(const std::string& modelId, const std::filesystem::path& bundle);

// The compiled model, on the processors the environment may choose (the
// CPU and Neural Engine by default); a missing bundle or a failed load is
// AudioModelError::modelLoadFailed, the load's own error underneath.
std::shared_ptr<platform::coreml::MLModel> loadCompiledModel(const std::string& modelId,
                                                             const std::filesystem::path& bundle,
                                                             const std::string& displayName);

}  // namespace speechvad::ModelLoading
