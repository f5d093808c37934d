#include "Qwen3ASR/Model/Qwen3TokenDecoding.hpp"

#include <cmath>
#include <limits>
#include <random>
#include <set>

#include "Platform/MLX/Ops/Indexing.hpp"
#include "Platform/MLX/Ops/Reductions.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"
#include "Qwen3ASR/Model/Qwen3ASRTokens.hpp"

namespace qwen3asr::Qwen3TokenDecoding {

namespace mlx = platform::mlx;

namespace {

std::int32_t argmaxId(const MLXArray& logits) {
    return static_cast<std::int32_t>(mlx::argmax(mlx::flatten(logits)).item<std::uint32_t>());
}

void penalizeRepeats(std::vector<float>& logits, const std::vector<std::int32_t>& generated, float penalty) {
    const std::set<std::int32_t> distinct(generated.begin(), generated.end());
    for (std::int32_t id : distinct) {
        if (id < 0 || id >= static_cast<std::int64_t>(logits.size())) continue;
        float& v = logits[id];
        v = v > 0 ? v / penalty : v * penalty;
    }
}

void blockRepeatedNgrams(std::vector<float>& logits, const std::vector<std::int32_t>& generated, std::size_t n) {
    if (generated.size() < n) return;
    const std::size_t count = generated.size();
    for (std::size_t i = 0; i + n <= count; ++i) {
        bool same = true;
        for (std::size_t j = 0; j + 1 < n && same; ++j) same = generated[i + j] == generated[count - (n - 1) + j];
        const std::int32_t id = generated[i + n - 1];
        if (same && id >= 0 && id < static_cast<std::int64_t>(logits.size()))
            logits[id] = -std::numeric_limits<float>::infinity();
    }
}

void addGumbelNoise(std::vector<float>& logits, float temperature) {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    for (float& v : logits) {
        const float r = static_cast<float>(generator() >> 40) / 16777216.0f;
        const float u = 1e-6f + 0.999999f * r;
        v = v / temperature - std::log(-std::log(u));
    }
}

std::int32_t firstLargest(const std::vector<float>& logits) {
    std::int32_t best = 0;
    float bestValue = -std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < logits.size(); ++i)
        if (logits[i] > bestValue) {
            bestValue = logits[i];
            best = static_cast<std::int32_t>(i);
        }
    return best;
}

}  // namespace

MLXArray step(const QuantizedTextModel& decoder, std::int32_t id, KVCache& cache) {
    MLXArray embeds = decoder.embeddings(MLXArray(std::vector<std::int32_t>{id}, {1, 1}));
    auto [hidden, next] = decoder.decode(embeds, std::nullopt, cache);
    cache = std::move(next);
    return decoder.logits(mlx::sliceAxis(hidden, 1, -1, hidden.dim(1)));
}

std::vector<std::int32_t> generateGreedy(const QuantizedTextModel& decoder, const MLXArray& initialLogits,
                                         KVCache cache, std::int64_t maxTokens) {
    std::vector<std::int32_t> ids;
    if (maxTokens < 1) return ids;
    ids.push_back(argmaxId(initialLogits));
    while (static_cast<std::int64_t>(ids.size()) < maxTokens && ids.back() != Qwen3ASRTokens::eosTokenId)
        ids.push_back(argmaxId(step(decoder, ids.back(), cache)));
    return ids;
}

std::vector<std::int32_t> generateSlow(const QuantizedTextModel& decoder, const MLXArray& initialLogits,
                                       KVCache cache, std::int64_t maxTokens, const Qwen3DecodingOptions& options) {
    std::vector<std::int32_t> ids;
    if (maxTokens < 1) return ids;
    ids.push_back(pickNextToken(initialLogits, ids, options));
    while (static_cast<std::int64_t>(ids.size()) < maxTokens && ids.back() != Qwen3ASRTokens::eosTokenId)
        ids.push_back(pickNextToken(step(decoder, ids.back(), cache), ids, options));
    return ids;
}

std::int32_t pickNextToken(const MLXArray& logits, const std::vector<std::int32_t>& generatedSoFar,
                           const Qwen3DecodingOptions& options) {
    if (options.repetitionPenalty == 1.0f && options.noRepeatNgramSize == 0 && options.temperature == 0)
        return argmaxId(logits);
    std::vector<float> values = logits.toVector<float>();
    if (options.repetitionPenalty > 1.0f && !generatedSoFar.empty())
        penalizeRepeats(values, generatedSoFar, options.repetitionPenalty);
    if (options.noRepeatNgramSize > 0)
        blockRepeatedNgrams(values, generatedSoFar, static_cast<std::size_t>(options.noRepeatNgramSize));
    if (options.temperature > 0) addGumbelNoise(values, options.temperature);
    return firstLargest(values);
}

}  // namespace qwen3asr::Qwen3TokenDecoding
