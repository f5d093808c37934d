#pragma once

#include <optional>

#include "Platform/CoreML/MLModelConfiguration.hpp"

namespace susurrant {

// The compute units each of the three Whisper models is loaded with. On
// Linux every choice runs on the CPU; the names are kept as callers give them.
struct ModelComputeOptions {
    using MLComputeUnits = platform::coreml::MLComputeUnits;

    // Without an encoder choice: the Neural Engine from system version 14 on,
    // else the GPU.
    explicit ModelComputeOptions(MLComputeUnits melCompute = MLComputeUnits::cpuAndGPU,
                                 std::optional<MLComputeUnits> audioEncoderCompute = std::nullopt,
                                 MLComputeUnits textDecoderCompute = MLComputeUnits::cpuAndNeuralEngine);

    // The encoder's default on a system of that major version.
    static MLComputeUnits defaultAudioEncoderCompute(int systemMajorVersion);
    // The major number of the running system's release (the kernel's on Linux).
    static int systemMajorVersion();

    MLComputeUnits melCompute;
    MLComputeUnits audioEncoderCompute;
    MLComputeUnits textDecoderCompute;

    bool operator==(const ModelComputeOptions&) const = default;
};

}  // namespace susurrant
