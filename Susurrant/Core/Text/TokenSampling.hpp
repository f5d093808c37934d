#pragma once

#include <vector>

#include "Platform/CoreML/MLMultiArray.hpp"

namespace susurrant {

struct SamplingResult {
    std::vector<int> tokens;
    std::vector<float> logProbs;
    bool completed = false;
};

// Picks each decoding step's token from the filtered logits ([1, 1, V],
// 16-bit floats) and says when decoding has reached the end token.
class TokenSampling {
public:
    virtual ~TokenSampling() = default;
    virtual SamplingResult update(const std::vector<int>& tokens, const platform::coreml::MLMultiArray& logits,
                                  const std::vector<float>& logProbs) = 0;
    virtual SamplingResult finalize(const std::vector<int>& tokens, const std::vector<float>& logProbs) = 0;
};

}  // namespace susurrant
