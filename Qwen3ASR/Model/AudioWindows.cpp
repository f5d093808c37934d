#include "Qwen3ASR/Model/AudioWindows.hpp"

#include <algorithm>
#include <limits>

namespace qwen3asr::AudioWindows {

namespace {

// The start of the quietest frame in [from, to), as the cut position after it.
std::int64_t quietestCut(const std::vector<float>& samples, std::int64_t from, std::int64_t to, std::int64_t frame) {
    std::int64_t best = to;
    double bestEnergy = std::numeric_limits<double>::infinity();
    for (std::int64_t start = from; start + frame <= to; start += frame) {
        double energy = 0;
        for (std::int64_t i = start; i < start + frame; ++i) energy += double(samples[i]) * samples[i];
        if (energy < bestEnergy) {
            bestEnergy = energy;
            best = start + frame / 2;
        }
    }
    return best;
}

}  // namespace

std::vector<std::pair<std::int64_t, std::int64_t>> split(const std::vector<float>& samples, std::int64_t sampleRate,
                                                         double maxSeconds, double searchSeconds) {
    const std::int64_t total = static_cast<std::int64_t>(samples.size());
    const std::int64_t longest = std::max<std::int64_t>(1, static_cast<std::int64_t>(maxSeconds * sampleRate));
    const std::int64_t search = std::clamp<std::int64_t>(static_cast<std::int64_t>(searchSeconds * sampleRate), 0,
                                                         longest - 1);
    const std::int64_t frame = std::max<std::int64_t>(1, sampleRate / 10);
    std::vector<std::pair<std::int64_t, std::int64_t>> windows;
    std::int64_t start = 0;
    while (start < total) {
        std::int64_t end = std::min(total, start + longest);
        if (end < total && search > 0) end = quietestCut(samples, end - search, end, frame);
        windows.emplace_back(start, end);
        start = end;
    }
    return windows;
}

}  // namespace qwen3asr::AudioWindows
