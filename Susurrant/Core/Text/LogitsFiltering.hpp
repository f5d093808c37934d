#pragma once

#include <vector>

#include "Platform/CoreML/MLMultiArray.hpp"

namespace susurrant {

// Forbids tokens at one decoding step by writing negative infinity into
// their entries of the [1, 1, V] half-precision logits, in place. `tokens`
// is the whole sequence so far; its length is the position being sampled.
class LogitsFiltering {
public:
    virtual ~LogitsFiltering() = default;
    virtual platform::coreml::MLMultiArray& filterLogits(platform::coreml::MLMultiArray& logits,
                                                         const std::vector<int>& tokens) const = 0;
};

}  // namespace susurrant
