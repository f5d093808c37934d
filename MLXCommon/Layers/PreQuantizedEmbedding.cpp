#include "MLXCommon/Layers/PreQuantizedEmbedding.hpp"

#include "Platform/MLX/Ops/Creation.hpp"
#include "Platform/MLX/Ops/Indexing.hpp"
#include "Platform/MLX/Ops/Quantized.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"

namespace mlxcommon {

namespace mlx = platform::mlx;

PreQuantizedEmbedding::PreQuantizedEmbedding(std::int64_t embeddingCount, std::int64_t dimensions, int groupSize,
                                             int bits)
    : groupSize_(groupSize), bits_(bits), embeddingCount_(embeddingCount), dimensions_(dimensions) {
    registerParameter("weight", mlx::zeros({embeddingCount, dimensions / (32 / bits)}, mlx::Dtype::uint32));
    registerParameter("scales", mlx::zeros({embeddingCount, dimensions / groupSize}, mlx::Dtype::bfloat16));
    registerParameter("biases", mlx::zeros({embeddingCount, dimensions / groupSize}, mlx::Dtype::bfloat16));
    freeze();
}

MLXArray PreQuantizedEmbedding::operator()(const MLXArray& ids) const {
    mlx::Shape shape = ids.shape();
    MLXArray flat = mlx::flatten(ids);
    MLXArray rows = mlx::dequantize(mlx::take(parameter("weight"), flat, 0), mlx::take(parameter("scales"), flat, 0),
                                    mlx::take(parameter("biases"), flat, 0), groupSize_, bits_);
    shape.push_back(-1);
    return mlx::reshape(rows, shape);
}

MLXArray PreQuantizedEmbedding::asLinear(const MLXArray& x) const {
    return mlx::quantizedMatmul(x, parameter("weight"), parameter("scales"), parameter("biases"), groupSize_, bits_);
}

}  // namespace mlxcommon
