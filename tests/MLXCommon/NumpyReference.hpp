#pragma once

#include "tests/TestSupport/NumpyReference.hpp"

namespace mlxcommon::testing {

// The expected output of one case of tests/MLXCommon/references.py.
inline platform::mlx::MLXArray numpyReference(const std::string& caseName, const platform::mlx::WeightMap& inputs,
                                              const std::map<std::string, std::string>& settings = {}) {
    return testsupport::numpyReference("tests/MLXCommon/references.py", caseName, inputs, settings);
}

using testsupport::maxDifference;

}  // namespace mlxcommon::testing
