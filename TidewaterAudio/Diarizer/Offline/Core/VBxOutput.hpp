#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tidewater {

// The refined clusters: soft responsibilities, weights and hard labels.
struct VBxOutput {
    std::vector<std::vector<double>> gamma;
    std::vector<double> pi;
    std::vector<std::vector<std::int64_t>> hardClusters;  // one row: a label per training embedding
    std::vector<std::vector<double>> centroids;           // only when re-clustered under speaker bounds
    std::int64_t numClusters = 0;
    std::vector<double> elbos;
    bool wasAdjusted = false;
    std::optional<std::int64_t> originalClusterCount;
};

}  // namespace tidewater
