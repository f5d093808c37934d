#include <algorithm>
#include <cmath>
#include <limits>

#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtDecoderV3.hpp"
#include "TidewaterAudio/Shared/TokenLanguageFilter.hpp"

namespace tidewater {

const std::set<std::int64_t>& TdtDecoderV3::englishBlocklistIds() {
    static const std::set<std::int64_t> ids{506,  1502, 575,  1976, 2530, 1180, 3247, 1868, 1050, 7603, 1974,
                                            5831, 1647, 3109, 924,  4020, 4250, 1714, 4908, 4223, 6167, 2783,
                                            4396, 3357, 4611, 3470, 6843, 4333, 4980, 1491, 3592, 2681, 1960,
                                            547,  2336, 750,  1842, 3285, 3629, 1103, 4384, 1535, 4421, 5726};
    return ids;
}

void TdtDecoderV3::tokenLanguageFilter(std::int64_t& label, float& score,
                                       const std::optional<std::vector<std::int64_t>>& topKIds,
                                       const std::optional<std::vector<float>>& topKLogits,
                                       std::optional<Language> language, const Vocabulary* vocabulary,
                                       std::int64_t blankId) {
    if (label == blankId || !language || !vocabulary || !topKIds || !topKLogits || topKIds->empty() ||
        vocabulary->empty())
        return;
    const auto found = vocabulary->find(label);
    if (found == vocabulary->end()) return;
    const Script script = Languages::script(*language);
    const std::string text = TokenLanguageFilter::cleaned(found->second);
    if (text.empty() || TokenLanguageFilter::matches(text, script)) return;
    const auto candidate = TokenLanguageFilter::filterTopK(*topKIds, *topKLogits, *vocabulary, script);
    if (!candidate) return;
    label = candidate->tokenId;
    score = std::isfinite(candidate->probability) ? std::clamp(candidate->probability, 0.0f, 1.0f) : 0.0f;
}

void TdtDecoderV3::applyEnglishBlocklist(std::int64_t& label, float& score, const std::vector<std::int64_t>& topKIds,
                                         const std::vector<float>& topKLogits, const Vocabulary& vocabulary,
                                         std::int64_t blankId) {
    const auto& blocklist = englishBlocklistIds();
    const std::size_t n = std::min(topKIds.size(), topKLogits.size());
    if (label == blankId || blocklist.count(label) == 0 || n == 0) return;
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t id = topKIds[i];
        if (id == blankId || blocklist.count(id) > 0) continue;
        const auto found = vocabulary.find(id);
        if (found == vocabulary.end()) continue;
        const std::string text = TokenLanguageFilter::cleaned(found->second);
        if (!text.empty() && !TokenLanguageFilter::matches(text, Script::latin)) continue;
        if (!best || topKLogits[i] > topKLogits[*best]) best = i;
    }
    if (!best) return;
    label = topKIds[*best];
    float maximum = -std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < n; ++i) maximum = std::max(maximum, topKLogits[i]);
    float sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += std::exp(topKLogits[i] - maximum);
    const float probability = sum > 0 ? std::exp(topKLogits[*best] - maximum) / sum : 0.0f;
    // A non-finite logit must not turn into a NaN or infinite confidence.
    score = std::isfinite(probability) ? probability : 0.0f;
}

}  // namespace tidewater
