#pragma once

#include <cstdint>

#include "Platform/CoreML/MLMultiArray.hpp"
#include "Susurrant/Core/TextDecoder.hpp"
#include "tests/TestSupport/GreedyAgreement.hpp"

namespace susurrant::testing {

// `steps` greedy steps of a loaded decoder from fresh inputs over one
// window's `encoderOutput`, from `firstToken` at position 0: each step's keys
// and values are put into the caches and the masks moved on as the token
// loop does, so the caches come back in as inputs on the next step.
testsupport::GreedyRun greedyTextDecoding(const TextDecoder& decoder, const platform::coreml::MLMultiArray& encoderOutput,
                                          std::int32_t firstToken, int steps);

}  // namespace susurrant::testing
