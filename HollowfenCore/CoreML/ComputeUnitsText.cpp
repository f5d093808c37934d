#include "HollowfenCore/CoreML/ComputeUnitsText.hpp"

namespace hollowfen {

using platform::coreml::MLComputeUnits;

std::string computeUnitsDescription(MLComputeUnits units) { return platform::coreml::computeUnitsName(units); }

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
