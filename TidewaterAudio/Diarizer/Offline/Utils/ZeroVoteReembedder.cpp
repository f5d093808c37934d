#include "TidewaterAudio/Diarizer/Offline/Utils/ZeroVoteReembedder.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tidewater::ZeroVoteReembedder {

std::vector<std::pair<std::int64_t, std::int64_t>> detectRuns(const std::vector<std::int64_t>& speakerCountPerFrame,
                                                              const std::vector<std::vector<double>>& activationSums,
                                                              double frameDuration, double minFrameSeconds) {
    std::vector<std::pair<std::int64_t, std::int64_t>> runs;
    if (!(frameDuration > 0)) return runs;
    const auto examined = static_cast<std::int64_t>(std::min(speakerCountPerFrame.size(), activationSums.size()));
    const auto keep = [&](std::int64_t start, std::int64_t end) {
        if (double(end - start) * frameDuration >= minFrameSeconds) runs.emplace_back(start, end);
    };
    std::int64_t start = -1;
    for (std::int64_t f = 0; f < examined; ++f) {
        const auto& sums = activationSums[static_cast<std::size_t>(f)];
        const bool zeroVote = speakerCountPerFrame[static_cast<std::size_t>(f)] == 1 &&
                              std::all_of(sums.begin(), sums.end(), [](double sum) { return sum == 0; });
        if (zeroVote && start < 0) start = f;
        if (!zeroVote && start >= 0) {
            keep(start, f);
            start = -1;
        }
    }
    if (start >= 0) keep(start, examined);
    return runs;
}

std::optional<Assignment> assignment(const std::vector<double>& embedding,
                                     const std::vector<std::vector<double>>& centroids) {
    if (embedding.empty() || centroids.empty()) return std::nullopt;
    if (std::any_of(embedding.begin(), embedding.end(), [](double v) { return !std::isfinite(v); })) return std::nullopt;
    double embeddingNorm = 0;
    for (const double v : embedding) embeddingNorm += v * v;
    Assignment result{0, {}};
    double best = -std::numeric_limits<double>::infinity();
    for (std::size_t c = 0; c < centroids.size(); ++c) {
        const auto& centroid = centroids[c];
        if (centroid.size() != embedding.size()) return std::nullopt;
        double dot = 0, norm = 0;
        for (std::size_t k = 0; k < centroid.size(); ++k) {
            dot += embedding[k] * centroid[k];
            norm += centroid[k] * centroid[k];
        }
        const double cosine = dot / std::sqrt(embeddingNorm * norm);
        if (!std::isfinite(cosine)) return std::nullopt;
        result.cosines.push_back(cosine);
        if (cosine > best) {
            best = cosine;
            result.clusterIndex = static_cast<std::int64_t>(c);
        }
    }
    return result;
}

}  // namespace tidewater::ZeroVoteReembedder
