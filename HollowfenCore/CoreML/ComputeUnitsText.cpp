#include "HollowfenCore/CoreML/ComputeUnitsText.hpp"

namespace hollowfen {

using platform::coreml::MLComputeUnits;

std::string computeUnitsDescription(MLComputeUnits units) {
    switch (units) {
        case MLComputeUnits::cpuOnly: return "cpuOnly";
        case MLComputeUnits::cpuAndGPU: return "cpuAndGPU";
        case MLComputeUnits::all: return "all";
        case MLComputeUnits::cpuAndNeuralEngine: return "cpuAndNeuralEngine";
    }
    return "unknown";
}

std::string computeUnitsDisplayName(MLComputeUnits units) {
    switch (units) {
        case MLComputeUnits::cpuOnly: return "CPU";
        case MLComputeUnits::cpuAndGPU: return "GPU";
        case MLComputeUnits::all: return "All";
        case MLComputeUnits::cpuAndNeuralEngine: return "Neural Engine";
    }
    return "Unknown";
}

}  // namespace hollowfen
