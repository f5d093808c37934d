#include "Susurrant/Core/ModelComputeOptions.hpp"

#include <sys/utsname.h>

#include <cstdio>
#include <tuple>

namespace susurrant {

using platform::coreml::MLComputeUnits;

OperatingSystemVersion OperatingSystemVersion::current() {
    utsname names{};
    OperatingSystemVersion version;
    if (uname(&names) != 0) return version;
    std::sscanf(names.release, "%d.%d.%d", &version.majorVersion, &version.minorVersion, &version.patchVersion);
    return version;
}

bool OperatingSystemVersion::isAtLeast(const OperatingSystemVersion& other) const {
    return std::tie(majorVersion, minorVersion, patchVersion) >=
           std::tie(other.majorVersion, other.minorVersion, other.patchVersion);
}

ModelComputeOptions::ModelComputeOptions(MLComputeUnits melCompute, std::optional<MLComputeUnits> audioEncoderCompute,
                                         MLComputeUnits textDecoderCompute, OperatingSystemVersion system)
    : melCompute(melCompute),
      audioEncoderCompute(audioEncoderCompute.value_or(system.isAtLeast({14, 0, 0}) ? MLComputeUnits::cpuAndNeuralEngine
                                                                                    : MLComputeUnits::cpuAndGPU)),
      textDecoderCompute(textDecoderCompute) {}

}  // namespace susurrant
