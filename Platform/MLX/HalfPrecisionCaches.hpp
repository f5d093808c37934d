#pragma once

#include "Platform/MLX/DType.hpp"

namespace platform::mlx {

// Whether decoders keep their key-value caches in float16 rather than in the
// type the keys and values were computed in: half the bytes a decoding step
// reads from its cache, for keys and values rounded to 11 significant bits.
// One setting for the whole process, read when a cache is appended to; on
// by default.
void setHalfPrecisionCaches(bool on);
bool halfPrecisionCaches();

// The element type a cache keeps keys and values computed as `computed` in.
Dtype cacheDtype(Dtype computed);

}  // namespace platform::mlx
