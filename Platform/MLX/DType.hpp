#pragma once

#include <cstddef>
#include <string>

namespace platform::mlx {

// The element types the weights and the networks use. Bool is stored as one
// byte holding 0 or 1.
enum class Dtype {
    boolean,
    uint8,
    uint32,
    int8,
    int32,
    float16,
    bfloat16,
    float32,
};

std::size_t itemSize(Dtype dtype);
bool isFloating(Dtype dtype);
bool isSignedInteger(Dtype dtype);
std::string dtypeName(Dtype dtype);

// The type of a binary operation's result. Floats win over integers; float16
// with bfloat16 gives float32; mixed signed and unsigned integers give int32.
Dtype promoteTypes(Dtype a, Dtype b);

}  // namespace platform::mlx
