#pragma once

#include <cstdint>
#include <vector>

#include "Platform/CoreML/MLMultiArray.hpp"

namespace tidewater {

// The array's elements in row-major order as 32-bit floats: read straight
// from storage for a dense float array, element by element otherwise.
std::vector<float> floatElements(const platform::coreml::MLMultiArray& array);

}  // namespace tidewater
