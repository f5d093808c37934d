#include "Platform/CoreML/Ops/RecurrentOps.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "Platform/Accelerate/Gemm.hpp"
#include "Platform/CoreML/Ops/OpRegistry.hpp"

namespace platform::coreml {

namespace {

float activate(const std::string& name, float x) {
    if (name == "sigmoid") return 1.0f / (1.0f + std::exp(-x));
    if (name == "tanh") return std::tanh(x);
    if (name == "relu") return std::max(x, 0.0f);
    if (name == "linear") return x;
    if (name == "sigmoid_hard") return std::clamp(0.2f * x + 0.5f, 0.0f, 1.0f);
    if (name == "scaled_tanh") return 1.7159f * std::tanh(0.6667f * x);
    throw OpError(fmt::format("unknown activation '{}'", name));
}

struct Direction {
    const Tensor* inputWeights = nullptr;      // [4H, I], gates in the order input, forget, output, cell
    const Tensor* recurrentWeights = nullptr;  // [4H, H]
    std::vector<float> bias;                   // [4H]
    std::vector<float> peephole;               // [3H]: input, forget, output
    bool reverse = false;
};

struct Activations {
    std::string recurrent, cell, output;
    float clip = 0;
    bool clipped = false;
};

// Runs one direction over the sequence; writes hidden states into `sequence`
// at column offset `column` of width `stride`, and leaves the final states in h and c.
void runDirection(const Tensor& x, const Direction& direction, const Activations& activations, std::vector<float>& h,
                  std::vector<float>& c, std::vector<float>& sequence, std::int64_t column, std::int64_t stride) {
    const std::int64_t steps = x.shape[0];
    const std::int64_t batch = x.shape[1];
    const std::int64_t inputSize = x.shape[2];
    const std::int64_t hidden = direction.recurrentWeights->shape[1];
    // Input projections for every step at once: [steps·batch, 4H].
    std::vector<float> projected(static_cast<std::size_t>(steps * batch * 4 * hidden));
    accelerate::gemm(false, true, steps * batch, 4 * hidden, inputSize, x.floats.data(), inputSize, direction.inputWeights->floats.data(),
         inputSize, projected.data(), 4 * hidden);
    std::vector<float> gates(static_cast<std::size_t>(batch * 4 * hidden));
    for (std::int64_t s = 0; s < steps; ++s) {
        const std::int64_t t = direction.reverse ? steps - 1 - s : s;
        std::copy_n(projected.begin() + t * batch * 4 * hidden, batch * 4 * hidden, gates.begin());
        accelerate::gemm(false, true, batch, 4 * hidden, hidden, h.data(), hidden, direction.recurrentWeights->floats.data(), hidden,
             gates.data(), 4 * hidden, 1.0f);
        for (std::int64_t b = 0; b < batch; ++b) {
            float* g = gates.data() + b * 4 * hidden;
            for (std::int64_t j = 0; j < hidden; ++j) {
                const std::size_t k = static_cast<std::size_t>(j);
                float& cell = c[static_cast<std::size_t>(b * hidden + j)];
                const float peepInput = direction.peephole.empty() ? 0 : direction.peephole[k] * cell;
                const float peepForget = direction.peephole.empty() ? 0 : direction.peephole[k + static_cast<std::size_t>(hidden)] * cell;
                const float inputGate = activate(activations.recurrent, g[j] + direction.bias[k] + peepInput);
                const float forgetGate = activate(activations.recurrent, g[hidden + j] + direction.bias[k + static_cast<std::size_t>(hidden)] + peepForget);
                float candidate = activate(activations.cell, g[3 * hidden + j] + direction.bias[k + static_cast<std::size_t>(3 * hidden)]);
                cell = forgetGate * cell + inputGate * candidate;
                if (activations.clipped) cell = std::clamp(cell, -activations.clip, activations.clip);
                const float peepOutput = direction.peephole.empty() ? 0 : direction.peephole[k + static_cast<std::size_t>(2 * hidden)] * cell;
                const float outputGate = activate(activations.recurrent, g[2 * hidden + j] + direction.bias[k + static_cast<std::size_t>(2 * hidden)] + peepOutput);
                h[static_cast<std::size_t>(b * hidden + j)] = outputGate * activate(activations.output, cell);
            }
            std::copy_n(h.begin() + b * hidden, hidden, sequence.begin() + (t * batch + b) * stride + column);
        }
    }
}

std::vector<float> valuesOr(const Tensor* tensor, std::int64_t count, const char* name) {
    if (tensor == nullptr) return std::vector<float>(static_cast<std::size_t>(count), 0.0f);
    if (tensor->count() != count) throw OpError(fmt::format("'{}' has {} values where {} are needed", name, tensor->count(), count));
    return tensor->toFloats();
}

// x [steps, batch, input]; initial_h and initial_c [batch, directions·H].
// Returns the hidden sequence (or the last step), the final h and the final c.
std::vector<Tensor> lstm(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    if (!x.isFloat() || x.rank() != 3) throw OpError("lstm needs a floating-point [steps, batch, input] tensor");
    const std::string directionName = arguments.text("direction", "forward");
    if (directionName != "forward" && directionName != "reverse" && directionName != "bidirectional") {
        throw OpError(fmt::format("unknown direction '{}'", directionName));
    }
    const bool bidirectional = directionName == "bidirectional";
    const std::int64_t directions = bidirectional ? 2 : 1;
    const Tensor& weightHH = arguments.tensor("weight_hh");
    if (weightHH.rank() != 2) throw OpError("weight_hh must be [4H, H]");
    const std::int64_t hidden = weightHH.shape[1];
    Activations activations{arguments.text("recurrent_activation", "sigmoid"), arguments.text("cell_activation", "tanh"),
                            arguments.text("activation", "tanh")};
    if (arguments.has("clip")) {
        activations.clip = arguments.number("clip", 0);
        activations.clipped = true;
    }
    std::vector<Direction> passes;
    auto addPass = [&](const char* ih, const char* hh, const char* bias, const char* peephole, bool reverse) {
        Direction pass;
        pass.inputWeights = &arguments.tensor(ih);
        pass.recurrentWeights = &arguments.tensor(hh);
        if (pass.inputWeights->rank() != 2 || pass.inputWeights->shape[0] != 4 * hidden || pass.inputWeights->shape[1] != x.shape[2] ||
            pass.recurrentWeights->shape != Shape{4 * hidden, hidden}) {
            throw OpError("the lstm weights do not fit the input and hidden sizes");
        }
        pass.bias = valuesOr(arguments.optionalTensor(bias), 4 * hidden, bias);
        if (arguments.has(peephole)) pass.peephole = valuesOr(arguments.optionalTensor(peephole), 3 * hidden, peephole);
        pass.reverse = reverse;
        passes.push_back(std::move(pass));
    };
    addPass("weight_ih", "weight_hh", "bias", "peephole", directionName == "reverse");
    if (bidirectional) addPass("weight_ih_back", "weight_hh_back", "bias_back", "peephole_back", true);

    const std::int64_t steps = x.shape[0];
    const std::int64_t batch = x.shape[1];
    const std::vector<float> initialH = valuesOr(&arguments.tensor("initial_h"), batch * directions * hidden, "initial_h");
    const std::vector<float> initialC = valuesOr(&arguments.tensor("initial_c"), batch * directions * hidden, "initial_c");
    std::vector<float> sequence(static_cast<std::size_t>(steps * batch * directions * hidden));
    Tensor finalH = Tensor::makeFloat(x.type, {batch, directions * hidden});
    Tensor finalC = Tensor::makeFloat(x.type, {batch, directions * hidden});
    for (std::int64_t d = 0; d < directions; ++d) {
        std::vector<float> h(static_cast<std::size_t>(batch * hidden));
        std::vector<float> c(static_cast<std::size_t>(batch * hidden));
        for (std::int64_t b = 0; b < batch; ++b) {
            std::copy_n(initialH.begin() + (b * directions + d) * hidden, hidden, h.begin() + b * hidden);
            std::copy_n(initialC.begin() + (b * directions + d) * hidden, hidden, c.begin() + b * hidden);
        }
        runDirection(x, passes[static_cast<std::size_t>(d)], activations, h, c, sequence, d * hidden, directions * hidden);
        for (std::int64_t b = 0; b < batch; ++b) {
            std::copy_n(h.begin() + b * hidden, hidden, finalH.floats.begin() + (b * directions + d) * hidden);
            std::copy_n(c.begin() + b * hidden, hidden, finalC.floats.begin() + (b * directions + d) * hidden);
        }
    }
    const bool outputSequence = arguments.flag("output_sequence", false);
    Tensor output = Tensor::makeFloat(x.type, {outputSequence ? steps : 1, batch, directions * hidden});
    if (outputSequence) {
        std::copy(sequence.begin(), sequence.end(), output.floats.begin());
    } else {
        // The last step of each direction: the forward pass ends at the last
        // step, the backward pass at the first.
        for (std::int64_t d = 0; d < directions; ++d) {
            const std::int64_t t = passes[static_cast<std::size_t>(d)].reverse ? 0 : steps - 1;
            for (std::int64_t b = 0; b < batch; ++b) {
                std::copy_n(sequence.begin() + (t * batch + b) * directions * hidden + d * hidden, hidden,
                            output.floats.begin() + b * directions * hidden + d * hidden);
            }
        }
    }
    std::vector<Tensor> results;
    results.push_back(std::move(output));
    results.push_back(std::move(finalH));
    results.push_back(std::move(finalC));
    return results;
}

// out[r] = Σ weight[r, k] · v[k] over a [rows, n] weight, plus out's own value.
void multiplyAdd(const Tensor& weight, const float* v, std::int64_t n, float* out) {
    const std::int64_t rows = weight.shape[0];
    for (std::int64_t r = 0; r < rows; ++r) {
        double total = out[r];
        for (std::int64_t k = 0; k < n; ++k) total += static_cast<double>(weight.floats[static_cast<std::size_t>(r * n + k)]) * v[k];
        out[r] = static_cast<float>(total);
    }
}

struct SimpleRecurrence {
    const Tensor* x = nullptr;
    const Tensor* inputWeights = nullptr;
    const Tensor* recurrentWeights = nullptr;
    std::vector<float> bias;
    std::vector<float> h;  // [batch, H], updated step by step
    std::int64_t hidden = 0;
    bool reverse = false;
};

// Reads what gru and rnn share; `gates` is 3 for gru, 1 for rnn.
SimpleRecurrence readRecurrence(const OpArguments& arguments, std::int64_t gates) {
    SimpleRecurrence r;
    r.x = &arguments.tensor("x");
    if (!r.x->isFloat() || r.x->rank() != 3) throw OpError("it needs a floating-point [steps, batch, input] tensor");
    r.inputWeights = &arguments.tensor("weight_ih");
    r.recurrentWeights = &arguments.tensor("weight_hh");
    r.hidden = r.recurrentWeights->rank() == 2 ? r.recurrentWeights->shape[1] : 0;
    if (r.recurrentWeights->shape != Shape{gates * r.hidden, r.hidden} || r.inputWeights->shape != Shape{gates * r.hidden, r.x->shape[2]}) {
        throw OpError("the weights do not fit the input and hidden sizes");
    }
    r.bias = valuesOr(arguments.optionalTensor("bias"), gates * r.hidden, "bias");
    r.h = valuesOr(&arguments.tensor("initial_h"), r.x->shape[1] * r.hidden, "initial_h");
    const std::string direction = arguments.text("direction", "forward");
    if (direction != "forward" && direction != "reverse") throw OpError(fmt::format("unknown direction '{}'", direction));
    r.reverse = direction == "reverse";
    return r;
}

// Steps through the sequence with `cell(input, h)` updating h in place;
// returns the hidden sequence (or the last step's) and the final h.
template <typename Cell>
std::vector<Tensor> recur(const OpArguments& arguments, SimpleRecurrence& r, Cell cell) {
    const std::int64_t steps = r.x->shape[0], batch = r.x->shape[1], inputSize = r.x->shape[2];
    const bool outputSequence = arguments.flag("output_sequence", false);
    Tensor output = Tensor::makeFloat(r.x->type, {outputSequence ? steps : 1, batch, r.hidden});
    for (std::int64_t s = 0; s < steps; ++s) {
        const std::int64_t t = r.reverse ? steps - 1 - s : s;
        for (std::int64_t b = 0; b < batch; ++b) {
            float* h = r.h.data() + b * r.hidden;
            cell(r.x->floats.data() + (t * batch + b) * inputSize, h);
            if (outputSequence) std::copy_n(h, r.hidden, output.floats.begin() + (t * batch + b) * r.hidden);
        }
    }
    if (!outputSequence) std::copy(r.h.begin(), r.h.end(), output.floats.begin());
    Tensor finalH = Tensor::makeFloat(r.x->type, {batch, r.hidden});
    std::copy(r.h.begin(), r.h.end(), finalH.floats.begin());
    std::vector<Tensor> results;
    results.push_back(std::move(output));
    results.push_back(std::move(finalH));
    return results;
}

// Gates in the order update (z), reset (r), output (o). The reset gate
// scales the previous state before its product with the output weights, or
// with reset_after that product itself. `bias` goes with the state's
// products, `input_bias` with the input's.
std::vector<Tensor> gru(const OpArguments& arguments) {
    SimpleRecurrence r = readRecurrence(arguments, 3);
    const std::string recurrent = arguments.text("recurrent_activation", "sigmoid");
    const std::string activation = arguments.text("activation", "tanh");
    const bool resetAfter = arguments.flag("reset_after", false);
    const std::int64_t hidden = r.hidden, inputSize = r.x->shape[2];
    const std::vector<float> inputBias = valuesOr(arguments.optionalTensor("input_bias"), 3 * hidden, "input_bias");
    std::vector<float> projected(static_cast<std::size_t>(3 * hidden));
    std::vector<float> fromState(static_cast<std::size_t>(3 * hidden));
    std::vector<float> resetState(static_cast<std::size_t>(hidden));
    return recur(arguments, r, [&](const float* input, float* h) {
        std::copy(inputBias.begin(), inputBias.end(), projected.begin());
        multiplyAdd(*r.inputWeights, input, inputSize, projected.data());
        std::copy(r.bias.begin(), r.bias.end(), fromState.begin());
        multiplyAdd(*r.recurrentWeights, h, hidden, fromState.data());
        std::vector<float> update(static_cast<std::size_t>(hidden));
        std::vector<float> reset(static_cast<std::size_t>(hidden));
        for (std::size_t k = 0; k < update.size(); ++k) {
            const std::size_t second = k + static_cast<std::size_t>(hidden);
            update[k] = activate(recurrent, projected[k] + fromState[k]);
            reset[k] = activate(recurrent, projected[second] + fromState[second]);
            resetState[k] = reset[k] * h[k];
        }
        // The output weights are the last third of weight_hh.
        for (std::int64_t j = 0; j < hidden; ++j) {
            const std::size_t o = static_cast<std::size_t>(2 * hidden + j);
            double total = projected[o];
            if (resetAfter) {
                total += reset[static_cast<std::size_t>(j)] * fromState[o];
            } else {
                total += r.bias[o];
                for (std::int64_t k = 0; k < hidden; ++k) {
                    total += static_cast<double>(r.recurrentWeights->floats[o * static_cast<std::size_t>(hidden) + static_cast<std::size_t>(k)]) *
                             resetState[static_cast<std::size_t>(k)];
                }
            }
            const float candidate = activate(activation, static_cast<float>(total));
            const float z = update[static_cast<std::size_t>(j)];
            h[j] = (1 - z) * candidate + z * h[j];
        }
    });
}

std::vector<Tensor> rnn(const OpArguments& arguments) {
    SimpleRecurrence r = readRecurrence(arguments, 1);
    const std::string activation = arguments.text("activation", "tanh");
    const std::int64_t hidden = r.hidden, inputSize = r.x->shape[2];
    std::vector<float> next(static_cast<std::size_t>(hidden));
    return recur(arguments, r, [&](const float* input, float* h) {
        std::copy(r.bias.begin(), r.bias.end(), next.begin());
        multiplyAdd(*r.inputWeights, input, inputSize, next.data());
        multiplyAdd(*r.recurrentWeights, h, hidden, next.data());
        for (std::int64_t j = 0; j < hidden; ++j) h[j] = activate(activation, next[static_cast<std::size_t>(j)]);
    });
}

}  // namespace

void registerRecurrentOps(OpRegistry& registry) {
    registry.add("lstm", lstm);
    registry.add("gru", gru);
    registry.add("rnn", rnn);
}

}  // namespace platform::coreml
