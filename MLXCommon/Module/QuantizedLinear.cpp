#include "MLXCommon/Module/QuantizedLinear.hpp"

#include "Platform/MLX/Ops/Creation.hpp"
#include "Platform/MLX/Ops/Quantized.hpp"

namespace mlxcommon {

namespace mlx = platform::mlx;

QuantizedLinear::QuantizedLinear(std::int64_t inputDimensions, std::int64_t outputDimensions, bool bias,
                                 int groupSize, int bits)
    : groupSize_(groupSize), bits_(bits) {
    registerParameter("weight", mlx::zeros({outputDimensions, inputDimensions * bits / 32}, mlx::Dtype::uint32));
    registerParameter("scales", mlx::zeros({outputDimensions, inputDimensions / groupSize}));
    registerParameter("biases", mlx::zeros({outputDimensions, inputDimensions / groupSize}));
    if (bias) registerParameter("bias", mlx::zeros({outputDimensions}));
}

std::shared_ptr<QuantizedLinear> QuantizedLinear::fromLinear(const Linear& linear, int groupSize, int bits) {
    std::shared_ptr<QuantizedLinear> layer(new QuantizedLinear(groupSize, bits));
    mlx::QuantizedArrays packed = mlx::quantize(linear.parameter("weight"), groupSize, bits);
    layer->registerParameter("weight", packed.weight);
    layer->registerParameter("scales", packed.scales);
    layer->registerParameter("biases", packed.biases);
    if (linear.hasBias()) layer->registerParameter("bias", linear.parameter("bias"));
    return layer;
}

MLXArray QuantizedLinear::operator()(const MLXArray& x) const {
    return addBias(mlx::quantizedMatmul(x, parameter("weight"), parameter("scales"), parameter("biases"), groupSize_,
                                        bits_));
}

std::vector<MLXArray> applyToOneInput(const MLXArray& x, const std::vector<const Linear*>& layers) {
    std::vector<mlx::QuantizedArrays> packed;
    const auto* first = layers.empty() ? nullptr : dynamic_cast<const QuantizedLinear*>(layers.front());
    for (const Linear* layer : layers) {
        const auto* quantized = dynamic_cast<const QuantizedLinear*>(layer);
        if (first == nullptr || quantized == nullptr || quantized->hasBias() || quantized->bits() != first->bits() ||
            quantized->groupSize() != first->groupSize()) {
            packed.clear();
            break;
        }
        packed.push_back({layer->parameter("weight"), layer->parameter("scales"), layer->parameter("biases")});
    }
    if (packed.empty()) {
        std::vector<MLXArray> results;
        for (const Linear* layer : layers) results.push_back((*layer)(x));
        return results;
    }
    return mlx::quantizedMatmuls(x, packed, first->groupSize(), first->bits());
}

}  // namespace mlxcommon
