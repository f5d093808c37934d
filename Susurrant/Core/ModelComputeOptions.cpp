#include "Susurrant/Core/ModelComputeOptions.hpp"

#include <sys/utsname.h>

#include <cstdlib>

namespace susurrant {

ModelComputeOptions::ModelComputeOptions(MLComputeUnits melCompute, std::optional<MLComputeUnits> audioEncoderCompute,
                                         MLComputeUnits textDecoderCompute)
    : melCompute(melCompute),
      audioEncoderCompute(audioEncoderCompute ? *audioEncoderCompute : defaultAudioEncoderCompute(systemMajorVersion())),
      textDecoderCompute(textDecoderCompute) {}

ModelComputeOptions::MLComputeUnits ModelComputeOptions::defaultAudioEncoderCompute(int systemMajorVersion) {
    return systemMajorVersion >= 14 ? MLComputeUnits::cpuAndNeuralEngine : MLComputeUnits::cpuAndGPU;
}

int ModelComputeOptions::systemMajorVersion() {
    utsname names{};
    if (::uname(&names) != 0) return 0;
    return std::atoi(names.release);
}

}  // namespace susurrant
