#include "bench/Support/PredictionTiming.hpp"

#include <chrono>
#include <cmath>

#include "Platform/CoreML/MIL/OpProfile.hpp"

namespace bench {

using namespace platform::coreml;

MLMultiArray sineArray(const std::vector<std::int64_t>& shape) {
    MLMultiArray array(shape, MLMultiArrayDataType::float32);
    float* values = static_cast<float*>(array.dataPointer());
    for (std::int64_t i = 0; i < array.count(); ++i) values[i] = static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
    return array;
}

Timing predictionTiming(const MLModel& model, const MLDictionaryFeatureProvider& input, MLMultiArray& varied,
                        int repeats) {
    Timing timing;
    auto start = std::chrono::steady_clock::now();
    model.prediction(input);
    timing.firstMs = msSince(start);
    OpProfile::reset();
    float* values = static_cast<float*>(varied.dataPointer());
    std::vector<double> warm;
    for (int i = 0; i < repeats; ++i) {
        values[0] = static_cast<float>(i + 1);
        start = std::chrono::steady_clock::now();
        model.prediction(input);
        warm.push_back(msSince(start));
    }
    timing.steadyMs = median(warm);
    return timing;
}

}  // namespace bench
