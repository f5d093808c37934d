#pragma once

#include <optional>

#include "Platform/CoreML/MLModelConfiguration.hpp"

namespace susurrant {

struct OperatingSystemVersion {
    int majorVersion = 0;
    int minorVersion = 0;
    int patchVersion = 0;

    // The running kernel's release numbers; zeros where they cannot be read.
    static OperatingSystemVersion current();
    bool isAtLeast(const OperatingSystemVersion& other) const;
};

// The compute units each of the three models is loaded with. Our executor
// runs every choice on the processor; the names are kept for the callers.
struct ModelComputeOptions {
    platform::coreml::MLComputeUnits melCompute;
    platform::coreml::MLComputeUnits audioEncoderCompute;
    platform::coreml::MLComputeUnits textDecoderCompute;

    // Without an encoder choice: the neural engine from system version 14
    // on, the graphics processor before it; a given choice is kept.
    explicit ModelComputeOptions(
        platform::coreml::MLComputeUnits melCompute = platform::coreml::MLComputeUnits::cpuAndGPU,
        std::optional<platform::coreml::MLComputeUnits> audioEncoderCompute = std::nullopt,
        platform::coreml::MLComputeUnits textDecoderCompute = platform::coreml::MLComputeUnits::cpuAndNeuralEngine,
        OperatingSystemVersion system = OperatingSystemVersion::current());

    bool operator==(const ModelComputeOptions&) const = default;
};

}  // namespace susurrant
