#include "Qwen3ASR/Decoder/TextMLP.hpp"

#include "MLXCommon/Module/QuantizedLinear.hpp"
#include "Platform/MLX/Ops/Activations.hpp"
#include "Platform/MLX/Ops/Elementwise.hpp"
#include "Qwen3ASR/Decoder/TextAttention.hpp"

namespace qwen3asr {

namespace mlx = platform::mlx;

TextMLP::TextMLP(const TextDecoderConfig& config, bool quantized)
    : gateProj_(makeProjection(config, config.hiddenSize, config.intermediateSize, quantized)),
      upProj_(makeProjection(config, config.hiddenSize, config.intermediateSize, quantized)),
      downProj_(makeProjection(config, config.intermediateSize, config.hiddenSize, quantized)) {
    registerChild("gateProj", gateProj_);
    registerChild("upProj", upProj_);
    registerChild("downProj", downProj_);
}

MLXArray TextMLP::operator()(const MLXArray& x) const {
    const std::vector<MLXArray> gateUp = mlxcommon::applyToOneInput(x, {gateProj_.get(), upProj_.get()});
    return (*downProj_)(mlx::multiply(mlx::silu(gateUp[0]), gateUp[1]));
}

}  // namespace qwen3asr
