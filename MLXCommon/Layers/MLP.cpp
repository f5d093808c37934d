#include "MLXCommon/Layers/MLP.hpp"

#include "MLXCommon/Module/QuantizedLinear.hpp"
#include "Platform/MLX/Ops/Activations.hpp"
#include "Platform/MLX/Ops/Elementwise.hpp"

namespace mlxcommon {

namespace mlx = platform::mlx;

MLP::MLP(std::int64_t hiddenSize, std::int64_t intermediateSize)
    : MLP(std::make_shared<Linear>(hiddenSize, intermediateSize, false),
          std::make_shared<Linear>(hiddenSize, intermediateSize, false),
          std::make_shared<Linear>(intermediateSize, hiddenSize, false)) {}

MLP::MLP(std::shared_ptr<Linear> gateProj, std::shared_ptr<Linear> upProj, std::shared_ptr<Linear> downProj)
    : gateProj_(std::move(gateProj)), upProj_(std::move(upProj)), downProj_(std::move(downProj)) {
    registerChild("gateProj", gateProj_);
    registerChild("upProj", upProj_);
    registerChild("downProj", downProj_);
}

MLXArray MLP::operator()(const MLXArray& x) const {
    const std::vector<MLXArray> gateUp = applyToOneInput(x, {gateProj_.get(), upProj_.get()});
    return (*downProj_)(mlx::multiply(mlx::silu(gateUp[0]), gateUp[1]));
}

}  // namespace mlxcommon
