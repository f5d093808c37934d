#include "MLXCommon/Module/Linear.hpp"

#include "Platform/MLX/Ops/Creation.hpp"
#include "Platform/MLX/Ops/Elementwise.hpp"
#include "Platform/MLX/Ops/Linalg.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"

namespace mlxcommon {

namespace mlx = platform::mlx;

Linear::Linear(std::int64_t inputDimensions, std::int64_t outputDimensions, bool bias) {
    registerParameter("weight", mlx::zeros({outputDimensions, inputDimensions}));
    if (bias) registerParameter("bias", mlx::zeros({outputDimensions}));
}

MLXArray Linear::addBias(MLXArray y) const { return hasBias() ? mlx::add(y, parameter("bias")) : y; }

MLXArray Linear::operator()(const MLXArray& x) const {
    return addBias(mlx::matmul(x, mlx::transpose(parameter("weight"))));
}

}  // namespace mlxcommon
