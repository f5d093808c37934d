#pragma once

#include <string>
#include <vector>

namespace susurrant::testing {

// Runs `script` with Debian's python3 and numpy imported as np; the script
// prints numbers separated by white space, which come back in order.
std::vector<double> numpyValues(const std::string& script);

// The values as a numpy array literal.
std::string numpyArray(const std::vector<float>& values);

}  // namespace susurrant::testing
