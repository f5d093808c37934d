#pragma once

#include <cstdint>

namespace platform::accelerate {

// A softmax-weighted sum of values computed in parts, each part a stretch
// of keys taken by its own thread: the part's largest score, the sum of its
// weights e^(score − largest) and the values so weighed.
struct SoftmaxPart {
    float largest;          // −∞ when every key of the part is hidden
    float total;
    const float* weighed;   // `width` values
};

// What a row comes out as when every one of its keys is hidden: Core ML's
// softmax gives NaN there, MLX's attention zeros.
enum class AllHidden { notANumber, zeros };

// out[0, width) = Σ_p f_p · weighed_p / Σ_p f_p · total_p with
// f_p = e^(largest_p − the largest of all): exactly one softmax over all the
// parts' keys.
void joinSoftmaxParts(const SoftmaxPart* parts, std::int64_t count, std::int64_t width, AllHidden allHidden,
                      float* out);

}  // namespace platform::accelerate
