#pragma once

#include <string>

#include "Platform/CoreML/MLModelConfiguration.hpp"

namespace hollowfen {

// "cpuOnly", "cpuAndGPU", "all", "cpuAndNeuralEngine", else "unknown".
std::string computeUnitsDescription(platform::coreml::MLComputeUnits units);
// "CPU", "GPU", "All", "Neural Engine", else "Unknown".
std::string computeUnitsDisplayName(platform::coreml::MLComputeUnits units);

}  // namespace hollowfen
