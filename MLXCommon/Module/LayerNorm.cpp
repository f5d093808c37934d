#include "MLXCommon/Module/LayerNorm.hpp"

#include "Platform/MLX/Ops/Creation.hpp"
#include "Platform/MLX/Ops/Normalization.hpp"

namespace mlxcommon {

namespace mlx = platform::mlx;

LayerNorm::LayerNorm(std::int64_t dimensions, float eps) : eps_(eps) {
    registerParameter("weight", mlx::ones({dimensions}));
    registerParameter("bias", mlx::zeros({dimensions}));
}

MLXArray LayerNorm::operator()(const MLXArray& x) const {
    return mlx::fast::layerNorm(x, parameter("weight"), parameter("bias"), eps_);
}

}  // namespace mlxcommon
