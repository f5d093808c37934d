#include "MLXCommon/Module/Embedding.hpp"

#include "Platform/MLX/Ops/Creation.hpp"
#include "Platform/MLX/Ops/Indexing.hpp"

namespace mlxcommon {

namespace mlx = platform::mlx;

Embedding::Embedding(std::int64_t embeddingCount, std::int64_t dimensions) {
    registerParameter("weight", mlx::zeros({embeddingCount, dimensions}));
}

MLXArray Embedding::operator()(const MLXArray& ids) const { return mlx::take(parameter("weight"), ids, 0); }

}  // namespace mlxcommon
