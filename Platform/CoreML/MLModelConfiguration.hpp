#pragma once

#include <optional>
#include <string>

namespace platform::coreml {

// Which processors a model may use. On Linux every model runs on the CPU;
// the choice is kept so callers can log and pass it on unchanged.
enum class MLComputeUnits { cpuOnly, cpuAndGPU, all, cpuAndNeuralEngine };

// The case's own name, as logs print it: "cpuOnly", "cpuAndGPU" …
inline const char* computeUnitsName(MLComputeUnits units) {
    switch (units) {
        case MLComputeUnits::cpuOnly: return "cpuOnly";
        case MLComputeUnits::cpuAndGPU: return "cpuAndGPU";
        case MLComputeUnits::all: return "all";
        case MLComputeUnits::cpuAndNeuralEngine: return "cpuAndNeuralEngine";
    }
    return "unknown";
}

struct MLModelConfiguration {
    MLComputeUnits computeUnits = MLComputeUnits::all;
    bool allowLowPrecisionAccumulationOnGPU = false;
    // Which function of a program with several to run; none means main.
    std::optional<std::string> functionName;
};

}  // namespace platform::coreml
