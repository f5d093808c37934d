#include "SpeechVAD/Segmentation/InstanceNorm.hpp"

#include "Platform/MLX/Ops/Creation.hpp"
#include "Platform/MLX/Ops/Elementwise.hpp"
#include "Platform/MLX/Ops/Reductions.hpp"

namespace speechvad {

namespace mlx = platform::mlx;

InstanceNorm::InstanceNorm(std::int64_t dimensions) {
    registerParameter("weight", mlx::ones({dimensions}));
    registerParameter("bias", mlx::zeros({dimensions}));
}

MLXArray InstanceNorm::operator()(const MLXArray& x) const {
    MLXArray centred = x - mlx::mean(x, 1, true);
    MLXArray scale = mlx::rsqrt(mlx::variance(x, 1, true) + 1e-5);
    return centred * scale * parameter("weight") + parameter("bias");
}

}  // namespace speechvad
