#pragma once

#include "tests/TestSupport/NumpyReference.hpp"

namespace speechvad::testing {

// The expected output of one case of tests/SpeechVAD/references.py.
inline platform::mlx::MLXArray numpyReference(const std::string& caseName, const platform::mlx::WeightMap& inputs) {
    return testsupport::numpyReference("tests/SpeechVAD/references.py", caseName, inputs);
}

using testsupport::maxDifference;

}  // namespace speechvad::testing
