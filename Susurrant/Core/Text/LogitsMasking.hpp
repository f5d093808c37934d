#pragma once

#include <cstdint>

#include "Platform/CoreML/MLMultiArray.hpp"

namespace susurrant {

// Writes negative infinity over token ids [begin, end) of [1, 1, V] logits;
// the range is first cut to the logits' real width, so ids from outside the
// vocabulary are skipped.
void forbidTokens(platform::coreml::MLMultiArray& logits, std::int64_t begin, std::int64_t end);
inline void forbidToken(platform::coreml::MLMultiArray& logits, std::int64_t token) {
    forbidTokens(logits, token, token + 1);
}
// The width V of [1, 1, V] logits.
std::int64_t vocabularyWidth(const platform::coreml::MLMultiArray& logits);

}  // namespace susurrant
