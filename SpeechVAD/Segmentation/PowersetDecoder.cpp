#include "SpeechVAD/Segmentation/PowersetDecoder.hpp"

#include "Platform/MLX/Ops/Elementwise.hpp"
#include "Platform/MLX/Ops/Indexing.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"

namespace speechvad::PowersetDecoder {

namespace mlx = platform::mlx;

mlx::MLXArray speakerProbabilities(const mlx::MLXArray& p) {
    const int last = p.ndim() - 1;
    auto cls = [&](int k) { return mlx::squeeze(mlx::sliceAxis(p, last, k, k + 1), {last}); };
    return mlx::stack({cls(1) + cls(4) + cls(5), cls(2) + cls(4) + cls(6), cls(3) + cls(5) + cls(6)}, -1);
}

}  // namespace speechvad::PowersetDecoder
