#include "SpeechVAD/Silero/SileroVADNetwork.hpp"

#include "Platform/MLX/Ops/Activations.hpp"
#include "Platform/MLX/Ops/Creation.hpp"
#include "Platform/MLX/Ops/Elementwise.hpp"
#include "Platform/MLX/Ops/Indexing.hpp"
#include "Platform/MLX/Ops/Linalg.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"

namespace speechvad {
namespace {

namespace mlx = platform::mlx;

constexpr std::int64_t hiddenSize = 128;
constexpr std::int64_t bins = 129;

}  // namespace

SileroVADNetwork::SileroVADNetwork()
    : stft_(std::make_shared<Conv1d>(1, 2 * bins, 256, Conv1d::Options{128, 0, false})),
      encoder_{std::make_shared<Conv1d>(bins, 128, 3, Conv1d::Options{1, 1, true}),
               std::make_shared<Conv1d>(128, 64, 3, Conv1d::Options{2, 1, true}),
               std::make_shared<Conv1d>(64, 64, 3, Conv1d::Options{2, 1, true}),
               std::make_shared<Conv1d>(64, 128, 3, Conv1d::Options{1, 1, true})},
      lstm_(std::make_shared<LSTMLayer>(128, hiddenSize)),
      decoder_(std::make_shared<Conv1d>(128, 1, 1, Conv1d::Options{1, 0, true})) {
    registerChild("stft", stft_);
    registerChildList("encoder", {encoder_.begin(), encoder_.end()});
    registerChild("lstm", lstm_);
    registerChild("decoder", decoder_);
}

SileroVADNetwork::Output SileroVADNetwork::forward(const MLXArray& x, const std::optional<MLXArray>& h,
                                                   const std::optional<MLXArray>& c) const {
    MLXArray signal = reflectionPadRight(mlx::expandDims(x, 2), 64);
    MLXArray spectrum = (*stft_)(signal);
    MLXArray re = mlx::sliceAxis(spectrum, 2, 0, bins);
    MLXArray im = mlx::sliceAxis(spectrum, 2, bins, 2 * bins);
    MLXArray features = mlx::sqrt(re * re + im * im);
    for (const auto& layer : encoder_) features = mlx::relu((*layer)(features));
    auto [hidden, cell] = lstmForward(features, h, c);
    MLXArray decoded = (*decoder_)(mlx::relu(mlx::expandDims(mlx::squeeze(hidden, {0}), 1)));
    return {mlx::squeeze(mlx::sigmoid(decoded), {1, 2}), hidden, cell};
}

std::pair<MLXArray, MLXArray> SileroVADNetwork::lstmForward(const MLXArray& x, const std::optional<MLXArray>& h,
                                                            const std::optional<MLXArray>& c) const {
    MLXArray projected = mlx::add(mlx::matmul(x, mlx::transpose(lstm_->parameter("Wx"))), lstm_->parameter("bias"));
    MLXArray recurrent = mlx::transpose(lstm_->parameter("Wh"));
    std::optional<MLXArray> hidden, cell;
    if (h) hidden = mlx::squeeze(*h, {0});
    if (c) cell = mlx::squeeze(*c, {0});
    const std::int64_t n = hiddenSize;
    for (std::int64_t t = 0; t < x.dim(1); ++t) {
        MLXArray gates = mlx::squeeze(mlx::sliceAxis(projected, 1, t, t + 1), {1});
        if (hidden) gates = mlx::add(gates, mlx::matmul(*hidden, recurrent));
        MLXArray input = mlx::sigmoid(mlx::sliceAxis(gates, 1, 0, n));
        MLXArray forget = mlx::sigmoid(mlx::sliceAxis(gates, 1, n, 2 * n));
        MLXArray candidate = mlx::tanh(mlx::sliceAxis(gates, 1, 2 * n, 3 * n));
        MLXArray output = mlx::sigmoid(mlx::sliceAxis(gates, 1, 3 * n, 4 * n));
        cell = cell ? forget * *cell + input * candidate : input * candidate;
        hidden = output * mlx::tanh(*cell);
    }
    if (!hidden || !cell) return {*h, *c};
    return {mlx::expandDims(*hidden, 0), mlx::expandDims(*cell, 0)};
}

MLXArray reflectionPadRight(const MLXArray& x, std::int64_t padding) {
    const std::int64_t length = x.dim(1);
    if (padding <= 0 || padding >= length) return x;
    MLXArray mirrored = mlx::take(x, mlx::arange(static_cast<double>(length - 2), static_cast<double>(length - 2 - padding), -1.0), 1);
    return mlx::concatenate({x, mirrored}, 1);
}

}  // namespace speechvad
