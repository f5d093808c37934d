#pragma once

#include "Platform/CoreML/MLModelConfiguration.hpp"

namespace audiocommon {

// Lets SPEECH_COREML_COMPUTE_UNITS choose the processors of every Core ML
// model of the package; each model passes its own preference as the default.
namespace CoreMLComputeUnitsResolver {

inline constexpr const char* kEnvKey = "SPEECH_COREML_COMPUTE_UNITS";

// "ane", "cpuandneuralengine", "neuralengine"; "gpu", "cpuandgpu"; "cpu",
// "cpuonly"; "all" (trimmed, any case). Anything else, or no value, keeps
// the default. Read at every call.
platform::coreml::MLComputeUnits resolved(platform::coreml::MLComputeUnits defaultUnits);

}  // namespace CoreMLComputeUnitsResolver

}  // namespace audiocommon
