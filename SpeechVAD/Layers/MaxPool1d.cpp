#include "SpeechVAD/Layers/MaxPool1d.hpp"

#include <vector>

#include "Platform/MLX/Ops/Indexing.hpp"
#include "Platform/MLX/Ops/Reductions.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"

namespace speechvad {

namespace mlx = platform::mlx;

mlx::MLXArray maxPool1d(const mlx::MLXArray& x, std::int64_t kernelSize, std::int64_t stride) {
    const std::int64_t frames = (x.dim(1) - kernelSize) / stride + 1;
    std::vector<mlx::MLXArray> offsets;
    for (std::int64_t i = 0; i < kernelSize; ++i) offsets.push_back(mlx::sliceAxis(x, 1, i, i + stride * frames, stride));
    return mlx::max(mlx::stack(offsets, -1), -1);
}

}  // namespace speechvad
