#include "AudioCommon/CoreML/CoreMLLoader.hpp"

#include <chrono>
#include <cmath>
#include <mutex>
#include <set>

#include "AudioCommon/CoreML/CoreMLComputeUnitsResolver.hpp"
#include "AudioCommon/Logging/AudioLog.hpp"

namespace audiocommon {
namespace {

using platform::coreml::MLComputeUnits;

constexpr double kFastLoadSeconds = 0.015;

struct WarnedNames {
    std::mutex lock;
    std::set<std::string> names;
};

WarnedNames& warned() {
    static WarnedNames shared;
    return shared;
}

}  // namespace

std::string CoreMLLoader::describe(MLComputeUnits units) {
    switch (units) {
        case MLComputeUnits::cpuOnly: return "cpuOnly";
        case MLComputeUnits::cpuAndGPU: return "cpuAndGPU";
        case MLComputeUnits::all: return "all";
        case MLComputeUnits::cpuAndNeuralEngine: return "cpuAndNeuralEngine";
    }
    return "unknown(" + std::to_string(static_cast<int>(units)) + ")";
}

std::shared_ptr<platform::coreml::MLModel> CoreMLLoader::load(const std::filesystem::path& url,
                                                              MLComputeUnits computeUnits,
                                                              const std::optional<std::string>& name) {
    platform::coreml::MLModelConfiguration configuration;
    configuration.computeUnits = computeUnits;
    return load(url, configuration, name);
}

std::shared_ptr<platform::coreml::MLModel> CoreMLLoader::load(const std::filesystem::path& url,
                                                              platform::coreml::MLModelConfiguration& configuration,
                                                              const std::optional<std::string>& name) {
    configuration.computeUnits = CoreMLComputeUnitsResolver::resolved(configuration.computeUnits);
    std::string displayName = name.value_or(url.stem().string());
    auto start = std::chrono::steady_clock::now();
    auto model = platform::coreml::MLModel::load(url, configuration);
    reportLoad(displayName, configuration.computeUnits,
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return model;
}

void CoreMLLoader::reportLoad(const std::string& displayName, MLComputeUnits units, double elapsedSeconds) {
    const std::string unitsText = describe(units);
    const auto milliseconds = static_cast<long>(std::round(elapsedSeconds * 1000));
    AudioLog::modelLoading().info("CoreML loaded " + displayName + " in " + std::to_string(milliseconds) +
                                  "ms (units=" + unitsText + ")");
    bool mayUseNeuralEngine = units == MLComputeUnits::cpuAndNeuralEngine || units == MLComputeUnits::all;
    if (!mayUseNeuralEngine || elapsedSeconds >= kFastLoadSeconds) return;
    maybeWarn(displayName,
              "CoreML model '" + displayName + "' loaded in " + std::to_string(milliseconds) +
                  "ms with compute units " + unitsText +
                  ". This is faster than a typical Neural Engine compile (~200–800 ms cold, ~20–50 ms cached). "
                  "If console logs show 'MILCompilerForANE error', the model has fallen back to CPU and inference "
                  "may be 5–20× slower than expected.");
}

void CoreMLLoader::maybeWarn(const std::string& name, const std::string& message) {
    auto& state = warned();
    std::lock_guard guard(state.lock);
    if (!state.names.insert(name).second) return;
    AudioLog::modelLoading().error(message);
}

void CoreMLLoader::resetWarningState() {
    auto& state = warned();
    std::lock_guard guard(state.lock);
    state.names.clear();
}

}  // namespace audiocommon
