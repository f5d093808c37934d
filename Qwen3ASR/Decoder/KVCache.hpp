#pragma once

#include <utility>
#include <vector>

#include "Platform/MLX/MLXArray.hpp"

namespace qwen3asr {

// One (keys, values) pair per decoder layer, each [B, kv heads, positions,
// head width]; keys after their norm and the rotary embedding; float16 when
// mlx::halfPrecisionCaches() is on, else float32. A value passed into each
// decoder call and returned one call longer, grown in place
// (mlx::appendAlong): a step copies only its own position.
using KVCache = std::vector<std::pair<platform::mlx::MLXArray, platform::mlx::MLXArray>>;

}  // namespace qwen3asr
