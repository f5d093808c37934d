#pragma once

#include <vector>

#include "Platform/CoreML/MLModel.hpp"
#include "bench/Support/MachineRates.hpp"

namespace bench {

// A float32 array of a smooth signal, an input no model meets by chance.
platform::coreml::MLMultiArray sineArray(const std::vector<std::int64_t>& shape);

// The model's first call on `input`, then the median of `repeats` warm calls.
// `varied`, one of the input's arrays, changes before each warm call: the
// executor reuses what an identical input gave. The operation profile counts
// the warm calls only.
Timing predictionTiming(const platform::coreml::MLModel& model, const platform::coreml::MLDictionaryFeatureProvider& input,
                        platform::coreml::MLMultiArray& varied, int repeats);

}  // namespace bench
