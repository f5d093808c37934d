#include "Qwen3ASR/Alignment/TimestampCorrection.hpp"

#include <algorithm>
#include <optional>

namespace qwen3asr::TimestampCorrection {

std::vector<std::size_t> longestIncreasingSubsequencePositions(const std::vector<std::int32_t>& values) {
    if (values.empty()) return {};
    std::vector<std::int32_t> tailValues;
    std::vector<std::size_t> tailPositions;
    std::vector<std::ptrdiff_t> back(values.size(), -1);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::size_t lo = static_cast<std::size_t>(
            std::lower_bound(tailValues.begin(), tailValues.end(), values[i]) - tailValues.begin());
        if (lo == tailValues.size()) {
            tailValues.push_back(values[i]);
            tailPositions.push_back(i);
        } else {
            tailValues[lo] = values[i];
            tailPositions[lo] = i;
        }
        back[i] = lo >= 1 ? static_cast<std::ptrdiff_t>(tailPositions[lo - 1]) : -1;
    }
    std::vector<std::size_t> positions;
    for (std::ptrdiff_t at = static_cast<std::ptrdiff_t>(tailPositions.back()); at != -1; at = back[at])
        positions.push_back(static_cast<std::size_t>(at));
    std::reverse(positions.begin(), positions.end());
    return positions;
}

std::vector<std::int32_t> enforceMonotonicity(const std::vector<std::int32_t>& classes) {
    if (classes.size() < 2) return classes;
    const std::vector<std::size_t> anchors = longestIncreasingSubsequencePositions(classes);
    if (anchors.size() == classes.size()) return classes;
    std::vector<std::int32_t> result = classes;
    std::size_t a = 0;
    for (std::size_t i = 0; i < classes.size(); ++i) {
        while (a + 1 < anchors.size() && anchors[a + 1] <= i) ++a;
        if (anchors[a] == i) continue;
        std::optional<std::size_t> previous, next;
        if (anchors[a] < i) {
            previous = anchors[a];
            if (a + 1 < anchors.size()) next = anchors[a + 1];
        } else {
            next = anchors[a];
        }
        if (!previous) {
            result[i] = classes[*next];
        } else if (!next) {
            result[i] = classes[*previous];
        } else if (*next - *previous <= 3) {
            result[i] = (i - *previous <= *next - i) ? classes[*previous] : classes[*next];
        } else {
            const float fraction = static_cast<float>(i - *previous) / static_cast<float>(*next - *previous);
            const float span = static_cast<float>(classes[*next] - classes[*previous]);
            result[i] = classes[*previous] + static_cast<std::int32_t>(fraction * span);
        }
    }
    for (std::size_t i = 1; i < result.size(); ++i) result[i] = std::max(result[i], result[i - 1]);
    return result;
}

}  // namespace qwen3asr::TimestampCorrection
