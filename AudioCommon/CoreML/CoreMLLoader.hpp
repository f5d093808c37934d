#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Platform/CoreML/MLModel.hpp"

namespace audiocommon {

// Loads the package's compiled Core ML models with the compute-unit
// override applied, logs the load time to AudioLog.modelLoading, and warns
// once per model name when a load that may use the Neural Engine finished
// faster (under 15 ms) than a Neural Engine compile takes.
class CoreMLLoader {
public:
    static std::shared_ptr<platform::coreml::MLModel> load(const std::filesystem::path& url,
                                                           platform::coreml::MLComputeUnits computeUnits,
                                                           const std::optional<std::string>& name = std::nullopt);
    // The configuration's compute units are replaced by the resolved ones.
    static std::shared_ptr<platform::coreml::MLModel> load(const std::filesystem::path& url,
                                                           platform::coreml::MLModelConfiguration& configuration,
                                                           const std::optional<std::string>& name = std::nullopt);
    // The log line and the warning of a load that took `elapsedSeconds`.
    static void reportLoad(const std::string& displayName, platform::coreml::MLComputeUnits units,
                           double elapsedSeconds);
    static void resetWarningState();

    // "cpuOnly", "cpuAndGPU", "all", "cpuAndNeuralEngine", else "unknown(<n>)".
    static std::string describe(platform::coreml::MLComputeUnits units);

private:
    static void maybeWarn(const std::string& name, const std::string& message);
};

}  // namespace audiocommon
