#include "Qwen3ASR/Encoder/Conv2d.hpp"

#include <algorithm>

#include "Platform/Accelerate/Gemm.hpp"
#include "Platform/MLX/Ops/Creation.hpp"

namespace qwen3asr {

namespace mlx = platform::mlx;

namespace {

// Patch rows of at most this many floats are built at a time.
constexpr std::int64_t kPatchBudget = 8 << 20;

}  // namespace

Conv2d::Conv2d(std::int64_t inputChannels, std::int64_t outputChannels, int kernelSize, int stride, int padding)
    : stride_(stride), padding_(padding) {
    registerParameter("weight", mlx::zeros({outputChannels, kernelSize, kernelSize, inputChannels}));
    registerParameter("bias", mlx::zeros({outputChannels}));
}

// As one matrix product per group of images: every output pixel's k × k × in
// patch is a row, in the weight's own (kh, kw, in) order, times the weight's
// rows. The stem's convolutions are most of the encoder's work.
MLXArray Conv2d::operator()(const MLXArray& x) const {
    const MLXArray weight = parameter("weight").astype(mlx::Dtype::float32).contiguous();
    const std::vector<float> bias = parameter("bias").toVector<float>();
    const MLXArray input = x.astype(mlx::Dtype::float32).contiguous();
    const std::int64_t n = input.dim(0), h = input.dim(1), w = input.dim(2), c = input.dim(3);
    const std::int64_t outputs = weight.dim(0), k = weight.dim(1);
    const std::int64_t ho = (h + 2 * padding_ - k) / stride_ + 1, wo = (w + 2 * padding_ - k) / stride_ + 1;
    const std::int64_t patch = k * k * c, pixels = ho * wo;
    MLXArray result = MLXArray::allocate({n, ho, wo, outputs}, mlx::Dtype::float32);
    float* out = result.mutableData<float>();
    const float* in = input.data<float>();
    const std::int64_t imagesPerGroup = std::max<std::int64_t>(1, kPatchBudget / std::max<std::int64_t>(1, pixels * patch));
    std::vector<float> patches;
    for (std::int64_t first = 0; first < n; first += imagesPerGroup) {
        const std::int64_t images = std::min(imagesPerGroup, n - first);
        patches.assign(static_cast<std::size_t>(images * pixels * patch), 0.0f);
        for (std::int64_t image = 0; image < images; ++image)
            for (std::int64_t oy = 0; oy < ho; ++oy)
                for (std::int64_t ox = 0; ox < wo; ++ox) {
                    float* row = patches.data() + ((image * ho + oy) * wo + ox) * patch;
                    for (std::int64_t ky = 0; ky < k; ++ky) {
                        const std::int64_t iy = oy * stride_ - padding_ + ky;
                        if (iy < 0 || iy >= h) continue;
                        for (std::int64_t kx = 0; kx < k; ++kx) {
                            const std::int64_t ix = ox * stride_ - padding_ + kx;
                            if (ix < 0 || ix >= w) continue;
                            const float* source = in + (((first + image) * h + iy) * w + ix) * c;
                            std::copy(source, source + c, row + (ky * k + kx) * c);
                        }
                    }
                }
        float* target = out + first * pixels * outputs;
        platform::accelerate::gemm(false, true, images * pixels, outputs, patch, patches.data(), patch,
                                   weight.data<float>(), patch, target, outputs);
        for (std::int64_t r = 0; r < images * pixels; ++r)
            for (std::int64_t o = 0; o < outputs; ++o) target[r * outputs + o] += bias[static_cast<std::size_t>(o)];
    }
    return result;
}

}  // namespace qwen3asr
