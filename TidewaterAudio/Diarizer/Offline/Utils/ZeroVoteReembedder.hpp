#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tidewater::ZeroVoteReembedder {

// The cluster a re-embedded span goes to, with its cosine to every centroid.
struct Assignment {
    std::int64_t clusterIndex;
    std::vector<double> cosines;
};

// Half-open frame ranges where exactly one speaker talks but no cluster has a
// vote, at least `minFrameSeconds` long.
std::vector<std::pair<std::int64_t, std::int64_t>> detectRuns(const std::vector<std::int64_t>& speakerCountPerFrame,
                                                              const std::vector<std::vector<double>>& activationSums,
                                                              double frameDuration, double minFrameSeconds);

// The first centroid of highest cosine; nothing for an empty or non-finite
// embedding, a length mismatch or a degenerate cosine.
std::optional<Assignment> assignment(const std::vector<double>& embedding,
                                     const std::vector<std::vector<double>>& centroids);

}  // namespace tidewater::ZeroVoteReembedder
