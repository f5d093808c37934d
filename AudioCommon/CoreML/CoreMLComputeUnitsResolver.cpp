#include "AudioCommon/CoreML/CoreMLComputeUnitsResolver.hpp"

#include <cstdlib>
#include <map>
#include <string>

#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Whitespace.hpp"

namespace audiocommon::CoreMLComputeUnitsResolver {

using platform::coreml::MLComputeUnits;

MLComputeUnits resolved(MLComputeUnits defaultUnits) {
    const char* value = std::getenv(kEnvKey);
    if (!value) return defaultUnits;
    std::string text = platform::unicode::lowercased(platform::unicode::trimmingWhitespaceAndNewlines(value));
    static const std::map<std::string, MLComputeUnits> kNames = {
        {"ane", MLComputeUnits::cpuAndNeuralEngine}, {"cpuandneuralengine", MLComputeUnits::cpuAndNeuralEngine},
        {"neuralengine", MLComputeUnits::cpuAndNeuralEngine}, {"gpu", MLComputeUnits::cpuAndGPU},
        {"cpuandgpu", MLComputeUnits::cpuAndGPU}, {"cpu", MLComputeUnits::cpuOnly},
        {"cpuonly", MLComputeUnits::cpuOnly}, {"all", MLComputeUnits::all}};
    auto found = kNames.find(text);
    return found == kNames.end() ? defaultUnits : found->second;
}

}  // namespace audiocommon::CoreMLComputeUnitsResolver
