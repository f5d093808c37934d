#include "TidewaterAudio/Shared/TokenLanguageFilter.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <unicode/utf8.h>

namespace tidewater::TokenLanguageFilter {
namespace {

using Range = std::pair<char32_t, char32_t>;

const std::vector<Range>& ranges(Script script) {
    static const std::vector<Range> latin{{0x20, 0x7F}, {0xA0, 0x24F}, {0x300, 0x36F}, {0x1E00, 0x1EFF}};
    static const std::vector<Range> cyrillic{{0x20, 0x40}, {0x5B, 0x60}, {0x7B, 0x7F}, {0x400, 0x4FF}};
    static const std::vector<Range> greek{{0x20, 0x40}, {0x5B, 0x60}, {0x7B, 0x7F}, {0x300, 0x3FF}, {0x1F00, 0x1FFF}};
    switch (script) {
    case Script::latin: return latin;
    case Script::cyrillic: return cyrillic;
    case Script::greek: return greek;
    }
    return latin;
}

}  // namespace

std::string cleaned(const std::string& piece) {
    std::string result;
    const std::string mark = "\xE2\x96\x81";
    std::size_t from = 0;
    for (std::size_t at = piece.find(mark); at != std::string::npos; at = piece.find(mark, from)) {
        result.append(piece, from, at - from);
        from = at + mark.size();
    }
    result.append(piece, from, std::string::npos);
    return result;
}

bool matches(const std::string& text, Script script) {
    const auto& allowed = ranges(script);
    std::int32_t offset = 0;
    const auto length = static_cast<std::int32_t>(text.size());
    while (offset < length) {
        UChar32 scalar;
        U8_NEXT(text.data(), offset, length, scalar);
        if (scalar < 0) return false;
        const bool inside = std::any_of(allowed.begin(), allowed.end(), [&](const Range& range) {
            return static_cast<char32_t>(scalar) >= range.first && static_cast<char32_t>(scalar) <= range.second;
        });
        if (!inside) return false;
    }
    return true;
}

std::optional<Candidate> filterTopK(const std::vector<std::int64_t>& topKIds, const std::vector<float>& topKLogits,
                                    const std::map<std::int64_t, std::string>& vocabulary, Script preferredScript) {
    const std::size_t n = std::min(topKIds.size(), topKLogits.size());
    if (n == 0) return std::nullopt;
    std::optional<std::size_t> best;
    for (std::size_t j = 0; j < n; ++j) {
        const auto found = vocabulary.find(topKIds[j]);
        if (found == vocabulary.end()) continue;
        const std::string text = cleaned(found->second);
        if (!text.empty() && !matches(text, preferredScript)) continue;
        if (!best || topKLogits[j] > topKLogits[*best]) best = j;
    }
    if (!best) return std::nullopt;
    float maximum = -std::numeric_limits<float>::infinity();
    for (std::size_t j = 0; j < n; ++j) maximum = std::max(maximum, topKLogits[j]);
    float probability = 0;
    if (std::isfinite(maximum)) {
        float sum = 0;
        for (std::size_t j = 0; j < n; ++j) sum += std::exp(topKLogits[j] - maximum);
        if (sum > 0) {
            probability = std::min(std::exp(topKLogits[*best] - maximum) / sum, 1.0f);
            if (!(probability >= 0)) probability = 0;
        }
    }
    return Candidate{topKIds[*best], probability};
}

}  // namespace tidewater::TokenLanguageFilter
