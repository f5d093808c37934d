#pragma once

#include "Platform/CoreML/MLMultiArray.hpp"

namespace tidewater {

// Writes the value into the first count() elements of the backing memory,
// for 32-bit float and 32-bit integer arrays (an integer array takes the value
// truncated); arrays of any other element type are left as they are.
void reset(const platform::coreml::MLMultiArray& array, double value);

}  // namespace tidewater
