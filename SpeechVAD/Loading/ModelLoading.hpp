#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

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

// A prediction's output `name` as an array. When the outputs lack it, it is
// no array or it holds fewer than `leastCount` values, throws
// AudioModelError::inferenceFailed with `operation` and `missing`.
platform::coreml::MLMultiArray outputArray(const platform::coreml::MLFeatureProvider& outputs, const std::string& name,
                                           const std::string& operation, const std::string& missing,
                                           std::int64_t leastCount = 0);

}  // namespace speechvad::ModelLoading
