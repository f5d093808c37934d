#include "MLXCommon/Module/RMSNorm.hpp"

#include "Platform/MLX/Ops/Creation.hpp"
#include "Platform/MLX/Ops/Normalization.hpp"

namespace mlxcommon {

namespace mlx = platform::mlx;

RMSNorm::RMSNorm(std::int64_t dimensions, float eps) : eps_(eps) {
    registerParameter("weight", mlx::ones({dimensions}));
}

MLXArray RMSNorm::operator()(const MLXArray& x) const { return mlx::fast::rmsNorm(x, parameter("weight"), eps_); }

}  // namespace mlxcommon
