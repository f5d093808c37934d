#pragma once

#include <map>
#include <string>

#include "Platform/CoreML/MLMultiArray.hpp"

namespace platform::coreml {

struct MLPredictionOptions {
    // Arrays the caller supplies for named outputs: the prediction writes the
    // output into the array (its shape must match) and returns that array.
    std::map<std::string, MLMultiArray> outputBackings;
};

}  // namespace platform::coreml
