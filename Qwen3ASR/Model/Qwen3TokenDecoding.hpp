#pragma once

#include <cstdint>
#include <vector>

#include "Qwen3ASR/Decoder/QuantizedTextModel.hpp"
#include "Qwen3ASR/Model/Qwen3DecodingOptions.hpp"

namespace qwen3asr {

// The answer's token ids from the prompt's last logits and cache. Both
// loops return at most maxTokens ids and stop after the end token, which
// stays in the list.
namespace Qwen3TokenDecoding {

// Greedy: the arg-max of each step's logits.
std::vector<std::int32_t> generateGreedy(const QuantizedTextModel& decoder, const MLXArray& initialLogits,
                                         KVCache cache, std::int64_t maxTokens);
// One token at a time through pickNextToken.
std::vector<std::int32_t> generateSlow(const QuantizedTextModel& decoder, const MLXArray& initialLogits,
                                       KVCache cache, std::int64_t maxTokens, const Qwen3DecodingOptions& options);
// Repetition penalty, no-repeat n-gram block and Gumbel-max sampling at the
// temperature, in that order, then the first largest logit (0 when none is
// above minus infinity). With every rule off, the plain arg-max.
std::int32_t pickNextToken(const MLXArray& logits, const std::vector<std::int32_t>& generatedSoFar,
                           const Qwen3DecodingOptions& options);
// The logits of one step: the id embedded, decoded against the cache (which
// grows by one position), the last hidden state through the tied head.
MLXArray step(const QuantizedTextModel& decoder, std::int32_t id, KVCache& cache);

}  // namespace Qwen3TokenDecoding

}  // namespace qwen3asr
